#pragma once

#include "common/json_util.h"
#include "pos/models.h"
#include "common/moment.h"
#include "common/observable.h"
#include "common/ordered_map.h"
#include "common/record_list.h"
#include "pos/restaurant/restaurant_records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>

class PosController;
class ManagementController;
class RestaurantController;

// The operation groups act on the controller's state; each is reached through the controller
// (controller.configuration(), controller.floor(), ...) and ends its changes with one notification
// of the controller's listeners.

// Menu, sections, stations and routing, printers, staff and the profile on duty, authorisation,
// channel rules, delivery areas, service options and the start of a visit (restaurant_config.cpp).
class RestaurantConfiguration {
  public:
    explicit RestaurantConfiguration(RestaurantController& controller) : c_(controller) {}

    // ---- queries --------------------------------------------------------------------------------
    QList<RestaurantStaff> staff() const;
    QList<PrepStation> stations() const;  // station 1 first
    std::optional<PrepStation> station(qint64 id) const;
    QList<DeliveryArea> deliveryAreas() const;
    std::optional<RestaurantStaff> staffOnDuty() const;
    // Nobody on duty, or a manager on duty.
    bool canManage() const;
    ChannelRule ruleFor(SaleMode mode) const;
    // Whether the channel takes new orders at the engine's current time.
    bool channelAccepts(SaleMode mode) const;
    qint64 destination(const MenuItem& item) const;
    QStringList menuSections() const;
    std::optional<QString> modifierIssue(const MenuItem& item, const QList<MenuAddon>& chosen) const;
    std::optional<QString> draftIssue(const RestaurantAccount& account) const;
    std::optional<DeliveryArea> findDeliveryArea(const QString& coverage) const;
    QString printerFor(const QString& document) const;
    qint64 fallbackStation() const;
    bool approvalOption() const;
    bool receptionOption() const;
    bool externalOption() const;
    bool tabsOption() const;
    QStringList customSections() const;

    // ---- changes --------------------------------------------------------------------------------
    bool saveMenuItem(const MenuItem& item, bool existing);
    bool saveSection(const QString& name);
    // Whether the save of the same name would take these now; they change nothing.
    bool canSaveSection(const QString& name) const;
    bool canSaveStation(const QString& name, qint64 width, const OrderedSet<QString>& categories,
                        std::optional<qint64> id) const;
    bool canSaveStaff(const QString& name, RestaurantRole role, std::optional<qint64> id) const;
    bool canSaveDeliveryArea(const DeliveryArea& area, const std::optional<QString>& previousName) const;
    bool canSetChannel(SaleMode mode, const ChannelRule& rule) const;
    bool saveStation(const QString& name, PrepOutput output, const QString& printer, qint64 width,
                     const OrderedSet<QString>& categories, std::optional<qint64> id);
    bool setFallbackStation(qint64 id);
    void setPrinterFor(const QString& document, const QString& printer);
    bool saveStaff(const QString& name, RestaurantRole role, const QString& zone, const QString& shift,
                   std::optional<qint64> id);
    void selectStaff(qint64 id);
    bool changeServer(const RestaurantAccountPtr& account, qint64 staffId);
    // Records the action in the back office's audit when it may proceed; never notifies the controller.
    bool authorize(const QString& action, const QString& detail, std::optional<qint64> approver);
    bool setChannel(SaleMode mode, const ChannelRule& rule);
    bool saveDeliveryArea(const DeliveryArea& area, const std::optional<QString>& previousName);
    void setRestaurantOptions(bool approval, bool external, bool reception, bool tabs);

  private:
    friend class RestaurantController;
    friend class RestaurantReception;
    friend class RestaurantBilling;
    // Stamps the start of service; the caller notifies.
    void startVisit(RestaurantAccount& account);
    void putOnDuty(const RestaurantStaff& profile);
    std::optional<RestaurantStaff> managerProfile(std::optional<qint64> id) const;

    RestaurantController& c_;
};

// Dining areas, table definitions and their current accounts, seating and cleaning
// (restaurant_floor.cpp). Edits answer the message to show, or nothing when done.
class RestaurantFloor {
  public:
    explicit RestaurantFloor(RestaurantController& controller) : c_(controller) {}

