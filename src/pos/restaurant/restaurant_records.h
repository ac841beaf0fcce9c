#pragma once

#include "common/json_util.h"
#include "pos/models.h"
#include "common/moment.h"
#include "common/ordered_map.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// ---- enumerations (stored by name, in declared order) ---------------------------------------------
enum class MenuCategory { starters, mains, drinks, desserts };
// The status of an account, not of a table.
enum class TableStatus { available, open, billing, cleaning };
// The state of one station within one kitchen order.
enum class KitchenStatus { queued, preparing, ready, served, canceled };
enum class DiningTableState { active, blocked, archived };
enum class RestaurantRole { manager, waiter, kitchen, cashier, host };
enum class PrepOutput { screen, print, both };
enum class PartyStatus { requested, confirmed, arrived, waiting, called, seated, absent, canceled };
enum class IncomingStatus { waiting, accepted, declined, canceled };

template <>
struct EnumNames<MenuCategory> {
    static constexpr std::array<std::string_view, 4> names{"starters", "mains", "drinks", "desserts"};
};
template <>
struct EnumNames<TableStatus> {
    static constexpr std::array<std::string_view, 4> names{"available", "open", "billing", "cleaning"};
};
template <>
struct EnumNames<KitchenStatus> {
    static constexpr std::array<std::string_view, 5> names{"queued", "preparing", "ready", "served",
                                                           "canceled"};
};
template <>
struct EnumNames<DiningTableState> {
    static constexpr std::array<std::string_view, 3> names{"active", "blocked", "archived"};
};
template <>
struct EnumNames<RestaurantRole> {
    static constexpr std::array<std::string_view, 5> names{"manager", "waiter", "kitchen", "cashier", "host"};
};
template <>
struct EnumNames<PrepOutput> {
    static constexpr std::array<std::string_view, 3> names{"screen", "print", "both"};
};
template <>
struct EnumNames<PartyStatus> {
    static constexpr std::array<std::string_view, 8> names{"requested", "confirmed", "arrived", "waiting",
                                                           "called",    "seated",    "absent",  "canceled"};
};
template <>
struct EnumNames<IncomingStatus> {
    static constexpr std::array<std::string_view, 4> names{"waiting", "accepted", "declined", "canceled"};
};

// Display labels shown by the screens.
QString displayLabel(MenuCategory value);
QString displayLabel(TableStatus value);
QString displayLabel(KitchenStatus value);
QString displayLabel(DiningTableState value);
QString displayLabel(RestaurantRole value);
QString displayLabel(PrepOutput value);
QString displayLabel(PartyStatus value);
QString displayLabel(IncomingStatus value);

// ---- menu ------------------------------------------------------------------------------------------
struct MenuAddon {
    QString name;
    qint64 price = 0;  // added to the unit price of a line that chooses it
    QString group;     // empty: belongs to no group

    bool operator==(const MenuAddon&) const = default;
};

struct ModifierGroup {
    QString name;
    qint64 min = 0;
    qint64 max = 0;

    bool operator==(const ModifierGroup&) const = default;
};

// Immutable: an edit stores a new record, so a line keeps the entry it was made from.
struct MenuItem {
    QString code;
    QString name;
    qint64 price = 0;  // centavos per whole unit
    MenuCategory category = MenuCategory::mains;
    QList<MenuAddon> addons;
    QString section;  // empty: the category's label
    OrderedSet<SaleMode> channels;
    std::optional<qint64> station;
    QList<ModifierGroup> groups;
    std::optional<Recipe> recipe;
    qint64 yield = 1;
    bool stock = true;
    bool exempt = false;  // left out of the service-fee base
    qint64 cost = 0;
    ProductUnit unit = ProductUnit::piece;
    bool prepareAtCounter = false;

    // The section name used for routing and the menu chips.
    QString sectionName() const;
    Product asProduct(std::optional<qint64> unitCents = std::nullopt) const;
};
using MenuItemPtr = std::shared_ptr<const MenuItem>;

// The three starting items, the same records on every call.
const QList<MenuItemPtr>& seedMenu();

// ---- floor -----------------------------------------------------------------------------------------
struct DiningArea {
    qint64 id = 0;
    QString name;
    bool archived = false;
};

struct RestaurantAccount;
using RestaurantAccountPtr = std::shared_ptr<RestaurantAccount>;

struct DiningTable {
    qint64 id = 0;
    qint64 area = 0;
    qint64 number = 0;  // 1..9999
    QString name;       // empty for a numbered table
    qint64 seats = 1;   // 1..999
    DiningTableState state = DiningTableState::active;

    QString label() const;
    // A fresh available account of this table.
    RestaurantAccountPtr emptyAccount() const;
};

// "Mesa " and the number with at least two digits.
QString numberedTable(qint64 number);

// ---- configuration ---------------------------------------------------------------------------------
struct RestaurantStaff {
    qint64 id = 0;
    QString name;
    RestaurantRole role = RestaurantRole::waiter;
    QString zone;
    QString shift;
};

