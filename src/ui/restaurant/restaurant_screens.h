#pragma once

// The restaurant's screens as the restaurant page and the settings reach them. Each screen reads
// the engine (and its back office through RestaurantController::management()) and refreshes itself
// on every notification; a select callback opens an account on the restaurant page.

#include "pos/restaurant/restaurant.h"
#include "ui/common/design.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

using SelectAccount = std::function<void(const RestaurantAccountPtr&)>;

// ---- kitchen (restaurant_kitchen_view.cpp) ----------------------------------------------------------
class KitchenPage : public QWidget {
    Q_OBJECT
  public:
    explicit KitchenPage(RestaurantController& controller, QWidget* parent = nullptr);
};
// One item as a line: quantity, name, add-ons, note, seat; with its value when priced.
class RestaurantLine : public QWidget {
    Q_OBJECT
  public:
    RestaurantLine(const TableItemPtr& item, bool priced, QWidget* parent = nullptr);
};
StatusTone kitchenTone(KitchenStatus status);
// The station ticket of one order in the preview; returns when the preview closes.
void printKitchenTicket(QWidget* context, RestaurantController& controller,
                        const RestaurantController::KitchenTicket& ticket, std::optional<qint64> station);

// ---- reception, numbered tabs, digital orders (restaurant_reception_view.cpp) -----------------------
class RestaurantReceptionPage : public QWidget {
    Q_OBJECT
  public:
    RestaurantReceptionPage(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);
    ~RestaurantReceptionPage() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
class NumberedTabsPage : public QWidget {
    Q_OBJECT
  public:
    NumberedTabsPage(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);
    ~NumberedTabsPage() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
// The date and time of the party form, "AAAA-MM-DD HH:MM" as the local clock shows it; nothing when
// the text would not read back the same (seconds, other separators, impossible or skipped times).
std::optional<Moment> parsePartyTime(const QString& text);
void reviewIncomingOrder(QWidget* context, RestaurantController& controller,
                         const IncomingRestaurantOrderPtr& order, SelectAccount select);
void simulateIncomingOrder(QWidget* context, RestaurantController& controller);

// ---- pickup and delivery, availability, summary (restaurant_operations.cpp) -------------------------
struct OutboundDetails {
    SaleMode origin = SaleMode::pickup;
    QString customer;
    QString address;
    QString coverage;
};
std::optional<OutboundDetails> showOutboundDetails(QWidget* context, RestaurantController& controller);
QString dispatchLabel(const RestaurantAccount& account);
class OutboundPage : public QWidget {
    Q_OBJECT
  public:
    // simulate is empty while digital orders of test are off.
    OutboundPage(RestaurantController& controller, SelectAccount select, std::function<void()> create,
                 std::function<void(const IncomingRestaurantOrderPtr&)> review, std::function<void()> simulate,
                 QWidget* parent = nullptr);
};
class MenuAvailabilityPage : public QWidget {
    Q_OBJECT
  public:
    // configure is empty for non-managers.
    MenuAvailabilityPage(RestaurantController& controller, std::function<void()> configure,
                         QWidget* parent = nullptr);
};
class RestaurantSummaryPage : public QWidget {
    Q_OBJECT
  public:
    RestaurantSummaryPage(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);
};

// ---- reports and inventory counts (restaurant_reports.cpp) ------------------------------------------
struct RestaurantReportData;
class ShownRefresh;
class QProgressBar;
// The reports of a period. The history is worked through on a worker; the panel keeps showing what
// it had until the result comes back, with a progress bar when that takes a while.
class RestaurantReports : public QWidget {
    Q_OBJECT
  public:
    RestaurantReports(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);
    ~RestaurantReports() override;

  private:
    void queueRefresh();
    void rebuild();
    void showReport(const RestaurantReportData& data);
    void working(int delta);
    bool within(const std::optional<Moment>& moment) const;
    void choosePeriod();
    void reconcile(const MarketplaceSettlement& settlement);
    void exportVisits();
    void showInventory();

