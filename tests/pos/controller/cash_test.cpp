/*
 * Exercises the cash session: opening, movements, closing, refunds and the totals derived from
 * them. SetUp opens session 1 with 10000 centavos, and discountedSale supplies a sale whose
 * discount and two tenders make rounding and the split of refunds visible. An accepted operation
 * is expected to notify once and a refused one not at all, leaving the state as it was. The later
 * tests edit a snapshot by hand and check that restoring it is refused as a whole.
 */
#include "fixture.h"

namespace {

class CashBook : public PosTest {
  protected:
    void SetUp() override { ASSERT_TRUE(pos.openCash(10000)); }

    // Lines of 3 pieces at 70 and 1 piece at 90 with a sale discount of 100, paid 120 cash and 80 by card.
    SaleRecordPtr discountedSale() {
        // Expectations are used here because googletest's fatal assertions need a function
        // returning void, and this one returns the sale. Callers that depend on the result can
        // assert on it themselves.
        EXPECT_TRUE(pos.addCounterProduct(piece("1", 70), 3));
        EXPECT_TRUE(pos.addCounterProduct(piece("2", 90)));
        EXPECT_TRUE(pos.setDiscount(100));
        const CheckoutPtr checkout = pos.beginPayment();
        pos.choosePaymentMethod(checkout, PaymentMethod::cash);
        // Gross is 3×70 + 90 = 300, less 100 leaves 200. This part pays 120 of it, so the sale
        // stays unfinished and the method is chosen anew for the remaining 80.
        pos.approvePayment(checkout, 120, 1, 120);
        pos.choosePaymentMethod(checkout, PaymentMethod::card);
        // The part that brings the balance to zero completes the sale, and its call returns the
        // record.
        return pos.approvePayment(checkout, 80, 2);
    }
};

TEST_F(CashBook, TotalsCountOnlyTheOpenSession) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 900)));
    ASSERT_TRUE(payDraft(PaymentMethod::pix));
    // The counted cash equals the opening amount because the 900 were paid by pix and do not enter
    // the drawer.
    ASSERT_TRUE(pos.closeCash(10000));
    EXPECT_FALSE(pos.totals());
    ASSERT_TRUE(pos.openCash(10000));
    EXPECT_TRUE(pos.totals()->byMethod.isEmpty());

    ASSERT_TRUE(pos.addCounterProduct(piece("2", 2500)));
    const SaleRecordPtr sale = payDraft(PaymentMethod::cash);
    ASSERT_TRUE(pos.addCounterProduct(piece("3", 400)));
    ASSERT_TRUE(payDraft(PaymentMethod::debit));
    ASSERT_TRUE(pos.refund(sale, 0, 1, "Devolvido", false));
    EXPECT_FALSE(pos.moveCash(-12201, "Sangria"));  // one centavo more than the drawer holds
    ASSERT_TRUE(pos.moveCash(-3000, "Sangria"));

    const CashTotals totals = *pos.totals();
    // The pix sale of the earlier session is absent, while cash keeps its entry although sale and
    // refund cancel out to zero.
    EXPECT_EQ(totals.byMethod.keys(), (std::vector{PaymentMethod::cash, PaymentMethod::debit}));
    EXPECT_EQ(totals.amountFor(PaymentMethod::cash), 0);
    EXPECT_EQ(totals.movement, -3000);
    // 10000 at opening, plus 2500 sold and 2500 refunded in cash, minus the 3000 taken out, gives
    // 7000; the debit sale does not count towards the drawer.
    EXPECT_EQ(totals.expectedCashCents(), 7000);
}

