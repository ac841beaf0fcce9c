/*
 * Takes a counter sale from beginPayment to a finished record, covering payment in parts, refused
 * approvals, payments of unknown outcome and the way back to editing. The path is a product added,
 * a checkout from beginPayment, a chosen method, then approvePayment, or markUnknown followed by
 * resolvePayment. A null record can mean a refusal or an accepted part that leaves a balance, so
 * the tests tell them apart by the notification count or the stored state. Every step is tied to
 * the checkout pointer, which stops working once the sale is resumed for editing.
 */
#include "fixture.h"

namespace {

class Payment : public PosTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pos.openCash(0));
        // The hook runs inside the call that completes the sale, so its checks see the controller
        // at that moment: the draft is gone and the record is already listed.
        pos.counterSaleHook = [this](const SaleRecordPtr& record) {
            hooked.append(record);
            EXPECT_FALSE(pos.draft());
            EXPECT_EQ(pos.sales().first(), record);  // already the newest entry
            notesAtHook = notes;
        };
    }
    // Sells one product priced at the whole total, so the balance to pay equals the argument. It
    // uses EXPECT because a fatal assertion can't be used in a function that returns a value.
    CheckoutPtr saleOf(qint64 total) {
        EXPECT_TRUE(pos.addCounterProduct(piece("1", total)));
        return pos.beginPayment();
    }

    QList<SaleRecordPtr> hooked;
    // The counter starts at 0, so -1 shows that the hook hasn't run.
    int notesAtHook = -1;
};

TEST_F(Payment, PaidInPartsByCashThenCard) {
    const CheckoutPtr checkout = saleOf(1000);
    ASSERT_TRUE(checkout);
    EXPECT_EQ(pos.draft()->status, SaleStatus::awaitingPayment);
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    // Of the 1000 tendered, 600 go to the sale and 400 are change. The result is null because 400
    // are still due; the single notification shows that the part was accepted.
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.approvePayment(checkout, 600, 1, 1000)); }), 1);
    // An accepted part ends its attempt, so a method has to be chosen again for the rest.
    EXPECT_FALSE(pos.payment());
    EXPECT_EQ(pos.paidCents(), 600);
    EXPECT_EQ(pos.balanceCents(), 400);
    EXPECT_TRUE(hooked.isEmpty());

    pos.choosePaymentMethod(checkout, PaymentMethod::card);
    SaleRecordPtr record;
    // Read after the card is chosen, so the comparison with notesAtHook covers the completing call
    // alone.
    const int notesBefore = notes;
    EXPECT_EQ(notesOf([&] { record = pos.approvePayment(checkout, 400, 3); }), 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sale.status, SaleStatus::completed);
    // With two parts there is no single attempt to keep, and the receipts hold the details of
    // each.
    EXPECT_FALSE(record->attempt);
    ASSERT_EQ(record->receipts.size(), 2);
    const PaymentReceipt cash = record->receipts[0];
    const PaymentReceipt card = record->receipts[1];
    EXPECT_EQ(std::tuple(cash.id, cash.method, cash.amount, cash.change, cash.installments),
              std::tuple(1, PaymentMethod::cash, 600, 400, 1));
    EXPECT_EQ(std::tuple(card.id, card.method, card.amount, card.change, card.installments),
              std::tuple(2, PaymentMethod::card, 400, 0, 3));
    EXPECT_EQ(pos.receipts().size(), 2);
    EXPECT_TRUE(pos.draftReceipts().isEmpty());
    EXPECT_FALSE(pos.draft());
    EXPECT_FALSE(pos.checkout());
    ASSERT_EQ(hooked.size(), 1);
    EXPECT_EQ(hooked[0], record);
    EXPECT_EQ(notesAtHook, notesBefore);  // called before the notification of the completing part
}

TEST_F(Payment, OnePaymentKeepsItsAttemptOnTheRecord) {
    const CheckoutPtr checkout = saleOf(4500);
    // One part covers all 4500, so the record keeps the attempt, including the 5000 tendered and
    // the 500 change, which a sale paid in parts doesn't.
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    const SaleRecordPtr record = pos.approvePayment(checkout, 4500, 1, 5000);
    ASSERT_TRUE(record && record->attempt);
    EXPECT_EQ(record->attempt->method, PaymentMethod::cash);
    EXPECT_EQ(record->attempt->status, PaymentStatus::approved);
    EXPECT_EQ(record->attempt->tendered, 5000);
    EXPECT_EQ(record->attempt->change, 500);
    EXPECT_EQ(record->receipts[0].change, 500);
    EXPECT_EQ(record->operator_, "Ana");
}

