/*
 * Checks how sales and returns become report figures, and which sales a report contains. Small
 * builders make immutable sale records; reportFigures sums a given list, matchesPeriod decides
 * whether a moment falls within a period, and salesReport filters, orders and sums the recorded
 * sales. Returns point at a sale by number and at a line by index, so they count only when that
 * sale is in the list being summed.
 */
#include "pos/reports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

namespace {

// The default time of a record; it falls well inside its day, so day limits are tested with
// explicit times.
const Moment march1(QDate(2025, 3, 1), QTime(9, 5, 7));

Product piece(const QString& code, qint64 price, qint64 cost = 0) {
    return Product{
        .code = code, .name = "Produto " + code, .price = price, .unit = ProductUnit::piece, .cost = cost};
}

SaleLine line(const Product& product, qint64 quantity, qint64 discount = 0) {
    return SaleLine{.product = product, .quantity = quantity, .discount = discount};
}

// Returns a pointer to a const record, so a test that needs another field must copy the record
// first.
SaleRecordPtr record(qint64 number, QList<SaleLine> lines, Moment at = march1,
                     SaleStatus status = SaleStatus::completed) {
    return std::make_shared<const SaleRecord>(
        SaleRecord{.sale = Sale{.number = number, .status = status, .lines = std::move(lines)}, .at = at});
}

TEST(ReportFigures, CostsReturnsAndMargin) {
    const Product bread{
        .code = "K", .name = "Pão", .price = 2000, .unit = ProductUnit::kilogram, .cost = 875};
    const Product cake = piece("C", 1000, 400);
    // 1.25 kg costs 1094 (half a centavo rounds up); gross 2500, line discount 100.
    SaleRecordPtr first = record(1, {line(bread, 1250, 100), line(cake, 3)});
    // The record is const, so the sale discount is set on a mutable copy that then takes the place
    // of the original.
    const auto discounted = std::make_shared<SaleRecord>(*first);
    discounted->sale.discountCents = 50;
    first = discounted;
    const SaleRecordPtr second = record(2, {line(cake, 1)});
    const QList<SaleRecordPtr> period{first, second};
    // sales: 2500 - 100 + 3000 - 50 + 1000 = 6350; cost of goods: 1094 + 1200 + 400 = 2694.
    EXPECT_EQ(reportFigures(period, {}).sales, 6350);
    // Line and sale discounts are added together: 100 + 50.
    EXPECT_EQ(reportFigures(period, {}).discounts, 150);
    EXPECT_EQ(reportFigures(period, {}).margin, 6350 - 2694);

    // The goods are not put back, so the 2000 refunded lowers the margin in full and no cost is
    // recovered.
    const SaleReturn kept{.sale = 1, .line = 1, .quantity = 2, .amount = 2000, .restock = false};
    const SaleReturn restocked{.sale = 1, .line = 0, .quantity = 1000, .amount = 1500, .restock = true};
    // Sale 9 is not in the period, so its 700 is left out: returns are 2000 + 1500 = 3500.
    const SaleReturn outside{.sale = 9, .line = 0, .quantity = 1, .amount = 700, .restock = true};
    const ReportFigures figures = reportFigures(period, {kept, restocked, outside});
    EXPECT_EQ(figures.returns, 3500);
    // A return without restocking costs its amount; a restocked one gives back 1094 * 1000 / 1250 = 875.
    EXPECT_EQ(figures.margin, 6350 + 875 - 3500 - 2694);
}

// Stored history may name a line its sale does not have, or a line of no quantity: the amount
// returned still counts, the cost given back does not.
TEST(ReportFigures, ReturnsOfLinesThatCannotBeReadGiveNoCostBack) {
    const QList<SaleRecordPtr> period{
        record(1, {line(piece("C", 1000, 400), 2), line(piece("Z", 0, 300), 0)})};
    // Before the first line, past the last one, and the line whose quantity is 0, where sharing
    // the cost by quantity would divide by zero.
    for (const qint64 place : {-1, 2, 1}) {
        const SaleReturn entry{.sale = 1, .line = place, .quantity = 1, .amount = 500, .restock = true};
        const ReportFigures figures = reportFigures(period, {entry});
        EXPECT_EQ(figures.returns, 500) << place;
        // Two pieces sell for 2000 and cost 800. The 500 returned is taken off and nothing is
        // added back, although the return asks for restocking.
        EXPECT_EQ(figures.margin, 2000 - 500 - 800) << place;
    }
}

TEST(ReportFigures, HistoryBeyondTheMoneyTypeSaturates) {
    const qint64 most = std::numeric_limits<qint64>::max();
    const Product dear = piece("D", most / 2, 0);
    // Two of these sales still fit, at one below the maximum; the third passes it, so the sum must
    // stop there and not wrap.
    const QList<SaleRecordPtr> period{record(1, {line(dear, 1)}), record(2, {line(dear, 1)}),
                                      record(3, {line(dear, 1)})};
    const ReportFigures figures = reportFigures(period, {});
    EXPECT_EQ(figures.sales, most);
    EXPECT_EQ(figures.margin, most);
}

TEST(ReportPeriodMatch, BothDaysAreIncluded) {
    // A period of a single day, with the same first and last date, must still cover that day from
    // its first moment to its last microsecond.
    const ReportPeriod day{QDate(2025, 3, 1), QDate(2025, 3, 1)};
    EXPECT_TRUE(matchesPeriod(std::nullopt, Moment(QDate(1999, 1, 1), QTime(0, 0))));
    EXPECT_TRUE(matchesPeriod(day, Moment(QDate(2025, 3, 1), QTime(0, 0))));
    EXPECT_TRUE(matchesPeriod(day, Moment(QDate(2025, 3, 1), QTime(23, 59, 59, 999), 999)));
    EXPECT_FALSE(matchesPeriod(day, Moment(QDate(2025, 3, 2), QTime(0, 0))));
    EXPECT_FALSE(matchesPeriod(day, Moment(QDate(2025, 2, 28), QTime(23, 59))));
}

TEST(ReportPeriodMatch, ARecordWithoutATimeIsInNoPeriod) {
    const ReportPeriod day{QDate(2025, 3, 1), QDate(2025, 3, 1)};
    // Without a time the record cannot be placed in a period, but it still counts when no period
    // is asked for.
    EXPECT_FALSE(matchesPeriod(day, std::optional<Moment>()));
    EXPECT_TRUE(matchesPeriod(std::nullopt, std::optional<Moment>()));
    EXPECT_TRUE(matchesPeriod(day, std::optional<Moment>(march1)));
}

TEST(SalesReport, CompletedSalesOfThePeriodNewestFirst) {
    const Product cake = piece("C", 1000, 400);
    // Recorded from oldest to newest, with times on both sides of midnight and one canceled sale
    // that must never be listed or summed.
    const QList<SaleRecordPtr> recorded{
        record(1, {line(cake, 1)}, Moment(QDate(2025, 2, 28), QTime(23, 59))),
        record(2, {line(cake, 2)}),
        record(3, {line(cake, 5)}, march1, SaleStatus::canceled),
        record(4, {line(cake, 3)}, Moment(QDate(2025, 3, 2), QTime(0, 0))),
        record(5, {line(cake, 4)}, Moment(QDate(2025, 3, 2), QTime(8, 0))),
    };
    const std::atomic_bool going{false};
    const SaleReturn returned{.sale = 1, .line = 0, .quantity = 1, .amount = 1000};

    const auto numbers = [](const SalesReport& report) {
        QList<qint64> out;
        for (const SaleRecordPtr& sale : report.sales) out.append(sale->sale.number);
        return out;
    };
    const std::optional<SalesReport> all = salesReport(recorded, {returned}, std::nullopt, going);
    ASSERT_TRUE(all);
    EXPECT_EQ(numbers(*all), (QList<qint64>{5, 4, 2, 1}));
    // Ten cakes sold: 1 + 2 + 3 + 4 at 1000 each, costing 400 each. The return is not restocked,
    // so it takes 1000 off the margin.
    EXPECT_EQ(all->figures, (ReportFigures{.sales = 10000, .returns = 1000, .margin = 10000 - 1000 - 4000}));

    // The return's sale lies outside the period, so the return does too.
    const std::optional<SalesReport> days =
        salesReport(recorded, {returned}, ReportPeriod{QDate(2025, 3, 1), QDate(2025, 3, 2)}, going);
    ASSERT_TRUE(days);
    EXPECT_EQ(numbers(*days), (QList<qint64>{5, 4, 2}));
    // Without sale 1, nine cakes remain: 9000 in sales, 3600 in cost and no returns.
    EXPECT_EQ(days->figures, (ReportFigures{.sales = 9000, .margin = 9000 - 3600}));

    const std::atomic_bool cancelled{true};
    // A flag that is already set yields no report at all, not an empty one, so callers can tell a
    // stopped run from a period without sales.
    EXPECT_FALSE(salesReport(recorded, {}, std::nullopt, cancelled));
}

}  // namespace