TEST_F(CashBook, MovementsNeedAReasonAndCannotEmptyTheDrawerBeyondZero) {
    // A zero amount, a blank reason and an amount one centavo above the 10000 in the drawer are
    // refused without a notification.
    EXPECT_EQ(notesOf([&] {
                  EXPECT_FALSE(pos.moveCash(0, "Troco"));
                  EXPECT_FALSE(pos.moveCash(100, "   "));
                  EXPECT_FALSE(pos.moveCash(-10001, "Sangria"));
              }),
              0);
    // Taking out exactly what is there is allowed and leaves zero. The reason is stored without
    // its outer spaces.
    EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.moveCash(-10000, "  Sangria ")); }), 1);
    EXPECT_EQ(pos.movements()[0].reason, "Sangria");
    EXPECT_EQ(pos.movements()[0].session, 1);
}

TEST_F(CashBook, ClosingNeedsForceForAnyDifferenceAndNoDraft) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 100)));
    // The counted amount is right, so the refusal comes from the open draft.
    EXPECT_FALSE(pos.closeCash(10000));
    ASSERT_TRUE(pos.suspendSale());  // parked sales do not hold the closing
    // Force lets a difference pass, but not a negative count.
    EXPECT_FALSE(pos.closeCash(-1, true));
    EXPECT_FALSE(pos.closeCash(9999));
    EXPECT_FALSE(pos.closeCash(10001));
    // The count is 100 short of the expected 10000, so it takes force; the closing records the
    // trimmed reason along with the expected figure, not the counted one, in its totals.
    EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.closeCash(9900, true, QString("  Falta "))); }), 1);
    ASSERT_EQ(pos.closings().size(), 1);
    EXPECT_EQ(pos.closings()[0].reason, "Falta");
    EXPECT_EQ(pos.closings()[0].totals.expectedCashCents(), 10000);
    EXPECT_FALSE(pos.session());
    EXPECT_EQ(pos.suspended().size(), 1);
    ASSERT_TRUE(pos.openCash(0));
    EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.closeCash(0)); }), 1);
    // Closings are listed newest first, so this is session 2, which closed without a difference
    // and without a reason.
    EXPECT_FALSE(pos.closings()[0].reason);
    EXPECT_EQ(pos.closings()[0].session.number, 2);
}

TEST_F(CashBook, RefundSharesTheSaleDiscountAndDrawsCashFirst) {
    const SaleRecordPtr sale = discountedSale();
    ASSERT_TRUE(sale);
    // The line is worth 210 of 300, so its share of the 200 paid is 140. Each refund takes the
    // running share minus what was already returned: 140×1÷3 = 46, 140×2÷3 = 93 and 140×3÷3 = 140,
    // rounded down, give 46, 47 and 47. Rounding each piece alone would lose centavos.
    for (qint64 expected : {46, 47, 47}) {
        EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.refund(sale, 0, 1, "Troca", true)); }), 1);
        EXPECT_EQ(pos.returns().last().amount, expected);
    }
    EXPECT_EQ(pos.returnedQuantity(sale->sale.number, 0), 3);
    // The first two refunds used 46 + 47 = 93 of the 120 paid in cash. The third takes the last 27
    // from cash and the other 20 from the card.
    EXPECT_EQ(pos.returns()[2].tender, (Tender{{PaymentMethod::cash, 27}, {PaymentMethod::card, 20}}));
    EXPECT_TRUE(pos.returns()[0].restock);

    // Without a quantity, all that remains of the line is returned. Its share is 200 − 140 = 60,
    // and with the cash part used up it goes to the card.
    EXPECT_TRUE(pos.refund(sale, 1, std::nullopt, "Troca", false));
    EXPECT_EQ(pos.returns().last().amount, 60);
    EXPECT_EQ(pos.returns().last().tender, (Tender{{PaymentMethod::card, 60}}));
    EXPECT_EQ(pos.totals()->amountFor(PaymentMethod::cash), 0);
    EXPECT_EQ(pos.totals()->amountFor(PaymentMethod::card), 0);
}

