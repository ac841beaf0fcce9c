/*
 * Keeps the restaurant's stock counts, preparation losses and marketplace settlements, and derives
 * service shares and the visit list from the accounts. The methods that change something validate
 * first, then touch stock or state, log an activity and end with changed(); a refusal returns
 * false with the restaurant state as it was. Stock goes only through adjustStock, whose refusal
 * stops the operation before anything is recorded here. A reviewed count and the settlement map
 * are swapped for edited copies, so pointers handed out earlier keep their old content.
 */
#include "pos/restaurant/restaurant.h"
#include "common/text_limits.h"

#include "pos/controller.h"
#include "pos/management.h"

#include <QHash>

#include <algorithm>

// ---- stock counts ------------------------------------------------------------------------------------

QList<RestaurantInventoryCountPtr> RestaurantReporting::inventoryCounts() const {
    // Counts are appended as they are recorded, so walking backwards gives the newest first.
    QList<RestaurantInventoryCountPtr> out;
    for (auto it = c_.state_.inventory_.crbegin(); it != c_.state_.inventory_.crend(); ++it) out.append(*it);
    return out;
}

RestaurantInventoryCountPtr RestaurantReporting::inventoryCount(qint64 id) const {
    for (const RestaurantInventoryCountPtr& count : c_.state_.inventory_)
        if (count->id == id) return count;
    return nullptr;
}

// Also the gate inside recordInventory, so a caller can ask beforehand and get the same answer.
// Needs at least one part, a reason that is not blank and fits its limit once trimmed, and a known
// product that is not a service.
bool RestaurantReporting::canRecordInventory(const QString& code, const OrderedMap<QString, qint64>& parts,
                                             const QString& reason) const {
    if (parts.isEmpty() || reason.trimmed().isEmpty() || !TextLimit::fits(reason.trimmed(), TextLimit::reason))
        return false;
    // The sum itself is thrown away; the loop only proves that it fits and that no part is
    // negative. Parts of 3 and 5 pass with a total of 8, while zero is a valid quantity.
    qint64 total = 0;
    for (const auto& [place, quantity] : parts)
        // A total past the money type would approve a wrong difference later.
        if (quantity < 0 || __builtin_add_overflow(total, quantity, &total)) return false;
    const QList<Product> products = c_.management_.products();
    const auto product =
        std::find_if(products.begin(), products.end(), [&](const Product& p) { return p.code == code; });
    if (product == products.end() || product->unit == ProductUnit::service) return false;
    // One open count per product: the next one has to wait until reviewInventory approves or
    // discards this one.
    for (const RestaurantInventoryCountPtr& count : c_.state_.inventory_)
        if (count->code == code && !count->approved && !count->discarded) return false;
    return RestaurantController::hasRoom(c_.state_.nextCount_);
}

bool RestaurantReporting::recordInventory(const QString& code, const OrderedMap<QString, qint64>& parts,
                                          const QString& reason) {
    if (!canRecordInventory(code, parts, reason)) return false;
    const QString trimmed = reason.trimmed();
    // The stock level at this moment is stored as previous; reviewInventory measures the
    // difference against it and uses it to notice later movement.
    c_.state_.inventory_.append(std::make_shared<RestaurantInventoryCount>(
        RestaurantInventoryCount{.id = c_.state_.nextCount_++,
                                 .code = code,
                                 .previous = c_.management_.stockFor(code),
                                 .parts = parts,
                                 .at = c_.now(),
                                 .reason = trimmed}));
    c_.management_.recordActivity(QStringLiteral("Contagem registrada"),
                                  code + QStringLiteral(" · ") + trimmed);
    c_.changed();
    return true;
}