TEST_F(Payment, ApprovalRefusalsChangeNothing) {
    const CheckoutPtr checkout = saleOf(1000);
    EXPECT_FALSE(pos.approvePayment(checkout, 1000, 1, 1000));  // no method chosen
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    // Each case breaks one rule with the other values acceptable: an amount above the balance of
    // 1000, zero or negative; 0 or 13 instalments; cash with nothing tendered, or 499 for a part
    // of 500.
    struct Case {
        qint64 amount, installments;
        std::optional<qint64> tendered;
    } refused[] = {{1001, 1, 2000},        {0, 1, 0},    {-1, 1, 0}, {500, 0, 500}, {500, 13, 500},
                   {500, 1, std::nullopt}, {500, 1, 499}};
    // Comparing whole snapshots also catches a change made without a notification.
    const json::object before = pos.snapshot();
    for (const Case& c : refused)
        EXPECT_EQ(notesOf([&] {
                      EXPECT_FALSE(pos.approvePayment(checkout, c.amount, c.installments, c.tendered));
                  }),
                  0)
            << c.amount << " " << c.installments;
    EXPECT_EQ(pos.snapshot(), before);

    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    // Null here isn't a refusal: 400 of 1000 are accepted and 600 stay due. The receipt shows the
    // 5 instalments stored as 1.
    EXPECT_FALSE(pos.approvePayment(checkout, 400, 5));
    EXPECT_EQ(pos.draftReceipts().last().installments, 1);  // only card keeps instalments
}

TEST_F(Payment, ASaleOfZeroIsSettledByAPartOfZero) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 500)));
    // The discount takes the whole 500 off, so the balance is 0. A part of 0 is then the exact
    // balance and completes the sale, while with 1000 due the same amount is refused.
    ASSERT_TRUE(pos.setDiscount(500));
    const CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    const SaleRecordPtr record = pos.approvePayment(checkout, 0, 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->receipts[0].amount, 0);
}

TEST_F(Payment, CheckoutIsComparedByIdentityAndEndsWithResume) {
    const CheckoutPtr first = saleOf(1000);
    EXPECT_EQ(notesOf([&] { EXPECT_EQ(pos.beginPayment(), first); }), 0);
    // The copy has equal contents but another address, so choosing a method with it is ignored and
    // no attempt appears.
    auto copy = std::make_shared<const Checkout>(*first);
    pos.choosePaymentMethod(copy, PaymentMethod::pix);
    EXPECT_FALSE(pos.payment());

    EXPECT_EQ(notesOf([&] { pos.resumeSale(first); }), 1);
    EXPECT_EQ(pos.draft()->status, SaleStatus::editing);
    const CheckoutPtr second = pos.beginPayment();
    ASSERT_TRUE(second);
    // The test still holds the first checkout, so its address can't be reused and different
    // pointers do mean different checkouts.
    EXPECT_NE(second, first);
    const int before = notes;
    // Calls with the ended checkout must do nothing, or a late answer for the first payment round
    // could alter the second.
    pos.choosePaymentMethod(first, PaymentMethod::pix);
    pos.resumeSale(first);
    EXPECT_FALSE(pos.markUnknown(first, 100, 1));
    EXPECT_EQ(notes, before);
    EXPECT_EQ(pos.checkout(), second);
}

TEST_F(Payment, CheckoutIssueIsAskedOnlyBeforeTheFirstPart) {
    ASSERT_TRUE(pos.addCounterProduct(piece("1", 1000)));
    pos.checkoutIssueHook = [](const Sale&) { return std::optional<QString>("Estoque insuficiente."); };
    EXPECT_EQ(pos.checkoutIssue(), "Estoque insuficiente.");
    // An issue reported by the hook stops the payment before it starts, without a notification.
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.beginPayment()); }), 0);

    pos.checkoutIssueHook = nullptr;
    CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::debit);
    // The part of 300 is accepted, and null only says that 700 are still due.
    ASSERT_FALSE(pos.approvePayment(checkout, 300, 1));
    pos.resumeSale(checkout);
    // The same issue is reported again, but money has already been taken for this sale, so
    // beginPayment goes ahead and the balance carries on at 700.
    pos.checkoutIssueHook = [](const Sale&) { return std::optional<QString>("Estoque insuficiente."); };
    checkout = pos.beginPayment();
    ASSERT_TRUE(checkout);
    EXPECT_EQ(pos.balanceCents(), 700);
}

