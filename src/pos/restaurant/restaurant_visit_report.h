#pragma once

#include "pos/models.h"
#include "pos/reports.h"
#include "pos/restaurant/restaurant_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class RestaurantController;

// What the restaurant's report of a period reads, taken from the engine on its own thread so that a
// worker can go through it while the engine goes on. Archived accounts are shared as they are (only
// a kitchen step on a paid visit changes one, and then only its orders, read from the copy taken
// with it); accounts in service change all the time, so the input holds a copy of each.
struct VisitReportInput {
    struct Visit {
        RestaurantAccountPtr account;  // the record read
        QList<KitchenOrderPtr> orders;
        RestaurantAccountPtr engine;  // the engine's own record, to hand back on a tap
    };

    std::optional<ReportPeriod> period;
    QList<RestaurantAccountPtr> closed;  // archiving order
    QList<Visit> live;                   // current table accounts in floor order, then the outbound list
    qsizetype floorCount = 0;            // how many of live are table accounts
    QList<SaleReturn> returns;
    QList<std::pair<QString, qint64>> areaTables;  // active areas: name, active tables
    QHash<QString, qint64> occupied;               // area label -> open or billing table accounts
    QHash<qint64, QString> stations;

    static VisitReportInput capture(const RestaurantController& controller,
                                    const std::optional<ReportPeriod>& period);
    // The period's visits in the order of RestaurantReporting::visits: closed newest first, the table
    // visits in service, then the open outbound orders newest first.
    QList<Visit> visits() const;
};

// The service fee and tips a visit earned, less its share of the money returned on its sale.
class VisitService {
  public:
    explicit VisitService(const QList<SaleReturn>& returns);
    qint64 of(const RestaurantAccount& account) const;

  private:
    QHash<qint64, qint64> returned_;  // sale -> centavos returned
};

struct VisitReport {
    // An active area, then each area named only by closed visits (a renamed or removed area).
    struct Area {
        QString name;
        qint64 occupied = 0;  // open or billing table accounts
        qint64 tables = 0;    // active tables
        qint64 closed = 0;    // closed table visits of the period
        bool operator==(const Area&) const = default;
    };
    // Finished preparation rounds of a station; a moved order's round counts once, under its source.
    struct Station {
        QString name;  // "Praça N" for a station no longer configured
        qint64 seconds = 0;
        qint64 rounds = 0;
        bool operator==(const Station&) const = default;
    };

    QList<Area> floor;
    QList<Station> preparation;                       // in order of their first round
    QList<std::pair<QString, qint64>> cancellations;  // reason, canceled lines
    QList<std::pair<QString, qint64>> service;        // responsible, centavos earned
    QList<VisitReportInput::Visit> visits;            // the first of the period's visits
    qsizetype visitCount = 0;                         // all of the period's visits
};

// Kitchen orders and their rounds follow the period by the order's own time.
VisitReport visitReport(const VisitReportInput& input, qsizetype firstVisits);
