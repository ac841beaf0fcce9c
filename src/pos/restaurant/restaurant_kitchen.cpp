/*
 * Takes an order from draft lines to the kitchen and through its stations, and handles the
 * corrections afterwards. adjust and customizeLine build the account's draft, send stamps each
 * line with a station and passes the lines to queue, and advance then moves the resulting order
 * station by station. Lines and orders are replaced by altered copies instead of being edited, so
 * a pointer held from before a change no longer matches and the action on it is ignored. Line ids
 * and ticket numbers come from shared counters, whose room is checked before anything is altered.
 * Successful changes end in changed().
 */
#include "pos/restaurant/restaurant.h"
#include "common/text_limits.h"

#include "pos/management.h"

#include <algorithm>
#include <limits>

namespace {

// Held in the wide type so that the comparisons below take place before any narrowing to 64 bits.
constexpr WideInt kMax = std::numeric_limits<qint64>::max();

// A line is only made when its quantity times its unit price fits 64 bits; totals are never computed
// from a product that wrapped or saturated.
bool lineFits(const MenuItem& menu, const QList<MenuAddon>& addons, WideInt quantity) {
    WideInt unit = menu.price;
    for (const MenuAddon& addon : addons) unit += addon.price;
    // Bounding both factors first keeps their product within about 126 bits.
    if (quantity > kMax || quantity < -kMax || unit > kMax || unit < -kMax) return false;
    const WideInt scale = unitScale(menu.unit);
    // Half the unit's scale is part of the tested sum, so the limit is slightly tighter than the
    // product alone: with a scale of 1000, the largest product accepted is kMax - 500.
    const WideInt gross = unit * quantity + scale / 2;
    return gross <= kMax && gross >= -kMax;
}

// Tells the lines adjust may add to from those with a note, addons or a seat, which must stay
// separate so that extra units do not inherit the customization.
bool isPlain(const TableItem& line) {
    return line.note.isEmpty() && line.addons.isEmpty() && !line.seat;
}

std::optional<QString> keyOf(const RestaurantAccount& account, const TableItemPtr& line) {
    // Compares pointers, not contents. A line that has since been replaced by a copy is not found,
    // and the callers then do nothing.
    for (const auto& [key, held] : account.draft)
        if (held == line) return key;
    return std::nullopt;
}

QString lineKey(const QString& code, qint64 id) {
    // The line id makes the key distinct when several lines share a menu code: code X with id 7
    // becomes "X@7".
    return code + QLatin1Char('@') + QString::number(id);
}

std::optional<KitchenStatus> nextStep(KitchenStatus status, SaleMode origin) {
    // An empty result means this status has no further step, and advance then leaves the order
    // alone.
    switch (status) {
        case KitchenStatus::queued:
            return KitchenStatus::preparing;
        case KitchenStatus::preparing:
            return KitchenStatus::ready;
        case KitchenStatus::ready:
            // Pickup and delivery orders stay ready until they are handed over.
            if (origin == SaleMode::table || origin == SaleMode::counter) return KitchenStatus::served;
            return std::nullopt;
        case KitchenStatus::served:
        case KitchenStatus::canceled:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

QString RestaurantController::responsibleName() const {
    // The profile on duty takes precedence over the operator known to the back office.
    if (const auto onDuty = configuration_.staffOnDuty()) return onDuty->name;
    return management_.operatorName();
}

// ---- draft lines -------------------------------------------------------------------------------------

void RestaurantController::adjust(const RestaurantAccountPtr& account, const MenuItemPtr& item,
                                  qint64 delta) {
    // Only an open account that is still current can have its draft changed. Availability is
    // tested for increases alone, so an item that has stopped selling can still be taken off.
    if (!item || delta == 0 || !isCurrent(account) || account->status != TableStatus::open) return;
    if (delta > 0) {
        if (!isAvailable(item->code, account->origin)) return;
        // A copy held from before an edit of the menu no longer sells.
        if (state_.menu_.value(item->code, nullptr) != item) return;
    }

    std::optional<QString> targetKey;
    TableItemPtr target;
    // An increase joins only a plain line of this very menu item. A decrease takes any line with
    // the same code, customized or made from an older copy of the item. The loop runs to the end,
    // so the last match wins: with a plain line followed by a noted one of the same code, -1
    // reduces the noted one.
    for (const auto& [key, line] : account->draft) {
        const bool matches =
            delta < 0 ? line->menu && line->menu->code == item->code : line->menu == item && isPlain(*line);
        if (matches) {
            targetKey = key;
            target = line;
        }
    }
    if (delta < 0 && !target) return;
    // A new line needs an id, while changing an existing one does not, so the counter matters only
    // when no target was found.
    if (!target && !hasRoom(state_.nextLine_)) return;

    // Added in the wide type, since a large delta on a large quantity could overflow 64 bits.
    const WideInt quantity = WideInt(target ? target->quantity : 0) + delta;
    if (quantity > 0) {
        if (!lineFits(*item, target ? target->addons : QList<MenuAddon>{}, quantity)) return;
        if (target) {
            account->draft.insert(*targetKey, target->copyWith({.quantity = qint64(quantity)}));
        } else {
            const qint64 id = state_.nextLine_++;
            // The bare code is the key of the first line. If a customized line or one from an
            // older menu copy already holds it, the new line takes a key with its id, as inserting
            // under the same key would replace the other line.
            const QString key = account->draft.contains(item->code) ? lineKey(item->code, id) : item->code;
            account->draft.insert(key, std::make_shared<const TableItem>(
                                           TableItem{.menu = item, .quantity = qint64(quantity), .id = id}));
        }
    } else {
        // A decrease to zero or below removes the line: 3 with a delta of -5 ends here. There is a
        // target whenever this is reached, because an increase without one starts from zero and
        // stays positive.
        account->draft.remove(*targetKey);
    }
    changed();
}

void RestaurantController::decreaseLine(const RestaurantAccountPtr& account, const TableItemPtr& line) {
    if (!isCurrent(account) || account->status != TableStatus::open) return;
    // Works on exactly the line given, where a negative adjust chooses one by menu code.
    const auto key = keyOf(*account, line);
    if (!key) return;
    if (line->quantity <= 1)
        account->draft.remove(*key);
    else
        account->draft.insert(*key, line->copyWith({.quantity = line->quantity - 1}));
    changed();
}

void RestaurantController::customizeLine(const RestaurantAccountPtr& account, const TableItemPtr& line,
                                         const QString& note, const QList<MenuAddon>& addons, bool split,
                                         qint64 seat) {
    // Seat 0 is accepted and means no seat; only negative values are refused.
    if (!isCurrent(account) || account->status != TableStatus::open || seat < 0) return;
    if (!TextLimit::fits(note.trimmed(), TextLimit::note)) return;
    const auto found = keyOf(*account, line);
    if (!found || !line->menu) return;

    // Addons are picked from the menu's own list, so the result follows the menu's order and
    // anything the item does not offer is dropped.
    QList<MenuAddon> chosen;
    for (const MenuAddon& offered : line->menu->addons)
        if (addons.contains(offered)) chosen.append(offered);
    // Splitting a line of one unit would leave nothing behind, so it is customized in place. With
    // 3 units, a split leaves 2 under the old key and customizes 1 under a new one.
    const bool splitting = split && line->quantity > 1;
    const qint64 quantity = split ? 1 : line->quantity;
    if (!lineFits(*line->menu, chosen, quantity)) return;
    if (splitting && !hasRoom(state_.nextLine_)) return;

    QString key = *found;
    qint64 id = line->id;
    if (splitting) {
        // The remainder keeps the original key and id, and the split unit gets fresh ones. Without
        // a new key, the insert below would overwrite the remainder.
        account->draft.insert(key, line->copyWith({.quantity = line->quantity - 1}));
        id = state_.nextLine_++;
        key = lineKey(line->menu->code, id);
    }
    // Note, addons and seat are replaced as a set, so whatever the caller leaves out is cleared
    // from the line. The station is not set here; send chooses it.
    account->draft.insert(key, std::make_shared<const TableItem>(
                                   TableItem{.menu = line->menu,
                                             .quantity = quantity,
                                             .note = note.trimmed(),
                                             .addons = chosen,
                                             .seat = seat != 0 ? std::optional<qint64>(seat) : std::nullopt,
                                             .id = id}));
    changed();
}

// ---- sending and the kitchen -------------------------------------------------------------------------

void RestaurantController::send(const RestaurantAccountPtr& account) {
    if (!isCurrent(account) || account->status != TableStatus::open || account->draft.isEmpty()) return;
    // A blocked tab keeps its draft but cannot send it.
    if (account->tabNumber && state_.blockedTabs_.contains(*account->tabNumber)) return;
    if (configuration_.draftIssue(*account) || !hasRoom(state_.ticket_)) return;
    QList<TableItemPtr> lines;
    // The station is fixed at the moment of sending, so later changes to the routing do not move
    // lines already in the kitchen.
    for (const auto& [key, line] : account->draft)
        lines.append(line->copyWith({.station = configuration_.destination(*line->menu)}));
    // The draft is cleared only after the order has been made from its copies.
    queue(*account, lines);
    account->draft.clear();
    changed();
}

void RestaurantController::queue(RestaurantAccount& account, const QList<TableItemPtr>& lines,
                                 bool productionOnly) {
    // Gives each station one entry however many lines it has: lines for stations 2, 2 and 5
    // produce two queued entries. A line without a station goes to the fallback. The caller must
    // have checked the room in the ticket counter and sends the change notice itself.
    KitchenRouting routing;
    for (const TableItemPtr& line : lines)
        if (!routing.contains(line->station.value_or(state_.fallback_)))
            routing.insert(line->station.value_or(state_.fallback_), KitchenStatus::queued);
    // The first number counts orders within this account, while the ticket number is shared by all
    // accounts and is what tickets sorts by.
    account.orders.append(KitchenOrder::create(lines, account.orders.size() + 1, routing, now(),
                                               state_.ticket_++, KitchenStatus::queued,
                                               {.productionOnly = productionOnly}));
}

void RestaurantController::advance(const RestaurantAccountPtr& account, const KitchenOrderPtr& order,
                                   std::optional<qint64> station) {
    // A paid and archived visit keeps its orders in the kitchen; those still there are among the
    // newest, so the history is searched from its end.
    const bool current = isCurrent(account);
    const qsizetype archived = account && !current ? state_.closed_.lastIndexOf(account) : -1;
    if (!account || (!current && archived < 0)) return;
    // The order is replaced on each step, so a second tap with the old pointer finds nothing and
    // cannot advance it twice.
    const qsizetype index = account->orders.indexOf(order);
    if (index < 0) return;

    std::optional<KitchenStatus> moving;
    if (station) {
        moving = order->routing.get(*station);
    } else {
        // Without a station, the least advanced status present is chosen and all stations in it
        // move together. With station 2 queued and 5 preparing, the first call brings 2 to
        // preparing, and the next brings both to ready.
        for (KitchenStatus candidate :
             {KitchenStatus::queued, KitchenStatus::preparing, KitchenStatus::ready})
            if (!moving)
                for (const auto& [id, status] : order->routing)
                    if (status == candidate) moving = candidate;
    }
    // Nothing moves when the given station is not part of the order or when each station is
    // already served or canceled.
    if (!moving) return;
    const auto next = nextStep(*moving, account->origin);
    if (!next) return;

    KitchenRouting routing;
    StationTimes prepStarted = order->prepStarted;
    StationTimes readyAt = order->readyAt;
    const Moment stamp = now();
    for (const auto& [id, status] : order->routing) {
        // Stations in another status, or other than the one asked for, are carried over unchanged.
        if (status != *moving || (station && id != *station)) {
            routing.insert(id, status);
            continue;
        }
        routing.insert(id, *next);
        // Times are recorded per station and only for those that moved, all with the same moment.
        // Serving records no time here.
        if (*next == KitchenStatus::preparing) prepStarted.insert(id, stamp);
        if (*next == KitchenStatus::ready) readyAt.insert(id, stamp);
    }
    KitchenOrderPtr stepped =
        order->update({.prepStarted = prepStarted, .readyAt = readyAt, .routing = routing});
    if (current) {
        account->orders[index] = std::move(stepped);
    } else {
        // An archived account is never changed where it stands: a copy takes its place.
        auto copy = std::make_shared<RestaurantAccount>(*account);
        copy->orders[index] = std::move(stepped);
        state_.closed_.replace(archived, std::move(copy));
    }
    changed();
}

QList<RestaurantController::KitchenTicket> RestaurantController::tickets() const {
    QList<KitchenTicket> out;
    // Each ticket carries its account along with the order, because advance needs both.
    auto add = [&](const RestaurantAccountPtr& account) {
        for (const KitchenOrderPtr& order : account->orders) out.append({account, order});
    };
    for (const auto& [id, account] : state_.tables_) add(account);
    for (const RestaurantAccountPtr& account : state_.outbound_) add(account);
    for (const RestaurantAccountPtr& account : state_.closed_) add(account);
    // Accounts are gathered group by group, so sorting by ticket number restores the order of
    // sending. Equal numbers keep the order in which they were gathered.
    std::stable_sort(out.begin(), out.end(), [](const KitchenTicket& a, const KitchenTicket& b) {
        return a.order->sequence < b.order->sequence;
    });
    return out;
}

// ---- corrections -------------------------------------------------------------------------------------

bool RestaurantController::cancelItem(const RestaurantAccountPtr& account, const KitchenOrderPtr& order,
                                      const TableItemPtr& item, const QString& reason,
                                      std::optional<qint64> approver, std::optional<qint64> quantity) {
    const QString why = reason.trimmed();
    // A cancellation changes the amount due, so it is refused while a payment is underway or the
    // account is in transit.
    if (!isCurrent(account) || account->inTransit || paymentUnderway(*account) || why.isEmpty()) return false;
    const qsizetype index = account->orders.indexOf(order);
    if (index < 0 || !item || !order->items.contains(item) || item->canceled()) return false;
    if (quantity && (*quantity < 1 || *quantity > item->quantity)) return false;
    // Only a partial cancellation splits the line and needs a new line id.
    if (quantity.value_or(item->quantity) < item->quantity && !hasRoom(state_.nextLine_)) return false;
    const QString name = item->menu ? item->menu->name : QString();
    // Authorization comes after the other checks because it writes to the audit when it succeeds;
    // asked earlier, it could record a cancellation that is then refused.
    if (!configuration_.authorize(
            QStringLiteral("Item cancelado"),
            account->label() + QStringLiteral(" · ") + name + QStringLiteral(" · ") + why, approver))
        return false;

    const qint64 q = quantity.value_or(item->quantity);
    QList<TableItemPtr> items;
    // Cancelled units stay in the order as a line with the reason. Cancelling 2 of 5 leaves 3 on
    // the original id and adds a line of 2 with a new id. A full cancellation keeps the id and
    // quantity and adds only the reason.
    for (const TableItemPtr& each : order->items) {
        if (each != item) {
            items.append(each);
        } else if (q < item->quantity) {
            items.append(item->copyWith({.quantity = item->quantity - q}));
            items.append(item->copyWith({.id = state_.nextLine_++, .quantity = q, .reason = why}));
        } else {
            items.append(item->copyWith({.reason = why}));
        }
    }
    // Lines without a station are counted under the order's first routing entry. An order with no
    // routing has no such entry, so the empty case is handled before reading it.
    const std::optional<qint64> first =
        order->routing.isEmpty() ? std::nullopt : std::optional<qint64>(order->routing.begin()->first);
    KitchenRouting routing;
    // A station is canceled once none of its lines is active. If the only line of station 5 is
    // cancelled, 5 becomes canceled while station 2 keeps its status.
    for (const auto& [station, status] : order->routing) {
        const bool active =
            std::any_of(items.begin(), items.end(), [&, station = station](const TableItemPtr& each) {
                return !each->canceled() && (each->station ? each->station : first) == station;
            });
        routing.insert(station, active ? status : KitchenStatus::canceled);
    }
    account->orders[index] = order->update({.items = items, .routing = routing});
    account->equal.clear();
    // A discount that reaches or exceeds the remaining item total is removed along with the
    // redeemed amount. A discount of 1000 stays while the total is 1200 and is dropped when the
    // total falls to 800.
    if (account->discount >= account->itemTotalCents()) {
        account->discount = 0;
        account->redeemed = 0;
    }
    changed();
    return true;
}

// Sends one more unit of a line to the kitchen as a new order marked productionOnly, leaving the
// original order untouched.
bool RestaurantController::refire(const RestaurantAccountPtr& account, const KitchenOrderPtr& order,
                                  const TableItemPtr& item, const QString& reason,
                                  std::optional<qint64> approver) {
    // The approval checks only the composed text, which is never blank; the reason must stand alone.
    const QString why = reason.trimmed();
    if (why.isEmpty() || !isCurrent(account) || account->inTransit) return false;
    if (!account->orders.contains(order) || !item || !item->menu || !order->items.contains(item) ||
        item->canceled())
        return false;
    // Both counters are used below, one for the new line and one for its ticket, so both need room
    // before the approval is recorded.
    if (!hasRoom(state_.nextLine_) || !hasRoom(state_.ticket_)) return false;
    if (!configuration_.authorize(QStringLiteral("Refação solicitada"),
                                  account->label() + QStringLiteral(" · ") + why, approver))
        return false;
    // The new unit returns to the station that had the line; the current routing is consulted only
    // if the line has none.
    const qint64 station = item->station ? *item->station : configuration_.destination(*item->menu);
    // The quantity is 1 whatever the original line held, so remaking 3 units takes three calls.
    queue(*account, {item->copyWith({.id = state_.nextLine_++, .quantity = 1, .station = station})}, true);
    changed();
    return true;
}

// ---- kitchen issues ----------------------------------------------------------------------------------

void RestaurantController::recordKitchenIssue(qint64 sequence, const QString& type, const QString& detail) {
    const QString kind = type.trimmed();
    const QString text = detail.trimmed();
    // Both texts must have content after trimming; otherwise nothing is recorded and no notice
    // goes out.
    if (kind.isEmpty() || text.isEmpty()) return;
    if (!TextLimit::fits(kind, TextLimit::shortText) || !TextLimit::fits(text, TextLimit::note)) return;
    // The ticket number is stored under "order", the key kitchenIssues uses to build its index.
    // The name is saved as text, so a later change of staff does not alter the entry.
    state_.kitchenIssues_.append(json::object{{"order", sequence},
                                              {"type", toJson(kind)},
                                              {"detail", toJson(text)},
                                              {"at", toJson(now().toText())},
                                              {"operator", toJson(responsibleName())}});
    management_.recordActivity(
        kind, QStringLiteral("#") + QString::number(sequence) + QStringLiteral(" · ") + text);
    changed();
}

QList<json::object> RestaurantController::kitchenIssues(qint64 sequence) const {
    // A kitchen card asks on every refresh: the issues of a year are indexed once, not walked each time.
    const QList<json::object>& issues = state_.kitchenIssues_;
    // A list shorter than the indexed count means it was replaced or cut, so the stored positions
    // no longer hold and the index starts over.
    if (state_.issuesIndexed_ > issues.size()) {
        state_.issuesByOrder_.clear();
        state_.issuesIndexed_ = 0;
    }
    // Continues from the last indexed entry, so a call with nothing new does no indexing. Entries
    // without an integer "order" are left out of the index but still counted, which keeps them
    // from being examined again.
    for (; state_.issuesIndexed_ < issues.size(); ++state_.issuesIndexed_)
        if (const json::value* order = issues.at(state_.issuesIndexed_).if_contains("order");
            order && order->is_int64())
            state_.issuesByOrder_[order->as_int64()].append(state_.issuesIndexed_);
    QList<json::object> out;
    // Positions were added in list order, so issues come out oldest first; a ticket without any
    // gives an empty list.
    for (qsizetype at : state_.issuesByOrder_.value(sequence)) out.append(issues.at(at));
    return out;
}
