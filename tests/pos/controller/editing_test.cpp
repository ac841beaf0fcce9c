/*
 * Covers how a draft sale is built and changed: adding, merging, lowering, discounting, parking,
 * resuming and canceling. Edits need an open session and a draft without any paid part; the
 * fixture opens the session, and two tests create a controller of their own to see the state
 * before that. Refusals return false and are checked in many places to send no notification.
 * Numbers are handed out when a draft begins and are not taken back when it vanishes.
 */
#include "fixture.h"

namespace {

class Editing : public PosTest {
  protected:
    void SetUp() override { ASSERT_TRUE(pos.openCash(10000)); }
};

TEST(PosControllerState, OpensCashOnceWithAFloatThatIsNotNegativeAndPersistsWithoutHook) {
    PosController pos("Ana");
    int notes = 0;
    pos.addListener([&] { ++notes; });
    EXPECT_FALSE(pos.openCash(-1));
    // A refused opening stays silent; the accepted one, even with an amount of zero, notifies
    // once.
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(pos.openCash(0));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(pos.session()->number, 1);
    EXPECT_EQ(pos.nextSession(), 2);
    // A second opening is refused while the first session is open.
    EXPECT_FALSE(pos.openCash(100));
    EXPECT_EQ(notes, 1);

    QFuture<bool> saved = pos.persist();
    // With no hook set there is nothing to wait for, so the future is already finished and true.
    // Checking this first keeps result() from blocking if that ever changes.
    EXPECT_TRUE(saved.isFinished());
    EXPECT_TRUE(saved.result());
    // The hook's answer is passed through, so a failed save reaches the caller as false.
    pos.persistHook = [] { return QtFuture::makeReadyFuture(false); };
    EXPECT_FALSE(await(pos.persist()));
}

TEST_F(Editing, EditingIsRefusedWithoutSession) {
    PosController closed("Ana");
    EXPECT_FALSE(closed.canEditSale());
    EXPECT_FALSE(closed.addCounterProduct(piece("1", 350)));
    EXPECT_FALSE(closed.draft());
}

TEST_F(Editing, AddsOneWholeUnitByDefaultAndMergesByCode) {
    EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.addCounterProduct(piece("1", 350))); }), 1);
    EXPECT_TRUE(pos.addCounterProduct(kilo("2", 1990)));
    // The code decides what is merged, so this joins the first line.
    EXPECT_TRUE(pos.addCounterProduct(piece("1", 999), 2));  // a newer version of the product
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.addCounterProduct(piece("1", 350), 0)); }), 0);

    const Sale draft = *pos.draft();
    EXPECT_EQ(draft.number, 1);
    EXPECT_EQ(draft.status, SaleStatus::editing);
    EXPECT_EQ(draft.origin, SaleMode::counter);
    ASSERT_EQ(draft.lines.size(), 2);
    EXPECT_EQ(draft.lines[0].quantity, 3);
    EXPECT_EQ(draft.lines[0].product.price, 350);  // keeps the product it was made with
    // Quantities by the kilogram are counted in thousandths, so one whole unit is 1000 here but 1
    // for a piece product.
    EXPECT_EQ(draft.lines[1].quantity, 1000);
    EXPECT_EQ(draft.totalCents(), 3 * 350 + 1990);
}

TEST_F(Editing, FixedProductCanOnlyBeRemovedButTakesDiscounts) {
    Product box = piece("9", 1000);
    box.fixed = true;
    ASSERT_TRUE(pos.addCounterProduct(box, 2));
    EXPECT_FALSE(pos.addCounterProduct(box));
    EXPECT_FALSE(pos.changeQuantity("9", 1));
    EXPECT_FALSE(pos.decreaseQuantity("9"));  // two units: lowering would keep the line
    EXPECT_TRUE(pos.setDiscount(500, QString("9")));
    // Quantity 0 removes the line, the one change of quantity a fixed product takes. It was the
    // last line, so the draft disappears with it.
    EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.changeQuantity("9", 0)); }), 1);
    EXPECT_FALSE(pos.draft());
}

TEST_F(Editing, QuantityChangesClampTheLineDiscount) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 350), 3));
    ASSERT_TRUE(pos.setDiscount(900, QString("1")));
    // Three pieces are worth 1050 and carry a discount of 900. With one piece left the line is
    // worth 350, and the discount is cut to that so the line cannot turn negative.
    ASSERT_TRUE(pos.changeQuantity("1", 1));
    EXPECT_EQ(pos.draft()->lines[0].discount, 350);
    EXPECT_FALSE(pos.changeQuantity("1", -1));
    EXPECT_FALSE(pos.changeQuantity("nada", 2));
}

TEST_F(Editing, DecreaseLowersByOneWholeUnit) {
    ASSERT_TRUE(pos.addCounterProduct(kilo("2", 1990), 1250));
    ASSERT_TRUE(pos.addCounterProduct(kilo("3", 1000), 800));
    EXPECT_TRUE(pos.decreaseQuantity("2"));
    EXPECT_EQ(pos.draft()->lines[0].quantity, 250);
    // 800 thousandths are less than one whole unit, so the line is removed instead of going to
    // −200; the 1250 above simply became 250.
    EXPECT_TRUE(pos.decreaseQuantity("3"));
    EXPECT_EQ(pos.draft()->lines.size(), 1);
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.decreaseQuantity("3")); }), 0);
}