TEST_F(Payment, DigitalStatusChangesAndUnknownOutcome) {
    const CheckoutPtr checkout = saleOf(1000);
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    pos.expirePayment(checkout);
    EXPECT_EQ(pos.payment()->status, PaymentStatus::pending);  // cash neither expires
    EXPECT_FALSE(pos.markUnknown(checkout, 500, 1));           // nor goes unknown

    // A pending attempt whose outcome is settled can be replaced by choosing another method, and
    // so can the declined one further down.
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    EXPECT_EQ(notesOf([&] { pos.declinePayment(checkout); }), 1);
    EXPECT_EQ(pos.payment()->status, PaymentStatus::declined);
    EXPECT_FALSE(pos.markUnknown(checkout, 500, 1));  // not pending

    pos.choosePaymentMethod(checkout, PaymentMethod::card);
    // The unknown amount obeys the same limits as an approval: at most the balance, above zero,
    // and not 13 instalments.
    EXPECT_FALSE(pos.markUnknown(checkout, 1001, 1));
    EXPECT_FALSE(pos.markUnknown(checkout, 0, 1));
    EXPECT_FALSE(pos.markUnknown(checkout, 500, 13));
    EXPECT_EQ(notesOf([&] { EXPECT_TRUE(pos.markUnknown(checkout, 1000, 4)); }), 1);
    EXPECT_EQ(pos.pending(), 1000);
    EXPECT_EQ(pos.pendingInstallments(), 4);
    EXPECT_EQ(pos.payment()->status, PaymentStatus::unknown);

    // While the outcome is unknown, the money may already have been taken. Switching method,
    // resuming, expiring and approving are therefore all ignored, and resolvePayment is what ends
    // the wait.
    const int before = notes;
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    pos.resumeSale(checkout);
    pos.expirePayment(checkout);
    EXPECT_FALSE(pos.approvePayment(checkout, 1000, 1));
    EXPECT_EQ(notes, before);
    EXPECT_EQ(pos.checkout(), checkout);

    SaleRecordPtr record;
    EXPECT_EQ(notesOf([&] { record = pos.resolvePayment(checkout, true); }), 1);
    ASSERT_TRUE(record);
    // The 4 instalments given to markUnknown are kept until the resolution and end up on the
    // receipt.
    EXPECT_EQ(record->receipts[0].installments, 4);
    EXPECT_FALSE(record->attempt->tendered);
    EXPECT_FALSE(pos.pending());
    EXPECT_EQ(hooked.size(), 1);
}

TEST_F(Payment, DeclinedUnknownPaymentStartsOver) {
    const CheckoutPtr checkout = saleOf(1000);
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    ASSERT_TRUE(pos.markUnknown(checkout, 400, 1));
    // A declined resolution returns null like a refusal does, but it notifies once. The second
    // call finds nothing left to resolve and stays silent.
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.resolvePayment(checkout, false)); }), 1);
    EXPECT_EQ(pos.payment()->status, PaymentStatus::declined);
    EXPECT_FALSE(pos.pending());
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.resolvePayment(checkout, false)); }), 0);
    pos.choosePaymentMethod(checkout, PaymentMethod::debit);
    EXPECT_EQ(pos.payment()->status, PaymentStatus::pending);
}

TEST_F(Payment, ApprovedUnknownPaymentThatCannotGoThroughStaysPending) {
    // A stored state whose unknown amount is above what is left to pay.
    const CheckoutPtr checkout = saleOf(1000);
    // markUnknown refuses more than the balance, so the excess of 1500 over 1000 is written into
    // the snapshot and restored.
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    ASSERT_TRUE(pos.markUnknown(checkout, 800, 1));
    json::object state = pos.snapshot();
    state["pending"] = 1500;
    pos.restore(state);
    // Restoring builds its own checkout, and the following calls need that pointer.
    const CheckoutPtr restored = pos.checkout();
    ASSERT_TRUE(restored);

    const json::object before = pos.snapshot();
    // Approving 1500 against 1000 due can't complete, so the whole state stays as it was and the
    // pending amount isn't lost. Declining still clears it.
    EXPECT_EQ(notesOf([&] { EXPECT_FALSE(pos.resolvePayment(restored, true)); }), 0);
    EXPECT_EQ(pos.snapshot(), before);
    EXPECT_EQ(pos.pending(), 1500);
    EXPECT_EQ(pos.payment()->status, PaymentStatus::unknown);
    EXPECT_TRUE(pos.resolvePayment(restored, false) == nullptr);
    EXPECT_FALSE(pos.pending());
}

TEST_F(Payment, PartialResolutionLeavesTheSaleInPayment) {
    const CheckoutPtr checkout = saleOf(1000);
    pos.choosePaymentMethod(checkout, PaymentMethod::pix);
    ASSERT_TRUE(pos.markUnknown(checkout, 300, 1));
    // Approving 300 of 1000 is an ordinary part: the attempt is cleared, but the same checkout
    // stays valid for the remaining 700.
    EXPECT_FALSE(pos.resolvePayment(checkout, true));
    EXPECT_EQ(pos.paidCents(), 300);
    EXPECT_FALSE(pos.payment());
    EXPECT_EQ(pos.checkout(), checkout);
    EXPECT_TRUE(hooked.isEmpty());
}

}  // namespace