TEST_F(CashBook, RefundOfEverythingRemaining) {
    const SaleRecordPtr sale = discountedSale();
    ASSERT_TRUE(pos.refund(sale, 0, 1, "Troca", false));
    // Without a line, what remains of the whole sale is returned: one record for each line, but a
    // single notification for the operation.
    EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.refund(sale, std::nullopt, std::nullopt, "Tudo", false)); }), 1);
    const QList<SaleReturn> returns = pos.returns();
    ASSERT_EQ(returns.size(), 3);
    // One piece was returned for 46 before, so the other two bring 140 − 46 = 94, made of the
    // remaining 74 in cash and 20 by card.
    EXPECT_EQ(std::tuple(returns[1].line, returns[1].quantity, returns[1].amount), std::tuple(0, 2, 94));
    EXPECT_EQ(returns[1].tender, (Tender{{PaymentMethod::cash, 74}, {PaymentMethod::card, 20}}));
    EXPECT_EQ(std::tuple(returns[2].line, returns[2].quantity, returns[2].amount), std::tuple(1, 1, 60));
    EXPECT_EQ(returns[2].tender, (Tender{{PaymentMethod::card, 60}}));
    // With nothing left to return the call is refused rather than accepted as an empty refund.
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.refund(sale, std::nullopt, std::nullopt, "Tudo", false)); }), 0);
}

TEST_F(CashBook, RefundRefusalsRecordNothing) {
    const SaleRecordPtr sale = discountedSale();
    ASSERT_TRUE(pos.refund(sale, 0, 2, "Troca", false));
    ASSERT_TRUE(pos.addCounterProduct(piece("9", 100)));
    ASSERT_TRUE(pos.cancelSale());
    const SaleRecordPtr canceled = pos.sales().first();
    // Equal in content but a different object: a refund is accepted for the record held in the
    // controller's own history, not for a copy of it.
    const auto foreign = std::make_shared<const SaleRecord>(*sale);

    // The snapshot is taken after the setup steps, so comparing it at the end shows that none of
    // the refusals changed the stored state.
    const json::object before = pos.snapshot();
    const int notesBefore = notes;
    EXPECT_FALSE(pos.refund(sale, 0, 2, "Troca", false));  // only one left
    EXPECT_FALSE(pos.refund(sale, 0, 0, "Troca", false));
    EXPECT_FALSE(pos.refund(sale, 5, 1, "Troca", false));
    EXPECT_FALSE(pos.refund(sale, 0, 1, "   ", false));
    EXPECT_FALSE(pos.refund(sale, std::nullopt, 2, "Troca", false));  // line 0 has only one left
    EXPECT_FALSE(pos.refund(canceled, 0, 1, "Troca", false));
    EXPECT_FALSE(pos.refund(foreign, 0, 1, "Troca", false));
    EXPECT_FALSE(pos.refund(nullptr, 0, 1, "Troca", false));
    EXPECT_EQ(notes, notesBefore);
    EXPECT_EQ(pos.snapshot(), before);
}

TEST_F(CashBook, RefundCashPartMustFitTheDrawer) {
    const SaleRecordPtr sale = discountedSale();
    // The drawer holds 10000 + 120 from the sale, so this empties it. Returning one piece needs 46
    // in cash, which the refund cannot shift to the card; putting in exactly 46 is enough.
    ASSERT_TRUE(pos.moveCash(-10120, "Sangria"));
    EXPECT_FALSE(pos.refund(sale, 0, 1, "Troca", false));
    ASSERT_TRUE(pos.moveCash(46, "Reforço"));
    EXPECT_TRUE(pos.refund(sale, 0, 1, "Troca", false));
}