    // ---- queries --------------------------------------------------------------------------------
    QList<DiningArea> areas() const;
    QList<DiningArea> activeAreas() const;
    QList<DiningTable> tablesIn(qint64 area) const;
    QList<DiningTable> definitions() const;  // every table, in display order
    std::optional<DiningTable> definition(qint64 table) const;
    RestaurantAccountPtr tableAccount(qint64 table) const;  // null when none
    bool hasActiveService(qint64 table) const;
    bool requireCleaning() const;
    qint64 nextArea() const;
    qint64 nextTable() const;
    bool numberInUse(qint64 number, std::optional<qint64> except = std::nullopt) const;
    std::optional<QString> validateTableNumber(std::optional<qint64> number,
                                               std::optional<qint64> table = std::nullopt) const;
    std::optional<QString> validateAreaName(const QString& name,
                                            std::optional<qint64> area = std::nullopt) const;
    std::optional<QString> tableEditIssue(qint64 table) const;
    bool canSeat(const RestaurantAccountPtr& account,
                 std::optional<qint64> reservationId = std::nullopt) const;

    // ---- edits (manager only, apart from cleaning) ------------------------------------------------
    std::optional<qint64> saveArea(const QString& name, std::optional<qint64> area);
    std::optional<QString> saveTable(qint64 area, std::optional<qint64> table, const QString& name,
                                     std::optional<qint64> number, qint64 seats);
    // What saveTable would answer now, without saving.
    std::optional<QString> tableIssue(qint64 area, std::optional<qint64> table, std::optional<qint64> number,
                                      qint64 seats) const;
    std::optional<QString> setTableState(qint64 table, DiningTableState state);
    std::optional<QString> setAreaArchived(qint64 area, bool archived);
    void reorderTable(const DiningTable& table, int step);
    void reorderArea(qint64 area, int step);
    int createTableRange(qint64 area, qint64 first, qint64 last, qint64 seats, bool skipInUse);
    // Whether the range itself is one createTableRange takes (numbers in use aside).
    bool canCreateTableRange(qint64 area, qint64 first, qint64 last, qint64 seats) const;
    void setRequireCleaning(bool required);
    void finishCleaning(const RestaurantAccountPtr& account);
    // Neither notifies: they prepare the floor before anyone listens.
    void startEmptyFloor();
    void loadExampleFloor();

  private:
    friend class RestaurantController;
    template <class Map>
    static bool move(Map& map, const std::vector<qint64>& scope, qint64 id, int step);
    bool isActiveArea(qint64 area) const;

    RestaurantController& c_;
};

// Reservations, waiting queue, numbered tabs, counter copies and digital orders
// (restaurant_reception.cpp).
class RestaurantReception {
  public:
    explicit RestaurantReception(RestaurantController& controller) : c_(controller) {}

    // Open numbered tabs linked to the table; none without a table.
    QList<RestaurantAccountPtr> linkedTabs(std::optional<qint64> table) const;
    // The reservation covering now at the table, other than the excepted party.
    ReceptionPartyPtr reservationFor(std::optional<qint64> table,
                                     std::optional<qint64> except = std::nullopt) const;
    // An active reservation of the table that has not ended, also one that begins later.
    bool hasReservation(qint64 table) const;

    // ---- reservations and the waiting queue ------------------------------------------------------
    QList<ReceptionPartyPtr> reception() const;  // creation order
    // Records are replaced on change: a screen that held one across a form finds the current one.
    ReceptionPartyPtr party(qint64 id) const;  // null when none
    // Creates (no party given) or edits a party; without a time it is a waiting-queue entry.
    // Answers the message to show, or nothing when saved.
    std::optional<QString> saveParty(std::optional<Moment> at, const ReceptionPartyPtr& party, qint64 guests,
                                     qint64 minutes, const QString& name, std::optional<qint64> table);
    bool updateParty(const ReceptionPartyPtr& party, PartyStatus status);
    QList<RestaurantAccountPtr> suitableTables(const ReceptionPartyPtr& party) const;  // floor order
    bool seatParty(const ReceptionPartyPtr& party, const RestaurantAccountPtr& account);

    // ---- numbered tabs, buffet plates and counter copies -------------------------------------------
    // Open tabs newest first, then closed tabs newest first.
    QList<RestaurantAccountPtr> numberedTabs() const;
    QList<qint64> blockedTabs() const;  // insertion order
    RestaurantAccountPtr openNumberedTab(qint64 number, const QString& customer,
                                         std::optional<qint64> linkedTable = std::nullopt);
    bool changeLinkedTable(const RestaurantAccountPtr& tab, std::optional<qint64> table);
    bool replaceTab(const RestaurantAccountPtr& tab, qint64 number);
    // Weights in grams (the kilogram scale), price in centavos per kilogram.
    bool buffet(const RestaurantAccountPtr& tab, qint64 gross, qint64 tare, qint64 pricePerKg);
    // The register's completed-sale hook: sends the items prepared at the counter to the kitchen.
    void prepareCounterSale(const SaleRecordPtr& record);