// Closes an open count exactly once. Approval moves stock by total minus previous, so a total of 7
// against a previous 10 adjusts by -3; discarding leaves stock alone.
bool RestaurantReporting::reviewInventory(const RestaurantInventoryCountPtr& count, bool approve) {
    if (!c_.configuration_.canManage()) return false;
    // The lookup compares pointers, not contents. A review replaces the stored record, so a
    // pointer from before it is no longer found and cannot be reviewed a second time.
    const qsizetype place = count ? c_.state_.inventory_.indexOf(count) : -1;
    if (place < 0 || count->approved || count->discarded) return false;
    if (approve) {
        // Stock that moved since the count makes its difference meaningless.
        if (c_.management_.stockFor(count->code) != count->previous) return false;
        qint64 difference = 0;
        if (__builtin_sub_overflow(count->total(), count->previous, &difference)) return false;
        // A count that matches the stock skips the adjustment but is still marked approved and
        // logged. The adjustment comes before the record is marked, so a refused one leaves the
        // count open.
        if (difference != 0 &&
            !c_.management_.adjustStock(count->code, difference,
                                        QStringLiteral("Inventário #%1 · ").arg(count->id) + count->reason))
            return false;
    }
    // Edits a copy and puts it in the same place, which keeps the list in recording order.
    auto reviewed = std::make_shared<RestaurantInventoryCount>(*count);
    (approve ? reviewed->approved : reviewed->discarded) = true;
    c_.state_.inventory_.replace(place, std::move(reviewed));
    c_.management_.recordActivity(
        approve ? QStringLiteral("Contagem aprovada") : QStringLiteral("Contagem descartada"),
        QStringLiteral("#%1 · ").arg(count->id) + count->code);
    c_.changed();
    return true;
}

// ---- preparation losses ------------------------------------------------------------------------------

void RestaurantReporting::addKitchenIssue(const KitchenOrder& order, const QString& type,
                                          const QString& detail) {
    // With nobody on duty the entry carries the back office's operator name instead.
    const auto onDuty = c_.configuration_.staffOnDuty();
    json::object entry;
    entry["order"] = order.sequence;
    entry["type"] = toJson(type);
    entry["detail"] = toJson(detail);
    entry["at"] = toJson(c_.now().toText());
    entry["operator"] = toJson(onDuty ? onDuty->name : c_.management_.operatorName());
    c_.state_.kitchenIssues_.append(std::move(entry));
    c_.management_.recordActivity(type, QStringLiteral("#%1 · ").arg(order.sequence) + detail);
}

// Takes the lost quantity out of stock and files a kitchen issue. The station must be part of the
// order's own routing, and the quantity is passed as a positive number and negated here.
bool RestaurantReporting::recordWaste(const KitchenOrderPtr& order, qint64 station, const QString& code,
                                      qint64 quantity, const QString& reason) {
    const QString trimmed = reason.trimmed();
    if (!order || quantity <= 0 || trimmed.isEmpty() || !order->routing.contains(station)) return false;
    if (!TextLimit::fits(trimmed, TextLimit::reason)) return false;
    // A station in the routing may be absent from the configuration; it is then named by its
    // number, such as "Praça 3".
    const auto known = c_.configuration_.station(station);
    const QString stationName = known ? known->name : QStringLiteral("Praça %1").arg(station);
    // The back office refuses an unknown product or a loss beyond the available stock.
    if (!c_.management_.adjustStock(code, -quantity,
                                    QStringLiteral("Perda · pedido #%1 · ").arg(order->sequence) +
                                        stationName + QStringLiteral(" · ") + trimmed))
        return false;
    addKitchenIssue(*order, QStringLiteral("Perda de preparo"), code + QStringLiteral(" · ") + trimmed);
    c_.changed();
    return true;
}

// ---- settlements and service shares ------------------------------------------------------------------

qint64 RestaurantReporting::returnsFor(const RestaurantAccount& account) const {
    // Adds up the returns booked on the account's sale; an account without a sale has none. The
    // sum saturates instead of wrapping.
    if (!account.sale) return 0;
    qint64 returned = 0;
    for (const SaleReturn& entry : c_.pos_.returns())
        if (entry.sale == *account.sale) returned = addSaturated(returned, entry.amount);
    return returned;
}

