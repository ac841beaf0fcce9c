/*
 * Rebuilds the restaurant state from a saved JSON document. The free functions turn single values
 * into checked ones and throw on bad input; RestaurantDocument uses them to fill a staged
 * controller section by section, and restore() moves the finished state into the live one. Some
 * work has to wait until every account is read: lines without a usable id, missing visit numbers
 * and receipts without billing are settled in raiseCounters, the last step. An exception anywhere
 * before the final move therefore leaves the live state untouched.
 */
#include "pos/restaurant/restaurant.h"
#include "pos/snapshot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <type_traits>
#include <vector>

namespace {

// ---- reading -----------------------------------------------------------------------------------------

qint64 parseIntKey(std::string_view key) {
    // The whole key has to be one decimal number: "12" and "-3" pass, while an empty key, "12a",
    // "+5" or a number beyond 64 bits throws.
    qint64 value = 0;
    const char* end = key.data() + key.size();
    const auto [ptr, ec] = std::from_chars(key.data(), end, value);
    if (key.empty() || ec != std::errc() || ptr != end) throwFormat(key, "chave numérica esperada");
    return value;
}

// An object with decimal keys, each value read by `read`; absent or null gives an empty map.
template <class V, class Read>
OrderedMap<qint64, V> byIntKey(const json::object& object, std::string_view key, Read read) {
    OrderedMap<qint64, V> out;
    // The reader gets the entry's key along with its value, so that its error can name the entry
    // at fault.
    if (const json::object* map = optionalObject(object, key))
        for (const auto& entry : *map) out.insert(parseIntKey(entry.key()), read(entry.key(), entry.value()));
    return out;
}

// Quantities and money that the engine never makes negative; a negative one would be billed as is.
qint64 notNegative(std::string_view key, qint64 value) {
    if (value < 0) throwFormat(key, "valor negativo");
    return value;
}

// Shaped to serve as the reader for byIntKey, like dateEntry and enumEntry. It accepts negative
// numbers; callers that must not have them check separately.
qint64 intEntry(std::string_view key, const json::value& value) {
    const auto n = intValue(value);
    if (!n) throwFormat(key, "inteiro esperado");
    return *n;
}

// The limit defaults to the one for names; codes pass their own.
QString textEntry(std::string_view key, const json::value& value, qsizetype limit = TextLimit::name) {
    if (!value.is_string()) throwFormat(key, "texto esperado");
    return boundedText(key, value.get_string(), limit);
}

// Strict, unlike lenientDate below: text that does not parse as a date rejects the document.
Moment dateEntry(std::string_view key, const json::value& value) {
    const auto moment = Moment::parse(textEntry(key, value));
    if (!moment) throwFormat(key, "data inválida");
    return *moment;
}

OrderedMap<qint64, qint64> intMap(const json::object& object, std::string_view key) {
    return byIntKey<qint64>(object, key, intEntry);
}

// Serves recipes, count parts and settlements alike. The key is bounded too, since it is stored as
// text and not only used for lookup.
OrderedMap<QString, qint64> textIntMap(const json::object& map) {
    OrderedMap<QString, qint64> out;
    for (const auto& entry : map)
        out.insert(boundedText(entry.key(), entry.key(), TextLimit::name),
                   intEntry(entry.key(), entry.value()));
    return out;
}

StationTimes restoreDateMap(const json::object& object, std::string_view key) {
    return byIntKey<Moment>(object, key, dateEntry);
}

// Each element of the array under the key (absent or null: none) read by `read`.
template <class Read>
void eachValue(const json::object& object, std::string_view key, Read read) {
    if (const json::array* array = optionalArray(object, key))
        for (const json::value& value : *array) read(value);
}

QStringList texts(const json::object& object, std::string_view key) {
    QStringList out;
    eachValue(object, key, [&](const json::value& v) { out.append(textEntry(key, v)); });
    return out;
}

template <class E>
E enumEntry(std::string_view key, const json::value& value) {
    // An unknown name is refused instead of being replaced by a default, so a state this program
    // does not know cannot turn silently into another one.
    if (!value.is_string()) throwFormat(key, "nome esperado");
    const auto parsed = enumFromName<E>(std::string_view(value.get_string()));
    if (!parsed) throwFormat(key, "valor desconhecido");
    return *parsed;
}

// A date that may be anything: what does not parse counts as none.
std::optional<Moment> lenientDate(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    // No date is longer than a few dozen characters; a longer text is not one.
    if (!v || !v->is_string() || v->get_string().size() > 64) return std::nullopt;
    return Moment::parse(fromJson(v->get_string()));
}

// Used both for the menu itself and for the menu entry stored inside an ordered line. The station,
// unit, counter preparation and recipe may be missing and then take defaults; the price and add-on
// prices must not be negative.
MenuItemPtr restoreMenu(const json::object& object) {
    MenuItem item;
    item.code = boundedText(object, "code", TextLimit::code);
    item.name = boundedText(object, "name", TextLimit::name);
    item.price = notNegative("price", requireInt(object, "price"));
    item.category = requireEnum<MenuCategory>(object, "category");
    item.section = boundedText(object, "section", TextLimit::name);
    for (const json::value& mode : requireArray(object, "channels"))
        item.channels.insert(enumEntry<SaleMode>("channels", mode));
    item.stock = requireBool(object, "stock");
    item.exempt = requireBool(object, "exempt");
    item.cost = requireInt(object, "cost");
    // Kept as stored; stock arithmetic takes a yield below 1 as 1.
    item.yield = requireInt(object, "yield");
    item.station = optionalInt(object, "station");
    item.unit = optionalEnum<ProductUnit>(object, "unit").value_or(ProductUnit::piece);
    item.prepareAtCounter = optionalBool(object, "prepareAtCounter").value_or(false);
    if (const json::object* recipe = optionalObject(object, "recipe")) item.recipe = textIntMap(*recipe);
    for (const json::object& row : rows(object, "addons"))
        item.addons.append(MenuAddon{.name = boundedText(row, "name", TextLimit::name),
                                     .price = notNegative("price", requireInt(row, "price")),
                                     .group = boundedText(row, "group", TextLimit::name)});
    for (const json::object& row : rows(object, "groups"))
        item.groups.append(ModifierGroup{.name = boundedText(row, "name", TextLimit::name),
                                         .min = requireInt(row, "min"),
                                         .max = requireInt(row, "max")});
    // Handed out as const because the entry is shared by pointer; a change to the menu has to put
    // a new entry in its place.
    return std::make_shared<const MenuItem>(std::move(item));
}

RestaurantPaymentAttempt restorePaymentAttempt(const json::object& object) {
    RestaurantPaymentAttempt attempt{.method = requireEnum<PaymentMethod>(object, "method"),
                                     .amount = notNegative("amount", requireInt(object, "amount")),
                                     .installments = requireInt(object, "installments")};
    // An absent map would also read as an empty one, so the presence test keeps "no items given"
    // apart from "an empty list of items". checkLineIds relies on that difference.
    if (optionalObject(object, "items")) attempt.items = intMap(object, "items");
    attempt.person = optionalInt(object, "person");
    return attempt;
}

// Spreads what the receipts add up to over the bill in bill order, for documents without billing.
void allocateReceipts(RestaurantAccount& account) {
    // Works down the bill until the money is used up: 5000 received against lines due 3000, 1000
    // and 4000 gives 3000, 1000 and 1000. Money beyond the whole bill stays unallocated.
    qint64 left = account.paidCents();
    if (left <= 0) return;
    for (const RestaurantBillLine& line : account.billLines()) {
        if (left <= 0) break;
        const qint64 take = std::min(left, line.dueCents());
        // Lines with nothing due, or a negative amount, take no share; a negative one would
        // otherwise increase what is left.
        if (take <= 0) continue;
        // Adds to what the line already has, so two bill entries with the same line id would
        // accumulate. The key is the line id, which is why this must not run before the lines are
        // numbered.
        account.paid.insert(line.line, addSaturated(account.paid.value(line.line, 0), take));
        left -= take;
    }
}

}  // namespace