    // ---- digital orders and cancelling outbound accounts -------------------------------------------
    QList<IncomingRestaurantOrderPtr> incomingOrders() const;            // newest first
    IncomingRestaurantOrderPtr incomingOrder(const QString& key) const;  // null when none
    // The stored order: the given one, or the one already stored under its key; null when refused.
    IncomingRestaurantOrderPtr addIncoming(const IncomingRestaurantOrderPtr& order);
    RestaurantAccountPtr acceptIncoming(const IncomingRestaurantOrderPtr& order, bool asPickup);
    bool declineIncoming(const IncomingRestaurantOrderPtr& order, const QString& reason);
    RestaurantAccountPtr findVisit(std::optional<qint64> visit) const;
    bool cancelOutbound(const RestaurantAccountPtr& account, const QString& reason);

  private:
    friend class RestaurantController;
    friend class RestaurantReporting;
    // Steps that do not notify; the caller notifies.
    RestaurantAccountPtr startOutbound(SaleMode origin, const QString& customer, const QString& address,
                                       const QString& coverage);
    void queueProduction(RestaurantAccount& account, const QList<TableItemPtr>& items);
    // The current table accounts in floor order.
    QList<RestaurantAccountPtr> floorAccounts() const;

    RestaurantController& c_;
};

// Bill line id -> centavos.
using BillAllocation = OrderedMap<qint64, qint64>;
// Line id -> quantity to move, in the minor units of the item's unit.
using MoveRequest = OrderedMap<qint64, qint64>;

// Bills, payments and moving consumption (restaurant_billing.cpp, restaurant_moves.cpp). Bill changes
// are possible only until the first payment or parked attempt.
class RestaurantBilling {
  public:
    explicit RestaurantBilling(RestaurantController& controller) : c_(controller) {}

    // ---- bill adjustments -------------------------------------------------------------------------
    // A discount below the item total and a tip, under authorisation; returns redeemed points.
    bool changeBill(const RestaurantAccountPtr& account, std::optional<qint64> approver, qint64 discountCents,
                    const QString& reason, qint64 tipCents);
    // Splits the balance among 2..99 people; the first ones take the odd centavos.
    bool setEqualSplit(const RestaurantAccountPtr& account, qint64 people);
    // Parks a card, debit or Pix payment whose outcome was not confirmed.
    bool markUnconfirmed(const RestaurantAccountPtr& account, const RestaurantPaymentAttempt& attempt);
    // Approved: takes the parked payment (kept parked when the register refuses it); else drops it.
    bool resolveUnconfirmed(const RestaurantAccountPtr& account, bool approved);

    // ---- loyalty ----------------------------------------------------------------------------------
    // Points earned on settled accounts, less points held by open bills.
    qint64 loyaltyPoints(const QString& contact) const;
    // Multiples of 100 points, one centavo of discount each.
    bool redeemLoyalty(const RestaurantAccountPtr& account, qint64 points);
    // An empty text unlinks the contact.
    bool linkContact(const RestaurantAccountPtr& account, const QString& contact);

    // ---- moving consumption ----------------------------------------------------------------------
    // Draft lines, then billed items with nothing allocated to them.
    QList<TableItemPtr> movableItems(const RestaurantAccountPtr& account) const;
    // All or nothing; the destination may be a free table, which the move opens.
    bool moveConsumption(const RestaurantAccountPtr& source, const RestaurantAccountPtr& destination,
                         const MoveRequest& request);
    // The order's routing narrowed to the stations that receive the items.
    static KitchenRouting routingFor(const KitchenOrder& order, const QList<TableItemPtr>& items);

    // ---- allocation --------------------------------------------------------------------------------
    // The payment spread over the bill in bill order; may fall short of the amount.
    static BillAllocation allocateRemaining(const RestaurantAccount& account, qint64 amount);

  private:
    friend class RestaurantController;
    // The explicit items, or the amount in bill order; none unless it adds up and fits every line.
    static std::optional<BillAllocation> allocation(const RestaurantAccount& account, qint64 amount,
                                                    const std::optional<BillAllocation>& items);
    static bool validShare(const RestaurantAccount& account, qint64 amount, std::optional<qint64> person);
    static void settleAllocation(RestaurantAccount& account, const BillAllocation& allocation, qint64 amount,
                                 std::optional<qint64> person);
    // Bill changes need an account in service with nothing paid or parked.
    bool billEditable(const RestaurantAccountPtr& account) const;
    // Every bill line's sale line, in bill order.
    static QList<SaleLine> saleLines(const RestaurantAccount& account);