// Gives one row for each incoming order that has a fee, a visit and an account already turned into
// a sale; other orders are left out.
QList<MarketplaceSettlement> RestaurantReporting::marketplaceSettlements() const {
    QList<MarketplaceSettlement> out;
    // One walk of the accounts, where findVisit would walk the history once per order; the first
    // account of a visit wins, in findVisit's order.
    QHash<qint64, RestaurantAccountPtr> byVisit;
    const auto index = [&](const RestaurantAccountPtr& account) {
        if (!byVisit.contains(account->visit)) byVisit.insert(account->visit, account);
    };
    // The account index is built only when some order has a fee, since without one the loop below
    // skips every order anyway.
    bool anyFee = false;
    for (const auto& [key, order] : c_.state_.incoming_) anyFee = anyFee || order->feePercent != 0;
    if (anyFee) {
        for (const RestaurantAccountPtr& account : c_.reception_.floorAccounts()) index(account);
        for (const RestaurantAccountPtr& account : c_.state_.outbound_) index(account);
        for (const RestaurantAccountPtr& account : c_.state_.closed_) index(account);
    }
    for (const IncomingRestaurantOrderPtr& order : c_.reception_.incomingOrders()) {
        if (order->feePercent == 0 || !order->visit) continue;
        const RestaurantAccountPtr account = byVisit.value(*order->visit);
        if (!account || !account->sale) continue;
        const qint64 paid = account->paidCents();
        // What remains after returns, held between 0 and the amount paid: 10000 paid with 2500
        // returned leaves 7500, with 12000 returned leaves 0. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp does not allow.
        const qint64 net =
            std::clamp<qint64>(addSaturated(paid, -returnsFor(*account)), 0, std::max<qint64>(paid, 0));
        out.append(MarketplaceSettlement{.order = order,
                                         .account = account,
                                         .net = net,
                                         .fee = mulAddDiv(order->feePercent, net, 50, 100),
                                         .reconciled = c_.state_.settlements_->get(order->key())});
    }
    return out;
}

// Only an order that currently has a settlement row can be reconciled. Repeating the stored amount
// is refused, while a different amount is accepted as a correction.
bool RestaurantReporting::canReconcileMarketplace(const IncomingRestaurantOrderPtr& order,
                                                  qint64 amount) const {
    if (!c_.configuration_.canManage() || !order || amount < 0) return false;
    const QList<MarketplaceSettlement> rows = marketplaceSettlements();
    if (std::none_of(rows.begin(), rows.end(),
                     [&](const MarketplaceSettlement& row) { return row.order == order; }))
        return false;
    return c_.state_.settlements_->get(order->key()) != amount;
}

bool RestaurantReporting::reconcileMarketplace(const IncomingRestaurantOrderPtr& order, qint64 amount) {
    if (!canReconcileMarketplace(order, amount)) return false;
    const QString key = order->key();
    // The map is shared, so a copy is changed and swapped in; whoever holds the old one sees no
    // change.
    auto settlements = std::make_shared<OrderedMap<QString, qint64>>(*c_.state_.settlements_);
    settlements->insert(key, amount);
    c_.state_.settlements_ = std::move(settlements);
    c_.management_.recordActivity(QStringLiteral("Repasse conferido"), order->reference);
    c_.changed();
    return true;
}

qint64 RestaurantReporting::serviceFor(const RestaurantAccountPtr& account) const {
    if (!account || !account->sale) return 0;
    return serviceShare(*account, returnsFor(*account));
}

// Scales service fee plus tip by the part of the payment that was kept. With 10000 paid, 2500
// returned and 1500 of fee and tip, it gives 1500 * 7500 / 10000 = 1125.
qint64 RestaurantReporting::serviceShare(const RestaurantAccount& account, qint64 returned) {
    if (!account.sale) return 0;
    const qint64 paid = account.paidCents();
    // Also keeps the division below from having a zero divisor.
    if (paid <= 0) return 0;
    const qint64 kept = std::clamp<qint64>(addSaturated(paid, -returned), 0, paid);
    return mulAddDiv(addSaturated(account.serviceFeeCents(), account.tip), kept, 0, paid);
}

// ---- visits ------------------------------------------------------------------------------------------

QList<RestaurantAccountPtr> RestaurantReporting::visits() const {
    QList<RestaurantAccountPtr> out;
    for (auto it = c_.state_.closed_.crbegin(); it != c_.state_.closed_.crend(); ++it) out.append(*it);
    // A floor account without a visit number has had no service yet and is left out.
    for (const RestaurantAccountPtr& account : c_.reception_.floorAccounts())
        if (account->visit > 0) out.append(account);
    for (auto it = c_.state_.outbound_.crbegin(); it != c_.state_.outbound_.crend(); ++it) out.append(*it);
    return out;
}
