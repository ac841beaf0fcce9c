#pragma once

#include "common/moment.h"
#include "pos/models.h"

#include <QDate>
#include <QList>

#include <atomic>
#include <optional>

// The period of a report: the first and last calendar day, both included.
struct ReportPeriod {
    QDate first;
    QDate last;

    bool operator==(const ReportPeriod&) const = default;
};

// With no period every moment passes; otherwise its local calendar day lies within the period.
bool matchesPeriod(const std::optional<ReportPeriod>& period, const Moment& moment);
// A record without a time belongs to no period.
bool matchesPeriod(const std::optional<ReportPeriod>& period, const std::optional<Moment>& moment);

// The back office's sales figures of a period, in centavos.
struct ReportFigures {
    qint64 sales = 0;      // "Vendas concluídas"
    qint64 discounts = 0;  // "Descontos"
    qint64 returns = 0;    // "Devoluções"
    qint64 margin = 0;     // "Margem estimada"

    bool operator==(const ReportFigures&) const = default;
};
// Figures of the period's completed sales; returns count when their sale is among them. A
// restocked return gives its share of the line's cost back to the margin.
ReportFigures reportFigures(const QList<SaleRecordPtr>& periodSales, const QList<SaleReturn>& returns);

// The period's completed sales, newest first, and their figures.
struct SalesReport {
    QList<SaleRecordPtr> sales;
    ReportFigures figures;
};
// Reads the whole history, so it runs on a worker over the counter engine's immutable records:
// sales in recording order. Stops early, answering nothing, once cancel is set.
std::optional<SalesReport> salesReport(const QList<SaleRecordPtr>& sales, const QList<SaleReturn>& returns,
                                       const std::optional<ReportPeriod>& period,
                                       const std::atomic_bool& cancel);