// Reads into a staged controller, which the live one then takes over whole.
struct RestaurantDocument {
    // The staged controller. Every reader writes straight into its state, which may be half filled
    // when one of them throws; it is then simply dropped.
    RestaurantController& c;
    // Lines stored without a usable id, in document order; numbered once every stored id is known.
    std::vector<std::shared_ptr<TableItem>> unnumbered;
    // The lines of the account being read, in document order, with the id each was stored with.
    std::vector<std::pair<std::shared_ptr<TableItem>, std::optional<qint64>>> accountLines;
    // Accounts stored without billing: their receipts are spread over the bill once its lines have ids.
    std::vector<RestaurantAccountPtr> unallocated;

    // ---- readers ----------------------------------------------------------------------------------

    void readFloor(const json::object* floor) {
        // Without a stored floor the example floor is loaded. The document's table accounts still
        // have to match it, as readTables checks.
        if (!floor) {
            c.floor_.loadExampleFloor();
            c.state_.cleaning_ = false;
            return;
        }
        // Clears the floor before the stored areas and tables are inserted, so that none of the
        // staged controller's own remain among them.
        c.floor_.startEmptyFloor();
        for (const json::object& row : rows(*floor, "areas")) {
            const DiningArea area{.id = requireInt(row, "id"),
                                  .name = boundedText(row, "name", TextLimit::name),
                                  .archived = requireBool(row, "archived")};
            c.state_.areas_.insert(area.id, area);
        }
        for (const json::object& row : rows(*floor, "definitions")) {
            const DiningTable table{.id = requireInt(row, "id"),
                                    .area = requireInt(row, "area"),
                                    .number = requireInt(row, "number"),
                                    .name = boundedText(row, "name", TextLimit::name),
                                    .seats = requireInt(row, "seats"),
                                    .state = requireEnum<DiningTableState>(row, "state")};
            c.state_.definitions_.insert(table.id, table);
        }
        // Taken as stored for now; raiseCounters lifts them above the ids just read.
        c.state_.nextArea_ = requireInt(*floor, "nextArea");
        c.state_.nextTable_ = requireInt(*floor, "nextTable");
        c.state_.cleaning_ = requireBool(*floor, "cleaning");
    }

