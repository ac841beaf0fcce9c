/*
 * Handles reservations and the waiting queue, numbered tabs, weighed buffet plates, kitchen copies
 * of counter sales, and orders that arrive from outside. It works on the controller's shared
 * state: floor tables are looked up by id, while tabs and pickup, delivery or counter accounts sit
 * in the outbound list until they are archived. Methods that change something check their input
 * and the room left in the counters first, then write, and mostly finish with changed(). Parties
 * and incoming orders are replaced by edited copies, so a pointer taken before an edit no longer
 * matches the stored entry and is refused.
 */
#include "pos/restaurant/restaurant.h"
#include "common/text_limits.h"

#include "pos/controller.h"
#include "pos/management.h"

namespace {

const QString kCheckParty = QStringLiteral("Confira o grupo e o número de pessoas.");

// Both ends count: 1 and 9999 are valid, 0 and 10000 are not.
bool isTabNumber(qint64 number) {
    return number >= 1 && number <= 9999;
}

}  // namespace

// ---- queries the floor needs -------------------------------------------------------------------------

QList<RestaurantAccountPtr> RestaurantReception::linkedTabs(std::optional<qint64> table) const {
    QList<RestaurantAccountPtr> out;
    // Two empty optionals compare equal, so without this check an empty table would match every
    // tab that is linked to none.
    if (!table) return out;
    for (const RestaurantAccountPtr& account : c_.state_.outbound_)
        if (account->tabNumber && account->linkedTable == table) out.append(account);
    return out;
}

// Finds the active party whose time window covers this moment. The start counts and the end does
// not: a window from 19:00 to 20:30 matches at 19:00 but no longer at 20:30. The party named by
// except is skipped, so a caller can ask whether somebody else holds the table.
ReceptionPartyPtr RestaurantReception::reservationFor(std::optional<qint64> table,
                                                      std::optional<qint64> except) const {
    if (!table) return nullptr;
    const Moment now = c_.now();
    for (const ReceptionPartyPtr& party : c_.state_.parties_) {
        if (party->id == except || party->table != table || !party->active() || !party->at) continue;
        if (*party->at <= now && *party->until() > now) return party;
    }
    return nullptr;
}

// Unlike reservationFor, this ignores the start, so a reservation for later today or another day
// counts as well as one running now.
bool RestaurantReception::hasReservation(qint64 table) const {
    const Moment now = c_.now();
    for (const ReceptionPartyPtr& party : c_.state_.parties_)
        if (party->active() && party->table == table && party->at && *party->until() > now) return true;
    return false;
}

// Follows the table definitions, so the result has their order. A definition without an account is
// passed over, and an account without a definition is not listed.
QList<RestaurantAccountPtr> RestaurantReception::floorAccounts() const {
    QList<RestaurantAccountPtr> out;
    for (const auto& [id, table] : c_.state_.definitions_)
        if (RestaurantAccountPtr account = c_.state_.tables_.value(id, nullptr)) out.append(account);
    return out;
}

// ---- reservations and the waiting queue --------------------------------------------------------------

QList<ReceptionPartyPtr> RestaurantReception::reception() const {
    return c_.state_.parties_;
}

ReceptionPartyPtr RestaurantReception::party(qint64 id) const {
    for (const ReceptionPartyPtr& party : c_.state_.parties_)
        if (party->id == id) return party;
    return nullptr;
}

