/*
 * Exercises numbered tabs kept by the reception: opening, linking to a table, swapping the number,
 * weighing buffet plates, and the kitchen copies made from paid counter sales. Tests call the
 * reception and read back the account objects it returns, which change in place. The shared notes
 * counter shows whether a call announced a change, so it is set to zero just before the calls
 * being measured. Refused calls are expected to leave it alone. The counter sale test goes through
 * the point of sale first and reaches the reception through a hook.
 */
#include "fixture.h"

namespace {

// Each test starts with the fourth restaurant option on, since openNumberedTab returns null while
// it is off.
class TabsTest : public RestaurantTest {
  protected:
    TabsTest() { config().setRestaurantOptions(false, false, false, true); }

    RestaurantReception& rec() { return r.reception(); }

    // A menu item made at the counter, routed by its section.
    MenuItemPtr counterItem(const QString& code, const QString& section, std::optional<qint64> station = {}) {
        // The item is sold through the counter channel and marked for preparation there, which is
        // what later earns it a place in the kitchen copy. With no station given, its section has
        // to decide the routing.
        MenuItem item{.code = code,
                      .name = "Item " + code,
                      .price = 900,
                      .category = MenuCategory::drinks,
                      .section = section,
                      .channels = {SaleMode::counter},
                      .station = station,
                      .prepareAtCounter = true};
        EXPECT_TRUE(config().saveMenuItem(item, false));
        return r.menuItem(code);
    }