TEST_F(CashBook, RefundInALaterSessionCountsThere) {
    const SaleRecordPtr sale = discountedSale();
    ASSERT_TRUE(pos.closeCash(10120));
    EXPECT_FALSE(pos.refund(sale, 1, 1, "Troca", false));  // no session open
    ASSERT_TRUE(pos.openCash(500));
    ASSERT_TRUE(pos.refund(sale, 1, 1, "Troca", false));
    EXPECT_EQ(pos.returns()[0].session, 2);
    // The refund is charged to the session in which it happens, not to that of the sale. None of
    // the 120 cash had been returned yet, so all 60 come from cash and the new session's total
    // turns negative, covered by its opening 500.
    EXPECT_EQ(pos.totals()->amountFor(PaymentMethod::cash), -60);
}

TEST_F(CashBook, AFullyDiscountedSaleRefundsZero) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 500)));
    ASSERT_TRUE(pos.setDiscount(500));
    const SaleRecordPtr sale = payDraft(PaymentMethod::pix);
    ASSERT_TRUE(pos.refund(sale, 0, 1, "Troca", false));
    // A sale discounted to zero can still be returned. The record keeps the goods but has no money
    // to hand back, so its tender stays empty.
    EXPECT_EQ(pos.returns()[0].amount, 0);
    EXPECT_TRUE(pos.returns()[0].tender.isEmpty());
}

TEST_F(CashBook, SalesByOriginOfTheOpenSession) {
    EXPECT_TRUE(pos.currentSalesByOrigin().isEmpty());
    const QList<SaleLine> bill{lineOf(piece("1", 5000), 1)};
    ASSERT_TRUE(
        pos.recordServicePayment(5000, 1, bill, PaymentMethod::pix, SaleMode::table, {}, "Mesa 4", {}));
    ASSERT_TRUE(pos.addCounterProduct(piece("2", 300)));
    ASSERT_TRUE(payDraft(PaymentMethod::cash));
    // Sales are listed newest first, so the table's payment, recorded before the counter sale, is
    // the last.
    const SaleRecordPtr tableSale = pos.sales().last();
    ASSERT_TRUE(pos.refund(tableSale, 0, 1, "Devolução", false));
    const OrderedMap<SaleMode, qint64> byOrigin = pos.currentSalesByOrigin();
    EXPECT_EQ(byOrigin.keys(), (std::vector{SaleMode::table, SaleMode::counter}));
    // The refund is deducted from the origin of its sale, and the origin keeps its entry at zero.
    EXPECT_EQ(byOrigin.value(SaleMode::table), 0);
    EXPECT_EQ(byOrigin.value(SaleMode::counter), 300);
    // 10000 plus the 300 counter sale; the table's payment and its return both went by pix and
    // leave the drawer alone.
    ASSERT_TRUE(pos.closeCash(10300));
    EXPECT_TRUE(pos.currentSalesByOrigin().isEmpty());
}

TEST_F(CashBook, AReturnWhoseSaleIsNotInTheHistoryIsRefused) {
    const QList<SaleLine> bill{lineOf(piece("1", 5000), 1)};
    ASSERT_TRUE(
        pos.recordServicePayment(5000, 1, bill, PaymentMethod::pix, SaleMode::table, {}, "Mesa 4", {}));
    json::object state = pos.snapshot();
    // The returns are replaced by an empty array and one entry is added. Its tender matches its
    // amount; what does not fit is sale 77, which is not among the stored sales.
    json::array& returns = state["returns"].emplace_array();
    returns.push_back(json::object{{"sale", 77},
                                   {"session", 1},
                                   {"line", 0},
                                   {"quantity", 1},
                                   {"amount", 1000},
                                   {"reason", "Estranha"},
                                   {"at", "2026-01-05T10:00:00.000"},
                                   {"tender", json::object{{"pix", 1000}}},
                                   {"restock", false}});
    EXPECT_THROW(pos.restore(state), FormatError);
    // The throw has to come before anything is taken over, so the controller still shows its own
    // sale and no return.
    EXPECT_TRUE(pos.returns().isEmpty());
    const OrderedMap<SaleMode, qint64> byOrigin = pos.currentSalesByOrigin();
    EXPECT_EQ(byOrigin.size(), 1u);
    EXPECT_EQ(byOrigin.value(SaleMode::table), 5000);
}

}  // namespace