// Creates a party when none is passed and edits the given one otherwise. An empty result means
// success; any other result is the message to show. A time makes it a reservation, no time puts it
// in the waiting queue. Nothing is written until all checks have passed.
std::optional<QString> RestaurantReception::saveParty(std::optional<Moment> at,
                                                      const ReceptionPartyPtr& party, qint64 guests,
                                                      qint64 minutes, const QString& name,
                                                      std::optional<qint64> table) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || guests < 1 || guests > 999 || minutes < 1) return kCheckParty;
    if (!TextLimit::fits(trimmed, TextLimit::name)) return QStringLiteral("Nome longo demais.");
    // A party held from before a restore is not ours to edit any more.
    if (party && (!party->active() || !c_.state_.parties_.contains(party))) return kCheckParty;
    if (!party && !RestaurantController::hasRoom(c_.state_.nextParty_))
        return QStringLiteral("Numeração esgotada.");

    // The checks on seats, overlap and time apply to reservations; a waiting party skips them.
    if (at) {
        if (table) {
            const auto definition = c_.state_.definitions_.get(*table);
            if (!definition || definition->state != DiningTableState::active || definition->seats < guests)
                return QStringLiteral("Escolha uma mesa ativa com lugares suficientes.");
        }
        // A temporary party works out the end, so the new window follows the same rule as the
        // stored ones it is compared with.
        const Moment end = *ReceptionParty{.at = at, .minutes = minutes}.until();
        if (table) {
            for (const ReceptionPartyPtr& other : c_.state_.parties_) {
                // When editing, the party must not clash with its own old window. For a new party
                // the pointer is null and matches no stored entry.
                if (other == party || !other->active() || !other->at || other->table != table) continue;
                // Windows that merely touch do not clash. Against a stored 19:00 to 20:30, a start
                // at 20:30 is accepted and a start at 20:00 is refused.
                if (*at < *other->until() && end > *other->at)
                    return QStringLiteral(
                        "Já existe uma reserva nesse horário. Escolha outra mesa ou horário.");
            }
        }
        // The end is tested, not the start, so a reservation that has begun but is not over can
        // still be saved.
        if (end < c_.now()) return QStringLiteral("Escolha um horário futuro.");
    }

    if (party) {
        // Edits a copy and swaps it in at the same position, so the order of the queue stays. The
        // id and creation time come along with the copy.
        auto edited = std::make_shared<ReceptionParty>(*party);
        edited->name = trimmed;
        edited->guests = guests;
        edited->at = at;
        edited->table = table;
        edited->minutes = minutes;
        // Saving an edit sets the status anew: with a time the party is confirmed at once, whereas
        // a new reservation starts as requested.
        edited->status = at ? PartyStatus::confirmed : PartyStatus::waiting;
        c_.state_.parties_.replace(c_.state_.parties_.indexOf(party), std::move(edited));
    } else {
        c_.state_.parties_.append(std::make_shared<ReceptionParty>(
            ReceptionParty{.id = c_.state_.nextParty_++,
                           .name = trimmed,
                           .guests = guests,
                           .created = c_.now(),
                           .at = at,
                           .table = table,
                           .minutes = minutes,
                           .status = at ? PartyStatus::requested : PartyStatus::waiting}));
    }
    c_.changed();
    return std::nullopt;
}

// Moves a party one step along its path: requested, confirmed, arrived for reservations, and
// waiting, called for the queue. Cancelling or marking as absent is allowed from any active
// status.
bool RestaurantReception::updateParty(const ReceptionPartyPtr& party, PartyStatus status) {
    if (!party || !c_.state_.parties_.contains(party) || !party->active()) return false;
    std::optional<PartyStatus> next;
    switch (party->status) {
        case PartyStatus::requested:
            next = PartyStatus::confirmed;
            break;
        case PartyStatus::confirmed:
            next = PartyStatus::arrived;
            break;
        case PartyStatus::waiting:
            next = PartyStatus::called;
            break;
        default:
            break;
    }
    // For a status without a next step the optional is empty and equals no status, which leaves
    // cancelling and absence. Seated is never reached here; seatParty sets it, because it also has
    // to open the table.
    if (status != next && status != PartyStatus::canceled && status != PartyStatus::absent) return false;
    auto updated = std::make_shared<ReceptionParty>(*party);
    updated->status = status;
    c_.state_.parties_.replace(c_.state_.parties_.indexOf(party), std::move(updated));
    c_.changed();
    return true;
}