    // Runs the payment steps in their required order: begin, choose a method, approve. Null means
    // the approval was refused, so callers check the result.
    SaleRecordPtr payAtCounter(qint64 amount) {
        const CheckoutPtr checkout = pos.beginPayment();
        pos.choosePaymentMethod(checkout, PaymentMethod::pix);
        return pos.approvePayment(checkout, amount, 1);
    }
};

TEST_F(TabsTest, OpeningChecksOptionNumberAndLinkedTable) {
    config().setRestaurantOptions(false, false, false, false);
    notes = 0;
    EXPECT_EQ(rec().openNumberedTab(7, "Ana"), nullptr);
    config().setRestaurantOptions(false, false, false, true);
    r.open(table(2));
    notes = 0;

    // Valid numbers run from 1 to 9999; these sit just outside, and 9999 itself is accepted below.
    for (qint64 number : {0, 10000, -1}) EXPECT_EQ(rec().openNumberedTab(number, "Ana"), nullptr);
    EXPECT_EQ(rec().openNumberedTab(7, "Ana", 1), nullptr);   // table 1 is not open
    EXPECT_EQ(rec().openNumberedTab(7, "Ana", 99), nullptr);  // no such table
    EXPECT_EQ(notes, 0);

    // The spaces around the name are trimmed. Opening table 2 used visit 1, so the tab gets visit
    // 2.
    const RestaurantAccountPtr tab = rec().openNumberedTab(9999, " Ana ", 2);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(tab->label(), "Comanda #9999");
    EXPECT_EQ(tab->number, 9999);
    EXPECT_EQ(tab->customer, "Ana");
    EXPECT_EQ(tab->status, TableStatus::open);
    EXPECT_EQ(tab->linkedTable, 2);
    EXPECT_EQ(tab->visit, 2);
    EXPECT_FALSE(tab->isTable());
    EXPECT_EQ(rec().linkedTabs(2), QList<RestaurantAccountPtr>{tab});
    // A number held by an open tab cannot be given out again.
    EXPECT_EQ(rec().openNumberedTab(9999, "Bia"), nullptr);

    // Once closed, the number is free again.
    r.close(tab);
    ASSERT_TRUE(tab->closed);
    const RestaurantAccountPtr again = rec().openNumberedTab(9999, "Bia");
    ASSERT_NE(again, nullptr);
    // The newest tab comes first, and the closed one stays listed although its number has been
    // reused.
    EXPECT_EQ(rec().numberedTabs(), (QList<RestaurantAccountPtr>{again, tab}));
    EXPECT_TRUE(r.outbound().isEmpty());  // tabs are listed apart from orders
}

TEST_F(TabsTest, LinkingFollowsOpenTables) {
    r.open(table(1));
    const RestaurantAccountPtr tab = rec().openNumberedTab(5, "Ana");
    notes = 0;
    EXPECT_FALSE(rec().changeLinkedTable(tab, 2));  // available, not open
    // Table 1 is open here, so the refusal comes from the account being a table and not a tab.
    EXPECT_FALSE(rec().changeLinkedTable(table(1), 1));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(rec().changeLinkedTable(tab, 1));
    EXPECT_EQ(tab->linkedTable, 1);
    // An empty value removes the link and counts as a change, giving two notes for the two
    // successes.
    EXPECT_TRUE(rec().changeLinkedTable(tab, std::nullopt));
    EXPECT_EQ(tab->linkedTable, std::nullopt);
    EXPECT_EQ(notes, 2);
    r.close(tab);
    EXPECT_FALSE(rec().changeLinkedTable(tab, 1));
}

TEST_F(TabsTest, ReplacingBlocksTheOldNumberForGood) {
    const RestaurantAccountPtr tab = rec().openNumberedTab(12, "Ana");
    const RestaurantAccountPtr other = rec().openNumberedTab(13, "Bia");
    notes = 0;
    // In turn: the tab's own number, one held by another open tab, and both sides of the 1 to 9999
    // range.
    for (qint64 refused : {12, 13, 0, 10000}) EXPECT_FALSE(rec().replaceTab(tab, refused));
    EXPECT_FALSE(rec().replaceTab(table(1), 40));
    // A payment attempt in progress holds the number in place. It is cleared again so that the
    // same replacement to 40 can succeed below.
    tab->pending = RestaurantPaymentAttempt{.amount = 100};
    EXPECT_FALSE(rec().replaceTab(tab, 40));
    tab->pending.reset();
    EXPECT_EQ(notes, 0);

    const qint64 visit = tab->visit;
    EXPECT_TRUE(rec().replaceTab(tab, 40));
    EXPECT_EQ(notes, 1);
    // The label follows tabNumber, while number keeps the 12 the tab was opened with and the visit
    // carries on.
    EXPECT_EQ(tab->tabNumber, 40);
    EXPECT_EQ(tab->label(), "Comanda #40");
    EXPECT_EQ(tab->number, 12);
    EXPECT_EQ(tab->visit, visit);
    EXPECT_EQ(rec().blockedTabs(), QList<qint64>{12});
    const json::object audit = management.audit().front();
    EXPECT_EQ(looseString(audit, "action"), "Comanda substituída");
    EXPECT_EQ(looseString(audit, "detail"), "#12 → #40");

    // A blocked number is refused both for a new tab and as a replacement, unlike the number of a
    // closed tab, which becomes free.
    EXPECT_EQ(rec().openNumberedTab(12, "Caio"), nullptr);
    EXPECT_FALSE(rec().replaceTab(other, 12));
    r.close(tab);
    EXPECT_FALSE(rec().replaceTab(tab, 41));
    EXPECT_EQ(rec().blockedTabs(), QList<qint64>{12});
}

TEST_F(TabsTest, BuffetPlatesAreWeighedAndServedAtOnce) {
    const RestaurantAccountPtr tab = rec().openNumberedTab(3, "Ana");
    ASSERT_TRUE(config().saveStation("Buffet", PrepOutput::screen, "", 80, {}, std::nullopt));
    // The new station has no sections of its own and gets id 2. Plates reach it as the fallback.
    ASSERT_TRUE(config().setFallbackStation(2));
    notes = 0;

    // Net weight is 450 - 50 = 400 g, and the price is per kilogram: 400 × 7990 / 1000 = 3196
    // centavos.
    EXPECT_TRUE(rec().buffet(tab, 450, 50, 7990));
    EXPECT_EQ(notes, 1);
    ASSERT_EQ(tab->orders.size(), 1);
    const KitchenOrderPtr plate = tab->orders[0];
    EXPECT_EQ(plate->number, 1);
    EXPECT_EQ(plate->sequence, 1);
    EXPECT_FALSE(plate->productionOnly);
    // The plate is already in the customer's hands, so its routing starts as served instead of
    // queued.
    EXPECT_EQ(plate->routing, (KitchenRouting{{2, KitchenStatus::served}}));
    const TableItemPtr item = plate->items[0];
    EXPECT_EQ(item->quantity, 400);
    EXPECT_EQ(item->subtotalCents(), 3196);
    EXPECT_EQ(item->station, 2);
    EXPECT_EQ(item->menu->code, "buffet-peso");
    EXPECT_EQ(item->menu->name, "Buffet por peso");
    EXPECT_EQ(item->menu->unit, ProductUnit::kilogram);
    EXPECT_FALSE(item->menu->stock);
    // The menu entry belongs to the plate alone and cannot be found in the menu by its code.
    EXPECT_EQ(r.menuItem("buffet-peso"), nullptr);
    EXPECT_EQ(tab->balanceCents(), 3196);

    // Worth less than half a centavo, then exactly one centavo.
    EXPECT_FALSE(rec().buffet(tab, 2, 1, 100));
    // One gram at 500 is 0.5 centavo and rounds up to 1. At 100 it is 0.1, rounds to 0 and is
    // refused.
    EXPECT_TRUE(rec().buffet(tab, 2, 1, 500));
    EXPECT_EQ(tab->orders[1]->items[0]->subtotalCents(), 1);
    EXPECT_EQ(tab->orders[1]->number, 2);
    // The refused plate between the two accepted ones used up no ticket number.
    EXPECT_EQ(r.nextTicket(), 3);
    notes = 0;

    const struct {
        qint64 gross, tare, price;
    } refused[] = {{100, 100, 1000},
                   {100, -1, 1000},
                   {100, 0, 0},
                   {100, 0, -5},
                   // The product of weight and price is past the range of the money type.
                   {4'000'000'000'000, 0, 4'000'000'000'000}};
    // The last case multiplies to 1.6 × 10^25, while a signed 64-bit integer ends near 9.2 ×
    // 10^18.
    for (const auto& c : refused) EXPECT_FALSE(rec().buffet(tab, c.gross, c.tare, c.price));
    r.open(table(1));
    RestaurantAccountPtr counter = r.createOutbound(SaleMode::counter, "Bia", "", "");
    notes = 0;
    EXPECT_FALSE(rec().buffet(table(1), 450, 50, 7990));
    EXPECT_FALSE(rec().buffet(counter, 450, 50, 7990));
    // Asking for the bill freezes the tab: the same plate that was accepted earlier is now
    // refused.
    r.requestBill(tab);
    ASSERT_EQ(tab->status, TableStatus::billing);
    notes = 0;
    EXPECT_FALSE(rec().buffet(tab, 450, 50, 7990));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(tab->orders.size(), 2);
}

TEST_F(TabsTest, CompletedCounterSalesSendPreparedItemsToTheKitchen) {
    // The bar gets id 2 and takes the "Sucos" section. "Chapa" matches no section here, so tapioca
    // goes to station 1.
    ASSERT_TRUE(config().saveStation("Bar", PrepOutput::screen, "", 80, {"Sucos"}, std::nullopt));
    counterItem("suco", "Sucos");
    counterItem("tapioca", "Chapa");
    // The hook must be in place before the first payment, as it is what hands finished sales to
    // the reception.
    pos.counterSaleHook = [this](const SaleRecordPtr& record) { r.reception().prepareCounterSale(record); };
    ASSERT_TRUE(pos.openCash(0));
    const qint64 line = r.nextLine();
    notes = 0;

    // Nothing prepared at the counter: no copy, no counter used.
    ASSERT_TRUE(pos.addCounterProduct(seed(1)->asProduct()));
    ASSERT_NE(payAtCounter(680), nullptr);
    EXPECT_TRUE(r.openOutbound().isEmpty());
    EXPECT_EQ(r.nextLine(), line);
    EXPECT_EQ(notes, 0);

    // Read after both items were saved, so the list holds them as products. The lookup below
    // expects a code that exists.
    QList<Product> products = management.products();
    auto product = [&](const QString& code) {
        return *std::find_if(products.begin(), products.end(),
                             [&](const Product& p) { return p.code == code; });
    };
    ASSERT_TRUE(pos.addCounterProduct(product("tapioca"), 2));
    // This product is not prepared at the counter. Placed between the other two, it shows that the
    // copy skips it and keeps their order.
    ASSERT_TRUE(pos.addCounterProduct(seed(0)->asProduct()));
    ASSERT_TRUE(pos.addCounterProduct(product("suco")));
    const SaleRecordPtr sale = payAtCounter(4190);
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(notes, 1);

    ASSERT_EQ(r.openOutbound().size(), 1);
    const RestaurantAccountPtr copy = r.openOutbound()[0];
    EXPECT_TRUE(copy->counterCopy);
    EXPECT_EQ(copy->origin, SaleMode::counter);
    // The sale is already paid, so the copy starts in billing with nothing owed and exists for
    // production, tied to the sale by number.
    EXPECT_EQ(copy->status, TableStatus::billing);
    EXPECT_EQ(copy->sale, sale->sale.number);
    EXPECT_EQ(copy->number, 1);
    EXPECT_EQ(copy->visit, 1);
    EXPECT_TRUE(copy->customer.isEmpty());
    EXPECT_EQ(copy->balanceCents(), 0);
    ASSERT_EQ(copy->orders.size(), 1);
    const KitchenOrderPtr order = copy->orders[0];
    EXPECT_TRUE(order->productionOnly);
    EXPECT_EQ(order->sequence, 1);
    EXPECT_EQ(order->routing, (KitchenRouting{{1, KitchenStatus::queued}, {2, KitchenStatus::queued}}));
    ASSERT_EQ(order->items.size(), 2);
    EXPECT_EQ(order->items[0]->menu->code, "tapioca");
    EXPECT_EQ(order->items[0]->quantity, 2);
    // The copy's first item takes the line number noted at the start, which the unprepared sale
    // left unused.
    EXPECT_EQ(order->items[0]->id, line);
    EXPECT_EQ(order->items[1]->menu->code, "suco");
    EXPECT_EQ(order->items[1]->station, 2);
    EXPECT_EQ(r.nextOrderNumber(), 2);

    // Only completed counter sales make copies.
    for (SaleMode origin : {SaleMode::table, SaleMode::pickup, SaleMode::delivery}) {
        // The finished record is shared and constant, so each variation is made on a copy with one
        // field altered.
        SaleRecord other = *sale;
        other.sale.origin = origin;
        rec().prepareCounterSale(std::make_shared<const SaleRecord>(other));
    }
    SaleRecord canceled = *sale;
    canceled.sale.status = SaleStatus::canceled;
    rec().prepareCounterSale(std::make_shared<const SaleRecord>(canceled));
    rec().prepareCounterSale(nullptr);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(r.openOutbound().size(), 1);
}

}  // namespace
