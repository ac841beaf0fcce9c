#pragma once

#include "pos/catalog.h"
#include "pos/models.h"
#include "common/observable.h"
#include "ui/common/screen_area.h"
#include "ui/register/catalog_list.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ManagementController;
class PosController;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QShortcut;
class QVBoxLayout;
class QHBoxLayout;
class KeyBadge;
class PageHeading;
class SaleConfirmation;
class PosField;
class SurfacePanel;
class QToolButton;

// The counter sale screen: the catalogue with its search, the basket of the running sale, the
// total bar and the hand-over to payment. It reads the counter engine on every refresh and keeps
// only its own input state (the search text, its selection and focus, which narrow pane shows).
class SalePage : public ScreenArea {
    Q_OBJECT
  public:
    static constexpr int wideWidth = 780;

    // counterAccepts, when given, says whether a new counter sale may start now.
    SalePage(PosController& pos, const QList<Product>& products, ManagementController& management,
             std::function<bool()> counterAccepts = {}, QWidget* parent = nullptr);
    // The products offered, already indexed for searching (see ManagementController::catalog).
    SalePage(PosController& pos, CatalogIndex products, ManagementController& management,
             std::function<bool()> counterAccepts = {}, QWidget* parent = nullptr);

    // Reads the engines again; safe from inside any of the screen's own handlers.
    void refresh() override;

    bool isWide() const;
    bool showingBasket() const { return showingBasket_; }
    // Width of the basket column in the wide arrangement.
    int basketColumnWidth() const;
    QLineEdit* searchField() const { return search_; }
    // The catalogue results; each row's CatalogListModel::keyRole is "product-" + its code.
    CatalogListView* productList() const { return results_; }
    // "Venda concluída" while it shows over the screen, else null.
    SaleConfirmation* confirmation() const;
    // The arrangement follows the window, so the page never holds the window at a wider size.
    QSize minimumSizeHint() const override { return {0, 0}; }

    // Operations behind the screen's controls and shortcuts.
    // Both answer whether a product went into the sale.
    bool submitSearch(const QString& text);
    bool add(const Product& product, bool fromSearchSubmission = false,
             std::optional<qint64> scannedQuantity = std::nullopt);
    void focusSearch();
    void receive();
    void cancelSale();
    void resumeHeld();
    void discount(const std::optional<SaleLine>& line);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The constructor's sections, each built in the order the focus chain follows.
    QWidget* buildClosedRegister();
    QWidget* buildSaleArea();
    QWidget* buildCatalogPane();
    PosField* buildSearchField(QWidget* catalog);
    QWidget* buildBasketColumn();
    void buildShortcuts();
    // Runs a control's action; widgets replaced meanwhile are deleted only once it returns.
    std::function<void()> action(std::function<void()> step);
    // Keeps the keyboard in the screen when the widget that held it goes.
    void retire(QWidget* widget);
    // After a form or dialog of the screen closes: the search field takes the keyboard back with
    // its text selected, so that the next scan replaces what was left in it (not on a phone).
    void returnToSearch();
    // What the layout depends on: a refresh is due when it differs from arrangement_.
    QString arrangementKey() const;
    void openCash();
    void setShowingBasket(bool showing);
    void rebuildResults();
    void showBasketInResults();
    void runCatalogControl(int row, CatalogControl control);
    void rebuildBasket();
    void updateBasketLines(const QList<SaleLine>& lines, bool editable);
    void rebuildTotal();
    void showTotalFigures();
    void updateSearchChrome();
    QWidget* basketLine(const SaleLine& line, bool editable);
    QWidget* basketHeader(bool compact);
    QWidget* totalBar(bool compact, bool offerBasket);

    PosController& pos_;
    CatalogIndex products_;
    ManagementController& management_;
    std::function<bool()> counterAccepts_;

    bool showingBasket_ = false;
    bool searchFocusedOnce_ = false;
    bool resultsQueued_ = false;
    QString arrangement_;  // what the last refresh laid out for

    QWidget* closed_ = nullptr;
    QPushButton* openCashButton_ = nullptr;
    QWidget* saleArea_ = nullptr;
    PageHeading* heading_ = nullptr;
    QPushButton* heldButton_ = nullptr;
    QPushButton* backToProducts_ = nullptr;
    SurfacePanel* catalogPanel_ = nullptr;
    SurfacePanel* basketPanel_ = nullptr;
    QLabel* productsTitle_ = nullptr;
    PosField* searchBox_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    KeyBadge* searchBadge_ = nullptr;
    QWidget* caption_ = nullptr;
    QWidget* captionDivider_ = nullptr;
    CatalogListView* results_ = nullptr;
    CatalogListModel* resultsModel_ = nullptr;
    std::optional<QString> searched_;  // the text the results were searched for
    bool searchedCompact_ = false;
    QWidget* noResults_ = nullptr;
    QVBoxLayout* basketSlot_ = nullptr;
    QWidget* basket_ = nullptr;
    int basketShape_ = -1;  // header and lines shown, as the pane was built for
    QVBoxLayout* basketHeaderSlot_ = nullptr;
    QWidget* basketHeader_ = nullptr;
    QString basketHeaderKey_;
    QScrollArea* basketScroll_ = nullptr;
    QVBoxLayout* basketLinesLayout_ = nullptr;
    // A line's widget is kept while the line and whether it can be edited stay the same.
    struct ShownLine {
        SaleLine line;
        bool editable = false;
        QWidget* widget = nullptr;
        QWidget* divider = nullptr;
    };
    std::vector<ShownLine> basketLines_;
    QPointer<QWidget> basketFollow_;  // kept in view as the lines settle, until the operator scrolls
    QVBoxLayout* wideTotalSlot_ = nullptr;
    QVBoxLayout* narrowTotalSlot_ = nullptr;
    QWidget* total_ = nullptr;
    QString totalKey_;  // the arrangement the bar was built for
    bool totalCompact_ = false;
    QLabel* totalCount_ = nullptr;
    QLabel* totalAmount_ = nullptr;
    QPushButton* totalView_ = nullptr;
    QPointer<SaleConfirmation> confirmation_;
    QShortcut* f2_ = nullptr;
    QShortcut* f4_ = nullptr;
};
