#pragma once

#include "pos/models.h"
#include "pos/common/observable.h"
#include "ui/management/management_parts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class ManagementController;

// The stock area of the back office: products with their stock, contacts and the journal of
// stock movements, sales and returns, with the forms that change them.
class InventoryArea : public QWidget {
    Q_OBJECT
  public:
    static constexpr int movementsShown = 30;
    static constexpr int salesShown = 20;
    static constexpr int returnsShown = 20;

    explicit InventoryArea(ManagementController& management, QWidget* parent = nullptr);
    ~InventoryArea() override;

    void refresh();

    // The sheet of actions on one product, then the chosen form.
    void productActions(const Product& product);
    // Nothing: a new product.
    void editProduct(const std::optional<Product>& product);
    void stockMove(const Product& product, bool purchase);
    void addContact();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void productForm(const std::optional<Product>& product);
    void stockForm(const Product& product, bool purchase);
    void contactForm();
    bool shown() const { return isVisible(); }

    ManagementController& management_;
    Observable::Handle listener_ = 0;
    OfficeRebuild rebuild_;
    QPointer<QWidget> column_;
    bool stale_ = false;
};

// A sheet rising from the bottom of the context's window with the product's name and code and
// the options; answers the chosen option, or nothing when closed without a choice.
std::optional<QString> chooseProductAction(QWidget* context, const Product& product,
                                           const QStringList& options);
