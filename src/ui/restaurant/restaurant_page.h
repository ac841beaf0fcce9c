#pragma once

#include "pos/restaurant/restaurant.h"
#include "ui/common/documents.h"
#include "ui/common/restaurant_payment.h"
#include "ui/restaurant/restaurant_account_actions.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"
#include "ui/common/screen_area.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

enum class RestaurantArea { tables, kitchen, outbound, menu, reception, tabs, summary };
QString displayLabel(RestaurantArea area);

// The restaurant service screen: the overview of one area, or the view of one account. It keeps
// only which account, area, pane and menu section are chosen, and rebuilds on every notification.
class RestaurantPage : public ScreenArea {
    Q_OBJECT
  public:
    static constexpr int wideWidth = 780;

    // first: the account to open at once, or none for the overview.
    RestaurantPage(RestaurantController& controller, const RestaurantAccountPtr& first = nullptr,
                   QWidget* parent = nullptr);

    RestaurantController& controller() const { return controller_; }
    RestaurantAccountPtr selected() const { return selected_; }
    RestaurantArea area() const { return area_; }
    bool areaEnabled(RestaurantArea area) const;

    void select(const RestaurantAccountPtr& account);
    void selectOverview();
    void selectArea(RestaurantArea area);
    void notify(const QString& text);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void refresh() override;

  private:
    // What the overview's chips and actions depend on.
    QString overviewKey() const;
    QWidget* buildOverview();
    QWidget* buildAccountView();
    QWidget* buildAccountBody(const RestaurantAccountPtr& account);
    QWidget* buildMenuPane(const RestaurantAccountPtr& account);
    QWidget* buildTabPane(const RestaurantAccountPtr& account);
    void addTabHeader(QVBoxLayout* column, QWidget* content, const RestaurantAccountPtr& account);
    void addOutboundDetails(QVBoxLayout* column, QWidget* content, const RestaurantAccountPtr& account);
    void addDraftLines(QVBoxLayout* column, QWidget* content, const RestaurantAccountPtr& account);
    void addKitchenOrders(QVBoxLayout* column, QWidget* content, const RestaurantAccountPtr& account,
                          bool correctable);
    void addTableControls(QVBoxLayout* column, QWidget* content, const RestaurantAccountPtr& account);
    void addPaymentsMade(QVBoxLayout* column, QWidget* content, const RestaurantAccountPtr& account);
    QWidget* buildTabBar(const RestaurantAccountPtr& account, QWidget* pane, bool correctable);
    bool wideLayout() const;
    // Where the keyboard goes in content just built for another account or the overview.
    QWidget* firstControl(const RestaurantAccountPtr& left) const;
    AccountActionsHost host();
    // After an action on the account: the next refresh gives the keyboard to the bill's next step.
    void continueWithAccount();

    void configureFloor(RestaurantSettingsArea area = RestaurantSettingsArea::floor);
    void createOutbound();
    void openTable(const RestaurantAccountPtr& account);
    void releaseCleaning(const RestaurantAccountPtr& account);
    void send(const RestaurantAccountPtr& account);
    void requestBill(const RestaurantAccountPtr& account);
    void close(const RestaurantAccountPtr& account);
    void serviceFee(const RestaurantAccountPtr& account);
    void transfer(const RestaurantAccountPtr& account);
    void editNote(const RestaurantAccountPtr& account, const TableItemPtr& line);
    void printOrder(const RestaurantAccountPtr& account, const KitchenOrderPtr& order);
    void receive(const RestaurantAccountPtr& account);

    RestaurantController& controller_;
    RestaurantAccountPtr selected_;
    RestaurantArea area_ = RestaurantArea::tables;
    bool showTab_ = false;
    QString section_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    RestaurantAccountPtr builtFor_;  // the account content_ shows, none for the overview
    bool builtWide_ = false;
    QString builtKey_;
    QStringList focusAfter_;  // the controls, by name, the next refresh gives the keyboard to (first found)
};

// What the item dialog answers.
struct ItemNoteAnswer {
    QList<MenuAddon> addons;
    QString note;
    bool oneUnit = false;
    qint64 seat = 0;  // 0: shared
};
// Edits one draft line; validate answers the message that keeps the dialog open, if any.
std::optional<ItemNoteAnswer> showItemNoteDialog(
    QWidget* context, const TableItemPtr& line, qint64 guests,
    std::function<std::optional<QString>(const QList<MenuAddon>&)> validate);

// The order ticket of one kitchen order of an account.
PrintableDocument orderTicket(const RestaurantAccount& account, const KitchenOrder& order);
// The bill lines still due, as the payment dialog offers them.
QList<RestaurantPaymentItem> paymentItems(const RestaurantAccount& account);