    void readConfiguration(const json::object* configuration) {
        static const json::object empty;
        // A missing section is read as an empty object, so the defaults further down apply without
        // a second code path. The menu is the exception: it falls back to the seed menu only when
        // the whole section is missing.
        const json::object& config = configuration ? *configuration : empty;
        c.state_.menu_.clear();
        if (configuration) {
            for (const json::object& row : rows(config, "menu")) {
                MenuItemPtr item = restoreMenu(row);
                c.state_.menu_.insert(item->code, item);
            }
        } else {
            for (const MenuItemPtr& item : seedMenu()) c.state_.menu_.insert(item->code, item);
        }
        c.state_.sections_ = texts(config, "sections");
        c.state_.stations_.clear();
        // Station 1 is present even if the document lists no stations. The defaults below count on
        // it: fallback_ starts at 1 and nextStation_ at 2.
        c.state_.stations_.insert(1, PrepStation{.id = 1, .name = QStringLiteral("Cozinha")});
        for (const json::object& row : rows(config, "stations")) {
            PrepStation station{.id = requireInt(row, "id"),
                                .name = boundedText(row, "name", TextLimit::name),
                                .output = requireEnum<PrepOutput>(row, "output"),
                                .printer = boundedText(row, "printer", TextLimit::name),
                                .width = requireInt(row, "width")};
            // Categories are kept as plain text and are not checked against the menu's sections.
            for (const json::value& name : requireArray(row, "categories"))
                station.categories.insert(textEntry("categories", name));
            c.state_.stations_.insert(station.id, station);
        }
        for (const json::object& row : rows(config, "staff")) {
            const RestaurantStaff person{.id = requireInt(row, "id"),
                                         .name = boundedText(row, "name", TextLimit::name),
                                         .role = requireEnum<RestaurantRole>(row, "role"),
                                         .zone = boundedText(row, "zone", TextLimit::name),
                                         .shift = boundedText(row, "shift", TextLimit::name)};
            c.state_.staff_.insert(person.id, person);
        }
        // A rule may lack either opening hour; the field then stays empty instead of becoming 0.
        for (const json::object& row : rows(config, "rules"))
            c.state_.rules_.insert(requireEnum<SaleMode>(row, "mode"),
                                   ChannelRule{.enabled = requireBool(row, "enabled"),
                                               .paused = requireBool(row, "paused"),
                                               .opens = optionalInt(row, "opens"),
                                               .closes = optionalInt(row, "closes"),
                                               .service = requireInt(row, "service")});
        for (const json::object& row : rows(config, "delivery"))
            c.state_.delivery_.append(DeliveryArea{.name = boundedText(row, "name", TextLimit::name),
                                                   .first = boundedText(row, "first", TextLimit::name),
                                                   .last = boundedText(row, "last", TextLimit::name),
                                                   .fee = requireInt(row, "fee"),
                                                   .minutes = requireInt(row, "minutes"),
                                                   .driver = boundedText(row, "driver", TextLimit::name)});
        if (const json::object* printers = optionalObject(config, "printers"))
            for (const auto& entry : *printers)
                c.state_.printers_.insert(boundedText("printers", entry.key(), TextLimit::name),
                                          textEntry(entry.key(), entry.value()));
        // The counters may be missing, because raiseCounters corrects them from the ids in use:
        // staff 1, 2 and 5 without a stored counter lead to 6.
        c.state_.nextStaff_ = intOr(config, "nextStaff", 1);
        c.state_.onDuty_ = optionalInt(config, "onDuty");
        c.state_.nextStation_ = intOr(config, "nextStation", 2);
        c.state_.nextLine_ = intOr(config, "nextLine", 1);
        c.state_.fallback_ = intOr(config, "fallback", 1);
        // Options that the document does not mention are off.
        c.state_.approvalOption_ = optionalBool(config, "approval").value_or(false);
        c.state_.receptionOption_ = optionalBool(config, "reception").value_or(false);
        c.state_.externalOption_ = optionalBool(config, "external").value_or(false);
        c.state_.tabsOption_ = optionalBool(config, "tabs").value_or(false);
    }