TEST_F(Editing, DiscountsAreBoundedAndTheSaleDiscountFollowsTheLines) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 1000), 3));
    EXPECT_FALSE(pos.setDiscount(3001));
    EXPECT_FALSE(pos.setDiscount(-1));
    EXPECT_TRUE(pos.setDiscount(2000));
    EXPECT_FALSE(pos.setDiscount(3001, QString("1")));
    EXPECT_FALSE(pos.setDiscount(1, QString("nada")));
    // The line now brings 3000 − 1500 = 1500, so the sale discount of 2000 is lowered to 1500 and
    // the total is zero rather than −500.
    EXPECT_TRUE(pos.setDiscount(1500, QString("1")));
    EXPECT_EQ(pos.draft()->discountCents, 1500);
    EXPECT_EQ(pos.draft()->totalCents(), 0);
    EXPECT_TRUE(pos.setDiscount(3000, QString("1")));  // equal to the gross value
    EXPECT_EQ(pos.draft()->discountCents, 0);
}

TEST_F(Editing, ANumberOnceDrawnIsNeverDrawnAgain) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 100)));
    // Emptying the draft discards sale 1, but its number stays used and the next draft gets 2.
    ASSERT_TRUE(pos.changeQuantity("1", 0));
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 100)));
    EXPECT_EQ(pos.draft()->number, 2);
    EXPECT_EQ(pos.nextSale(), 3);
}

TEST_F(Editing, ParksResumesAndCancels) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 100)));
    EXPECT_TRUE(pos.suspendSale());
    ASSERT_TRUE(pos.addCounterProduct(piece("2", 200)));
    EXPECT_TRUE(pos.suspendSale());
    // Nothing is left to park, as the previous call already set the draft aside.
    EXPECT_FALSE(pos.suspendSale());
    ASSERT_EQ(pos.suspended().size(), 2);
    // Parked sales are listed oldest first, unlike completed and canceled ones.
    EXPECT_EQ(pos.suspended()[0].number, 1);

    ASSERT_TRUE(pos.addCounterProduct(piece("3", 300)));
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.resumeSuspended(1)); }), 0);  // park the draft first
    // Canceling puts sale 3 into the history with its session and operator but without receipts,
    // and clears the way for resuming a parked sale.
    ASSERT_TRUE(pos.cancelSale());
    EXPECT_FALSE(pos.resumeSuspended(99));
    EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.resumeSuspended(2)); }), 1);
    EXPECT_EQ(pos.draft()->number, 2);
    EXPECT_EQ(pos.suspended().size(), 1);

    ASSERT_EQ(pos.sales().size(), 1);
    const SaleRecordPtr canceled = pos.sales().first();
    EXPECT_EQ(canceled->sale.status, SaleStatus::canceled);
    EXPECT_EQ(canceled->sale.number, 3);
    EXPECT_EQ(canceled->session, 1);
    EXPECT_TRUE(canceled->receipts.isEmpty());
    EXPECT_EQ(canceled->operator_, "Ana");
}

TEST_F(Editing, APaidPartLocksTheSale) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 1000)));
    const CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    // The null result means that the sale is not finished, not that the payment was refused: 400
    // of 1000 are now paid.
    ASSERT_FALSE(pos.approvePayment(checkout, 400, 1));
    // Leaving the checkout does not undo the paid part. That part is what keeps the sale locked
    // below, as changing its lines or canceling it would no longer fit the money received.
    pos.resumeSale(checkout);
    ASSERT_FALSE(pos.checkout());
    EXPECT_FALSE(pos.canEditSale());
    const int before = notes;
    EXPECT_FALSE(pos.addCounterProduct(piece("1", 1000)));
    EXPECT_FALSE(pos.changeQuantity("1", 2));
    EXPECT_FALSE(pos.decreaseQuantity("1"));
    EXPECT_FALSE(pos.setDiscount(10));
    EXPECT_FALSE(pos.suspendSale());
    EXPECT_FALSE(pos.cancelSale());
    EXPECT_EQ(notes, before);
}

TEST_F(Editing, ViewsAreCopiesNewestFirstWhereTheyShouldBe) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 100)));
    ASSERT_TRUE(pos.cancelSale());
    // A copy of the list as it is now; the sale added later must not appear in it.
    const QList<SaleRecordPtr> early = pos.sales();
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 100)));
    ASSERT_TRUE(payDraft());
    EXPECT_EQ(early.size(), 1);
    ASSERT_EQ(pos.sales().size(), 2);
    EXPECT_EQ(pos.sales()[0]->sale.number, 2);
    ASSERT_TRUE(pos.moveCash(50, "Troco"));
    ASSERT_TRUE(pos.moveCash(-20, "Sangria"));
    // Movements are listed newest first, as sales are, so the withdrawal comes before the deposit.
    EXPECT_EQ(pos.movements()[0].amount, -20);
}

}  // namespace
