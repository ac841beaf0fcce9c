/*
 * Keeps the archived orders in two lists, those still in the kitchen and those out of it, and
 * merges them with the visits in service into one stream of tickets in sequence order. cursor() is
 * const and reads both lists as they stand, so sync() has to run first; find() calls it by itself
 * once the visits in service do not have the order. New rows pass through addOrders(), sorted(),
 * split() and merged(), and merging relies on both inputs being in order. TicketCard stands apart:
 * it wraps one content widget and remembers its height for each width asked.
 */
#include "ui/restaurant/kitchen_tickets.h"

#include <QEvent>

#include <algorithm>
#include <iterator>
#include <memory>

namespace kitchen_board {

bool finishedStep(KitchenStatus status) {
    return status == KitchenStatus::served || status == KitchenStatus::canceled;
}

// An order without stations counts as still in the kitchen, so its row stays in kitchen_ and is
// read again on each sync(). Served plus preparing gives false, served plus canceled gives true.
bool outOfKitchen(const KitchenOrder& order) {
    if (order.routing.empty()) return false;
    for (const auto& [station, step] : order.routing)
        if (!finishedStep(step)) return false;
    return true;
}

void KitchenTickets::sync(const RestaurantController& controller) {
    const QList<RestaurantAccountPtr> closed = controller.closedAccounts();
    // A restore makes every record anew, the first one too.
    bool restored = closed.size() < walked_ || (walked_ > 0 && closed.at(0) != first_);
    // Reads the kept rows again from their places. closed.at() stays in range because place is
    // below walked_, and a history shorter than walked_ has already set restored, which skips the
    // loop. A missing order or another sequence at the same index also counts as a restore.
    for (qsizetype i = 0; i < kitchen_.size() && !restored; ++i) {
        Held& held = kitchen_[i];
        held.account = closed.at(held.place);
        const KitchenOrderPtr order = held.order();
        restored = !order || order->sequence != held.sequence;
    }
    if (restored) {
        kitchen_.clear();
        done_.clear();
        walked_ = 0;
    }
    QList<Held> added;
    // Goes on where the last call stopped: with walked_ at 40 and 43 closed visits, places 40 to
    // 42 are read. After a restore it starts from 0.
    for (; walked_ < closed.size(); ++walked_) addOrders(closed.at(walked_), added, walked_);
    first_ = closed.isEmpty() ? nullptr : closed.at(0);
    // Both lists stay in ticket order: a split keeps it, and new rows are sorted and merged in.
    auto [still, left] = split(kitchen_);
    auto [stillAdded, leftAdded] = split(sorted(std::move(added)));
    kitchen_ = merged(still, stillAdded);
    done_ = merged(done_, merged(left, leftAdded));
}

std::function<std::optional<Ticket>()> KitchenTickets::cursor(const RestaurantController& controller,
                                                              bool finished) const {
    QList<Held> live;
    for (const RestaurantAccountPtr& account : controller.tables()) addOrders(account, live);
    for (const RestaurantAccountPtr& account : controller.openOutbound()) addOrders(account, live);
    QList<QList<Held>> parts{sorted(std::move(live)), kitchen_};
    if (finished) parts.append(done_);
    // The positions are shared, so copies of the returned function advance together. The lists are
    // a snapshot that a later sync() does not change.
    auto at = std::make_shared<QList<qsizetype>>(parts.size(), 0);
    return [parts = std::move(parts), at]() -> std::optional<Ticket> {
        for (;;) {
            qsizetype best = -1;
            // Picks the list whose next row has the lowest sequence: heads 7, 3 and 5 give 3. On a
            // tie the earlier list wins, so a visit in service comes before an archived one.
            for (qsizetype p = 0; p < parts.size(); ++p)
                if ((*at)[p] < parts[p].size() &&
                    (best < 0 || parts[p][(*at)[p]].sequence < parts[best][(*at)[best]].sequence))
                    best = p;
            if (best < 0) return std::nullopt;
            const Held& held = parts[best][(*at)[best]++];
            if (const KitchenOrderPtr order = held.order()) return Ticket{held.account, order};
        }
    };
}

KitchenOrderPtr KitchenTickets::find(const RestaurantController& controller, qint64 sequence) {
    const auto in = [sequence](const RestaurantAccountPtr& account) -> KitchenOrderPtr {
        for (const KitchenOrderPtr& order : account->orders)
            if (order->sequence == sequence) return order;
        return nullptr;
    };
    for (const RestaurantAccountPtr& account : controller.tables())
        if (KitchenOrderPtr order = in(account)) return order;
    for (const RestaurantAccountPtr& account : controller.openOutbound())
        if (KitchenOrderPtr order = in(account)) return order;
    sync(controller);
    for (const QList<Held>* list : {&kitchen_, &done_}) {
        // Needs both lists sorted by sequence. The search lands on the first candidate, and the
        // loop moves on over equal sequences until one still has its order.
        auto at = std::lower_bound(list->begin(), list->end(), sequence,
                                   [](const Held& held, qint64 wanted) { return held.sequence < wanted; });
        for (; at != list->end() && at->sequence == sequence; ++at)
            if (KitchenOrderPtr order = at->order(); order && order->sequence == sequence) return order;
    }
    return nullptr;
}

void KitchenTickets::addOrders(const RestaurantAccountPtr& account, QList<Held>& into, qsizetype place) {
    for (qsizetype i = 0; i < account->orders.size(); ++i)
        into.append(Held{account, i, account->orders.at(i)->sequence, place});
}

QList<KitchenTickets::Held> KitchenTickets::sorted(QList<Held> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Held& a, const Held& b) { return a.sequence < b.sequence; });
    return list;
}

std::pair<QList<KitchenTickets::Held>, QList<KitchenTickets::Held>> KitchenTickets::split(
    const QList<Held>& list) {
    const auto out = [](const Held& held) {
        const KitchenOrderPtr order = held.order();
        return !order || outOfKitchen(*order);
    };
    if (std::none_of(list.begin(), list.end(), out)) return {list, {}};
    std::pair<QList<Held>, QList<Held>> parts;
    for (const Held& held : list)
        if (!held.order())
            continue;  // an order no longer there is not listed at all
        else
            (out(held) ? parts.second : parts.first).append(held);
    return parts;
}

QList<KitchenTickets::Held> KitchenTickets::merged(const QList<Held>& a, const QList<Held>& b) {
    if (b.isEmpty()) return a;
    if (a.isEmpty()) return b;
    QList<Held> out;
    out.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out),
               [](const Held& x, const Held& y) { return x.sequence < y.sequence; });
    return out;
}

TicketCard::TicketCard(QWidget* content) : content_(content) {
    // Makes the card the owner of the content, which is deleted with it.
    content->setParent(this);
    content->installEventFilter(this);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

int TicketCard::heightForWidth(int width) const {
    if (const auto kept = heights_.constFind(width); kept != heights_.cend()) return *kept;
    const int height = content_->heightForWidth(width);
    heights_.insert(width, height);
    return height;
}

bool TicketCard::eventFilter(QObject* watched, QEvent* event) {
    // The content laid itself out again: once shown and polished, or after a style change.
    if (watched == content_ && event->type() == QEvent::LayoutRequest && !heights_.isEmpty()) {
        // Emptied before updateGeometry(), or the parent layout would get the old heights when it
        // asks again.
        heights_.clear();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kitchen_board
