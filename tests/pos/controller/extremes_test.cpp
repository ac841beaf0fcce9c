/*
 * Drives the register with amounts at the edges of the 64-bit range and checks that an operation
 * is either refused without a trace or leaves exact, non-negative figures. The fixture prepares a
 * drawer, a partly returned sale and an open draft. A table of operations is run first on fresh
 * controllers restored from that state, then on the fixture's controller so that accepted values
 * accumulate. The remaining tests look at single bounds and at counters restored from stored data.
 */
#include "fixture.h"

#include "pos/snapshot.h"

#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// The values lie around the points where arithmetic breaks. kMin has no positive counterpart while
// kMin + 1 has one; kMax / 3 can still be doubled or tripled, but kMax / 2 + 1 overflows when
// doubled, as happens with a price for two pieces.
const qint64 extremes[] = {kMin, kMin + 1, -1, 0, 1, kMax / 3, kMax / 2 + 1, kMax - 1, kMax};

// A register with cash in the drawer, a completed sale of three pieces (one returned) and a draft.
class Extremes : public PosTest {
  protected:
    // The drawer ends at 10000 + 2100 − 700 = 11400, the sale has two of three pieces left to
    // return, and the draft, sale 2, stands at 1000.
    void SetUp() override {
        ASSERT_TRUE(pos.openCash(10000));
        ASSERT_TRUE(pos.addCounterProduct(piece("1", 700), 3));
        sale = payDraft(PaymentMethod::cash);
        ASSERT_TRUE(sale);
        ASSERT_TRUE(pos.refund(sale, 0, 1, "Troca", false));
        ASSERT_TRUE(pos.addCounterProduct(piece("2", 500), 2));
    }

    // What every accepted operation must leave: exact, non-negative figures.
    static void expectSound(const PosController& pos, const char* what, qint64 value) {
        SCOPED_TRACE(testing::Message() << what << " " << value);
        // The draft, and likewise the session below, may be gone after an accepted operation, so
        // each is checked only if present.
        if (pos.draft()) {
            // payableTotal is empty when the lines have no payable sum, so a draft that passed an
            // overflow would already fail here, before the totals are compared.
            const auto exact = payableTotal(pos.draft()->lines);
            ASSERT_TRUE(exact);
            EXPECT_EQ(pos.draft()->lineTotalCents(), *exact);
            EXPECT_GE(pos.draft()->totalCents(), 0);
            EXPECT_GE(pos.balanceCents(), 0);
        }
        if (pos.totals()) {
            EXPECT_GE(pos.totals()->expectedCashCents(), 0);
        }
        for (const SaleReturn& r : pos.returns()) {
            EXPECT_GE(r.amount, 0);
            // The refunds in this test concern the fixture's sale of three pieces, hence the
            // bound.
            EXPECT_LE(pos.returnedQuantity(r.sale, r.line), 3);
        }
    }

    // Belongs to the fixture's own controller. A restored controller holds a different record
    // object, so the operations below receive the sale as an argument.
    SaleRecordPtr sale;
};