    void readReception(const json::object& reception) {
        for (const json::object& row : rows(reception, "parties")) {
            // The party's own date is optional, but once the key is found it goes through the same
            // strict reading as the creation date.
            const json::value* when = lookup(row, "at");
            c.state_.parties_.append(std::make_shared<ReceptionParty>(
                ReceptionParty{.id = requireInt(row, "id"),
                               .name = boundedText(row, "name", TextLimit::name),
                               .guests = requireInt(row, "guests"),
                               .created = snapshotDate(row, "created"),
                               .at = when ? std::optional<Moment>(snapshotDate(row, "at")) : std::nullopt,
                               .table = optionalInt(row, "table"),
                               .minutes = requireInt(row, "minutes"),
                               .status = requireEnum<PartyStatus>(row, "status")}));
        }
        // An order without a stored fee gets 0, which keeps it out of the marketplace settlements.
        for (const json::object& row : rows(reception, "incoming")) {
            auto order = std::make_shared<IncomingRestaurantOrder>(
                IncomingRestaurantOrder{.provider = boundedText(row, "provider", TextLimit::name),
                                        .reference = boundedText(row, "reference", TextLimit::code),
                                        .origin = requireEnum<SaleMode>(row, "origin"),
                                        .customer = boundedText(row, "customer", TextLimit::name),
                                        .address = boundedText(row, "address", TextLimit::address),
                                        .coverage = boundedText(row, "coverage", TextLimit::name),
                                        .sku = boundedText(row, "sku", TextLimit::code),
                                        .quantity = notNegative("quantity", requireInt(row, "quantity")),
                                        .status = requireEnum<IncomingStatus>(row, "status"),
                                        .visit = optionalInt(row, "visit"),
                                        .reason = boundedText(row, "reason", TextLimit::reason),
                                        .feePercent = intOr(row, "feePercent", 0)});
            // The map key is computed from the order instead of being stored. Settlements are
            // looked up under the same key, so a change to how key() is built would cut stored
            // settlements off from their orders.
            c.state_.incoming_.insert(order->key(), order);
        }
        eachValue(reception, "blockedTabs",
                  [&](const json::value& v) { c.state_.blockedTabs_.insert(intEntry("blockedTabs", v)); });
        // This counter is stored as "next", and so is the one for stock counts; they live in
        // different objects and do not clash.
        c.state_.nextParty_ = intOr(reception, "next", 1);
    }

    // Counts are appended in document order, which has to be oldest first for inventoryCounts() to
    // list them correctly. The previous stock is not limited to positive values.
    void readReporting(const json::object& reporting) {
        for (const json::object& row : rows(reporting, "inventory")) {
            auto count = std::make_shared<RestaurantInventoryCount>(
                RestaurantInventoryCount{.id = requireInt(row, "id"),
                                         .code = boundedText(row, "code", TextLimit::code),
                                         .previous = requireInt(row, "previous"),
                                         .at = snapshotDate(row, "at"),
                                         .reason = boundedText(row, "reason", TextLimit::reason),
                                         .approved = requireBool(row, "approved"),
                                         .discarded = requireBool(row, "discarded")});
            count->parts = textIntMap(requireObject(row, "parts"));
            c.state_.inventory_.append(std::move(count));
        }
        // Builds a fresh shared map, matching the way reconcileMarketplace replaces it as a whole.
        if (const json::object* settlements = optionalObject(reporting, "settlements"))
            c.state_.settlements_ =
                std::make_shared<const OrderedMap<QString, qint64>>(textIntMap(*settlements));
        c.state_.nextCount_ = intOr(reporting, "next", 1);
    }

