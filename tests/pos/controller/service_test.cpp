/*
 * Covers payment of orders and bills that don't pass through the counter draft.
 * recordServicePayment gets the lines, the receipts collected so far and the new amount, and lists
 * a sale once they add up to the total. Until then the caller keeps the receipts and hands them
 * back on the next call. completeServiceFromReceipts closes a bill from receipts alone, and
 * reversePartialService turns the collected parts into a canceled sale with a refund. Receipts
 * already used by a sale are refused afterwards.
 */
#include "fixture.h"

namespace {

class Service : public PosTest {
  protected:
    // The 2000 in the drawer are the starting point for the cash arithmetic in the reversal test.
    void SetUp() override { ASSERT_TRUE(pos.openCash(2000)); }
    const QList<SaleLine> order{lineOf(piece("1", 1000), 2), lineOf(piece("entrega", 1000), 1)};  // 3000
};

TEST_F(Service, OrderPaidInTwoPartsBecomesACompletedSale) {
    std::optional<PaymentReceipt> first;
    EXPECT_EQ(notesOf([&] {
                  first = pos.recordServicePayment(1000, 1, order, PaymentMethod::pix, SaleMode::pickup, {},
                                                   "Pedido #1", std::nullopt);
              }),
              1);
    ASSERT_TRUE(first);
    // With 1000 of 3000 paid there is no sale yet, and the counter draft's receipts are untouched.
    EXPECT_TRUE(pos.sales().isEmpty());
    EXPECT_TRUE(pos.draftReceipts().isEmpty());
    // The first receipt must be passed in: its 1000 plus this 2000 reach the total of 3000 and
    // complete the sale.
    const auto second = pos.recordServicePayment(2000, 1, order, PaymentMethod::cash, SaleMode::pickup,
                                                 {*first}, "Pedido #1", 2000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->change, 0);
    ASSERT_EQ(pos.sales().size(), 1);
    const SaleRecordPtr record = pos.sales().first();
    EXPECT_EQ(record->sale.status, SaleStatus::completed);
    EXPECT_EQ(record->sale.origin, SaleMode::pickup);
    EXPECT_EQ(record->sale.number, 1);
    EXPECT_EQ(record->source, "Pedido #1");
    EXPECT_EQ(record->operator_, "Ana");
    ASSERT_EQ(record->receipts.size(), 2);
    EXPECT_EQ(record->receipts[0].id, first->id);
    EXPECT_EQ(record->receipts[1].id, second->id);
    EXPECT_EQ(pos.receipts().size(), 2);
}

TEST_F(Service, PaymentRefusals) {
    const QList<PaymentReceipt> none;
    // The limits are those of a counter payment, measured against the order total: 3001 of 3000,
    // zero, 13 or 0 instalments, and cash with no tender or 99 for 100.
    struct Case {
        qint64 amount, installments;
        PaymentMethod method;
        std::optional<qint64> tendered;
    } refused[] = {{3001, 1, PaymentMethod::pix, {}},  {0, 1, PaymentMethod::pix, {}},
                   {100, 13, PaymentMethod::card, {}}, {100, 0, PaymentMethod::pix, {}},
                   {100, 1, PaymentMethod::cash, {}},  {100, 1, PaymentMethod::cash, 99}};
    for (const Case& c : refused)
        EXPECT_EQ(notesOf([&] {
                      EXPECT_FALSE(pos.recordServicePayment(c.amount, c.installments, order, c.method,
                                                            SaleMode::delivery, none, "x", c.tendered));
                  }),
                  0)
            << c.amount;
    // Refused payments use up no receipt number.
    EXPECT_EQ(pos.nextReceipt(), 1);

    // No earlier receipts are passed, so each call is a first part of 100. The card keeps its 6
    // instalments and Pix is reduced to 1.
    const auto card =
        pos.recordServicePayment(100, 6, order, PaymentMethod::card, SaleMode::table, none, "x", {});
    const auto pix =
        pos.recordServicePayment(100, 6, order, PaymentMethod::pix, SaleMode::table, none, "x", {});
    EXPECT_EQ(card->installments, 6);
    EXPECT_EQ(pix->installments, 1);
}

TEST_F(Service, AllowedWhileEditingRefusedDuringCheckoutOrWithoutSession) {
    // A draft being edited doesn't block a service payment, but one in checkout does.
    ASSERT_TRUE(pos.addCounterProduct(piece("9", 500)));
    EXPECT_TRUE(pos.recordServicePayment(100, 1, order, PaymentMethod::pix, SaleMode::table, {}, "x", {}));
    ASSERT_TRUE(pos.beginPayment());
    EXPECT_FALSE(pos.recordServicePayment(100, 1, order, PaymentMethod::pix, SaleMode::table, {}, "x", {}));

    // No session was opened here, so both taking and reversing a payment are refused.
    PosController closed("Ana");
    EXPECT_FALSE(
        closed.recordServicePayment(100, 1, order, PaymentMethod::pix, SaleMode::table, {}, "x", {}));
    EXPECT_FALSE(closed.reversePartialService(order, SaleMode::pickup, "Cancelado",
                                              {PaymentReceipt{.amount = 1}}, "x"));
}

TEST_F(Service, CompletesFromReceiptsInTheSessionOfTheLastOne) {
    const QList<SaleLine> bill{lineOf(piece("1", 5000), 1)};
    // The parts add up to 4999, one short of the bill of 5000, so completion is refused until the
    // second is raised to 3000.
    const QList<PaymentReceipt> paid{PaymentReceipt{.session = 3, .amount = 2000, .id = 41},
                                     PaymentReceipt{.session = 3, .amount = 2999, .id = 42}};
    EXPECT_FALSE(pos.completeServiceFromReceipts(bill, SaleMode::table, paid, "Mesa 2"));
    QList<PaymentReceipt> full = paid;
    full[1].amount = 3000;
    // An empty bill is refused even though no receipts would match a total of zero.
    EXPECT_FALSE(pos.completeServiceFromReceipts({}, SaleMode::table, {}, "Mesa 2"));
    std::optional<qint64> number;
    EXPECT_EQ(
        notesOf([&] { number = pos.completeServiceFromReceipts(bill, SaleMode::table, full, "Mesa 2"); }), 1);
    ASSERT_EQ(number, 1);
    // The sale goes to session 3, named by the receipts, and not to the session opened in SetUp.
    EXPECT_EQ(pos.sales().first()->session, 3);
    EXPECT_EQ(pos.sales().first()->source, "Mesa 2");
    // The same receipts can't pay for a second sale, and one of them alone can't be reversed
    // either.
    EXPECT_EQ(
        notesOf([&] { EXPECT_FALSE(pos.completeServiceFromReceipts(bill, SaleMode::table, full, "x")); }), 0);
    EXPECT_FALSE(pos.reversePartialService(bill, SaleMode::table, "Cancelado", {full[0]}, "x"));
}

TEST_F(Service, ReversalRefundsEveryReceiptByMethod) {
    const auto pix =
        pos.recordServicePayment(500, 1, order, PaymentMethod::pix, SaleMode::delivery, {}, "P", {});
    // This pays 2499 and leaves 1 due, so the order stays incomplete and can still be reversed.
    // The drawer gains 2499, not the 3000 tendered.
    const auto cash = pos.recordServicePayment(3000 - 500 - 1, 1, order, PaymentMethod::cash,
                                               SaleMode::delivery, {*pix}, "P", 3000);
    ASSERT_TRUE(pix && cash);
    const QList<PaymentReceipt> paid{*pix, *cash};
    ASSERT_TRUE(pos.moveCash(-2000, "Sangria"));  // drawer: 2000 + 2499 - 2000 = 2499
    // This leaves 2498 in the drawer, one less than the cash to give back, so the reversal is
    // refused. Putting 1 back makes it just enough.
    ASSERT_TRUE(pos.moveCash(-1, "Sangria"));
    EXPECT_EQ(notesOf([&] {
                  EXPECT_FALSE(pos.reversePartialService(order, SaleMode::delivery, "Cancelado", paid, "P"));
              }),
              0);
    ASSERT_TRUE(pos.moveCash(1, "Reforço"));
    // The money is sufficient now, so these fail for a blank reason, no lines and no receipts in
    // turn.
    EXPECT_FALSE(pos.reversePartialService(order, SaleMode::delivery, "   ", paid, "P"));
    EXPECT_FALSE(pos.reversePartialService({}, SaleMode::delivery, "Cancelado", paid, "P"));
    EXPECT_FALSE(pos.reversePartialService(order, SaleMode::delivery, "Cancelado", {}, "P"));

    std::optional<qint64> number;
    EXPECT_EQ(notesOf([&] {
                  number = pos.reversePartialService(order, SaleMode::delivery, " Cancelado ", paid, "P");
              }),
              1);
    ASSERT_TRUE(number);
    const SaleRecordPtr record = pos.sales().first();
    EXPECT_EQ(record->sale.number, *number);
    EXPECT_EQ(record->sale.status, SaleStatus::canceled);
    EXPECT_EQ(record->receipts.size(), 2);
    const SaleReturn ret = pos.returns().last();
    // One return covers the whole order: line and quantity are 0, and the amount is 500 + 2499 =
    // 2999.
    EXPECT_EQ(std::tuple(ret.sale, ret.line, ret.quantity, ret.amount, ret.restock),
              std::tuple(*number, 0, 0, 2999, false));
    // The spaces around the reason are trimmed before it is stored.
    EXPECT_EQ(ret.reason, "Cancelado");
    EXPECT_EQ(ret.at, record->at);
    EXPECT_EQ(ret.tender, (Tender{{PaymentMethod::pix, 500}, {PaymentMethod::cash, 2499}}));
    // The drawer held 2499 and the refund took just that; the 500 paid by Pix don't touch it.
    EXPECT_EQ(pos.totals()->expectedCashCents(), 0);
    EXPECT_FALSE(pos.refund(record, std::nullopt, std::nullopt, "Outra", false));  // canceled
}

}  // namespace
