/*
 * Moves unpaid lines, whole or in part, from one restaurant account to another or to a free table.
 * moveConsumption checks the accounts, the request and the room left in the counters, keeps copies
 * of the drafts, order lists and counters, and then edits both accounts. If the totals no longer
 * agree, or the source's sale cannot be completed, the copies are put back and it returns false.
 * Opening the free table, archiving the source and recording the activity come after that point,
 * because the rollback does not cover them.
 */
#include "pos/restaurant/restaurant.h"

#include "pos/controller.h"
#include "pos/management.h"

#include <algorithm>

namespace {


}  // namespace

// Draft lines always qualify. A billed line drops out as soon as anything is paid on its id, even
// a part of it.
QList<TableItemPtr> RestaurantBilling::movableItems(const RestaurantAccountPtr& account) const {
    if (!account) return {};
    QList<TableItemPtr> out = account->draftLines();
    for (const TableItemPtr& item : account->billedItems())
        if (account->paid.value(item->id, 0) == 0) out.append(item);
    return out;
}

// Keeps the stations of the order that still have a line to make, each with its current status. A
// line without a station counts for the first entry of the routing: with stations 3 and 5, a line
// for 5 and one without a station keep both. An empty routing gives an empty result.
KitchenRouting RestaurantBilling::routingFor(const KitchenOrder& order, const QList<TableItemPtr>& items) {
    const std::optional<qint64> first =
        order.routing.isEmpty() ? std::nullopt : std::optional<qint64>(order.routing.begin()->first);
    KitchenRouting out;
    for (const auto& [station, status] : order.routing) {
        const bool receives =
            std::any_of(items.begin(), items.end(), [&, station = station](const TableItemPtr& item) {
                return (item->station ? item->station : first) == station;
            });
        if (receives) out.insert(station, status);
    }
    return out;
}

