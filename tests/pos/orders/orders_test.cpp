/*
 * Runs customer orders against a real cash register and stock controller, from creation through
 * payment, stage changes, saving and restoring. An order that still has something to pay holds its
 * stock, which lowers what the stock controller offers to the next order; the final payment
 * records a sale in the register. The fixture starts each test with little stock and counts the
 * notifications sent by the orders controller, so a refused call can be shown to have changed
 * nothing. Payments need an open cash session, so tests that take money call openCash first.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

Product cake() {
    return Product{
        .code = "7001", .name = "Bolo de cenoura", .price = 4500, .category = ProductCategory::bakery};
}
Product candle() {
    return Product{.code = "7002", .name = "Vela", .price = 300, .category = ProductCategory::home};
}

// gtest builds a new fixture for each test, so stock, order numbers and the notification count
// start over and the tests can run in any order.
class OrdersTest : public ::testing::Test {
  protected:
    // Both adjustments must succeed, since later tests rely on these low levels to hit the stock
    // limit. The listener is added last and only counts calls.
    OrdersTest() : pos("Ana"), management(pos, {cake(), candle()}), orders(pos, management) {
        // Every catalogue product opens with 50 units; bring them to 3 cakes and 10 candles.
        EXPECT_TRUE(management.adjustStock(cake().code, -47, "Ajuste"));
        EXPECT_TRUE(management.adjustStock(candle().code, -40, "Ajuste"));
        orders.addListener([this] { ++notes; });
    }

    // The defaults give a valid pickup order for one cake, so a test names just the argument it
    // wants to vary.
    CounterOrderPtr make(qint64 quantity = 1, SaleMode origin = SaleMode::pickup, qint64 freight = 0,
                         const QString& address = {}) {
        return orders.create({.address = address,
                              .customer = "Marta",
                              .due = Moment::now().addDays(2),
                              .freight = freight,
                              .origin = origin,
                              .product = cake(),
                              .quantity = quantity});
    }

    // Members are built in the order they are declared: management takes pos, and orders takes
    // both. Moving one up would hand a constructor an object that does not exist yet.
    PosController pos;
    ManagementController management;
    OrdersController orders;
    int notes = 0;
};

// Each refusal must leave the counter alone, which is why the first accepted order below still
// gets number 1.
TEST_F(OrdersTest, CreateChecksArgumentsAndStockWithoutUsingUpTheNumber) {
    EXPECT_FALSE(make(1, SaleMode::delivery, 0, ""));  // delivery needs an address
    EXPECT_FALSE(make(0));
    EXPECT_FALSE(make(4));  // only 3 in stock
    EXPECT_FALSE(orders.create({.customer = "", .due = Moment::now(), .product = cake(), .quantity = 1}));
    EXPECT_FALSE(orders.create(
        {.customer = "X", .due = Moment::now(), .freight = -1, .product = cake(), .quantity = 1}));
    // Texts past their field's limit: a restore would refuse them.
    EXPECT_FALSE(orders.create({.customer = QString(TextLimit::name + 1, QLatin1Char('c')),
                                .due = Moment::now(),
                                .product = cake(),
                                .quantity = 1}));
    // One character past the limit is enough to be refused. Accepting it would produce a snapshot
    // that could not be read back.
    EXPECT_FALSE(orders.create({.address = QString(TextLimit::address + 1, QLatin1Char('a')),
                                .customer = "X",
                                .due = Moment::now(),
                                .product = cake(),
                                .quantity = 1}));
    EXPECT_EQ(notes, 0);

    // Takes exactly the three cakes in stock, the largest quantity that can pass; the 500 of
    // freight is dropped because the order is a pickup.
    const CounterOrderPtr pickup = make(3, SaleMode::pickup, 500);
    ASSERT_TRUE(pickup);
    EXPECT_EQ(pickup->id(), 1);
    EXPECT_EQ(pickup->freight(), 0);  // freight only for delivery
    EXPECT_EQ(pickup->stage(), OrderStage::confirmed);
    EXPECT_EQ(notes, 1);
}

// The reserved quantity is followed through three ways out: full payment, cancellation, and
// delivery with money still owed.
TEST_F(OrdersTest, ReservationsFollowStageAndBalance) {
    const CounterOrderPtr first = make(2);
    const CounterOrderPtr second = make(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(orders.reservedQuantity(cake().code), 3);
    EXPECT_EQ(management.availableStock(cake().code), 0);
    EXPECT_FALSE(make(1));  // everything is reserved

    ASSERT_TRUE(pos.openCash(0));
    // Paying the whole balance ends the hold of two cakes, leaving just the one held by the second
    // order.
    ASSERT_TRUE(orders.receive(first, PaymentMethod::pix, first->balance(), std::nullopt, 1));
    EXPECT_EQ(orders.reservedQuantity(cake().code), 1);

    ASSERT_TRUE(orders.cancel(second));
    EXPECT_EQ(orders.reservedQuantity(cake().code), 0);

    // Possible because cancelling freed a cake: of the three in stock, two went with the paid
    // order and one is available again.
    const CounterOrderPtr third = make(1);
    ASSERT_TRUE(third);
    // Three steps lead from confirmed to delivered; a fourth is refused because there is no later
    // stage.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(orders.advance(third));
    EXPECT_EQ(third->stage(), OrderStage::delivered);
    EXPECT_FALSE(orders.advance(third));
    EXPECT_EQ(orders.reservedQuantity(cake().code), 1);  // delivered with a balance still holds
}

TEST_F(OrdersTest, FreightIsPaidAndSettlingRecordsTheSale) {
    const CounterOrderPtr order = make(1, SaleMode::delivery, 1200, "Rua das Flores, 10");
    ASSERT_TRUE(order);
    // Freight is turned into a sale line of its own, so the lines paid for add up to the order
    // total: 4500 + 1200 = 5700.
    const QList<SaleLine> payable = order->payableLines();
    ASSERT_EQ(payable.size(), 2);
    EXPECT_EQ(payable[1].product.code, QStringLiteral("frete-pedido"));
    EXPECT_EQ(payable[1].product.name, QStringLiteral("Frete"));
    EXPECT_EQ(payable[1].grossCents(), 1200);
    EXPECT_EQ(order->total(), 5700);

    EXPECT_FALSE(orders.receive(order, PaymentMethod::cash, 1000, 1000, 1));  // no cash session
    ASSERT_TRUE(pos.openCash(10000));
    // Opening the cash session and the refused payment are done, so the count now covers just the
    // next payment.
    notes = 0;
    // The customer hands over 2000 for a deposit of 1700. The two amounts are separate arguments,
    // and the balance falls by the 1700.
    ASSERT_TRUE(orders.receive(order, PaymentMethod::cash, 1700, 2000, 1));
    EXPECT_EQ(notes, 1);
    EXPECT_FALSE(orders.cancel(order));  // a deposit was taken
    EXPECT_EQ(order->stage(), OrderStage::confirmed);

    // 1700 + 4000 reaches the total of 5700, and only then does the sale appear in the register,
    // carrying both receipts.
    ASSERT_TRUE(orders.receive(order, PaymentMethod::card, 4000, std::nullopt, 2));
    ASSERT_EQ(pos.sales().size(), 1);
    const SaleRecordPtr sale = pos.sales().first();
    EXPECT_EQ(sale->source, QStringLiteral("Pedido #1 · Marta"));
    EXPECT_EQ(sale->sale.totalCents(), 5700);
    EXPECT_EQ(sale->receipts.size(), 2);
    EXPECT_EQ(order->balance(), 0);
    // Nothing is left to pay, so even one centavo is refused.
    EXPECT_FALSE(orders.receive(order, PaymentMethod::pix, 1, std::nullopt, 1));
}

// A proposal comes in through restore here, as create yields confirmed orders. The stored text
// leaves out freight and lines, which read as 0 and an empty list.
TEST_F(OrdersTest, ProposalTakesLinesAndNeedsStockToConfirm) {
    json::object segment =
        parseJson(std::string_view(R"({"next":5,"orders":[{"id":4,"customer":"Rui","origin":"pickup",
        "due":"2026-12-20T10:00:00.000","address":"","stage":"proposal"}]})"))
            .as_object();
    orders.restore(segment);
    const CounterOrderPtr proposal = orders.orders().first();
    EXPECT_EQ(proposal->freight(), 0);
    EXPECT_TRUE(proposal->lines().isEmpty());
    ASSERT_TRUE(orders.addLine(proposal, candle(), 4));
    // Adding the same product again raises the quantity of its line, 4 + 7 = 11, and does not
    // append a second one.
    ASSERT_TRUE(orders.addLine(proposal, candle(), 7));
    ASSERT_EQ(proposal->lines().size(), 1);
    EXPECT_EQ(proposal->lines()[0].quantity, 11);
    EXPECT_EQ(orders.reservedQuantity(candle().code), 0);  // proposals hold nothing
    EXPECT_FALSE(orders.advance(proposal));                // 11 candles, 10 in stock
    // One more candle makes 11 in stock, exactly the quantity needed, so the same advance now
    // succeeds.
    ASSERT_TRUE(management.adjustStock(candle().code, 1, "Compra"));
    ASSERT_TRUE(orders.advance(proposal));
    EXPECT_FALSE(orders.addLine(proposal, candle(), 1));  // only proposals take lines
    // The number comes from the stored "next" value; order 4 was already in the list.
    EXPECT_EQ(make(1)->id(), 5);
}

TEST_F(OrdersTest, OrdersFromBeforeARestoreAreRefused) {
    const CounterOrderPtr old = make(1);
    ASSERT_TRUE(pos.openCash(0));
    // Restoring even an identical snapshot replaces the order objects. A pointer kept from before
    // no longer belongs to the controller, and acting on it would take money for an order that is
    // not in the list.
    orders.restore(orders.snapshot());
    notes = 0;
    EXPECT_FALSE(orders.receive(old, PaymentMethod::pix, 100, std::nullopt, 1));
    EXPECT_FALSE(orders.advance(old));
    EXPECT_FALSE(orders.cancel(old));
    EXPECT_FALSE(orders.addLine(old, candle(), 1));
    EXPECT_TRUE(pos.receipts().isEmpty());
    EXPECT_EQ(notes, 0);
}

TEST_F(OrdersTest, SnapshotRoundTripsAndRefusesMalformedInput) {
    ASSERT_TRUE(make(1, SaleMode::delivery, 800, "Av. Central, 5"));
    ASSERT_TRUE(pos.openCash(0));
    ASSERT_TRUE(orders.receive(orders.orders().first(), PaymentMethod::pix, 300, std::nullopt, 1));
    const std::string text = serializeJson(orders.snapshot());
    // Finding the text at position 0 means the snapshot begins with it, which pins both the key
    // order and the advanced counter.
    EXPECT_EQ(
        text.find(
            "{\"next\":2,\"orders\":[{\"id\":1,\"customer\":\"Marta\",\"origin\":\"delivery\",\"due\":"),
        0u);
    // Writing the restored orders out again must give the same text, so no field may be lost or
    // reformatted on the way.
    orders.restore(parseJson(text).as_object());
    EXPECT_EQ(serializeJson(orders.snapshot()), text);
    EXPECT_EQ(orders.orders().first()->paid(), 300);

    // In turn: no counter, a counter stored as text, a due value that is not a time, and an
    // unknown stage. Each must throw before the current orders are replaced.
    for (
        const char* bad :
        {R"({"orders":[]})", R"({"next":"2"})",
         R"({"next":2,"orders":[{"id":1,"customer":"A","origin":"pickup","due":"ontem","address":"","stage":"confirmed"}]})",
         R"({"next":2,"orders":[{"id":1,"customer":"A","origin":"pickup","due":"2026-01-01T00:00:00.000","address":"","stage":"lost"}]})"})
        EXPECT_THROW(orders.restore(parseJson(std::string_view(bad)).as_object()), FormatError) << bad;
    EXPECT_EQ(serializeJson(orders.snapshot()), text);  // a failed read leaves the orders as they were
}

TEST_F(OrdersTest, DisposeRemovesTheHookAndItsOwnListeners) {
    ASSERT_TRUE(make(2));
    EXPECT_EQ(management.availableStock(cake().code), 1);
    // After this the stock controller no longer subtracts reservations, so availability goes from
    // 3 - 2 = 1 back to 3.
    orders.dispose();
    EXPECT_EQ(management.availableStock(cake().code), 3);
    EXPECT_EQ(orders.listenerCount(), 0);
}

TEST_F(OrdersTest, FreightAndLinesThatWouldOverflowOrTurnNegativeAreRefused) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const qint64 extremes[] = {std::numeric_limits<qint64>::min(), -1, 0, 1, kMax / 2, kMax - 4500, kMax};
    // Four of the freight values are accepted and each order holds one cake, so the opening stock
    // of three would refuse the last for the wrong reason.
    ASSERT_TRUE(management.adjustStock(cake().code, 10, "Compra"));
    for (const qint64 freight : extremes) {
        const CounterOrderPtr order = make(1, SaleMode::delivery, freight, "Rua A, 1");
        // The cake costs 4500, so the largest freight that fits is kMax - 4500, which brings the
        // total to exactly kMax.
        const bool fits = freight >= 0 && freight <= kMax - 4500;
        EXPECT_EQ(bool(order), fits) << freight;
        if (order) {
            // The sum is computed only for an accepted order; with a freight of kMax the addition
            // itself would overflow in the test.
            EXPECT_EQ(order->total(), freight + 4500) << freight;
        }
    }
    Product dear = candle();
    dear.code = "7003";
    dear.price = kMax / 2;
    json::object segment =
        parseJson(std::string_view(R"({"next":1,"orders":[{"id":9,"customer":"Rui","origin":"pickup",
        "due":"2026-12-20T10:00:00.000","address":"","stage":"proposal"}]})"))
            .as_object();
    // Replaces the orders made in the loop, so the proposal is the first and only one.
    orders.restore(segment);
    const CounterOrderPtr proposal = orders.orders().first();
    ASSERT_TRUE(orders.addLine(proposal, dear, 1));
    EXPECT_FALSE(orders.addLine(proposal, dear, 2));         // three halves pass 64 bits
    EXPECT_FALSE(orders.addLine(proposal, candle(), kMax));  // a line past 64 bits
    EXPECT_FALSE(orders.addLine(proposal, dear, kMax));      // the quantity itself would wrap
    EXPECT_EQ(proposal->lines().size(), 1);
    EXPECT_EQ(proposal->total(), kMax / 2);

    // The restored counter went past the stored order 9.
    EXPECT_EQ(orders.snapshot().at("next").as_int64(), 10);
}

}  // namespace