    // Reads one ordered line for drafts and kitchen orders alike. The menu entry comes from the
    // line itself, or by code from the seed menu, and not from the menu just restored; a line with
    // an unknown code rejects the document.
    TableItemPtr readItem(const json::object& object) {
        MenuItemPtr menu;
        if (const json::object* entry = optionalObject(object, "menu")) {
            menu = restoreMenu(*entry);
        } else {
            const QString code = boundedText(object, "code", TextLimit::code);
            for (const MenuItemPtr& seed : seedMenu())
                if (seed->code == code) menu = seed;
            if (!menu) throwFormat("code", "item do cardápio desconhecido");
        }
        auto item = std::make_shared<TableItem>(
            TableItem{.menu = menu,
                      .quantity = notNegative("quantity", requireInt(object, "quantity")),
                      .note = boundedText(object, "note", TextLimit::note),
                      .reason = optionalBoundedText(object, "reason", TextLimit::reason),
                      .station = optionalInt(object, "station"),
                      .seat = optionalInt(object, "seat")});
        // The list of chosen add-ons is required only when the menu entry offers some.
        if (!menu->addons.isEmpty()) {
            const QStringList chosen = [&] {
                QStringList names;
                for (const json::value& name : requireArray(object, "addons"))
                    names.append(textEntry("addons", name));
                return names;
            }();
            // Walks the entry's add-ons instead of the stored names, because the names carry no
            // price. A name stored twice therefore counts once, and a name the entry does not
            // offer adds nothing.
            for (const MenuAddon& addon : menu->addons)
                if (chosen.contains(addon.name)) item->addons.append(addon);
        }
        // The id is remembered as stored, even if missing or unusable, so that checkLineIds can
        // judge it once the whole account is read.
        const std::optional<qint64> id = optionalInt(object, "line");
        if (id) item->id = *id;
        accountLines.emplace_back(item, id);
        return item;
    }

    // The items pass through readItem and so join the account's list of lines to check.
    KitchenOrderPtr readOrder(const json::object& object) {
        const qint64 number = requireInt(object, "number");
        const qint64 sequence = requireInt(object, "sequence");
        const Moment when = snapshotDate(object, "at");
        QList<TableItemPtr> items;
        for (const json::object& row : rows(object, "items")) items.append(readItem(row));
        const KitchenStatus status = requireEnum<KitchenStatus>(object, "status");
        std::optional<KitchenRouting> routing;
        // An order stored without routing hands over no value at all instead of an empty map,
        // leaving KitchenOrder::create to tell the two apart.
        if (optionalObject(object, "routing"))
            routing = byIntKey<KitchenStatus>(object, "routing", enumEntry<KitchenStatus>);
        return KitchenOrder::create(std::move(items), number, std::move(routing), when, sequence, status,
                                    {.prepStarted = restoreDateMap(object, "prepStarted"),
                                     .productionOnly = optionalBool(object, "redo").value_or(false),
                                     .readyAt = restoreDateMap(object, "readyAt"),
                                     .transferredFrom = optionalInt(object, "from")});
    }

    void readBilling(const RestaurantAccountPtr& account, const json::object* billing) {
        // Receipts are allocated by line id, and this account's lines may still lack theirs, so
        // the work is put off until raiseCounters has numbered them.
        if (!billing) {
            unallocated.push_back(account);
            return;
        }
        readStoredBilling(*account, *billing);
    }

    static void readStoredBilling(RestaurantAccount& account, const json::object& billing) {
        // 0 stands for no visit yet; raiseCounters gives a number to accounts that need one.
        account.visit = intOr(billing, "visit", 0);
        account.discount = notNegative("discount", intOr(billing, "discount", 0));
        account.tip = notNegative("tip", intOr(billing, "tip", 0));
        account.freight = notNegative("freight", intOr(billing, "freight", 0));
        account.redeemed = notNegative("redeemed", intOr(billing, "redeemed", 0));
        if (const json::object* pending = optionalObject(billing, "pending"))
            account.pending = restorePaymentAttempt(*pending);
        account.sale = optionalInt(billing, "sale");
        account.contact = optionalBoundedText(billing, "contact", TextLimit::name).value_or(QString());
        account.paid = intMap(billing, "paid");
        // intMap lets negative amounts through, so this pass exists only for the exception
        // notNegative throws.
        for (const auto& [line, amount] : account.paid) notNegative("paid", amount);
        account.shares = intMap(billing, "shares");
        eachValue(billing, "equal",
                  [&](const json::value& v) { account.equal.append(intEntry("equal", v)); });
    }