QList<RestaurantAccountPtr> RestaurantReception::suitableTables(const ReceptionPartyPtr& party) const {
    QList<RestaurantAccountPtr> out;
    if (!party) return out;
    for (const RestaurantAccountPtr& account : floorAccounts()) {
        const auto definition = c_.state_.definitions_.get(*account->tableId);
        // Without a definition the table counts as having no seats, so it is not offered to a
        // party of one or more.
        const qint64 seats = definition ? definition->seats : 0;
        if (seats >= party->guests && c_.floor_.canSeat(account, party->id)) out.append(account);
    }
    return out;
}

bool RestaurantReception::seatParty(const ReceptionPartyPtr& party, const RestaurantAccountPtr& account) {
    if (!party || !party->active() || !c_.state_.parties_.contains(party)) return false;
    // The tables are worked out again at this moment, because one offered earlier may have been
    // taken or reserved since.
    if (!account || !suitableTables(party).contains(account)) return false;
    const PartyStatus s = party->status;
    // A reservation has to be marked as arrived first. A waiting party may sit down without having
    // been called.
    if (s != PartyStatus::arrived && s != PartyStatus::called && s != PartyStatus::waiting) return false;
    if (!c_.configuration_.channelAccepts(SaleMode::table)) return false;
    if (!RestaurantController::hasRoom(c_.state_.nextVisit_)) return false;

    // The seating test and the channel were checked above, so this is what open() does, quietly.
    account->status = TableStatus::open;
    c_.configuration_.startVisit(*account);
    // Set after startVisit, so the party's size is what remains on the account.
    account->guests = party->guests;
    auto seated = std::make_shared<ReceptionParty>(*party);
    seated->status = PartyStatus::seated;
    // Records the table really taken, which can differ from the one reserved.
    seated->table = account->tableId;
    c_.state_.parties_.replace(c_.state_.parties_.indexOf(party), std::move(seated));
    c_.changed();
    return true;
}

// ---- numbered tabs -----------------------------------------------------------------------------------

QList<RestaurantAccountPtr> RestaurantReception::numberedTabs() const {
    // Both lists are read backwards, so the tabs added last come first, with those still open
    // ahead of the closed ones.
    QList<RestaurantAccountPtr> out;
    for (auto it = c_.state_.outbound_.crbegin(); it != c_.state_.outbound_.crend(); ++it)
        if ((*it)->tabNumber) out.append(*it);
    for (auto it = c_.state_.closed_.crbegin(); it != c_.state_.closed_.crend(); ++it)
        if ((*it)->tabNumber) out.append(*it);
    return out;
}

QList<qint64> RestaurantReception::blockedTabs() const {
    return QList<qint64>(c_.state_.blockedTabs_.begin(), c_.state_.blockedTabs_.end());
}

// Opens a tab under a number from 1 to 9999 that is neither blocked nor in use. The tab joins the
// outbound list rather than the floor, though its sale mode is table. Returns null when a check
// fails, before any state has changed.
RestaurantAccountPtr RestaurantReception::openNumberedTab(qint64 number, const QString& customer,
                                                          std::optional<qint64> linkedTable) {
    if (!c_.state_.tabsOption_ || !isTabNumber(number) || c_.state_.blockedTabs_.contains(number))
        return nullptr;
    if (!TextLimit::fits(customer.trimmed(), TextLimit::name)) return nullptr;
    if (!RestaurantController::hasRoom(c_.state_.nextVisit_)) return nullptr;
    // Only the outbound list is searched, so the number of a closed tab can be used again.
    for (const RestaurantAccountPtr& account : c_.state_.outbound_)
        if (account->tabNumber == number) return nullptr;
    if (linkedTable) {
        const RestaurantAccountPtr table = c_.state_.tables_.value(*linkedTable, nullptr);
        // A tab can be linked only to a table that is open at this moment.
        if (!table || table->status != TableStatus::open) return nullptr;
    }
    RestaurantAccountPtr tab =
        RestaurantAccount::create(number, SaleMode::table, {.customer = customer.trimmed()});
    tab->status = TableStatus::open;
    tab->tabNumber = number;
    tab->linkedTable = linkedTable;
    c_.configuration_.startVisit(*tab);
    c_.state_.outbound_.append(tab);
    c_.changed();
    return tab;
}