struct PrepStation {
    qint64 id = 0;
    QString name;
    PrepOutput output = PrepOutput::screen;
    QString printer;
    qint64 width = 80;               // 58 or 80 mm
    OrderedSet<QString> categories;  // section names routed here
};

// The service fee is a whole percent of the items not exempt from it, from 0 up to this.
constexpr qint64 kMaxServicePercent = 30;
constexpr bool validServicePercent(qint64 percent) {
    return percent >= 0 && percent <= kMaxServicePercent;
}

struct ChannelRule {
    bool enabled = true;
    bool paused = false;
    std::optional<qint64> opens;  // minutes after local midnight
    std::optional<qint64> closes;
    qint64 service = 0;  // percent, validServicePercent

    bool operator==(const ChannelRule&) const = default;
};

struct DeliveryArea {
    QString name;
    QString first;  // 8-digit CEP, empty when matched by name only
    QString last;
    qint64 fee = 0;
    qint64 minutes = 0;
    QString driver;

    bool matches(const QString& coverage) const;
};

// ---- service records -------------------------------------------------------------------------------
// What a copy of a line replaces.
struct TableItemChange {
    std::optional<qint64> id;
    std::optional<qint64> quantity;
    std::optional<QString> reason;
    std::optional<qint64> station;
};

// Immutable; a change replaces it.
struct TableItem {
    MenuItemPtr menu;
    qint64 quantity = 0;  // in the scale of the item's unit
    QString note;
    QList<MenuAddon> addons;
    std::optional<QString> reason;  // set: the line is canceled
    std::optional<qint64> station;
    std::optional<qint64> seat;  // none: shared
    qint64 id = 0;

    bool canceled() const { return reason.has_value(); }
    qint64 scale() const;
    qint64 unitCents() const;
    qint64 subtotalCents() const;
    // Values left out keep the current ones, so a copy never clears a reason or a station.
    std::shared_ptr<const TableItem> copyWith(const TableItemChange& change) const;
};
using TableItemPtr = std::shared_ptr<const TableItem>;

using KitchenRouting = OrderedMap<qint64, KitchenStatus>;
using StationTimes = OrderedMap<qint64, Moment>;

// The named values of a new kitchen order.
struct KitchenOrderExtras {
    StationTimes prepStarted;
    bool productionOnly = false;
    StationTimes readyAt;
    std::optional<qint64> transferredFrom;
};
// What a kitchen order's update replaces; callers give a routing or a status.
struct KitchenOrderUpdate {
    std::optional<QList<TableItemPtr>> items;
    std::optional<StationTimes> prepStarted;
    std::optional<StationTimes> readyAt;
    std::optional<KitchenRouting> routing;
    std::optional<KitchenStatus> status;  // for every station not canceled, when no routing is given
};

// Immutable; a step of the kitchen replaces it.
struct KitchenOrder {
    qint64 number = 0;    // position within its account
    qint64 sequence = 0;  // the global ticket number
    Moment at;
    QList<TableItemPtr> items;
    KitchenRouting routing;
    bool productionOnly = false;  // remakes and counter copies: prepared, never billed
    std::optional<qint64> transferredFrom;
    StationTimes prepStarted;
    StationTimes readyAt;

    // Without a routing the order goes to station 1 with the given status.
    static std::shared_ptr<const KitchenOrder> create(QList<TableItemPtr> items, qint64 number,
                                                      std::optional<KitchenRouting> routing, Moment at,
                                                      qint64 sequence, KitchenStatus status,
                                                      KitchenOrderExtras extras = {});

    KitchenStatus status() const;
    QList<TableItemPtr> forStation(qint64 station) const;
    std::shared_ptr<const KitchenOrder> update(const KitchenOrderUpdate& change) const;
};
using KitchenOrderPtr = std::shared_ptr<const KitchenOrder>;

// A card, debit or Pix payment whose outcome the operator did not confirm.
struct RestaurantPaymentAttempt {
    PaymentMethod method = PaymentMethod::card;
    qint64 amount = 0;
    qint64 installments = 1;
    std::optional<OrderedMap<qint64, qint64>> items;  // bill line id -> centavos; none: bill order
    std::optional<qint64> person;                     // 1-based, in the equal split
};

// Built on demand, never stored. line: the item id, or -1 fee, -2 tip, -3 delivery.
struct RestaurantBillLine {
    qint64 line = 0;
    SaleLine saleLine;
    qint64 paid = 0;
    std::optional<qint64> seat;

    qint64 dueCents() const;
};

// A bill line charged by whole units when its total does not divide evenly: the first
// total % quantity units carry one centavo more, so the units always add up to the total.
struct BillLineUnits {
    qint64 quantity = 1;  // whole units; 1 for lines sold by weight or volume
    qint64 total = 0;     // centavos of the line
    qint64 due = 0;       // centavos still due