    // Each line id names one bill line of its account. A repeated id or one below 1 (fee, tip and
    // delivery take -1 to -3) is numbered afresh like a missing one, unless a payment was allocated
    // to it: then nobody can tell which line the money belongs to.
    void checkLineIds(const RestaurantAccount& account) {
        // With stored ids 4, 4, none and -1, the first 4 stays and the other three lines wait for
        // new numbers. If a payment is allocated to 4 or to -1, the document is rejected instead.
        // Billing must already be read, since the allocations are looked up there.
        OrderedSet<qint64> seen;
        for (const auto& [item, stored] : accountLines) {
            if (!stored) {
                unnumbered.push_back(item);
                continue;
            }
            const qint64 id = *stored;
            // The range test comes first, so an id below 1 never enters the set; insert then
            // reports whether the id is new.
            if (id >= 1 && seen.insert(id)) continue;
            const bool allocated = account.paid.contains(id) || (account.pending && account.pending->items &&
                                                                 account.pending->items->contains(id));
            if (allocated)
                throwFormat("line", id < 1 ? "linha inválida com pagamento" : "linha repetida com pagamento");
            unnumbered.push_back(item);
        }
        accountLines.clear();
    }

    RestaurantAccountPtr readAccount(const json::object& object) {
        // accountLines belongs to one account at a time; leftovers would make the lines of two
        // accounts look like repeats of each other.
        accountLines.clear();
        const SaleMode origin = requireEnum<SaleMode>(object, "origin");
        const qint64 number = requireInt(object, "number");
        const std::optional<qint64> tabNumber = optionalInt(object, "tabNumber");
        // An account with table origin and a tab number is a tab, not a table. It gets no table
        // id, and readTables would refuse it.
        const bool isTable = origin == SaleMode::table && !tabNumber;
        RestaurantAccountPtr account = RestaurantAccount::create(
            number, origin,
            {.address = boundedText(object, "address", TextLimit::address),
             .customer = boundedText(object, "customer", TextLimit::name),
             .tableId = isTable ? std::optional<qint64>(intOr(object, "tableId", number)) : std::nullopt,
             .tableLabel = optionalBoundedText(object, "tableLabel", TextLimit::name)});
        account->closed = requireBool(object, "closed");
        account->inTransit = requireBool(object, "inTransit");
        account->guests = requireInt(object, "guests");
        account->servicePercent = intOr(object, "service", 0);
        account->operator_ = optionalBoundedText(object, "operator", TextLimit::name).value_or(QString());
        // Label for a table account stored without an area: numbers up to 6 get "Salão", 7 and
        // above "Varanda". Other accounts get an empty label.
        const QString hall = number > 6 ? QStringLiteral("Varanda") : QStringLiteral("Salão");
        account->areaLabel =
            optionalBoundedText(object, "areaLabel", TextLimit::name).value_or(isTable ? hall : QString());
        // An unreadable start or closing time is dropped without rejecting the account, unlike the
        // dates of kitchen orders.
        account->started = lenientDate(object, "started");
        account->closedAt = lenientDate(object, "closedAt");
        account->tabNumber = tabNumber;
        account->linkedTable = optionalInt(object, "linkedTable");
        account->eta = optionalInt(object, "eta");
        account->deliveryLabel =
            optionalBoundedText(object, "deliveryLabel", TextLimit::label).value_or(QString());
        account->driver = optionalBoundedText(object, "driver", TextLimit::name).value_or(QString());
        account->cancel = optionalBoundedText(object, "cancel", TextLimit::reason);
        account->counterCopy = optionalBool(object, "counterCopy").value_or(false);
        account->status = requireEnum<TableStatus>(object, "status");
        // Drafts are read before orders, and that order matters for repeated ids: the first line
        // seen keeps its id, so a draft line wins over an ordered one.
        for (const auto& entry : requireObject(object, "draft"))
            account->draft.insert(boundedText("draft", entry.key(), TextLimit::composed),
                                  readItem(asObject(entry.value(), entry.key())));
        for (const json::object& row : rows(object, "receipts"))
            account->receipts.append(restoreReceipt(row));
        for (const json::object& row : rows(object, "orders")) account->orders.append(readOrder(row));
        // These two calls cannot be swapped: checkLineIds consults the paid amounts and the
        // pending payment that readBilling fills in.
        readBilling(account, optionalObject(object, "billing"));
        checkLineIds(*account);
        return account;
    }