// An empty table removes the link. A new link follows the same rule as in openNumberedTab: the
// table must be open.
bool RestaurantReception::changeLinkedTable(const RestaurantAccountPtr& tab, std::optional<qint64> table) {
    if (!tab || tab->closed || !tab->tabNumber || !c_.state_.outbound_.contains(tab)) return false;
    if (table) {
        const RestaurantAccountPtr account = c_.state_.tables_.value(*table, nullptr);
        if (!account || account->status != TableStatus::open) return false;
    }
    tab->linkedTable = table;
    c_.changed();
    return true;
}

// Gives the same account a new number and blocks the old one, so that neither openNumberedTab nor
// this method will hand it out again. Consumption and payments stay with the account.
bool RestaurantReception::replaceTab(const RestaurantAccountPtr& tab, qint64 number) {
    if (!tab || !tab->tabNumber || !c_.isCurrent(tab) || tab->pending) return false;
    if (!isTabNumber(number) || c_.state_.blockedTabs_.contains(number)) return false;
    // The tab itself is not skipped, so asking for the number it already has is refused too.
    for (const RestaurantAccountPtr& account : c_.state_.outbound_)
        if (account->tabNumber == number) return false;
    const qint64 old = *tab->tabNumber;
    tab->tabNumber = number;
    c_.state_.blockedTabs_.insert(old);
    c_.management_.recordActivity(QStringLiteral("Comanda substituída"),
                                  QStringLiteral("#%1 → #%2").arg(old).arg(number));
    c_.changed();
    return true;
}

// Adds a weighed plate to an open tab. Weights are in grams and the price is for a kilogram: 700
// gross less 250 tare gives 450 net, which becomes the quantity of the line.
bool RestaurantReception::buffet(const RestaurantAccountPtr& tab, qint64 gross, qint64 tare,
                                 qint64 pricePerKg) {
    if (!tab || !tab->tabNumber || !c_.isCurrent(tab) || tab->status != TableStatus::open) return false;
    if (c_.state_.blockedTabs_.contains(*tab->tabNumber)) return false;
    if (gross <= tare || tare < 0 || pricePerKg <= 0) return false;
    const qint64 net = gross - tare;
    // A plate worth more than the money type can hold is refused rather than capped.
    qint64 product = 0;
    if (__builtin_mul_overflow(pricePerKg, net, &product)) return false;
    // Adding 500 before dividing by 1000 rounds to the nearest cent: 6990 per kg for 450 g is
    // 3145.5 and becomes 3146. A plate that rounds to 0, such as 4 g at 100 per kg, is refused.
    if (mulAddDiv(pricePerKg, net, 500, 1000) == 0) return false;
    if (!RestaurantController::hasRoom(c_.state_.nextLine_) ||
        !RestaurantController::hasRoom(c_.state_.ticket_))
        return false;

    const qint64 station = c_.state_.fallback_;
    // The item is built here with the price passed in, so it needs no entry in the menu, and a
    // later price does not alter plates already on a tab.
    const auto menu = std::make_shared<const MenuItem>(
        MenuItem{.code = QStringLiteral("buffet-peso"),
                 .name = QStringLiteral("Buffet por peso"),
                 .price = pricePerKg,
                 .category = MenuCategory::mains,
                 .channels = {SaleMode::table, SaleMode::counter, SaleMode::pickup, SaleMode::delivery},
                 .stock = false,
                 .unit = ProductUnit::kilogram});
    const auto item = std::make_shared<const TableItem>(
        TableItem{.menu = menu, .quantity = net, .station = station, .id = c_.state_.nextLine_++});
    // Served at once: the guest serves the plate, so it never waits in the kitchen.
    tab->orders.append(KitchenOrder::create({item}, tab->orders.size() + 1,
                                            KitchenRouting{{station, KitchenStatus::served}}, c_.now(),
                                            c_.state_.ticket_++, KitchenStatus::served));
    c_.changed();
    return true;
}

// ---- counter copies ----------------------------------------------------------------------------------