    qint64 paid() const;               // units that earlier payments settled
    qint64 left() const;               // units still to charge
    qint64 value(qint64 units) const;  // what charging that many more units costs
};

// The optional values a new account is created with.
struct RestaurantAccountNamed {
    QString address;
    QString customer;
    std::optional<qint64> tableId;
    std::optional<QString> tableLabel;
};

// A visit, a numbered tab, or a counter, pickup, delivery or counter-copy order. Mutable while open,
// owned by the controller and compared by identity. Once archived it is never changed where it stands:
// a later change (a kitchen step of a paid visit) puts a changed copy at its place in the closed list.
struct RestaurantAccount {
    qint64 number = 0;
    std::optional<qint64> tableId;
    std::optional<QString> tableLabel;
    SaleMode origin = SaleMode::table;
    QString customer;
    QString address;
    OrderedMap<QString, TableItemPtr> draft;  // draft key -> line
    QList<KitchenOrderPtr> orders;
    QList<PaymentReceipt> receipts;
    TableStatus status = TableStatus::available;
    bool closed = false;
    bool inTransit = false;
    qint64 guests = 1;
    qint64 servicePercent = 0;
    qint64 discount = 0;
    qint64 tip = 0;
    qint64 freight = 0;
    qint64 visit = 0;
    QString contact;
    std::optional<qint64> tabNumber;
    std::optional<qint64> linkedTable;
    QString deliveryLabel;
    QString driver;
    std::optional<qint64> eta;
    std::optional<QString> cancel;
    qint64 redeemed = 0;
    OrderedMap<qint64, qint64> paid;    // bill line id -> centavos allocated
    QList<qint64> equal;                // amount per person of an equal split
    OrderedMap<qint64, qint64> shares;  // person (1-based) -> centavos paid
    std::optional<RestaurantPaymentAttempt> pending;
    std::optional<qint64> sale;
    bool counterCopy = false;
    QString operator_;
    QString areaLabel;
    std::optional<Moment> started;
    std::optional<Moment> closedAt;

    static RestaurantAccountPtr create(qint64 number, SaleMode origin, RestaurantAccountNamed named = {});

    QString label() const;
    bool isTable() const { return origin == SaleMode::table && !tabNumber; }
    QList<TableItemPtr> draftLines() const;

    qint64 itemTotalCents() const;
    qint64 serviceFeeCents() const;
    qint64 tabCents() const;
    qint64 paidCents() const;
    qint64 balanceCents() const;
    qint64 draftCents() const;
    qint64 draftCount() const;
    bool fulfilled() const;
    bool readyForDispatch() const;
    bool canClose() const;

    // The bill: items of orders that are billed, in order, without canceled ones.
    QList<TableItemPtr> billedItems() const;
    // One line per billed item carrying its share of the discount, then the fee lines.
    QList<RestaurantBillLine> billLines() const;
    // What each person of the equal split still owes.
    QList<qint64> splitBalances() const;
};

// ---- reception, digital orders and reporting --------------------------------------------------------
// Immutable: editing, a status change or seating puts a changed copy at its place; id and created
// stay, so a screen finds the current record by id.
struct ReceptionParty {
    qint64 id = 0;
    QString name;
    qint64 guests = 1;
    Moment created;
    std::optional<Moment> at;  // none: a waiting-queue entry
    std::optional<qint64> table;
    qint64 minutes = 0;
    PartyStatus status = PartyStatus::requested;

    std::optional<Moment> until() const;
    bool active() const;
};
using ReceptionPartyPtr = std::shared_ptr<const ReceptionParty>;

// Immutable: accepting, declining or cancelling stores a copy with the new status, visit and reason
// under the same key.
struct IncomingRestaurantOrder {
    QString provider;
    QString reference;
    SaleMode origin = SaleMode::pickup;  // never table
    QString customer;
    QString address;
    QString coverage;
    QString sku;
    qint64 quantity = 0;
    IncomingStatus status = IncomingStatus::waiting;
    std::optional<qint64> visit;
    QString reason;
    qint64 feePercent = 0;

    // Two orders with the same key are the same order.
    QString key() const;
};
using IncomingRestaurantOrderPtr = std::shared_ptr<const IncomingRestaurantOrder>;

// Immutable: approving or discarding puts a copy at its place; id stays.
struct RestaurantInventoryCount {
    qint64 id = 0;
    QString code;
    qint64 previous = 0;
    OrderedMap<QString, qint64> parts;  // place label -> counted quantity
    Moment at;
    QString reason;
    bool approved = false;
    bool discarded = false;

    qint64 total() const;
    qint64 difference() const;
};
using RestaurantInventoryCountPtr = std::shared_ptr<const RestaurantInventoryCount>;

// Computed on demand, never stored.
struct MarketplaceSettlement {
    IncomingRestaurantOrderPtr order;
    RestaurantAccountPtr account;
    qint64 net = 0;
    qint64 fee = 0;
    std::optional<qint64> reconciled;
};