    // Needs the areas and table definitions from readFloor, against which the accounts are
    // compared at the end.
    void readTables(const json::object& document) {
        c.state_.tables_.clear();
        for (const json::object& row : rows(document, "tables")) {
            RestaurantAccountPtr account = readAccount(row);
            if (!account->tableId) throwFormat("tables", "comanda de mesa esperada");
            // Copied out first, because the account pointer is moved away in the next call.
            const qint64 id = *account->tableId;
            c.state_.tables_.insert(id, std::move(account));
        }
        // Equal sizes together with an account for each definition make the match one to one:
        // neither a table without an account nor an account without a table gets through. Each
        // table's area must exist and its number must equal the account's.
        bool consistent = c.state_.definitions_.size() == c.state_.tables_.size();
        for (const auto& [id, table] : c.state_.definitions_) {
            const RestaurantAccountPtr account = c.state_.tables_.value(id, nullptr);
            if (!c.state_.areas_.contains(table.area) || !account || account->number != table.number)
                consistent = false;
        }
        if (!consistent) throw FormatError(QStringLiteral("Cadastro de mesas e comandas incompatível."));
    }

    // Every account in document order: table accounts, then outbound, then closed.
    template <class F>
    void eachAccount(F visit) const {
        for (const auto& [id, account] : c.state_.tables_) visit(*account);
        for (const RestaurantAccountPtr& account : c.state_.outbound_) visit(*account);
        for (const RestaurantAccountPtr& account : c.state_.closed_) visit(*account);
    }

    // Counters never fall behind what the document already numbered, so no id is handed out twice,
    // and never start below 1. One left without room for its next step is refused here, so that no
    // step of the engine can overflow it later.
    void raiseCounters() {
        // Lifts a counter past a used id and never lowers it: 5 with used 9 becomes 10, with used
        // 3 it stays 5. The addition saturates, so an id at the top of the range cannot wrap the
        // counter round.
        auto above = [](qint64& counter, qint64 used) { counter = std::max(counter, addSaturated(used, 1)); };
        // Passing 0 as the used id brings each counter to at least 1.
        for (qint64* counter : counters()) above(*counter, 0);
        for (const auto& [id, area] : c.state_.areas_) above(c.state_.nextArea_, id);
        for (const auto& [id, table] : c.state_.definitions_) above(c.state_.nextTable_, id);
        for (const auto& [id, person] : c.state_.staff_) above(c.state_.nextStaff_, id);
        for (const auto& [id, station] : c.state_.stations_) above(c.state_.nextStation_, id);
        for (const ReceptionPartyPtr& party : c.state_.parties_) above(c.state_.nextParty_, party->id);
        for (const RestaurantInventoryCountPtr& count : c.state_.inventory_)
            above(c.state_.nextCount_, count->id);
        eachAccount([&](const RestaurantAccount& account) {
            above(c.state_.nextVisit_, account.visit);
            // Table accounts carry the number of their table, so they say nothing about the
            // running number for other accounts.
            if (account.origin != SaleMode::table) above(c.state_.number_, account.number);
            for (const auto& [key, item] : account.draft) above(c.state_.nextLine_, item->id);
            for (const KitchenOrderPtr& order : account.orders) {
                // Starting an empty floor restarts the tickets, so archived tickets may repeat.
                if (!account.closed) above(c.state_.ticket_, order->sequence);
                for (const TableItemPtr& item : order->items) above(c.state_.nextLine_, item->id);
            }
        });
        // By now nextLine_ lies above every line id read, so the new ids cannot meet a stored one.
        // Room for all of them is checked at once, before the first is given out.
        if (!RestaurantController::hasRoom(c.state_.nextLine_, qint64(unnumbered.size())))
            throwFormat("nextLine", "contador esgotado");
        // With the counter at 13, three waiting lines become 13, 14 and 15 and the counter ends at
        // 16.
        for (const auto& item : unnumbered) item->id = c.state_.nextLine_++;
        // Accounts whose service started get a visit number, in document order.
        auto number = [&](const RestaurantAccountPtr& account) {
            // A closed account counts as served whatever its status. An idle table keeps visit 0
            // and so stays out of visits().
            const bool served =
                account->status == TableStatus::open || account->status == TableStatus::billing;
            if (account->visit != 0 || !(account->closed || served)) return;
            if (!RestaurantController::hasRoom(c.state_.nextVisit_))
                throwFormat("nextVisit", "contador esgotado");
            account->visit = c.state_.nextVisit_++;
        };
        for (const auto& [id, account] : c.state_.tables_) number(account);
        for (const RestaurantAccountPtr& account : c.state_.outbound_) number(account);
        for (const RestaurantAccountPtr& account : c.state_.closed_) number(account);
        // Only now does every line have its final id, and those ids are the keys the allocation is
        // stored under.
        for (const RestaurantAccountPtr& account : unallocated) allocateReceipts(*account);

        // Checked at the end because the numbering above may have advanced the line and visit
        // counters. The names are the document's own keys, used for the error; the two "next"
        // entries are the party and the stock count counter.
        const std::array<std::pair<std::string_view, qint64>, 10> named{
            {{"nextArea", c.state_.nextArea_},
             {"nextTable", c.state_.nextTable_},
             {"nextStaff", c.state_.nextStaff_},
             {"nextStation", c.state_.nextStation_},
             {"next", c.state_.nextParty_},
             {"next", c.state_.nextCount_},
             {"nextLine", c.state_.nextLine_},
             {"nextVisit", c.state_.nextVisit_},
             {"ticket", c.state_.ticket_},
             {"number", c.state_.number_}}};
        for (const auto& [key, counter] : named)
            if (!RestaurantController::hasRoom(counter, 0)) throwFormat(key, "contador esgotado");
    }