// Each entry runs one operation with the tested value and tells whether the controller accepted
// it.
TEST_F(Extremes, EveryOperationRefusesWhatWouldOverflowOrTurnNegative) {
    const struct {
        const char* what;
        std::function<bool(PosController&, qint64, const SaleRecordPtr&)> run;
    } operations[] = {
        {"add quantity",
         [](PosController& p, qint64 v, auto&) { return p.addCounterProduct(piece("2", 500), v); }},
        {"add price",
         [](PosController& p, qint64 v, auto&) { return p.addCounterProduct(piece("9", v), 2); }},
        {"add kilo",
         [](PosController& p, qint64 v, auto&) { return p.addCounterProduct(kilo("K", 999), v); }},
        {"change quantity", [](PosController& p, qint64 v, auto&) { return p.changeQuantity("2", v); }},
        {"sale discount", [](PosController& p, qint64 v, auto&) { return p.setDiscount(v); }},
        {"line discount", [](PosController& p, qint64 v, auto&) { return p.setDiscount(v, QString("2")); }},
        {"move cash", [](PosController& p, qint64 v, auto&) { return p.moveCash(v, "Ajuste"); }},
        {"close cash", [](PosController& p, qint64 v, auto&) { return p.closeCash(v, true, "x"); }},
        {"refund quantity", [](PosController& p, qint64 v,
                               const SaleRecordPtr& s) { return p.refund(s, 0, v, "Troca", false); }},
        {"pay amount",
         [](PosController& p, qint64 v, auto&) {
             const CheckoutPtr c = p.beginPayment();
             p.choosePaymentMethod(c, PaymentMethod::cash);
             // A value below the balance is accepted as a part and returns null, so a receipt on
             // the draft counts as acceptance as well.
             return p.approvePayment(c, v, 1, kMax) != nullptr || p.draftReceipts().size() == 1;
         }},
        {"pay tendered",
         [](PosController& p, qint64 v, auto&) {
             const CheckoutPtr c = p.beginPayment();
             p.choosePaymentMethod(c, PaymentMethod::cash);
             // The draft is worth exactly 1000, so here an accepted payment completes the sale and
             // a null result does mean refusal.
             return p.approvePayment(c, 1000, 1, v) != nullptr;
         }},
        {"pay instalments",
         [](PosController& p, qint64 v, auto&) {
             const CheckoutPtr c = p.beginPayment();
             p.choosePaymentMethod(c, PaymentMethod::card);
             return p.approvePayment(c, 1000, v) != nullptr;
         }},
        {"service amount",
         [](PosController& p, qint64 v, auto&) {
             return p
                 .recordServicePayment(v, 1, {lineOf(piece("S", 900), 1)}, PaymentMethod::pix,
                                       SaleMode::table, {}, "Mesa 1", std::nullopt)
                 .has_value();
         }},
        {"service lines",
         [](PosController& p, qint64 v, auto&) {
             return p
                 .recordServicePayment(1, 1, {lineOf(piece("S", v), 2), lineOf(piece("T", 1), 1)},
                                       PaymentMethod::pix, SaleMode::table, {}, "Mesa 1", std::nullopt)
                 .has_value();
         }},
    };
    const json::object start = pos.snapshot();
    for (const auto& op : operations) {
        for (const qint64 value : extremes) {
            PosController fresh("Ana");
            // Every case starts from the same stored state, so the outcome of one value cannot
            // hide or cause that of the next.
            fresh.restore(start);
            const bool accepted = op.run(fresh, value, fresh.sales().first());
            // The payment cases open a checkout before the value is tried, so it is closed again
            // to compare just the effect of the refused call.
            if (!accepted && fresh.checkout()) fresh.resumeSale(fresh.checkout());  // the test's own step
            if (accepted)
                expectSound(fresh, op.what, value);
            else
                EXPECT_EQ(serializeJson(fresh.snapshot()), serializeJson(start)) << op.what << " " << value;
        }
    }
    // Run for real on the fixture, case after case, so earlier acceptances pile up.
    for (const auto& op : operations) {
        for (const qint64 value : extremes) {
            op.run(pos, value, sale);
            expectSound(pos, op.what, value);
            // A refused or partial payment can leave the checkout open, and the next case should
            // begin without it.
            if (pos.checkout()) pos.resumeSale(pos.checkout());
        }
    }
}

// The draft holds two pieces worth 1000. A price of kMax − 500 fits by itself but not on top of
// that, and −5000 would bring the total to −4000. Of the sale, two pieces remain, so a refund of
// three is refused and one of two is accepted at the end.
TEST_F(Extremes, QuantitiesThatWouldWrapAreRefused) {
    EXPECT_EQ(notesOf([&] {
                  EXPECT_FALSE(pos.addCounterProduct(piece("2", 500), kMax));      // 2 + max wraps
                  EXPECT_FALSE(pos.addCounterProduct(piece("9", kMax), 2));        // line past 64 bits
                  EXPECT_FALSE(pos.addCounterProduct(piece("9", kMax - 500), 1));  // total past 64 bits
                  EXPECT_FALSE(pos.addCounterProduct(piece("N", -5000), 1));       // total below zero
                  // A refund beyond what remains used to wrap around the check.
                  EXPECT_FALSE(pos.refund(sale, 0, kMax, "Troca", false));
                  EXPECT_FALSE(pos.refund(sale, 0, 3, "Troca", false));
              }),
              0);
    EXPECT_TRUE(pos.refund(sale, 0, 2, "Troca", false));
    EXPECT_TRUE(pos.addCounterProduct(piece("9", kMax / 4), 1));
}

TEST_F(Extremes, NegativePricesNeverReachTheDraft) {
    // The draft's other lines would keep the total positive, which used to let these through.
    Product offer = piece("O", 300);
    // The unit price is positive, and two pieces are what the offer needs, so the negative price
    // comes from the offer alone.
    offer.offerQuantity = 2;
    offer.offerPrice = -100;
    EXPECT_EQ(notesOf([&] {
                  // The total would be 1000 − 5 = 995, so a check of the total alone would not
                  // catch this; the line has to be judged by itself.
                  EXPECT_FALSE(pos.addCounterProduct(piece("N", -5), 1));
                  EXPECT_FALSE(pos.addCounterProduct(offer, 2));
              }),
              0);
    EXPECT_EQ(pos.draft()->lines.size(), 1);
    // Zero is the lowest price allowed.
    EXPECT_TRUE(pos.addCounterProduct(piece("Z", 0), 1));
}