void RestaurantReception::queueProduction(RestaurantAccount& account, const QList<TableItemPtr>& items) {
    // Items for the same station share one routing entry, and an item without a station goes to
    // the fallback station. The caller must have checked that there is room for one more ticket.
    KitchenRouting routing;
    for (const TableItemPtr& item : items)
        routing.insert(item->station.value_or(c_.state_.fallback_), KitchenStatus::queued);
    account.orders.append(KitchenOrder::create(items, account.orders.size() + 1, routing, c_.now(),
                                               c_.state_.ticket_++, KitchenStatus::queued,
                                               {.productionOnly = true}));
}

// Sends the lines of a completed counter sale that need preparing to the kitchen, by way of an
// extra outbound account. It reports nothing back: when no line needs preparing or a counter is
// full, it returns without changing anything.
void RestaurantReception::prepareCounterSale(const SaleRecordPtr& record) {
    if (!record || record->sale.origin != SaleMode::counter || record->sale.status != SaleStatus::completed)
        return;
    QList<std::pair<MenuItemPtr, qint64>> prepared;
    for (const SaleLine& line : record->sale.lines) {
        // Looked up in the current menu by code; a line whose item is no longer there is left out.
        const MenuItemPtr menu = c_.menuItem(line.product.code);
        if (menu && menu->prepareAtCounter) prepared.append({menu, line.quantity});
    }
    if (prepared.isEmpty()) return;
    // All counters are checked before the first number is taken, so a full one cannot leave a
    // half-built copy behind.
    if (!RestaurantController::hasRoom(c_.state_.nextLine_, qint64(prepared.size())) ||
        !RestaurantController::hasRoom(c_.state_.number_) ||
        !RestaurantController::hasRoom(c_.state_.nextVisit_) ||
        !RestaurantController::hasRoom(c_.state_.ticket_))
        return;

    QList<TableItemPtr> items;
    for (const auto& [menu, quantity] : prepared)
        items.append(
            std::make_shared<const TableItem>(TableItem{.menu = menu,
                                                        .quantity = quantity,
                                                        .station = c_.configuration_.destination(*menu),
                                                        .id = c_.state_.nextLine_++}));
    RestaurantAccountPtr copy = RestaurantAccount::create(c_.state_.number_++, SaleMode::counter);
    copy->status = TableStatus::billing;
    // The copy carries the number of the sale already made and gets no receipts here, so its paid
    // amount does not repeat that sale's money.
    copy->sale = record->sale.number;
    copy->counterCopy = true;
    c_.configuration_.startVisit(*copy);
    c_.state_.outbound_.append(copy);
    queueProduction(*copy, items);
    c_.changed();
}

// ---- digital orders ----------------------------------------------------------------------------------

QList<IncomingRestaurantOrderPtr> RestaurantReception::incomingOrders() const {
    QList<IncomingRestaurantOrderPtr> out;
    // Prepending turns the order of the map around.
    for (const auto& [key, order] : c_.state_.incoming_) out.prepend(order);
    return out;
}

IncomingRestaurantOrderPtr RestaurantReception::incomingOrder(const QString& key) const {
    return c_.state_.incoming_.value(key, nullptr);
}

// Stores an outside order under its key. Orders for a table are refused, as are those without a
// reference, provider, customer or positive quantity.
IncomingRestaurantOrderPtr RestaurantReception::addIncoming(const IncomingRestaurantOrderPtr& order) {
    if (!order || !c_.state_.externalOption_) return nullptr;
    if (order->reference.trimmed().isEmpty() || order->provider.trimmed().isEmpty() ||
        order->customer.trimmed().isEmpty())
        return nullptr;
    if (order->quantity <= 0 || order->origin == SaleMode::table) return nullptr;
    const QString key = order->key();
    // A repeated delivery of the same order gets the stored one back, with whatever status it has
    // by now, so an accepted or declined order does not return to waiting.
    if (const auto stored = c_.state_.incoming_.get(key)) return *stored;
    c_.state_.incoming_.insert(key, order);
    c_.changed();
    return order;
}

