/*
 * Exercises the restaurant bill from the request to the last payment: discounts, service fee, tip,
 * equal splits, parked payments and loyalty points. An account's items become bill lines, payments
 * are allocated to those lines, and the payment that brings the balance to zero records a sale in
 * the register. Many tests make a call that must be refused and then check that neither the
 * notification count nor the account moved. The first payment is a turning point: from then on the
 * bill, its contact and its split can no longer be changed.
 */
#include "service.h"

namespace {

using BillingTest = ServiceTest;

// Adds up what the lines charge after their discounts, to compare with the tab the account
// computes for itself.
qint64 billTotal(const QList<RestaurantBillLine>& lines) {
    qint64 sum = 0;
    for (const RestaurantBillLine& line : lines) sum += line.saleLine.subtotalCents();
    return sum;
}

TEST_F(BillingTest, BillSpreadsTheDiscountAndAppendsFeeLines) {
    const RestaurantAccountPtr account = billed(1, {{seed(0), 1}, {seed(1), 1}});
    r.setServiceFee(account, 10);
    ASSERT_TRUE(billing().changeBill(account, std::nullopt, 100, "cortesia", 500));
    const QList<RestaurantBillLine> lines = account->billLines();
    ASSERT_EQ(lines.size(), 4);
    // The discount is shared by line value: 1490 * 100 / 2170 = 68.66 becomes 68, and the last
    // item takes the remaining 32 so that nothing is lost to rounding.
    EXPECT_EQ(lines[0].saleLine.discount, 68);
    EXPECT_EQ(lines[1].saleLine.discount, 32);
    // Fee and tip lines carry negative numbers, which keeps them apart from the items when a
    // payment is allocated by line.
    EXPECT_EQ(lines[2].line, -1);
    EXPECT_EQ(lines[2].saleLine.product.code, "taxa-servico");
    // Ten per cent of the items before the discount: 2170 gives 217, where 2070 would give 207.
    EXPECT_EQ(lines[2].saleLine.subtotalCents(), 217);
    EXPECT_EQ(lines[3].line, -2);
    EXPECT_EQ(lines[3].saleLine.product.code, "gorjeta");
    EXPECT_EQ(billTotal(lines), account->tabCents());

    // Odd discounts over many lines still add up to the centavo.
    const RestaurantAccountPtr other = billed(2, {{seed(0), 1}, {seed(1), 1}, {seed(2), 1}, {seed(1), 2}});
    ASSERT_TRUE(billing().changeBill(other, std::nullopt, 997, "cortesia", 0));
    qint64 discounts = 0;
    for (const RestaurantBillLine& line : other->billLines()) discounts += line.saleLine.discount;
    EXPECT_EQ(discounts, 997);
    EXPECT_EQ(billTotal(other->billLines()), other->tabCents());
}

TEST_F(BillingTest, PaymentsFillLinesInBillOrderOrAsAllocated) {
    const RestaurantAccountPtr account = billed(1, {{seed(0), 1}, {seed(1), 1}});
    r.setServiceFee(account, 10);
    // Allocations name a line by its number, not by its position in the list, so the numbers are
    // read from the bill.
    const qint64 misto = account->billLines()[0].line;
    const qint64 cafe = account->billLines()[1].line;
    notes = 0;
    // More than the balance, short or excessive allocations and unknown lines are refused.
    EXPECT_FALSE(pay(account, account->balanceCents() + 1));
    // An allocation must add up to the payment exactly: 400 placed out of 500 is refused.
    EXPECT_FALSE(pay(account, 500, BillAllocation{{misto, 400}}));
    // The coffee costs 680, so 700 is more than its line can take.
    EXPECT_FALSE(pay(account, 700, BillAllocation{{cafe, 700}}));
    EXPECT_FALSE(pay(account, 100, BillAllocation{{999, 100}}));
    // The amounts add up, but a share of zero is refused as well.
    EXPECT_FALSE(pay(account, 100, BillAllocation{{misto, 100}, {cafe, 0}}));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(pos.receipts().isEmpty());

    ASSERT_TRUE(pay(account, 680, BillAllocation{{cafe, 680}}));
    // With no allocation the money fills lines in bill order. The coffee is already paid, so 1490
    // goes to the first item and the remaining 110 to the service fee.
    ASSERT_TRUE(pay(account, 1600));
    EXPECT_EQ(account->paid, (BillAllocation{{cafe, 680}, {misto, 1490}, {-1, 110}}));
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(account->receipts.size(), 2);
    EXPECT_EQ(pos.receipts().size(), 2);
    // 107 of the fee of 217 is still owed, so no sale is recorded yet.
    EXPECT_FALSE(account->sale);
}

TEST_F(BillingTest, ARefusedRegisterLeavesNoTrace) {
    const RestaurantAccountPtr account = billed(1, {{seed(0), 1}});
    // The last argument is the cash handed over: 900 does not cover the 1000 being paid.
    EXPECT_FALSE(r.receive(account, PaymentMethod::cash, 1000, 1, std::nullopt, std::nullopt, 900));  // short
    // Thirteen instalments are refused.
    EXPECT_FALSE(r.receive(account, PaymentMethod::card, 1000, 13));
    // With the cash session closed, an otherwise valid payment must fail before the account is
    // touched.
    ASSERT_TRUE(pos.closeCash(0, true, QString("fim")));
    notes = 0;
    EXPECT_FALSE(pay(account, 1000));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(account->receipts.isEmpty());
    EXPECT_TRUE(account->paid.isEmpty());
}

TEST_F(BillingTest, SettlingATableRecordsTheSaleAndArchivesInOneNotification) {
    // Decides the state the table is left in: cleaning, as checked at the end.
    floor().setRequireCleaning(true);
    const RestaurantAccountPtr account = billed(1, {{seed(0), 1}, {seed(1), 1}});
    ASSERT_TRUE(r.receive(account, PaymentMethod::cash, 1000, 1, std::nullopt, std::nullopt, 1000));
    notes = 0;
    // 1000 + 1170 = 2170 settles the bill. Recording the sale, archiving the account and updating
    // the table must reach listeners as a single change, so they never see a half-finished state.
    ASSERT_TRUE(r.receive(account, PaymentMethod::card, 1170, 3));
    EXPECT_EQ(notes, 1);
    const SaleRecordPtr sale = pos.sales().front();
    EXPECT_EQ(account->sale, sale->sale.number);
    EXPECT_EQ(sale->receipts.size(), 2);
    EXPECT_EQ(sale->source, "Mesa 01");
    EXPECT_EQ(sale->sale.lines.size(), 2);
    EXPECT_TRUE(account->closed);
    EXPECT_EQ(r.closedAccounts().back(), account);
    EXPECT_EQ(table(1)->status, TableStatus::cleaning);
}

TEST_F(BillingTest, APaidPickupWaitsForTheKitchenBeforeItCloses) {
    const RestaurantAccountPtr account = pickup({{seed(0), 1}});
    r.requestBill(account);
    // Full payment records the sale, but the account stays open in the billing state. Code that
    // looks for unpaid accounts must use the balance, not the closed flag.
    ASSERT_TRUE(pay(account, 1490));
    EXPECT_TRUE(account->sale);
    EXPECT_FALSE(account->closed);
    EXPECT_EQ(account->status, TableStatus::billing);
    EXPECT_EQ(account->balanceCents(), 0);
}

TEST_F(BillingTest, TheFirstPaymentChecksStockAndLaterOnesDoNot) {
    // Makes the stock controller count what partly paid bills hold, so other sales cannot take the
    // same goods.
    management.reservedDuringPaymentHook = [this](const QString& code) {
        return r.reservedDuringPayment(code);
    };
    const RestaurantAccountPtr account = billed(1, {{seed(0), 2}});
    // Leaves one in stock while the bill needs two, so the first payment is refused; the purchase
    // of one more then makes it just enough.
    ASSERT_TRUE(management.adjustStock("pad-misto", -49, "Quebra"));
    EXPECT_FALSE(pay(account, 1000));
    ASSERT_TRUE(management.adjustStock("pad-misto", 1, "Compra"));
    ASSERT_TRUE(pay(account, 1000));
    // The bill now holds its stock, which would fail a second check of its own lines.
    EXPECT_EQ(r.reservedDuringPayment("pad-misto"), 2);
    // Both units are held by this very bill, so none are available and a repeated check would
    // block the customer from paying the rest.
    EXPECT_FALSE(management.canSupply({account->billLines()[0].saleLine}));
    EXPECT_TRUE(pay(account, 500));
}

TEST_F(BillingTest, EqualSplitAddsUpAndTakesPaymentsPersonByPerson) {
    const RestaurantAccountPtr account = billed(1, {{seed(0), 6}, {seed(2), 1}});
    // Six at 1490 and one at 1050 make 9990; the tip of 11 brings the bill to 10001, which three
    // people cannot share evenly.
    ASSERT_TRUE(billing().changeBill(account, std::nullopt, 0, "ajuste", 11));
    ASSERT_EQ(account->balanceCents(), 10001);
    notes = 0;
    EXPECT_FALSE(billing().setEqualSplit(account, 1));
    EXPECT_FALSE(billing().setEqualSplit(account, 100));
    EXPECT_EQ(notes, 0);
    ASSERT_TRUE(billing().setEqualSplit(account, 2));
    ASSERT_TRUE(billing().setEqualSplit(account, 3));  // replaced before anyone pays
    // 10001 / 3 is 3333 with 2 left over, and the first two people pay one centavo more each.
    EXPECT_EQ(account->equal, (QList<qint64>{3334, 3334, 3333}));

    ASSERT_TRUE(pay(account, 5000));
    // A payment that names nobody fills the shares in order: 3334 for the first person and the
    // remaining 1666 for the second.
    EXPECT_EQ(account->shares, (OrderedMap<qint64, qint64>{{1, 3334}, {2, 1666}}));
    // The second person owes 3334 - 1666 = 1668, so 2000 is too much; a fourth person does not
    // exist in a split of three.
    EXPECT_FALSE(pay(account, 2000, std::nullopt, 2));
    EXPECT_FALSE(pay(account, 100, std::nullopt, 4));
    EXPECT_FALSE(billing().setEqualSplit(account, 2));
    ASSERT_TRUE(pay(account, 1668, std::nullopt, 2));
    EXPECT_EQ(account->splitBalances(), (QList<qint64>{0, 0, 3333}));
    ASSERT_TRUE(pay(account, 3333, std::nullopt, 3));
    EXPECT_TRUE(account->closed);

    // A single centavo cannot be shared.
    const RestaurantAccountPtr small = billed(2, {{seed(1), 1}});
    // Leaves 680 - 679 = 1 to pay, so one of two people would get a share of nothing.
    ASSERT_TRUE(pay(small, 679));
    EXPECT_FALSE(billing().setEqualSplit(small, 2));
}

TEST_F(BillingTest, AParkedPaymentBlocksTheBillUntilResolved) {
    const RestaurantAccountPtr account = billed(1, {{seed(0), 1}});
    const RestaurantPaymentAttempt attempt{.method = PaymentMethod::card, .amount = 1000, .installments = 2};
    // Cash and vouchers cannot be parked; the card and pix attempts in this test can.
    for (PaymentMethod refused : {PaymentMethod::cash, PaymentMethod::voucher})
        EXPECT_FALSE(billing().markUnconfirmed(account, {.method = refused, .amount = 1000}));
    // One centavo above the balance of 1490.
    EXPECT_FALSE(billing().markUnconfirmed(account, {.method = PaymentMethod::pix, .amount = 1491}));
    ASSERT_TRUE(billing().markUnconfirmed(account, attempt));
    // A parked payment holds the stock like a real one, because the money may already have been
    // taken.
    EXPECT_EQ(r.reservedDuringPayment("pad-misto"), 1);
    notes = 0;
    // Only one attempt can be parked at a time, and everything that could change the amount owed
    // waits until it is resolved.
    EXPECT_FALSE(billing().markUnconfirmed(account, attempt));
    EXPECT_FALSE(pay(account, 100));
    EXPECT_FALSE(billing().changeBill(account, std::nullopt, 0, "ajuste", 100));
    EXPECT_FALSE(billing().setEqualSplit(account, 2));
    EXPECT_FALSE(billing().linkContact(account, "Ana"));
    EXPECT_FALSE(billing().redeemLoyalty(account, 100));
    EXPECT_EQ(notes, 0);

    // Approved after the till closed: the register refuses, so it stays parked.
    ASSERT_TRUE(pos.closeCash(0, true, QString("fim")));
    // The attempt must survive this failure, otherwise an approved payment would disappear without
    // a receipt.
    EXPECT_FALSE(billing().resolveUnconfirmed(account, true));
    EXPECT_TRUE(account->pending);
    EXPECT_EQ(notes, 0);
    ASSERT_TRUE(pos.openCash(0));
    notes = 0;
    ASSERT_TRUE(billing().resolveUnconfirmed(account, true));
    EXPECT_EQ(notes, 1);
    EXPECT_FALSE(account->pending);
    EXPECT_EQ(account->paidCents(), 1000);
    // The receipt takes its instalments from the parked attempt, as the call that resolves it
    // passes none.
    EXPECT_EQ(account->receipts[0].installments, 2);

    // The 490 left after the 1000 is parked and then declined: nothing is paid, the attempt is
    // cleared, and resolving it again finds nothing to act on.
    ASSERT_TRUE(billing().markUnconfirmed(account, {.method = PaymentMethod::pix, .amount = 490}));
    ASSERT_TRUE(billing().resolveUnconfirmed(account, false));
    EXPECT_EQ(account->paidCents(), 1000);
    EXPECT_FALSE(billing().resolveUnconfirmed(account, false));

    ASSERT_TRUE(pos.closeCash(0, true, QString("fim")));
    EXPECT_FALSE(billing().markUnconfirmed(account, {.method = PaymentMethod::pix, .amount = 490}));
}

TEST_F(BillingTest, ChangingTheBillNeedsAReasonAndStaysBelowTheItems) {
    const RestaurantAccountPtr account = billed(1, {{seed(0), 1}});
    // Written straight into the account so the accepted change below has a redemption and a split
    // to clear.
    account->redeemed = 100;
    account->discount = 100;
    account->equal = {795, 795};
    notes = 0;
    // A reason made only of spaces counts as missing.
    EXPECT_FALSE(billing().changeBill(account, std::nullopt, 50, "   ", 0));
    // A discount equal to the item total is refused; 1489 is the highest that passes, leaving one
    // centavo.
    EXPECT_FALSE(billing().changeBill(account, std::nullopt, 1490, "cortesia", 0));
    EXPECT_FALSE(billing().changeBill(account, std::nullopt, -1, "cortesia", 0));
    EXPECT_FALSE(billing().changeBill(account, std::nullopt, 0, "cortesia", -1));
    EXPECT_EQ(notes, 0);
    ASSERT_TRUE(billing().changeBill(account, std::nullopt, 1489, " cortesia ", 300));
    EXPECT_EQ(account->redeemed, 0);
    EXPECT_TRUE(account->equal.isEmpty());
    // One centavo of items plus the tip of 300; the tip does not count towards the discount limit.
    EXPECT_EQ(account->tabCents(), 1 + 300);
    EXPECT_EQ(lastAudit(), "Ajuste na conta");
    // The reason is stored without its surrounding spaces, followed by the operator's name.
    EXPECT_EQ(lastAudit("detail"), "Mesa 01 · cortesia · " + management.operatorName());

    ASSERT_TRUE(pay(account, 1));
    // Fails because a payment was taken, not because of its values: no discount and no tip would
    // otherwise be allowed.
    EXPECT_FALSE(billing().changeBill(account, std::nullopt, 0, "cortesia", 0));
}

TEST_F(BillingTest, LoyaltyPointsCountSettledPaymentsLessReturnsAndOpenRedemptions) {
    const MenuItemPtr prato = addItem("prato", 4050);
    const MenuItemPtr vinho = addItem("vinho", 1000);
    const RestaurantAccountPtr first = billed(1, {{prato, 1}, {vinho, 1}});
    ASSERT_TRUE(billing().linkContact(first, "  Carla "));
    EXPECT_EQ(first->contact, "Carla");
    ASSERT_TRUE(pay(first, 5050));
    ASSERT_TRUE(first->closed);
    // One point for each whole 100 centavos: 5050 gives 50 and the odd 50 centavos earn nothing.
    EXPECT_EQ(billing().loyaltyPoints("Carla"), 50);
    // Returns the second line, worth 1000, which leaves 4050 of settled spending and therefore 40
    // points.
    ASSERT_TRUE(pos.refund(pos.sales().front(), 1, std::nullopt, "devolvido", false));
    EXPECT_EQ(billing().loyaltyPoints("Carla"), 40);
    EXPECT_EQ(billing().loyaltyPoints(""), 0);

    const RestaurantAccountPtr second = visit(2, {{seed(0), 1}});
    ASSERT_TRUE(billing().linkContact(second, "Carla"));
    second->redeemed = 100;  // held by an open bill
    // 40 earned less 100 held would be negative; the balance stops at 0.
    EXPECT_EQ(billing().loyaltyPoints("Carla"), 0);
    // Clearing the contact would leave redeemed points that belong to nobody.
    EXPECT_FALSE(billing().linkContact(second, ""));  // refused while points are redeemed
}

TEST_F(BillingTest, RedeemingPointsIsADiscountInWholeHundreds) {
    const MenuItemPtr prato = addItem("prato", 30000);
    const RestaurantAccountPtr first = billed(1, {{prato, 1}});
    ASSERT_TRUE(billing().linkContact(first, "Carla"));
    ASSERT_TRUE(pay(first, 30000));
    ASSERT_EQ(billing().loyaltyPoints("Carla"), 300);

    const RestaurantAccountPtr account = billed(2, {{seed(1), 1}, {seed(2), 1}});  // 1730
    ASSERT_TRUE(billing().linkContact(account, "Carla"));
    notes = 0;
    // Zero, less than a hundred, not a whole hundred, and a whole hundred beyond the 300
    // available.
    for (qint64 refused : {0, 99, 150, 400})
        EXPECT_FALSE(billing().redeemLoyalty(account, refused)) << refused;
    EXPECT_EQ(notes, 0);
    ASSERT_TRUE(billing().redeemLoyalty(account, 300));
    // Each point is worth one centavo, so 300 points take 300 off the bill.
    EXPECT_EQ(account->discount, 300);
    EXPECT_EQ(account->redeemed, 300);
    // Points are held as soon as they are redeemed, before the bill is paid, so they cannot be
    // spent twice.
    EXPECT_EQ(billing().loyaltyPoints("Carla"), 0);
    EXPECT_FALSE(billing().redeemLoyalty(account, 100));
    EXPECT_FALSE(billing().linkContact(account, "Outra"));

    // Points may not cover the whole item total.
    const RestaurantAccountPtr cheap = billed(3, {{seed(1), 1}});
    // Changing the bill drops the redemption and gives the 300 points back, which is what lets the
    // next account redeem them.
    ASSERT_TRUE(billing().changeBill(account, std::nullopt, 0, "sem pontos", 0));
    EXPECT_EQ(account->redeemed, 0);
    ASSERT_TRUE(billing().linkContact(cheap, "Carla"));
    ASSERT_TRUE(billing().redeemLoyalty(cheap, 300));
    EXPECT_FALSE(billing().redeemLoyalty(account, 100));  // all 300 held by the cheap bill
}

// Even a small part payment fixes the contact, so an account left without one cannot gain it
// afterwards.
TEST_F(BillingTest, LinkingAContactIsRefusedAfterAPayment) {
    const RestaurantAccountPtr account = billed(1, {{seed(0), 1}});
    ASSERT_TRUE(pay(account, 100));
    EXPECT_FALSE(billing().linkContact(account, "Carla"));
    EXPECT_TRUE(account->contact.isEmpty());
}

}  // namespace