TEST_F(Extremes, ReasonsPastTheirLimitAndOpeningsPastTheBoundAreRefused) {
    // One character past the limit. The same text cut to the limit is accepted below, so the bound
    // itself is included.
    const QString reason(TextLimit::reason + 1, QLatin1Char('r'));
    EXPECT_EQ(notesOf([&] {
                  EXPECT_FALSE(pos.moveCash(100, reason));
                  EXPECT_FALSE(pos.refund(sale, 0, 1, reason, false));
              }),
              0);
    EXPECT_TRUE(pos.moveCash(100, reason.left(TextLimit::reason)));

    PosController fresh("Ana");
    EXPECT_FALSE(fresh.openCash(kMaxOpeningCents + 1));
    EXPECT_FALSE(fresh.openCash(kMax));
    // The two refusals above left no session behind, so the opening at the bound still succeeds.
    EXPECT_TRUE(fresh.openCash(kMaxOpeningCents));
    // A line past a billion units is refused; one at the bound is taken.
    EXPECT_FALSE(fresh.addCounterProduct(piece("Q", 1), kMaxUnits + 1));
    EXPECT_TRUE(fresh.addCounterProduct(piece("Q", 1), kMaxUnits));
}

TEST_F(Extremes, CashThatWouldOverflowTheDrawerIsRefused) {
    // Subtracting from kMax keeps the amount itself in range: the drawer holds 11400, and after
    // this deposit there is room for exactly 999 more.
    ASSERT_TRUE(pos.moveCash(kMax - pos.totals()->expectedCashCents() - 999, "Suprimento"));
    const qint64 drawer = pos.totals()->expectedCashCents();
    ASSERT_EQ(drawer, kMax - 999);

    // The draft is 1 000: in cash it would pass the money type by one centavo.
    const CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    const int heard = notesOf([&] { EXPECT_FALSE(pos.approvePayment(checkout, 1000, 1, 1000)); });
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(pos.draftReceipts().isEmpty());
    EXPECT_EQ(pos.totals()->expectedCashCents(), drawer);
    // Null because one centavo of the 1000 is still open, not because of a refusal: the drawer has
    // risen to its limit. The method chosen before the refused attempt was still in effect,
    // whereas after this accepted part it is chosen again.
    EXPECT_TRUE(pos.approvePayment(checkout, 999, 1, 999) == nullptr);
    EXPECT_EQ(pos.totals()->expectedCashCents(), kMax);
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    EXPECT_FALSE(pos.approvePayment(checkout, 1, 1, 1));
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    // Pix adds nothing to the drawer, so the last centavo can be paid this way and completes the
    // sale.
    EXPECT_TRUE(pos.approvePayment(checkout, 1, 1, std::nullopt));

    // A table's payment in cash goes into the same drawer.
    EXPECT_FALSE(pos.recordServicePayment(1, 1, {lineOf(piece("S", 1), 1)}, PaymentMethod::cash,
                                          SaleMode::table, {}, "Mesa 1", 1));
    EXPECT_TRUE(pos.recordServicePayment(1, 1, {lineOf(piece("S", 1), 1)}, PaymentMethod::pix,
                                         SaleMode::table, {}, "Mesa 1", std::nullopt));
}

TEST_F(Extremes, RestoredCountersAreRaisedPastTheHistoryAndNeverLowered) {
    json::object stored = pos.snapshot();
    // Counters lower than the numbers in use, as they would be if the stored counters and the
    // history disagreed. Taking them as given would hand out sale 1 a second time.
    stored["nextSale"] = 1;
    stored["nextReceipt"] = 1;
    stored["nextSession"] = 1;
    PosController restored("Ana");
    restored.restore(stored);
    // Sale 1 is in the history and sale 2 is the draft; receipt 1 paid sale 1; session 1 is open.
    EXPECT_EQ(restored.nextSale(), 3);
    EXPECT_EQ(restored.nextReceipt(), 2);
    EXPECT_EQ(restored.nextSession(), 2);

    stored["nextSale"] = 500;
    restored.restore(stored);
    // A stored counter ahead of the history is kept, since the gap may stand for numbers already
    // drawn.
    EXPECT_EQ(restored.nextSale(), 500);

    // A history holding the last number leaves nothing to give: new sales are refused, not reused.
    json::array sales = stored["sales"].as_array();
    // This works on a copy of the array, which is then written back into the stored state.
    sales[0].as_object()["sale"].as_object()["number"] = kMax;
    stored["sales"] = sales;
    json::array returns = stored["returns"].as_array();
    returns[0].as_object()["sale"] = kMax;  // the return follows its sale
    stored["returns"] = returns;
    // With a draft present the product would join it without needing a number; removing it forces
    // the controller to draw one.
    stored["draft"] = nullptr;
    restored.restore(stored);
    // The counter stops at the largest value, as adding one would overflow. That number is already
    // taken, so the new sale is refused.
    EXPECT_EQ(restored.nextSale(), kMax);
    EXPECT_FALSE(restored.addCounterProduct(piece("1", 100)));
}

}  // namespace
