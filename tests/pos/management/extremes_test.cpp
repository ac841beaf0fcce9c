/*
 * Feeds the controller numbers at the ends of the 64-bit range and texts one character past their
 * limit, and checks that it refuses or cuts them. Stock and open balances must stay at 0 or above,
 * whatever was accepted before. The later tests pass snapshots through restore, where numbering
 * and text lengths have to hold again.
 */
#include "fixture.h"

#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// Values at and beside the limits. kMin has no positive counterpart, so it cannot be negated; -51
// is one more than the opening stock; kMax / 2 + 1 overflows when added to itself.
const qint64 extremes[] = {kMin, kMin + 1, -51, -1, 0, 1, kMax / 3, kMax / 2 + 1, kMax - 1, kMax};

// The operations share one controller and nothing is undone, so an accepted value changes what the
// next one meets. Which values are accepted is left open; the checks cover what must hold after
// any of them.
TEST_F(ManagementTest, EveryOperationRefusesWhatWouldOverflowOrGoBelowStock) {
    const struct {
        const char* what;
        std::function<bool(ManagementController&, qint64)> run;
    } operations[] = {
        {"adjust", [](ManagementController& e, qint64 v) { return e.adjustStock("P1", v, "Ajuste"); }},
        {"purchase quantity",
         [](ManagementController& e, qint64 v) { return e.adjustStock("P1", v, "Compra", 100, true); }},
        {"purchase cost",
         [](ManagementController& e, qint64 v) { return e.adjustStock("P1", 1, "Compra", v, true); }},
        {"title", [](ManagementController& e,
                     qint64 v) { return e.createTitle("Aluguel", v, true, Moment::now(), "Fixas"); }},
        {"settle", [](ManagementController& e,
                      qint64 v) { return !e.titles().isEmpty() && e.settle(e.titles().first(), v); }},
        {"voucher",
         [](ManagementController& e, qint64 v) {
             // The result matters for the adjust rows only, so a fixed true is enough here.
             e.useVoucher("VALE", v);
             return true;
         }},
    };
    // Writes a voucher with a balance of 100 into a snapshot and restores it, so that useVoucher
    // has something to draw on.
    json::object stored = m.snapshot();
    stored["vouchers"] = json::array{json::object{{"code", "VALE"}, {"balance", 100}}};
    m.restore(stored);
    ASSERT_TRUE(m.createTitle("Luz", 5000, true, Moment::now(), "Fixas"));
    // Earlier acceptances pile up, so sums are pushed to their ends.
    for (const auto& op : operations) {
        for (const qint64 value : extremes) {
            SCOPED_TRACE(testing::Message() << op.what << " " << value);
            const qint64 stockBefore = m.stockFor("P1");
            const bool accepted = op.run(m, value);
            if (std::string_view(op.what) == "adjust" && value < 0 && accepted) {
                EXPECT_LE(-value, stockBefore);  // a withdrawal never passes the stock it had
            }
            EXPECT_GE(m.stockFor("P1"), 0);
            for (const FinanceTitlePtr& title : m.titles()) EXPECT_GE(title->openBalance(), 0);
            // The two totals are called for the calculation itself, which has to cope with the
            // large amounts that have piled up; their values are not compared.
            m.realizedCents();
            m.forecastCents();
        }
    }
}

// Stock may reach kMax but not pass it: 50 + (kMax - 50) fits, and one more is refused. kMin + 1
// is -kMax, which takes the full stock back to exactly 0.
TEST_F(ManagementTest, WithdrawalsAndStockThatWouldWrapAreRefused) {
    const qint64 stock = m.stockFor("P1");  // 50
    EXPECT_FALSE(m.adjustStock("P1", kMin, "Perda"));
    EXPECT_FALSE(m.adjustStock("P1", -(stock + 1), "Perda"));
    EXPECT_TRUE(m.adjustStock("P1", kMax - stock, "Inventário"));
    EXPECT_FALSE(m.adjustStock("P1", 1, "Inventário"));
    EXPECT_EQ(m.stockFor("P1"), kMax);
    EXPECT_TRUE(m.adjustStock("P1", kMin + 1, "Perda"));
    EXPECT_EQ(m.stockFor("P1"), 0);
}

// A counter behind the numbers in use would give one out twice. With titles M1 and M2 stored,
// nextTitle 1 is raised to 3; with documents 1 and 2, nextDocument 2 is raised to 3 as well. A
// counter already ahead, such as 40, is kept.
TEST_F(ManagementTest, RestoredNumbersAreRaisedPastTheStoredTitlesAndDocuments) {
    ASSERT_TRUE(m.createTitle("Luz", 5000, true, Moment::now(), "Fixas"));
    ASSERT_TRUE(m.createTitle("Água", 3000, true, Moment::now(), "Fixas"));
    ASSERT_TRUE(sell(pos, {{piece("P1"), 1}, {service("S1"), 1}}));  // documents 1 and 2
    json::object stored = m.snapshot();
    stored["nextTitle"] = 1;
    stored["nextDocument"] = 2;
    PosController pos2("Ana");
    // The counter engine gets its state first, because restoring the back office looks through the
    // counter's history.
    pos2.restore(pos.snapshot());
    ManagementController restored(pos2, {});
    restored.restore(stored);
    EXPECT_EQ(restored.snapshot().at("nextTitle").as_int64(), 3);
    EXPECT_EQ(restored.snapshot().at("nextDocument").as_int64(), 3);

    stored["nextTitle"] = 40;
    restored.restore(stored);
    EXPECT_EQ(restored.snapshot().at("nextTitle").as_int64(), 40);
}

// saveProduct accepts a name of exactly the limit and refuses one character more, while addContact
// and updateSettings cut the text.
TEST_F(ManagementTest, TextsPastTheirFieldsLimitAreRefusedOrCutSoTheWorkspaceRestores) {
    const QString name(TextLimit::name + 1, QLatin1Char('n'));
    const QString reason(TextLimit::reason + 1, QLatin1Char('r'));
    EXPECT_FALSE(m.saveProduct(Product{.code = "L1", .name = name, .price = 100}, false));
    EXPECT_FALSE(m.createTitle(name, 100, true, Moment::now(), "Fixas"));
    EXPECT_FALSE(m.adjustStock("P1", 1, reason));
    EXPECT_TRUE(m.saveProduct(Product{.code = "L1", .name = name.left(TextLimit::name), .price = 100}, false));
    m.addContact(name, "ref", true);
    EXPECT_EQ(looseString(m.contacts().last(), "name").size(), TextLimit::name);
    m.updateSettings(name, "ce", name, name, name, false, 80);
    EXPECT_EQ(m.operatorName().size(), TextLimit::name);
    // The operator's name is handed on to the counter engine, which must hold the same cut text.
    EXPECT_EQ(pos.operatorName().size(), TextLimit::name);

    PosController otherPos("Ana");
    otherPos.restore(pos.snapshot());
    ManagementController other(otherPos, {});
    EXPECT_NO_THROW(other.restore(m.snapshot()));
}

}  // namespace
