#pragma once

#include "common/json_util.h"
#include "common/moment.h"
#include "common/observable.h"
#include "pos/models.h"
#include "pos/restaurant/restaurant_billing.h"
#include "pos/restaurant/restaurant_configuration.h"
#include "pos/restaurant/restaurant_floor.h"
#include "pos/restaurant/restaurant_reception.h"
#include "pos/restaurant/restaurant_records.h"
#include "pos/restaurant/restaurant_reporting.h"
#include "pos/restaurant/restaurant_state.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>

class PosController;
class ManagementController;

// The operation groups act on the controller's state; each is reached through the controller
// (controller.configuration(), controller.floor(), ...) and ends its changes with one notification
// of the controller's listeners.

// The restaurant engine: menu and configuration, floor, every service account, the kitchen,
// reception and reporting. Every operation checks all its conditions first; a refusal changes nothing
// and does not notify; a change notifies exactly once. Operations never throw.
class RestaurantController : public Observable {
  public:
    RestaurantController(PosController& pos, ManagementController& management);

    RestaurantConfiguration& configuration() { return configuration_; }
    const RestaurantConfiguration& configuration() const { return configuration_; }
    RestaurantFloor& floor() { return floor_; }
    const RestaurantFloor& floor() const { return floor_; }
    RestaurantReception& reception() { return reception_; }
    const RestaurantReception& reception() const { return reception_; }
    RestaurantBilling& billing() { return billing_; }
    RestaurantReporting& reporting() { return reporting_; }
    const RestaurantReporting& reporting() const { return reporting_; }

    PosController& pos() const { return pos_; }
    ManagementController& management() const { return management_; }

    // The engine's clock; tests set a fixed time. Empty means the system clock.
    void setClock(std::function<Moment()> clock) { clock_ = std::move(clock); }
    Moment now() const { return clock_ ? clock_() : Moment::now(); }

    // ---- views: new lists, sharing the records ----------------------------------------------------
    QList<MenuItemPtr> menu() const;
    MenuItemPtr menuItem(const QString& code) const;  // null when not on the menu
    QList<RestaurantAccountPtr> tables() const;
    // Open outbound orders without a tab number, newest first, then the closed ones that are not
    // table visits, newest first.
    QList<RestaurantAccountPtr> outbound() const;
    QList<RestaurantAccountPtr> openOutbound() const;    // the outbound list, in creation order
    QList<RestaurantAccountPtr> closedAccounts() const;  // archiving order
    QList<QString> unavailable() const;
    qint64 nextOrderNumber() const { return state_.number_; }
    qint64 nextVisit() const { return state_.nextVisit_; }
    qint64 nextTicket() const { return state_.ticket_; }
    qint64 nextLine() const { return state_.nextLine_; }

    bool isAvailable(const QString& code, std::optional<SaleMode> mode = std::nullopt) const;
    void setAvailable(const MenuItem& item, bool available);
    // Stock held by bills being paid; the back office subtracts it from available stock.
    qint64 reservedDuringPayment(const QString& code) const;

    // ---- account lifecycle --------------------------------------------------------------------------
    void open(const RestaurantAccountPtr& account, std::optional<qint64> reservationId = std::nullopt);
    void setGuests(const RestaurantAccountPtr& account, qint64 guests);
    void setServiceFee(const RestaurantAccountPtr& account, qint64 percent);
    void requestBill(const RestaurantAccountPtr& account);
    void resume(const RestaurantAccountPtr& account);
    void close(const RestaurantAccountPtr& account);
    bool transfer(const RestaurantAccountPtr& account, const RestaurantAccountPtr& target);
    RestaurantAccountPtr createOutbound(SaleMode origin, const QString& customer, const QString& address,
                                        const QString& coverage);
    void dispatch(const RestaurantAccountPtr& account);
    void handOver(const RestaurantAccountPtr& account);

