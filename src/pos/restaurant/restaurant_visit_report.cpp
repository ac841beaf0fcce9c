/*
 * Builds the restaurant's report of a period in two steps. capture() reads the controller once and
 * fills a plain value; visitReport() then works from that value alone and never touches the
 * engine. visits() chooses the period's visits and their order, and VisitService turns the list of
 * returns into a net service amount per account. Visits are matched to the period by their start
 * and kitchen orders by their own time, so the two selections can differ for the same account.
 */
#include "pos/restaurant/restaurant_visit_report.h"

#include "common/ordered_map.h"
#include "pos/controller.h"
#include "pos/restaurant/restaurant.h"

#include <algorithm>
#include <set>

// The floor is read in two ways: definitions() decides the order of the table accounts, while
// activeAreas() decides which areas get a row even with nothing closed in them.
VisitReportInput VisitReportInput::capture(const RestaurantController& controller,
                                           const std::optional<ReportPeriod>& period) {
    VisitReportInput input;
    input.period = period;
    input.closed = controller.closedAccounts();
    const auto copy = [](const RestaurantAccountPtr& account) {
        auto held = std::make_shared<RestaurantAccount>(*account);
        return Visit{held, held->orders, account};
    };
    const RestaurantFloor& floor = controller.floor();
    for (const DiningTable& table : floor.definitions())
        if (const RestaurantAccountPtr account = floor.tableAccount(table.id))
            input.live.append(copy(account));
    // Must be taken between the two loops: it is the border visits() uses to tell the groups
    // apart. With 3 table accounts and 2 outbound orders it is 3, so visits() reads 0, 1, 2 and
    // then 4, 3.
    input.floorCount = input.live.size();
    for (const RestaurantAccountPtr& account : controller.openOutbound()) input.live.append(copy(account));
    input.returns = controller.pos().returns();
    for (const DiningArea& area : floor.activeAreas()) {
        qint64 active = 0;
        for (const DiningTable& table : floor.tablesIn(area.id))
            if (table.state == DiningTableState::active) ++active;
        input.areaTables.append({area.name, active});
    }
    for (const RestaurantAccountPtr& account : controller.tables())
        if (account->status == TableStatus::open || account->status == TableStatus::billing)
            ++input.occupied[account->areaLabel];
    for (const PrepStation& station : controller.configuration().stations())
        input.stations.insert(station.id, station.name);
    return input;
}

// Both lists are stored oldest first, hence the reverse walks for closed and outbound. A table
// account whose visit number is not above 0 is left out.
QList<VisitReportInput::Visit> VisitReportInput::visits() const {
    QList<Visit> out;
    for (auto it = closed.crbegin(); it != closed.crend(); ++it)
        if (matchesPeriod(period, (*it)->started)) out.append({*it, (*it)->orders, *it});
    for (qsizetype i = 0; i < floorCount; ++i)
        if (live.at(i).account->visit > 0 && matchesPeriod(period, live.at(i).account->started))
            out.append(live.at(i));
    for (qsizetype i = live.size() - 1; i >= floorCount; --i)
        if (matchesPeriod(period, live.at(i).account->started)) out.append(live.at(i));
    return out;
}

// Adds up the returns once, so of() needs one lookup per account. Returns of 500 and 300 on the
// same sale are held as 800.
VisitService::VisitService(const QList<SaleReturn>& returns) {
    for (const SaleReturn& entry : returns)
        returned_[entry.sale] = addSaturated(returned_.value(entry.sale), entry.amount);
}

qint64 VisitService::of(const RestaurantAccount& account) const {
    if (!account.sale) return 0;
    return RestaurantReporting::serviceShare(account, returned_.value(*account.sale));
}

VisitReport visitReport(const VisitReportInput& input, qsizetype firstVisits) {
    VisitReport report;
    const QList<VisitReportInput::Visit> visits = input.visits();
    report.visitCount = visits.size();

    // Dining room per area.
    QStringList keys;
    QHash<QString, qint64> tables;
    for (const auto& [name, active] : input.areaTables) {
        if (!tables.contains(name)) keys.append(name);
        tables.insert(name, active);
    }
    QHash<QString, qint64> closed;
    for (const VisitReportInput::Visit& visit : visits) {
        const RestaurantAccount& account = *visit.account;
        if (account.origin != SaleMode::table || account.tabNumber || !account.closed ||
            account.areaLabel.isEmpty())
            continue;
        // Both maps are asked before the increment below, which inserts the label; asked
        // afterwards, a label known only from closed visits would never get its row.
        if (!tables.contains(account.areaLabel) && !closed.contains(account.areaLabel))
            keys.append(account.areaLabel);
        ++closed[account.areaLabel];
    }
    for (const QString& key : keys)
        report.floor.append({.name = key,
                             .occupied = input.occupied.value(key, 0),
                             .tables = tables.value(key, 0),
                             .closed = closed.value(key, 0)});

    // Preparation rounds and cancellations, over every kitchen order by ticket sequence.
    QList<KitchenOrderPtr> orders;
    // Takes the orders of all accounts, not just of the visits chosen above: an order may fall in
    // the period although its visit began before it.
    for (const VisitReportInput::Visit& visit : input.live) orders.append(visit.orders);
    for (const RestaurantAccountPtr& account : input.closed) orders.append(account->orders);
    // This order settles the order of the stations and reasons in the report, since each map lists
    // its keys as first met.
    std::stable_sort(orders.begin(), orders.end(), [](const KitchenOrderPtr& a, const KitchenOrderPtr& b) {
        return a->sequence < b->sequence;
    });
    OrderedMap<qint64, std::pair<qint64, qint64>> rounds;  // station -> seconds, rounds
    std::set<std::pair<qint64, qint64>> seen;
    OrderedMap<QString, qint64> reasons;
    for (const KitchenOrderPtr& entry : orders) {
        const KitchenOrder& order = *entry;
        if (!matchesPeriod(input.period, order.at)) continue;
        for (const auto& [station, ready] : order.readyAt) {
            const auto started = order.prepStarted.get(station);
            if (!started || !order.routing.contains(station)) continue;
            // A moved order keeps its times; count the round once, under its source.
            const std::pair key{order.transferredFrom.value_or(order.sequence), station};
            // If order 12 was moved from 7 and both carry station 2, both give the key (7, 2) and
            // only the first met adds its seconds.
            if (!seen.insert(key).second) continue;
            auto& [seconds, count] = rounds[station];
            seconds = addSaturated(seconds, started->secsTo(ready));
            ++count;
        }
        // Cancellations do not pass through the set of seen rounds: each item with a reason counts
        // one.
        for (const TableItemPtr& item : order.items)
            if (item->reason) ++reasons[*item->reason];
    }
    for (const auto& [station, totals] : rounds)
        report.preparation.append(
            {.name = input.stations.value(station, QStringLiteral("Praça %1").arg(station)),
             .seconds = totals.first,
             .rounds = totals.second});
    for (const auto& [reason, count] : reasons) report.cancellations.append({reason, count});

    // Service fee and tips per responsible.
    const VisitService service(input.returns);
    OrderedMap<QString, qint64> earned;
    for (const VisitReportInput::Visit& visit : visits) {
        if (visit.account->operator_.isEmpty()) continue;
        const qint64 amount = service.of(*visit.account);
        if (amount <= 0) continue;
        qint64& sum = earned[visit.account->operator_];
        sum = addSaturated(sum, amount);
    }
    for (const auto& [name, amount] : earned) report.service.append({name, amount});

    // A limit above the number of visits gives them all; visitCount keeps the full number.
    report.visits = visits.mid(0, firstVisits);
    return report;
}