    // The method is const, yet the pointers allow writing, since c is a reference. A new counter
    // belongs both here, for the lower bound of 1, and in the list in raiseCounters, for the check
    // that it has room.
    std::array<qint64*, 10> counters() const {
        return {&c.state_.nextArea_,  &c.state_.nextTable_, &c.state_.nextStaff_, &c.state_.nextStation_,
                &c.state_.nextParty_, &c.state_.nextCount_, &c.state_.nextLine_,  &c.state_.nextVisit_,
                &c.state_.ticket_,    &c.state_.number_};
    }

    // The order of the calls matters: the floor comes before the tables that are compared with it,
    // and raiseCounters comes last because it looks at everything read before.
    void read(const json::object& document) {
        readFloor(optionalObject(document, "floor"));
        readConfiguration(optionalObject(document, "configuration"));
        static const json::object empty;
        const json::object* reception = optionalObject(document, "reception");
        readReception(reception ? *reception : empty);
        const json::object* reporting = optionalObject(document, "reporting");
        readReporting(reporting ? *reporting : empty);
        // Copied onto the default heap, not left in the document's arena: the saver copies them again
        // on its own thread while the engine does on this one.
        eachValue(document, "kitchenIssues", [&](const json::value& v) {
            checkHeldTexts(asObject(v, "kitchenIssues"));
            c.state_.kitchenIssues_.append(json::object(asObject(v, "kitchenIssues"), json::storage_ptr()));
        });
        readTables(document);
        for (const json::object& row : rows(document, "outbound"))
            c.state_.outbound_.append(readAccount(row));
        for (const json::object& row : rows(document, "closed")) c.state_.closed_.append(readAccount(row));
        c.state_.unavailable_.clear();
        for (const json::value& code : requireArray(document, "unavailable"))
            c.state_.unavailable_.insert(textEntry("unavailable", code, TextLimit::code));
        // Set after readFloor, so the stored ticket number stands over whatever preparing the
        // floor did to that counter. raiseCounters may still lift it.
        c.state_.ticket_ = requireInt(document, "ticket");
        c.state_.number_ = requireInt(document, "number");
        c.state_.nextVisit_ = intOr(document, "nextVisit", 1);
        raiseCounters();
    }
};

void RestaurantController::restore(const json::object& document) {
    // The staged controller works with the same point of sale and back office as the live one, but
    // has a state of its own.
    RestaurantController staged(pos_, management_);
    RestaurantDocument reader{.c = staged};
    reader.read(document);
    // The whole state at once; clock and listeners stay.
    static_assert(std::is_nothrow_move_assignable_v<RestaurantState>);
    // Since this move cannot throw, the live controller holds either its old state or the complete
    // new one, never a mixture.
    state_ = std::move(staged.state_);
    // Reached only after a successful restore, so a rejected document does not count.
    ++restores_;
}