bool RestaurantBilling::moveConsumption(const RestaurantAccountPtr& source,
                                        const RestaurantAccountPtr& destination, const MoveRequest& request) {
    if (!source || !destination || source == destination) return false;
    const bool seatable = c_.floor_.canSeat(destination);
    if (!c_.isCurrent(source) || !c_.isCurrent(destination)) return false;
    for (const RestaurantAccountPtr& account : {source, destination})
        if (account->inTransit || account->pending) return false;
    if (source->status != TableStatus::open && source->status != TableStatus::billing) return false;
    // A free destination is opened by this move, so the table channel must accept sales; any other
    // destination must be open already.
    if (seatable ? !c_.configuration_.channelAccepts(SaleMode::table)
                 : destination->status != TableStatus::open)
        return false;
    if (!source->equal.isEmpty() || source->discount != 0 || destination->discount != 0 || request.isEmpty())
        return false;
    OrderedMap<qint64, qint64> movable;
    // An id that is not movable reads as 0 below, so every quantity asked of it is refused.
    for (const TableItemPtr& item : movableItems(source)) movable.insert(item->id, item->quantity);
    for (const auto& [id, quantity] : request)
        if (quantity < 1 || quantity > movable.value(id, 0)) return false;
    // At most one new line per moved line and one ticket per source order.
    if (!RestaurantController::hasRoom(c_.state_.nextLine_, qint64(request.size())) ||
        !RestaurantController::hasRoom(c_.state_.ticket_, qint64(source->orders.size())) ||
        (seatable && !RestaurantController::hasRoom(c_.state_.nextVisit_)))
        return false;

    // The steps below replace lines and orders in these containers, so putting the containers back
    // is enough to undo them.
    const auto sourceDraft = source->draft;
    const auto destinationDraft = destination->draft;
    const QList<KitchenOrderPtr> sourceOrders = source->orders;
    const QList<KitchenOrderPtr> destinationOrders = destination->orders;
    const WideInt tabsBefore = WideInt(source->tabCents()) + destination->tabCents();
    const qint64 destinationPercent = destination->servicePercent;
    const qint64 nextLine = c_.state_.nextLine_;
    const qint64 ticket = c_.state_.ticket_;
    // A free table takes the source's percent now, so the fees can be compared.
    if (seatable) destination->servicePercent = source->servicePercent;

    // Walks the copy, because the loop adds and removes entries in the live draft.
    for (const auto& [key, line] : sourceDraft) {
        const qint64 q = request.value(line->id, 0);
        if (q <= 0) continue;
        const bool whole = q == line->quantity;
        const TableItemPtr moving =
            whole ? line : line->copyWith({.id = c_.state_.nextLine_++, .quantity = q});
        // Its own key, so it stays beside a line of the same item the destination already has.
        destination->draft.insert(line->menu->code + QLatin1Char('@') + QString::number(moving->id), moving);
        if (whole)
            source->draft.remove(key);
        else
            source->draft.insert(key, line->copyWith({.quantity = line->quantity - q}));
    }

    for (const KitchenOrderPtr& order : sourceOrders) {
        if (order->productionOnly) continue;
        QList<TableItemPtr> staying;
        QList<TableItemPtr> moving;
        for (const TableItemPtr& item : order->items) {
            // A cancelled line stays with the source order, even when the request names its id.
            const qint64 q = item->canceled() ? 0 : request.value(item->id, 0);
            if (q <= 0) {
                staying.append(item);
            } else if (q >= item->quantity) {
                moving.append(item);
            } else {
                moving.append(item->copyWith({.id = c_.state_.nextLine_++, .quantity = q}));
                staying.append(item->copyWith({.quantity = item->quantity - q}));
            }
        }
        if (moving.isEmpty()) continue;
        // Looked up each time, since removing an earlier order shifts the positions.
        const qsizetype index = source->orders.indexOf(order);
        if (staying.isEmpty())
            source->orders.removeAt(index);
        else
            source->orders[index] = order->update({.items = staying, .routing = routingFor(*order, staying)});
        // The first ticket's number follows the items however often they move.
        destination->orders.append(KitchenOrder::create(
            moving, destination->orders.size() + 1, routingFor(*order, moving), order->at,
            c_.state_.ticket_++, KitchenStatus::queued,
            {.prepStarted = order->prepStarted,
             .readyAt = order->readyAt,
             .transferredFrom = order->transferredFrom ? order->transferredFrom : order->sequence}));
    }

    // The two tabs must add up to the same cents as before, and the source may not end up
    // overpaid, either as a whole or on a single line.
    bool valid =
        WideInt(source->tabCents()) + destination->tabCents() == tabsBefore && source->balanceCents() >= 0;
    for (const RestaurantBillLine& line : source->billLines())
        if (line.dueCents() < 0) valid = false;
    // Balance rather than canClose: an outbound order still in the kitchen must not keep payments
    // that belong to no sale.
    const bool completing =
        source->draft.isEmpty() && source->balanceCents() == 0 && source->paidCents() > 0 && !source->sale;
    std::optional<qint64> sale;
    // Runs after the totals check, because the rollback below cannot take back a completed sale.
    if (valid && completing)
        sale = c_.pos_.completeServiceFromReceipts(saleLines(*source), source->origin, source->receipts,
                                                   source->label());
    if (!valid || (completing && !sale)) {
        source->draft = sourceDraft;
        destination->draft = destinationDraft;
        source->orders = sourceOrders;
        destination->orders = destinationOrders;
        destination->servicePercent = destinationPercent;
        c_.state_.nextLine_ = nextLine;
        c_.state_.ticket_ = ticket;
        return false;
    }
    if (sale) source->sale = sale;

    // The percent is set again after startVisit, so the table ends with the source's percent
    // whatever startVisit leaves there.
    if (seatable) {
        destination->status = TableStatus::open;
        c_.configuration_.startVisit(*destination);
        destination->servicePercent = source->servicePercent;
    }
    const QString from = source->label();
    // A source with payments but no sale stays where it is, and so does one that still has tabs
    // linked to it.
    if (source->canClose() && (source->paidCents() < 1 || source->sale) && !c_.hasLinkedTabs(*source))
        c_.archive(source);
    c_.management_.recordActivity(QStringLiteral("Consumo transferido"),
                                  from + QStringLiteral(" → ") + destination->label());
    c_.changed();
    return true;
}