// Opens a pickup, delivery or counter account, registers it and returns it without calling
// changed(). acceptIncoming relies on that and calls changed() after it has filled the draft.
RestaurantAccountPtr RestaurantReception::startOutbound(SaleMode origin, const QString& customer,
                                                        const QString& address, const QString& coverage) {
    const QString name = customer.trimmed();
    const QString where = address.trimmed();
    if (name.isEmpty()) return nullptr;
    if (!TextLimit::fits(name, TextLimit::name) || !TextLimit::fits(where, TextLimit::address) ||
        !TextLimit::fits(coverage.trimmed(), TextLimit::name))
        return nullptr;
    if (origin != SaleMode::pickup && origin != SaleMode::delivery && origin != SaleMode::counter)
        return nullptr;
    if (!c_.configuration_.channelAccepts(origin)) return nullptr;
    if (!RestaurantController::hasRoom(c_.state_.number_) ||
        !RestaurantController::hasRoom(c_.state_.nextVisit_))
        return nullptr;
    std::optional<DeliveryArea> area;
    if (origin == SaleMode::delivery) {
        if (where.isEmpty()) return nullptr;
        area = c_.configuration_.findDeliveryArea(coverage);
        // An unknown area is refused once delivery areas are set up. With none set up, the
        // delivery goes ahead without driver, time or fee from an area.
        if (!area && !c_.state_.delivery_.isEmpty()) return nullptr;
    }

    RestaurantAccountPtr account = RestaurantAccount::create(
        c_.state_.number_++, origin,
        {.address = origin == SaleMode::delivery ? where : QString(), .customer = name});
    account->status = TableStatus::open;
    if (area) {
        account->deliveryLabel = area->name;
        account->driver = area->driver;
        account->eta = area->minutes;
        account->freight = area->fee;
    }
    c_.configuration_.startVisit(*account);
    c_.state_.outbound_.append(account);
    return account;
}

RestaurantAccountPtr RestaurantReception::acceptIncoming(const IncomingRestaurantOrderPtr& order,
                                                         bool asPickup) {
    // The pointer must be the stored entry itself. Accepting or declining stores a new copy, so a
    // second call with the old pointer stops here.
    if (!order || c_.state_.incoming_.value(order->key(), nullptr) != order) return nullptr;
    if (order->status != IncomingStatus::waiting) return nullptr;
    const MenuItemPtr item = c_.menuItem(order->sku);
    if (!item) return nullptr;
    const SaleMode mode = asPickup ? SaleMode::pickup : order->origin;
    if (!c_.isAvailable(item->code, mode)) return nullptr;
    // The draft line must be worth something the money type can hold.
    qint64 value = 0;
    if (__builtin_mul_overflow(item->price, order->quantity, &value)) return nullptr;
    // The last check on the item comes before startOutbound, which takes a number and registers
    // the account and is not undone here.
    if (!RestaurantController::hasRoom(c_.state_.nextLine_)) return nullptr;

    RestaurantAccountPtr account = startOutbound(mode, order->customer, order->address, order->coverage);
    if (!account) return nullptr;
    const qint64 id = c_.state_.nextLine_++;
    account->draft.insert(item->code, std::make_shared<const TableItem>(
                                          TableItem{.menu = item, .quantity = order->quantity, .id = id}));
    auto accepted = std::make_shared<IncomingRestaurantOrder>(*order);
    accepted->status = IncomingStatus::accepted;
    // The visit ties the order to its account; cancelOutbound uses it to find the orders to cancel
    // along with the account.
    accepted->visit = account->visit;
    c_.state_.incoming_.insert(order->key(), std::move(accepted));
    c_.changed();
    return account;
}

// A reason is required and is kept on the declined copy. Only a waiting order can be declined, so
// one already accepted has to go through cancelOutbound.
bool RestaurantReception::declineIncoming(const IncomingRestaurantOrderPtr& order, const QString& reason) {
    const QString trimmed = reason.trimmed();
    if (!order || c_.state_.incoming_.value(order->key(), nullptr) != order) return false;
    if (order->status != IncomingStatus::waiting || trimmed.isEmpty()) return false;
    if (!TextLimit::fits(trimmed, TextLimit::reason)) return false;
    auto declined = std::make_shared<IncomingRestaurantOrder>(*order);
    declined->status = IncomingStatus::declined;
    declined->reason = trimmed;
    c_.state_.incoming_.insert(order->key(), std::move(declined));
    c_.changed();
    return true;
}

