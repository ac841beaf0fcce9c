#include "fixture.h"

// Stock is kept as running balances; these check them against the history they follow, across
// restores of either engine.

namespace {

TEST_F(ManagementTest, RunningStockFollowsRestoresOfEitherEngine) {
    const SaleRecordPtr first = sell(pos, {{piece("P1"), 3}, {bread(), 8}});
    ASSERT_TRUE(first);
    ASSERT_TRUE(m.adjustStock("P1", -2, "Quebra"));
    ASSERT_TRUE(pos.refund(first, 0, 1, "Troca", true));
    EXPECT_EQ(m.stockFor("P1"), 50 - 3 - 2 + 1);
    EXPECT_EQ(m.stockFor("FAR"), 50000 - 500);
    const json::object posSaved = pos.snapshot();
    const json::object saved = m.snapshot();

    // Later changes, then the counter engine goes back: its sales and returns are counted again.
    sell(pos, {{piece("P1"), 4}});
    EXPECT_EQ(m.stockFor("P1"), 46 - 4);
    pos.restore(posSaved);
    EXPECT_EQ(m.stockFor("P1"), 46);

    // The back office goes back to a ledger without the breakage.
    ASSERT_TRUE(m.adjustStock("P1", 10, "Lote"));
    EXPECT_EQ(m.stockFor("P1"), 56);
    m.restore(saved);
    EXPECT_EQ(m.stockFor("P1"), 46);

    // Fresh engines restored from the same data agree.
    PosController otherPos("Ana");
    otherPos.restore(posSaved);
    ManagementController other(otherPos, {});
    other.restore(saved);
    for (const QString code : {"P1", "FAR", "PAO", "S1", "none"}) EXPECT_EQ(other.stockFor(code), m.stockFor(code)) << code.toStdString();
}

TEST_F(ManagementTest, ASaleHeldTwiceIsRefusedAndTheStockStaysAsItWas) {
    const SaleRecordPtr record = sell(pos, {{piece("P1"), 3}});
    ASSERT_TRUE(pos.refund(record, 0, 2, "Troca", true));
    // Foreign data holding the same sale twice would take its goods twice.
    json::object saved = pos.snapshot();
    json::array& sales = saved["sales"].as_array();
    ASSERT_EQ(sales.size(), 1u);
    sales.push_back(sales[0]);
    EXPECT_THROW(pos.restore(saved), FormatError);
    EXPECT_EQ(m.stockFor("P1"), 50 - 3 + 2);
    EXPECT_EQ(pos.sales().size(), 1);
}

}  // namespace
