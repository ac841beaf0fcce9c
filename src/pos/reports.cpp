/*
 * Turns recorded sales and returns into the totals of a period. salesReport picks the completed
 * sales and hands them to reportFigures, which ties returns to them by sale number. Sums stay in
 * WideInt and are saturated to qint64 only at the end.
 */
#include "pos/reports.h"

#include <QHash>

namespace {

// Adding half the scale before dividing rounds to the nearest centavo: at scale 1000, cost 999 and
// quantity 1500 give 1499000 / 1000 = 1499. Widening the cost first keeps the product from
// overflowing qint64.
WideInt lineCost(const SaleLine& line) {
    const qint64 scale = line.product.scale();
    return (WideInt(line.product.cost) * line.quantity + scale / 2) / scale;
}

}  // namespace

bool matchesPeriod(const std::optional<ReportPeriod>& period, const Moment& moment) {
    if (!period) return true;
    const QDate day = moment.date();
    return day >= period->first && day <= period->last;
}

bool matchesPeriod(const std::optional<ReportPeriod>& period, const std::optional<Moment>& moment) {
    if (!period) return true;
    return moment && matchesPeriod(period, *moment);
}

ReportFigures reportFigures(const QList<SaleRecordPtr>& periodSales, const QList<SaleReturn>& returns) {
    WideInt sales = 0, discounts = 0, cost = 0, returned = 0, restocked = 0;
    QHash<qint64, const Sale*> byNumber;
    for (const SaleRecordPtr& record : periodSales) {
        const Sale& sale = record->sale;
        byNumber.insert(sale.number, &sale);
        sales += sale.totalCents();
        discounts += sale.discountCents;
        for (const SaleLine& line : sale.lines) {
            discounts += line.discount;
            cost += lineCost(line);
        }
    }
    for (const SaleReturn& saleReturn : returns) {
        const Sale* sale = byNumber.value(saleReturn.sale);
        if (!sale) continue;
        returned += saleReturn.amount;
        // The refund is already counted here, so a return that is not restocked, or whose line
        // index does not fit the sale, lowers the margin by its full amount.
        if (!saleReturn.restock || saleReturn.line < 0 || saleReturn.line >= sale->lines.size()) continue;
        const SaleLine& line = sale->lines[saleReturn.line];
        // Multiplying first means one truncation at most: a line costing 600 for 4 units, with 1
        // returned, gives back 150.
        if (line.quantity != 0) restocked += lineCost(line) * saleReturn.quantity / line.quantity;
    }
    return {.sales = saturated(sales),
            .discounts = saturated(discounts),
            .returns = saturated(returned),
            .margin = saturated(sales + restocked - returned - cost)};
}

std::optional<SalesReport> salesReport(const QList<SaleRecordPtr>& sales, const QList<SaleReturn>& returns,
                                       const std::optional<ReportPeriod>& period,
                                       const std::atomic_bool& cancel) {
    SalesReport out;
    for (qsizetype i = sales.size() - 1; i >= 0; --i) {
        // Polls the flag at indexes divisible by 4096, including 0.
        if ((i & 0xFFF) == 0 && cancel) return std::nullopt;
        const SaleRecordPtr& record = sales[i];
        if (record->sale.status == SaleStatus::completed && matchesPeriod(period, record->at))
            out.sales.append(record);
    }
    // reportFigures does not look at the flag, so this is the last point to stop.
    if (cancel) return std::nullopt;
    out.figures = reportFigures(out.sales, returns);
    return out;
}
