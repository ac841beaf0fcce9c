#pragma once

#include "pos/models.h"
#include "common/observable.h"
#include "ui/common/row_list.h"
#include "ui/common/screen_area.h"
#include "ui/common/management_parts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class ManagementController;
class QLabel;
class RowListView;

// The stock area of the back office: products with their stock, contacts and the journal of
// stock movements, sales and returns, with the forms that change them.
class InventoryArea : public ScreenArea {
    Q_OBJECT
  public:
    static constexpr int movementsShown = 30;
    static constexpr int salesShown = 20;
    static constexpr int returnsShown = 20;

    explicit InventoryArea(ManagementController& management, QWidget* parent = nullptr);


    // The sheet of actions on one product, then the chosen form.
    void productActions(const Product& product);
    // Nothing: a new product.
    void editProduct(const std::optional<Product>& product);
    void stockMove(const Product& product, bool purchase);
    void addContact();

  protected:
    void refresh() override;

  private:
    void productForm(const std::optional<Product>& product);
    ListRow journalRow(int row) const;
    void stockForm(const Product& product, bool purchase);
    void contactForm();
    bool shown() const { return isVisible(); }

    ManagementController& management_;
    qsizetype productsListed_ = 0;
    RowListModel* products_;
    RowListModel* contacts_;
    QLabel* noContacts_;
    RowListView* contactList_;
    // The journal's sales and returns of the latest refresh; movements are read in place.
    qsizetype movementsListed_ = 0;
    QList<SaleRecordPtr> journalSales_;
    QList<SaleReturn> journalReturns_;
    // The counter engine's lists as the latest refresh read them.
    quint64 posRestoresRead_ = 0;
    qsizetype salesRead_ = 0;
    qsizetype returnsRead_ = 0;
    RowListModel* journal_;
};

// A sheet rising from the bottom of the context's window with the product's name and code and
// the options; answers the chosen option, or nothing when closed without a choice.
std::optional<QString> chooseProductAction(QWidget* context, const Product& product,
                                           const QStringList& options);
