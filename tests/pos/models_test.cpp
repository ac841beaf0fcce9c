/*
 * Checks the money arithmetic of the sale models and the lookups on their enums, with no
 * controller involved. Products from two small helpers go into sale lines, lines go into a sale,
 * and the results are compared with centavo amounts worked out by hand. The tests share no state:
 * the helpers return a fresh product by value, so a test can alter its copy freely.
 */
#include "pos/models.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

Product kiloProduct() {
    // The price covers 1000 units of quantity, so 250 gives 1990 * 250 / 1000 = 497.5, which
    // rounds to 498.
    return Product{.code = "2001", .name = "Pão francês", .price = 1990, .unit = ProductUnit::kilogram};
}
Product pieceProduct() {
    // From six pieces on, every piece costs 300 instead of 350: five come to 1750 and six to 1800.
    return Product{.code = "1001", .name = "Sonho", .price = 350, .offerQuantity = 6, .offerPrice = 300};
}

TEST(SaleLine, GrossRoundsHalfUpAndAppliesOfferToWholeQuantity) {
    struct Case {
        Product product;
        qint64 quantity;
        qint64 gross;
    } cases[] = {
        {kiloProduct(), 250, 498}, {kiloProduct(), 333, 663}, {kiloProduct(), 1, 2},
        {pieceProduct(), 5, 1750}, {pieceProduct(), 6, 1800}, {pieceProduct(), 12, 3600},
    };
    for (const auto& c : cases)
        EXPECT_EQ((SaleLine{c.product, c.quantity, 0}.grossCents()), c.gross) << c.quantity;
    // An offer quantity of 0 turns the offer off, so the offer price of 1 is ignored and 12 * 350
    // = 4200 is charged.
    Product noOffer = pieceProduct();
    noOffer.offerQuantity = 0;
    noOffer.offerPrice = 1;
    EXPECT_EQ((SaleLine{noOffer, 12, 0}.grossCents()), 4200);
    Product huge = kiloProduct();
    huge.price = std::numeric_limits<qint64>::max() / 2;
    // The true amount is about twice what 64 bits hold; it stops at the maximum instead of
    // wrapping to a negative price.
    EXPECT_EQ((SaleLine{huge, 4000, 0}.grossCents()), std::numeric_limits<qint64>::max());
    Product plain = pieceProduct();
    plain.offerQuantity = 0;
    EXPECT_EQ((SaleLine{plain, 3, 100}.subtotalCents()), 950);
}

TEST(Sale, TotalsItemCountAndWithStatus) {
    Product p = pieceProduct();
    p.offerQuantity = 0;
    const Sale sale{.number = 7,
                    .origin = SaleMode::counter,
                    .status = SaleStatus::editing,
                    .lines = {{p, 3, 0}, {kiloProduct(), 500, 0}, {p, 2, 0}},
                    .discountCents = 500};
    // The weighed line counts as one item whatever its quantity: 3 + 1 + 2.
    EXPECT_EQ(sale.itemCount(), 6);
    EXPECT_EQ(sale.lineTotalCents(), 1050 + 995 + 700);
    EXPECT_EQ(sale.totalCents(), 1050 + 995 + 700 - 500);
    const Sale done = sale.withStatus(SaleStatus::completed);
    EXPECT_EQ(done.status, SaleStatus::completed);
    EXPECT_EQ(done.number, 7);
    EXPECT_EQ(done.discountCents, 500);
    EXPECT_EQ(done.lines.size(), 3);
}

TEST(CashTotals, DerivedValues) {
    CashTotals totals{.opening = 10000,
                      .byMethod = {{PaymentMethod::cash, 2500}, {PaymentMethod::pix, 700}},
                      .movement = -3000};
    // Pix sales never reach the drawer: 10000 + 2500 - 3000, without the 700 that salesCents does
    // include.
    EXPECT_EQ(totals.expectedCashCents(), 9500);
    EXPECT_EQ(totals.amountFor(PaymentMethod::debit), 0);
    EXPECT_EQ(totals.salesCents(), 3200);
    EXPECT_EQ(CashTotals{}.salesCents(), 0);
}

TEST(Enums, NamesLabelsAndScales) {
    EXPECT_EQ(enumName(SaleStatus::awaitingPayment), "awaitingPayment");
    EXPECT_EQ(enumFromName<ProductUnit>("squareMeter"), ProductUnit::squareMeter);
    EXPECT_FALSE(enumFromName<PaymentMethod>("cheque"));
    EXPECT_EQ(unitLabel(ProductUnit::squareMeter), QStringLiteral("m²"));
    EXPECT_EQ(unitScale(ProductUnit::liter), 1000);
    EXPECT_EQ(unitScale(ProductUnit::service), 1);
    EXPECT_EQ(paymentMethodLabel(PaymentMethod::debit), QStringLiteral("Débito"));
    EXPECT_EQ(enumValues<PaymentMethod>().size(), 5u);
}

}  // namespace