    RestaurantController& c_;
};

// Inventory counts, settlements and reports (restaurant_reporting.cpp).
class RestaurantReporting {
  public:
    explicit RestaurantReporting(RestaurantController& controller) : c_(controller) {}

    // ---- stock counts and preparation losses -------------------------------------------------------
    QList<RestaurantInventoryCountPtr> inventoryCounts() const;   // newest first
    RestaurantInventoryCountPtr inventoryCount(qint64 id) const;  // null when none
    bool recordInventory(const QString& code, const OrderedMap<QString, qint64>& parts,
                         const QString& reason);
    bool canRecordInventory(const QString& code, const OrderedMap<QString, qint64>& parts,
                            const QString& reason) const;
    // Approves (adjusting stock by the difference) or discards an open count.
    bool reviewInventory(const RestaurantInventoryCountPtr& count, bool approve);
    bool recordWaste(const KitchenOrderPtr& order, qint64 station, const QString& code, qint64 quantity,
                     const QString& reason);

    // ---- settlements, service shares and visits ----------------------------------------------------
    QList<MarketplaceSettlement> marketplaceSettlements() const;  // newest order first
    bool reconcileMarketplace(const IncomingRestaurantOrderPtr& order, qint64 amount);
    // Service fee and tip the account earned, less its share of the money returned.
    qint64 serviceFor(const RestaurantAccountPtr& account) const;
    // The same from the money returned on the account's sale; reads nothing else of the engine.
    static qint64 serviceShare(const RestaurantAccount& account, qint64 returned);
    // Closed newest first, then the table visits in service, then open outbound newest first.
    QList<RestaurantAccountPtr> visits() const;

  private:
    qint64 returnsFor(const RestaurantAccount& account) const;
    // Appends a kitchen-issue entry and its audit entry; the caller notifies.
    void addKitchenIssue(const KitchenOrder& order, const QString& type, const QString& detail);

    RestaurantController& c_;
};

// The restaurant engine's state: everything a restore replaces. A restore reads a document into a
// new state and swaps it in with one assignment, so a field added here is never left behind. The
// controller and its operation groups work on it; nothing outside them sees it.
struct RestaurantState {
    // ---- configuration ----------------------------------------------------------------------------
    OrderedMap<QString, MenuItemPtr> menu_;
    QStringList sections_;
    OrderedMap<qint64, PrepStation> stations_;
    OrderedMap<qint64, RestaurantStaff> staff_;
    OrderedMap<SaleMode, ChannelRule> rules_;
    QList<DeliveryArea> delivery_;
    OrderedMap<QString, QString> printers_;
    qint64 nextStaff_ = 1;
    std::optional<qint64> onDuty_;
    qint64 nextStation_ = 2;
    qint64 fallback_ = 1;
    bool approvalOption_ = false;
    bool receptionOption_ = false;
    bool externalOption_ = false;
    bool tabsOption_ = false;

    // ---- kitchen, reception and reporting -----------------------------------------------------------
    QList<json::object> kitchenIssues_;
    RecordList<ReceptionPartyPtr> parties_;
    OrderedMap<QString, IncomingRestaurantOrderPtr> incoming_;
    OrderedSet<qint64> blockedTabs_;
    RecordList<RestaurantInventoryCountPtr> inventory_;
    // Reconciled amount by digital order key; a reconciliation replaces the whole map, so the saved
    // text sees a change as a new pointer.
    std::shared_ptr<const OrderedMap<QString, qint64>> settlements_ =
        std::make_shared<const OrderedMap<QString, qint64>>();
    qint64 nextCount_ = 1;
    qint64 nextParty_ = 1;
    qint64 nextLine_ = 1;
    qint64 nextVisit_ = 1;

    // ---- floor and accounts -----------------------------------------------------------------------
    OrderedMap<qint64, DiningArea> areas_;
    OrderedMap<qint64, DiningTable> definitions_;
    OrderedMap<qint64, RestaurantAccountPtr> tables_;  // table id -> current account
    QList<RestaurantAccountPtr> outbound_;             // creation order
    RecordList<RestaurantAccountPtr> closed_;          // archiving order
    OrderedSet<QString> unavailable_;
    qint64 ticket_ = 1;
    qint64 number_ = 1;
    qint64 nextArea_ = 1;
    qint64 nextTable_ = 1;
    bool cleaning_ = false;
};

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
    // Writes and reads the saved document (restaurant_snapshot.cpp).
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
