#pragma once

// A restaurant at scale for the screen benchmarks: a floor of tables in two areas, a year of
// archived visits (table visits, numbered tabs and pickup orders) with the kitchen's issues noted on
// them, ended reception parties, and some tables in service with orders in the kitchen. The history
// goes in through the restaurant snapshot document, from one visit served through the engine's own
// flow and copied with new numbers and times, so the records are whatever the engine writes.

#include "pos/controller.h"
#include "pos/management.h"
#include "pos/restaurant/restaurant.h"

#include <QString>

#include <algorithm>
#include <memory>

struct RestaurantFixtureSize {
    int tables = 300;
    int visits = 20000;
    int parties = 2000;
    int openTables = 60;  // in service now, each with one order in the kitchen
    int issueEvery = 10;  // a kitchen issue or loss noted on every tenth archived visit
};

namespace restaurant_fixture {

inline json::string jsonText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

inline json::value momentJson(const Moment& moment) {
    return jsonText(moment.toText());
}

// Re-stamps every date of a station-time map by offset seconds.
inline json::value shiftedTimes(const json::value& times, const Moment& base) {
    if (!times.is_object()) return times;
    json::object out;
    for (const auto& entry : times.as_object()) out[entry.key()] = momentJson(base);
    return out;
}

}  // namespace restaurant_fixture

// Lays the whole state into restaurant; the till of pos is left open. newest is the start of the
// newest archived visit; the others go back from it every few minutes, about a year in all.
inline void buildRestaurantHistory(RestaurantController& restaurant, const RestaurantFixtureSize& size,
                                   const Moment& newest) {
    using namespace restaurant_fixture;
    PosController& pos = restaurant.pos();
    if (!pos.session()) pos.openCash(0);
    RestaurantFloor& floor = restaurant.floor();
    floor.startEmptyFloor();
    const qint64 hall = *floor.saveArea(QStringLiteral("Salão"), std::nullopt);
    const qint64 porch = *floor.saveArea(QStringLiteral("Varanda"), std::nullopt);
    const int half = size.tables / 2;
    // The floor takes at most 100 tables per range.
    for (int from = 1; from <= size.tables; from += 100) {
        const int to = std::min(from + 99, size.tables);
        for (int first = from; first <= to;) {
            const int last = first <= half ? std::min(to, half) : to;
            floor.createTableRange(first <= half ? hall : porch, first, last, 4, false);
            first = last + 1;
        }
    }

    // One visit served and paid through the engine: the template of every archived one.
    const QList<MenuItemPtr> menu = restaurant.menu();
    const RestaurantAccountPtr first = floor.tableAccount(floor.definitions().first().id);
    restaurant.open(first);
    restaurant.adjust(first, menu.at(0), 2);
    restaurant.adjust(first, menu.at(1), 1);
    restaurant.send(first);
    for (int step = 0; step < 3; ++step) restaurant.advance(first, first->orders.first());
    restaurant.requestBill(first);
    restaurant.receive(first, PaymentMethod::pix, first->balanceCents(), 1);
    restaurant.reception().saveParty(newest, nullptr, 2, 90, QStringLiteral("Família Souza"), std::nullopt);

    json::object document = restaurant.snapshot();
    const json::array closedRows = document.at("closed").as_array();
    if (closedRows.empty()) return;
    const json::object visitTemplate = closedRows.front().as_object();
    const json::object& tableTemplate = visitTemplate;

    QList<DiningTable> tables = floor.definitions();
    json::array closed;
    closed.reserve(std::size_t(size.visits));
    json::array issues;
    const qint64 spacing = 365LL * 24 * 3600 / std::max(1, size.visits);
    qint64 orderNumber = 1;
    for (int i = 0; i < size.visits; ++i) {
        const qint64 visit = i + 1;
        const Moment started = newest.addSecs(-(size.visits - 1 - i) * spacing);
        json::object row = tableTemplate;
        row["visit"] = visit;
        row["sale"] = visit;
        row["started"] = momentJson(started);
        row["closedAt"] = momentJson(started.addSecs(qint64{50} * 60));
        row["operator"] = jsonText(i % 3 == 0 ? QStringLiteral("Bia") : QStringLiteral("Caio"));
        if (i % 10 == 7) {  // a pickup order
            row["origin"] = "pickup";
            row["number"] = orderNumber++;
            row["tableId"] = nullptr;
            row["tableLabel"] = nullptr;
            row["areaLabel"] = "";
            row["customer"] = jsonText(QStringLiteral("Cliente %1").arg(i));
        } else {
            const DiningTable& table = tables.at(i % tables.size());
            row["number"] = table.number;
            row["tableId"] = table.id;
            row["tableLabel"] = jsonText(table.label());
            row["areaLabel"] = jsonText(table.area == hall ? QStringLiteral("Salão") : QStringLiteral("Varanda"));
            if (i % 10 == 3) {  // a numbered tab
                row["tableId"] = nullptr;
                row["tableLabel"] = nullptr;
                row["tabNumber"] = 100 + i % 400;
            }
        }
        json::array orders;
        for (const json::value& stored : row.at("orders").as_array()) {
            json::object order = stored.as_object();
            order["sequence"] = visit;
            order["at"] = momentJson(started.addSecs(qint64{5} * 60));
            order["prepStarted"] = shiftedTimes(order["prepStarted"], started.addSecs(qint64{6} * 60));
            order["readyAt"] = shiftedTimes(order["readyAt"], started.addSecs(qint64{6} * 60 + 90 + qint64{i % 7} * 60));
            orders.push_back(std::move(order));
        }
        row["orders"] = std::move(orders);
        closed.push_back(std::move(row));
        if (size.issueEvery > 0 && i % size.issueEvery == 1)
            issues.push_back(json::object{{"order", visit},
                                          {"type", i % 3 ? "Atraso" : "Perda de preparo"},
                                          {"detail", "Forno cheio"},
                                          {"at", momentJson(started.addSecs(qint64{8} * 60))},
                                          {"operator", "Bia"}});
    }
    document["closed"] = std::move(closed);
    document["kitchenIssues"] = std::move(issues);

    json::object& reception = document.at("reception").as_object();
    const json::array partyRows = reception.at("parties").as_array();
    if (!partyRows.empty()) {
        const json::object partyTemplate = partyRows.front().as_object();
        json::array parties;
        for (int i = 0; i < size.parties; ++i) {
            json::object party = partyTemplate;
            const Moment when = newest.addSecs(-qint64(size.parties - i) * 4 * 3600);
            party["id"] = i + 1;
            party["name"] = jsonText(QStringLiteral("Reserva %1").arg(i + 1));
            party["created"] = momentJson(when.addDays(-1));
            party["at"] = momentJson(when);
            party["status"] = i % 5 == 0 ? "canceled" : "seated";
            parties.push_back(std::move(party));
        }
        reception["parties"] = std::move(parties);
    }
    restaurant.restore(document);

    // Tables in service now, each with one order waiting in the kitchen. The restore made new menu
    // records, and the engine sells only its own.
    const QList<MenuItemPtr> restored = restaurant.menu();
    tables = floor.definitions();
    for (int i = 0; i < size.openTables && i < tables.size(); ++i) {
        const RestaurantAccountPtr account = floor.tableAccount(tables.at(i).id);
        if (!account) continue;
        restaurant.open(account);
        restaurant.adjust(account, restored.at(i % 3), 1);
        restaurant.send(account);
    }
}