// Searches the floor, then the outbound list, then the closed accounts, so a visit can still be
// found after its account was archived.
RestaurantAccountPtr RestaurantReception::findVisit(std::optional<qint64> visit) const {
    if (!visit) return nullptr;
    for (const RestaurantAccountPtr& account : floorAccounts())
        if (account->visit == *visit) return account;
    for (const RestaurantAccountPtr& account : c_.state_.outbound_)
        if (account->visit == *visit) return account;
    for (const RestaurantAccountPtr& account : c_.state_.closed_)
        if (account->visit == *visit) return account;
    return nullptr;
}

// ---- cancelling outbound accounts --------------------------------------------------------------------

bool RestaurantReception::cancelOutbound(const RestaurantAccountPtr& account, const QString& reason) {
    const QString trimmed = reason.trimmed();
    // Numbered tabs are refused here as well, because openNumberedTab creates them with the table
    // mode.
    if (!account || account->origin == SaleMode::table || !c_.isCurrent(account)) return false;
    if (account->pending || account->fulfilled() || trimmed.isEmpty()) return false;
    if (!TextLimit::fits(trimmed, TextLimit::reason)) return false;

    // The money goes back before anything here changes, so a refusal leaves the account as it was.
    const qint64 paid = account->paidCents();
    std::optional<qint64> sale = account->sale;
    // Money was received but no sale exists yet, so the reversal is made from the bill lines and
    // receipts, and the number it returns becomes the account's sale.
    if (paid > 0 && !sale) {
        QList<SaleLine> lines;
        for (const RestaurantBillLine& line : account->billLines()) lines.append(line.saleLine);
        sale = c_.pos_.reversePartialService(lines, account->origin, trimmed, account->receipts,
                                             account->label());
        if (!sale) return false;
    } else if (paid > 0) {
        // With a sale already made, its returns must cover what was paid before the account can be
        // cancelled. For 8000 paid, returns of 5000 and 2000 are not enough; another 1000 is.
        qint64 returned = 0;
        for (const SaleReturn& entry : c_.pos_.returns())
            if (entry.sale == *sale) returned = addSaturated(returned, entry.amount);
        if (returned < paid) return false;
    }

    account->sale = sale;
    account->cancel = trimmed;
    account->inTransit = false;
    account->draft.clear();
    // The loop holds a reference, so each updated order replaces the old one in the account's
    // list.
    for (KitchenOrderPtr& order : account->orders) {
        KitchenRouting routing;
        for (const auto& [station, status] : order->routing) routing.insert(station, KitchenStatus::canceled);
        QList<TableItemPtr> items;
        // A line cancelled earlier keeps the reason it was cancelled for.
        for (const TableItemPtr& item : order->items)
            items.append(item->canceled() ? item : item->copyWith({.reason = trimmed}));
        order = order->update({.items = items, .routing = routing});
    }
    // The changed copies are collected first and stored afterwards, so the map is not written to
    // while it is being walked.
    QList<IncomingRestaurantOrderPtr> canceled;
    for (const auto& [key, incoming] : c_.state_.incoming_) {
        if (incoming->visit != account->visit) continue;
        auto copy = std::make_shared<IncomingRestaurantOrder>(*incoming);
        copy->status = IncomingStatus::canceled;
        copy->reason = trimmed;
        canceled.append(std::move(copy));
    }
    for (const IncomingRestaurantOrderPtr& incoming : canceled)
        c_.state_.incoming_.insert(incoming->key(), incoming);
    // Archived last, once the sale, the reason and the cancelled orders are on the account, so the
    // closed account holds its final state.
    c_.archive(account);
    c_.management_.recordActivity(QStringLiteral("Pedido cancelado"),
                                  account->label() + QStringLiteral(" · ") + trimmed);
    c_.changed();
    return true;
}