    // ---- draft lines and the kitchen flow (restaurant_kitchen.cpp) ------------------------------------
    // delta in the item's unit scale: positive adds to the last plain line, negative removes from the
    // last line of the code.
    void adjust(const RestaurantAccountPtr& account, const MenuItemPtr& item, qint64 delta);
    void decreaseLine(const RestaurantAccountPtr& account, const TableItemPtr& line);
    // seat 0 is shared; split takes one unit off as a line of its own.
    void customizeLine(const RestaurantAccountPtr& account, const TableItemPtr& line, const QString& note,
                       const QList<MenuAddon>& addons, bool split, qint64 seat);
    void send(const RestaurantAccountPtr& account);
    // One kitchen step, for one station or, without one, for the least advanced stations.
    void advance(const RestaurantAccountPtr& account, const KitchenOrderPtr& order,
                 std::optional<qint64> station = std::nullopt);
    struct KitchenTicket {
        RestaurantAccountPtr account;
        KitchenOrderPtr order;
    };
    // Every kitchen order, open and archived, by ticket sequence.
    QList<KitchenTicket> tickets() const;
    // quantity none: the whole line.
    bool cancelItem(const RestaurantAccountPtr& account, const KitchenOrderPtr& order,
                    const TableItemPtr& item, const QString& reason, std::optional<qint64> approver,
                    std::optional<qint64> quantity = std::nullopt);
    // Queues one unit again as a production-only order.
    bool refire(const RestaurantAccountPtr& account, const KitchenOrderPtr& order, const TableItemPtr& item,
                const QString& reason, std::optional<qint64> approver);
    void recordKitchenIssue(qint64 sequence, const QString& type, const QString& detail);
    // {"order", "type", "detail", "at", "operator"} of one ticket, in recording order.
    QList<json::object> kitchenIssues(qint64 sequence) const;

    // ---- payments (restaurant_billing.cpp) ---------------------------------------------------------
    // items: bill line id -> centavos, none for bill order; person: 1-based in the equal split.
    bool receive(const RestaurantAccountPtr& account, PaymentMethod method, qint64 amount,
                 qint64 installments, const std::optional<BillAllocation>& items = std::nullopt,
                 std::optional<qint64> person = std::nullopt,
                 std::optional<qint64> tenderedCents = std::nullopt);

    // ---- saved document (the workspace's "tables") ------------------------------------------------
    // The whole state, built afresh; changes nothing and notifies nobody.
    json::object snapshot() const;
    // Replaces the whole state with the document's. Everything is read before anything is replaced,
    // so a malformed or inconsistent document raises FormatError and leaves the engine as it was.
    // Notifies nobody: the caller rebuilds its screens.
    void restore(const json::object& document);
    // The state the saved document is written from, read in place, so the store can encode the
    // lists that grow with the history once; `restoreCount` counts the restores, each of which
    // replaces the history.
    const RestaurantState& savedState() const { return state_; }
    quint64 restoreCount() const { return restores_; }

  private:
    friend class RestaurantConfiguration;
    friend class RestaurantFloor;
    friend class RestaurantReception;
    friend class RestaurantBilling;
    friend class RestaurantReporting;
    // Lets tests lay out states that other operation groups build.
    friend struct RestaurantTestAccess;
    // Reads the saved document (restaurant_restore.cpp).
    friend struct RestaurantDocument;

    // Ends every change of the engine and its groups.
    void changed() { notifyListeners(); }
    // Ids come from counters that only grow and stay below the top of the type, so a stored counter
    // can always be read back; a step that would leave no room is refused before anything changes.
    static bool hasRoom(qint64 counter, qint64 steps = 1) {
        constexpr qint64 top = std::numeric_limits<qint64>::max() - 1;
        return steps >= 0 && steps <= top && counter <= top - steps;
    }
    // Closes the account and moves it to the closed list; the caller notifies.
    void archive(const RestaurantAccountPtr& account);
    // The account is one of the engine's open accounts (a table's current one or in the outbound list).
    bool isCurrent(const RestaurantAccountPtr& account) const;
    bool isCurrentTableAccount(const RestaurantAccountPtr& account) const;
    bool hasLinkedTabs(const RestaurantAccount& account) const;
    bool paymentUnderway(const RestaurantAccount& account) const;

    // ---- kitchen flow and payments: steps that do not notify --------------------------------------------
    // Appends one kitchen order routed to the lines' stations in order of first appearance.
    void queue(RestaurantAccount& account, const QList<TableItemPtr>& lines, bool productionOnly = false);
    // The staff member on duty, else the back-office operator.
    QString responsibleName() const;
    bool receivePayment(const RestaurantAccountPtr& account, PaymentMethod method, qint64 amount,
                        qint64 installments, const std::optional<BillAllocation>& items,
                        std::optional<qint64> person, std::optional<qint64> tenderedCents);

    PosController& pos_;
    ManagementController& management_;
    std::function<Moment()> clock_;

    QList<MenuItemPtr> seedMenu_;
    // Everything a restore replaces, swapped in whole.
    RestaurantState state_;

    // ---- the saved-state text (restaurant_snapshot_text.cpp) ----------------------------------------
    quint64 restores_ = 0;  // a restore replaces the history

    // Declared last: they only hold a reference to the controller.
    RestaurantConfiguration configuration_{*this};
    RestaurantFloor floor_{*this};
    RestaurantReception reception_{*this};
    RestaurantBilling billing_{*this};
    RestaurantReporting reporting_{*this};
};