    RestaurantController& controller_;
    SelectAccount select_;
    std::optional<std::pair<QDate, QDate>> period_;
    QWidget* body_ = nullptr;
    QProgressBar* progress_ = nullptr;
    ShownRefresh* refresh_ = nullptr;
    Observable::Handle listener_ = 0;
    int jobs_ = 0;
    bool computing_ = false;
    bool again_ = false;
};
// The two days of a period, from 1 January ten years back to 31 December next year; nothing when
// dismissed.
std::optional<std::pair<QDate, QDate>> showPeriodPicker(QWidget* context,
                                                        const std::optional<std::pair<QDate, QDate>>& current);
// One decimal with a point, an exact half rounded up: numerator / denominator (denominator > 0).
QString oneDecimal(qint64 numerator, qint64 denominator);
// The period's visits as the spreadsheet file, lines joined with CR LF (every visit without a period).
QString visitsCsv(RestaurantController& controller, const std::optional<std::pair<QDate, QDate>>& period);
// The full page of stock counts, laid over context's window until its back button.
class RestaurantInventoryPage : public QWidget {
    Q_OBJECT
  public:
    explicit RestaurantInventoryPage(RestaurantController& controller, QWidget* parent = nullptr);
    ~RestaurantInventoryPage() override;
    static RestaurantInventoryPage* push(QWidget* context, RestaurantController& controller);
    // Count places in the order the count form asks for them.
    static QStringList places(const RestaurantController& controller);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void queueRefresh();
    void rebuild();
    void count();
    void review(const RestaurantInventoryCountPtr& count, const Product& product);

    RestaurantController& controller_;
    QWidget* list_ = nullptr;
    Observable::Handle listener_ = 0;
    bool refreshQueued_ = false;
};

// ---- settings (restaurant_settings.cpp, restaurant_configuration_view.cpp) --------------------------
enum class RestaurantSettingsArea { floor, team, menu, prep, delivery };
// The full-window settings over context's window; answers the account a table's service action
// chose, or none when left by the back button.
RestaurantAccountPtr showRestaurantSettings(QWidget* context, RestaurantController& controller,
                                            RestaurantSettingsArea area = RestaurantSettingsArea::floor);
QString settingsAreaLabel(RestaurantSettingsArea area);
// The route's page. service is called with the account a table's service action chose.
class RestaurantSettingsPage : public QWidget {
    Q_OBJECT
  public:
    RestaurantSettingsPage(RestaurantController& controller, RestaurantSettingsArea area,
                           std::function<void(const RestaurantAccountPtr&)> service, QWidget* parent = nullptr);
    ~RestaurantSettingsPage() override;
    RestaurantSettingsArea shownArea() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct State;
    std::unique_ptr<State> d_;
};

// ---- menu and delivery-area settings, menu item editor (restaurant_menu_editor.cpp) -----------------
class MenuSettings : public QWidget {
    Q_OBJECT
  public:
    explicit MenuSettings(RestaurantController& controller, QWidget* parent = nullptr);
};
class DeliverySettings : public QWidget {
    Q_OBJECT
  public:
    explicit DeliverySettings(RestaurantController& controller, QWidget* parent = nullptr);
};
// A new item when item is null; returns when the dialog closes.
void editMenuItem(QWidget* context, RestaurantController& controller, const MenuItemPtr& item);

// ---- account actions (restaurant_account_actions.cpp) -----------------------------------------------
struct AccountActionsHost {
    RestaurantController& controller;
    SelectAccount select;
    std::function<void()> selectOverview;
};
// The account's actions menu under anchor.
void showAccountActions(QWidget* anchor, const AccountActionsHost& host, const RestaurantAccountPtr& account);
void correctItem(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account,
                 const KitchenOrderPtr& order, const TableItemPtr& item);
void consultPayment(QWidget* context, const AccountActionsHost& host, const RestaurantAccountPtr& account);