namespace {

TEST_F(CashBook, RefundOfALineInFullAtOnce) {
    const SaleRecordPtr sale = discountedSale();
    ASSERT_TRUE(pos.refund(sale, 0, 3, "Troca", false));
    // One refund of all three pieces gives the same 140 as the steps 46, 47 and 47, and the same
    // split between cash and card.
    EXPECT_EQ(pos.returns()[0].amount, 140);
    EXPECT_EQ(pos.returns()[0].tender, (Tender{{PaymentMethod::cash, 120}, {PaymentMethod::card, 20}}));
}

}  // namespace

namespace {

TEST_F(CashBook, RefundOfAVeryLargeLineKeepsItsShareExact) {
    // Ten million kilograms: the line is worth 10^10 centavos, so share × running sum passes 2^63.
    ASSERT_TRUE(pos.addCounterProduct(kilo("1", 1000), 9'999'999'999));
    ASSERT_TRUE(pos.addCounterProduct(piece("2", 1)));
    ASSERT_TRUE(pos.setDiscount(3));
    const SaleRecordPtr sale = payDraft(PaymentMethod::pix);
    ASSERT_TRUE(sale);
    const qint64 total = sale->sale.lineTotalCents();  // 9'999'999'999 + 1
    ASSERT_EQ(total, 10'000'000'000);
    // The share is computed from a product of about 10^10 × 10^10 = 10^20, while a signed 64-bit
    // integer ends near 9.2 × 10^18, so the intermediate value needs a wider type even though the
    // result fits.
    const qint64 net = total - 3;

    // Exactly a third of the 9'999'999'999 units, so the expected part is 9'999'999'996 ÷ 3 =
    // 3'333'333'332 with no remainder.
    ASSERT_TRUE(pos.refund(sale, 0, 3'333'333'333, "Troca", false));
    ASSERT_TRUE(pos.refund(sale, std::nullopt, std::nullopt, "Troca", false));
    const QList<SaleReturn> returns = pos.returns();
    ASSERT_EQ(returns.size(), 3);
    // The line's share is (T − D) × C′ ÷ T; the two parts of line 0 add up to it.
    EXPECT_EQ(returns[0].amount + returns[1].amount, 9'999'999'996);
    // The last line receives what is left of the net total, 9'999'999'997 − 9'999'999'996 = 1, so
    // the lines add up to the amount paid.
    EXPECT_EQ(returns[2].amount, net - 9'999'999'996);
    EXPECT_EQ(returns[0].amount, 3'333'333'332);
}

}  // namespace

namespace {

TEST_F(CashBook, StoredLineOfNoQuantityIsRefused) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 500)));
    ASSERT_TRUE(payDraft(PaymentMethod::pix));
    // Hand-edited data: a line of quantity 0 and a return of quantity −1 would leave "one" to return.
    json::object state = pos.snapshot();
    // These references point into the copied snapshot, so the edits reach the controller no sooner
    // than restore reads them.
    json::object& sale = state["sales"].as_array()[0].as_object()["sale"].as_object();
    sale["lines"].as_array()[0].as_object()["quantity"] = 0;
    state["returns"] = json::array{json::object{{"sale", 1},
                                                {"session", 1},
                                                {"line", 0},
                                                {"quantity", -1},
                                                {"amount", 0},
                                                {"reason", "Ajuste"},
                                                {"at", "2026-01-05T10:00:00.000"},
                                                {"tender", json::object{}},
                                                {"restock", false}}};
    EXPECT_THROW(pos.restore(state), FormatError);
    // The sale in memory keeps its quantity of 1, which shows that the rejected data replaced
    // nothing.
    EXPECT_EQ(pos.sales().first()->sale.lines[0].quantity, 1);
    EXPECT_TRUE(pos.returns().isEmpty());
}

}  // namespace
