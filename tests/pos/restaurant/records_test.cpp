/*
 * Exercises the restaurant's plain records without a running restaurant: labels, matching rules,
 * money in centavos, kitchen status, readiness to close and the splitting of a bill. The fixture's
 * helpers build the inputs: seed gives menu items, line and order wrap them into tickets, and
 * receipt stands for a payment. Menu items, table lines and kitchen tickets are replaced by
 * changed copies, while an account is filled in field by field and asked again after each step.
 * The amounts are worked out by hand, so a change in a rounding rule shows up as a difference of a
 * centavo.
 */
#include "fixture.h"

#include <limits>

namespace {

// The price is per kilogram and line quantities of this item are in thousandths of one, so a
// quantity of 1255 means 1.255 kg.
MenuItemPtr weighed() {
    return std::make_shared<const MenuItem>(
        MenuItem{.code = "buffet-peso", .name = "Buffet", .price = 7990, .unit = ProductUnit::kilogram});
}

// Menu items are shared as const, so the flag is set on a copy and the item passed in keeps its
// own value for other lines.
MenuItemPtr exempt(const MenuItemPtr& item) {
    MenuItem copy = *item;
    copy.exempt = true;
    return std::make_shared<const MenuItem>(copy);
}

TEST(RestaurantRecords, EnumerationsHaveNamesAndLabelsInOrder) {
    EXPECT_EQ(enumName(MenuCategory::desserts), "desserts");
    EXPECT_EQ(displayLabel(MenuCategory::starters), "Entradas");
    EXPECT_EQ(displayLabel(TableStatus::cleaning), "Aguardando limpeza");
    EXPECT_EQ(displayLabel(KitchenStatus::served), "Entregue");
    EXPECT_EQ(displayLabel(DiningTableState::blocked), "Bloqueada");
    EXPECT_EQ(displayLabel(RestaurantRole::waiter), "Garçom");
    EXPECT_EQ(displayLabel(PrepOutput::both), "Monitor e impressão");
    EXPECT_EQ(displayLabel(PartyStatus::absent), "Não compareceu");
    EXPECT_EQ(displayLabel(IncomingStatus::waiting), "Aguardando aceite");
    EXPECT_EQ(enumFromName<PartyStatus>("canceled"), PartyStatus::canceled);
    EXPECT_EQ(enumFromName<IncomingStatus>("accepted"), IncomingStatus::accepted);
    EXPECT_EQ(enumValues<PrepOutput>().size(), 3u);
}

TEST(RestaurantRecords, SeedMenuAndProducts) {
    ASSERT_EQ(seedMenu().size(), 3);
    EXPECT_EQ(seedMenu()[0], seedMenu()[0]);  // the same records every time
    EXPECT_EQ(seed(0)->code, "pad-misto");
    EXPECT_EQ(seed(2)->name, "Bolo de laranja · fatia");
    const std::vector<SaleMode> channels{SaleMode::table, SaleMode::counter, SaleMode::pickup,
                                         SaleMode::delivery};
    // The comparison is of sequences, so the order of the channels counts as well as their
    // presence.
    EXPECT_EQ(seed(1)->channels.values(), channels);

    // The menu category is translated into the register's own categories: this item lands in
    // drinks, and the dessert cake below in bakery.
    const Product coffee = seed(1)->asProduct();
    EXPECT_EQ(coffee.category, ProductCategory::drinks);
    EXPECT_EQ(coffee.price, 680);
    EXPECT_TRUE(coffee.tracksStock);
    EXPECT_EQ(seed(2)->asProduct().category, ProductCategory::bakery);
    // The argument replaces the menu price of 1490. The same 1790 appears below as a unit price
    // with a 300 add-on.
    EXPECT_EQ(seed(0)->asProduct(1790).price, 1790);
}

TEST(RestaurantRecords, TableLabels) {
    // Numbers are padded to two digits but never cut, and a name, when there is one, takes the
    // place of the number.
    EXPECT_EQ(DiningTable{.number = 5}.label(), "Mesa 05");
    EXPECT_EQ(DiningTable{.number = 123}.label(), "Mesa 123");
    // The extra parentheses keep the comma between the two fields from being read as a separator
    // of macro arguments.
    EXPECT_EQ((DiningTable{.number = 5, .name = "Janela"}.label()), "Janela");

    const DiningTable table{.id = 7, .number = 12, .name = ""};
    // An empty account stands in for a table without a visit: it carries the table's number and id
    // and reports the table as available.
    const RestaurantAccountPtr account = table.emptyAccount();
    EXPECT_EQ(account->number, 12);
    EXPECT_EQ(account->tableId, 7);
    EXPECT_EQ(account->label(), "Mesa 12");
    EXPECT_EQ(account->status, TableStatus::available);
    EXPECT_TRUE(account->isTable());
}

TEST(RestaurantRecords, DeliveryAreaMatchesByNameOrDigitsInRange) {
    // The range includes both ends, as the rows for 60000000 and 60099999 check.
    const DeliveryArea centro{.name = "Centro", .first = "60000000", .last = "60099999"};
    const DeliveryArea byName{.name = "Aldeota"};
    // Names match regardless of case and outer spaces. A code may hold a hyphen or a space but
    // must come down to exactly eight digits: seven, nine, a trailing x or a letter O in place of
    // a zero are all refused, and so is empty text.
    const struct {
        QString coverage;
        bool matches;
    } cases[] = {
        {"  centro ", true}, {"60050000", true},  {"60050-000", true},  {"60050 000", true},
        {"60100000", false}, {"6005000", false},  {"600500000", false}, {"60000000", true},
        {"60099999", true},  {"6005000x", false}, {"6005O000", false},  {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(centro.matches(c.coverage), c.matches) << c.coverage.toStdString();
    EXPECT_TRUE(byName.matches("ALDEOTA"));
    // An area without a range matches by name alone; its empty limits must not let codes through.
    EXPECT_FALSE(byName.matches("60050000"));
}

TEST(RestaurantRecords, SmallRecordsDerivedValues) {
    // Provider and reference are trimmed and lower-cased before they are joined, so the same order
    // typed in two ways yields one key.
    const IncomingRestaurantOrder a{.provider = " iFome ", .reference = "AB12 "};
    const IncomingRestaurantOrder b{.provider = "IFOME", .reference = " ab12"};
    EXPECT_EQ(a.key(), "ifome/ab12");
    EXPECT_EQ(a.key(), b.key());

    RestaurantInventoryCount count{.previous = 4000};
    count.parts.insert("Estoque", 3000);
    count.parts.insert("Cozinha", 500);
    EXPECT_EQ(count.total(), 3500);
    // The difference is counted minus previous, so missing stock is negative: 3000 + 500 - 4000 =
    // -500.
    EXPECT_EQ(count.difference(), -500);

    ReceptionParty queue{.status = PartyStatus::waiting};
    // A party in the queue has no booked time, hence no end either.
    EXPECT_FALSE(queue.until());
    EXPECT_TRUE(queue.active());
    ReceptionParty booked{.at = at(19), .minutes = 90, .status = PartyStatus::seated};
    EXPECT_EQ(booked.until(), at(20, 30));
    // Being seated ends a party's active state, even though its booked time still has an end.
    EXPECT_FALSE(booked.active());
}

TEST(RestaurantRecords, AccountLabels) {
    EXPECT_EQ(RestaurantAccount::create(7, SaleMode::pickup)->label(), "Retirada #007");
    EXPECT_EQ(RestaurantAccount::create(1234, SaleMode::counter)->label(), "Senha 1234");
    EXPECT_EQ(RestaurantAccount::create(42, SaleMode::delivery)->label(), "Entrega #042");
    EXPECT_EQ(RestaurantAccount::create(3, SaleMode::table)->label(), "Mesa 03");
    const RestaurantAccountPtr tab = RestaurantAccount::create(15, SaleMode::table);
    // A tab number changes what the account is: the label switches from Mesa to Comanda and
    // isTable turns false, although the sale mode is still table.
    tab->tabNumber = 15;
    EXPECT_EQ(tab->label(), "Comanda #15");
    EXPECT_FALSE(tab->isTable());
}

TEST(RestaurantRecords, LineSubtotalsRoundPerLineAndCanceledCountZero) {
    // The exact value is 10027.45 centavos, and the 500 added before the division rounds it to the
    // nearest one.
    EXPECT_EQ(line(weighed(), 1255)->subtotalCents(), 10027);  // (7990 × 1255 + 500) ÷ 1000

    TableItem withAddons{.menu = seed(0), .quantity = 2, .addons = {{.name = "Queijo", .price = 300}}};
    // Add-ons are charged per unit, so they join the price before the quantity applies: (1490 +
    // 300) × 2 = 3580.
    EXPECT_EQ(withAddons.unitCents(), 1790);
    EXPECT_EQ(withAddons.subtotalCents(), 3580);
    // A line is canceled by giving it a reason. The line stays on record with its quantity and
    // price, but its subtotal becomes zero.
    const TableItemPtr canceled = withAddons.copyWith({.reason = QString("Erro")});
    EXPECT_EQ(canceled->subtotalCents(), 0);
    // A copy never clears a reason or a station.
    const TableItemPtr again = canceled->copyWith({.quantity = 1, .station = 2});
    EXPECT_EQ(again->reason, "Erro");
    EXPECT_EQ(again->copyWith({.id = 9})->station, 2);

    // Absurd stored values saturate instead of wrapping.
    const TableItemPtr huge = line(seed(0), std::numeric_limits<qint64>::max());
    // Multiplying this quantity by 1490 does not fit in 64 bits, and signed overflow is undefined
    // in C++, so the limit has to be applied before the product is formed.
    EXPECT_EQ(huge->subtotalCents(), std::numeric_limits<qint64>::max());
}

TEST(RestaurantRecords, ServiceFeeRoundsOnceAndLeavesOutExemptAndProductionOnly) {
    const RestaurantAccountPtr account = RestaurantAccount::create(1, SaleMode::table);
    account->servicePercent = 10;
    // The exempt line of 680 stays in the item total, 1490 + 680 = 2170, but the fee is taken on
    // 1490 alone.
    account->orders = {order({line(seed(0), 1), line(exempt(seed(1)), 1)})};
    EXPECT_EQ(account->serviceFeeCents(), 149);  // (10 × 1490 + 50) ÷ 100
    EXPECT_EQ(account->itemTotalCents(), 2170);

    // Per line 10 % of 5 and 5 rounds to 1 each; on the sum of 10 it is 1.
    const auto cheap = std::make_shared<const MenuItem>(MenuItem{.code = "x", .name = "X", .price = 5});
    // The last argument marks the second order as production only, so its 1490 enters neither the
    // fee nor the total.
    account->orders = {order({line(cheap, 1, 1), line(cheap, 1, 2)}), order({line(seed(0), 1)}, {}, true)};
    EXPECT_EQ(account->serviceFeeCents(), 1);
    EXPECT_EQ(account->itemTotalCents(), 10);

    account->tip = 500;
    account->freight = 300;
    account->discount = 200;
    account->receipts = {receipt(100)};
    EXPECT_EQ(account->tabCents(), 10 + 1 + 500 + 300 - 200);
    // The tab is 10 + 1 + 500 + 300 - 200 = 611, and the receipt of 100 leaves 511.
    EXPECT_EQ(account->balanceCents(), 511);
}

TEST(RestaurantRecords, KitchenOrderAggregateStatus) {
    using K = KitchenStatus;
    // Canceled stations are ignored unless all of them are canceled. A mix of ready and served is
    // still ready, while stations that are at different earlier stages make the whole ticket
    // preparing, even when none of them says so itself.
    const struct {
        KitchenRouting routing;
        K status;
    } cases[] = {
        {{{1, K::canceled}, {2, K::canceled}}, K::canceled},
        {{{1, K::ready}, {2, K::served}}, K::ready},
        {{{1, K::queued}, {2, K::canceled}}, K::queued},
        {{{1, K::queued}, {2, K::ready}}, K::preparing},
        {{{1, K::served}}, K::served},
        {{{1, K::queued}, {2, K::queued}}, K::queued},
        {{{1, K::preparing}, {2, K::served}}, K::preparing},
    };
    for (const auto& c : cases) EXPECT_EQ(order({}, c.routing)->status(), c.status);

    const KitchenOrderPtr plain = KitchenOrder::create({}, 1, std::nullopt, at(12), 4, K::ready);
    // A ticket created from a single status instead of a routing is given station 1 with that
    // status.
    EXPECT_EQ(plain->routing, (KitchenRouting{{1, K::ready}}));

    const KitchenOrderPtr mixed = order({}, {{1, K::queued}, {2, K::canceled}});
    const KitchenOrderPtr next = mixed->update({.status = K::served});
    // Setting one status for the ticket moves the station still in play, but a canceled station
    // must not come back to life.
    EXPECT_EQ(next->routing, (KitchenRouting{{1, K::served}, {2, K::canceled}}));
    EXPECT_EQ(next->sequence, mixed->sequence);
}

TEST(RestaurantRecords, ItemsForStationFallBackToTheFirstRoutedStation) {
    // The grill line names station 2, while the other names none. The routing lists 3 before 2, so
    // the fallback shows that the first entry wins and not the lowest number.
    TableItem grill{.menu = seed(0), .quantity = 1, .station = 2, .id = 1};
    TableItem unrouted{.menu = seed(1), .quantity = 1, .id = 2};
    const KitchenOrderPtr o =
        order({std::make_shared<const TableItem>(grill), std::make_shared<const TableItem>(unrouted)},
              {{3, KitchenStatus::queued}, {2, KitchenStatus::queued}});
    EXPECT_EQ(o->forStation(2).size(), 1);
    ASSERT_EQ(o->forStation(3).size(), 1);
    EXPECT_EQ(o->forStation(3).front()->id, 2);
}

TEST(RestaurantRecords, ReadinessAndClosing) {
    const RestaurantAccountPtr pickup = RestaurantAccount::create(1, SaleMode::pickup);
    pickup->status = TableStatus::billing;
    EXPECT_FALSE(pickup->readyForDispatch());  // no orders
    // The two lines come to 1490 + 680 = 2170, which the receipt below covers exactly.
    pickup->orders = {order({line(seed(0), 1), line(seed(1), 1)}, {{1, KitchenStatus::ready}})};
    pickup->receipts = {receipt(2170)};
    EXPECT_TRUE(pickup->readyForDispatch());
    EXPECT_FALSE(pickup->canClose());  // paid but not yet served
    // A line still in the draft has not gone to the kitchen, so the order cannot leave while it is
    // there.
    pickup->draft.insert("pad-cafe", line(seed(1), 1, 5));
    EXPECT_FALSE(pickup->readyForDispatch());
    pickup->draft.clear();
    pickup->orders = {pickup->orders.front()->update({.status = KitchenStatus::served})};
    EXPECT_TRUE(pickup->fulfilled());
    EXPECT_TRUE(pickup->canClose());

    // Table visits need not be fulfilled.
    const RestaurantAccountPtr visit = RestaurantAccount::create(1, SaleMode::table);
    visit->status = TableStatus::open;
    visit->orders = {order({line(seed(0), 1)})};
    visit->receipts = {receipt(1490)};
    EXPECT_TRUE(visit->canClose());
    // An account that is already closed refuses to close a second time, although it is fully paid.
    visit->closed = true;
    EXPECT_FALSE(visit->canClose());

    // A counter copy owes nothing and its production-only order costs nothing.
    const RestaurantAccountPtr copy = RestaurantAccount::create(2, SaleMode::counter);
    copy->counterCopy = true;
    copy->status = TableStatus::billing;
    copy->orders = {order({line(seed(0), 2)}, {{1, KitchenStatus::queued}}, true)};
    EXPECT_EQ(copy->tabCents(), 0);
    EXPECT_EQ(copy->balanceCents(), 0);
    // Neither the missing receipt nor the ticket still queued holds the copy back.
    EXPECT_TRUE(copy->canClose());
}

TEST(RestaurantRecords, DraftTotals) {
    const RestaurantAccountPtr account = RestaurantAccount::create(1, SaleMode::table);
    account->draft.insert("pad-cafe", line(seed(1), 2, 1));
    account->draft.insert("pad-misto", line(seed(0), 2, 2));
    account->draft.insert("buffet-peso", line(weighed(), 450, 3));
    // The count adds the units of the two piece items, but the weighed line counts as one: 2 + 2 +
    // 1.
    EXPECT_EQ(account->draftCount(), 5);
    // The weighed line is exactly 3595.5 centavos, and the half rounds up to 3596.
    EXPECT_EQ(account->draftCents(), 1360 + 2980 + 3596);
    EXPECT_EQ(account->draftLines().size(), 3);
}

TEST(RestaurantRecords, BillLinesSpreadTheDiscountAndAddFeeLines) {
    const RestaurantAccountPtr account = RestaurantAccount::create(1, SaleMode::table);
    account->orders = {order(
        {line(seed(0), 1, 1), line(seed(1), 1, 2), line(seed(2), 1, 3)->copyWith({.reason = QString("x")})})};
    account->discount = 100;
    account->servicePercent = 10;
    account->tip = 500;
    // Payments are kept by line number, and -1 is the number the service fee line carries, so the
    // 17 must turn up on that line.
    account->paid.insert(-1, 17);
    const QList<RestaurantBillLine> lines = account->billLines();
    // Two live items, the service fee and the tip make four; the canceled item gets no line.
    ASSERT_EQ(lines.size(), 4);
    // The exact shares of the 100 are 68.66 and 31.34. Whole centavos must still add up to 100, so
    // they become 68 and 32.
    EXPECT_EQ(lines[0].saleLine.discount, 68);
    EXPECT_EQ(lines[1].saleLine.discount, 32);
    EXPECT_EQ(lines[2].line, -1);
    EXPECT_EQ(lines[2].saleLine.product.code, "taxa-servico");
    // The fee is 10 % of the items before the discount, 2170, and takes no part of the discount
    // itself.
    EXPECT_EQ(lines[2].saleLine.grossCents(), 217);
    EXPECT_EQ(lines[2].paid, 17);
    EXPECT_FALSE(lines[2].saleLine.product.tracksStock);
    EXPECT_EQ(lines[3].saleLine.product.name, "Gorjeta");
    qint64 due = 0;
    for (const RestaurantBillLine& l : lines) due += l.saleLine.subtotalCents();
    // 1422 + 648 + 217 + 500 = 2787, the same as 2170 + 217 + 500 - 100. If the lines did not add
    // up to the tab, the bill could not be settled exactly.
    EXPECT_EQ(due, account->tabCents());

    account->equal = {3334, 3334, 3333};
    // Shares are numbered from 1 while the list of balances starts at 0: share 1 is paid in full,
    // share 2 still owes 3334 - 1666 = 1668 and share 3 has paid nothing.
    account->shares.insert(1, 3334);
    account->shares.insert(2, 1666);
    EXPECT_EQ(account->splitBalances(), (QList<qint64>{0, 1668, 3333}));
}

TEST(RestaurantRecords, UnitsOfAnUnevenLineSettleToTheCent) {
    // The number of units paid is not stored but worked out from what is still due. 1000 ÷ 3
    // leaves one odd centavo, so the units cost 334, 333 and 333.
    BillLineUnits pizza{.quantity = 3, .total = 1000, .due = 1000};
    EXPECT_EQ(pizza.value(1), 334);
    EXPECT_EQ(pizza.value(2), 667);
    pizza.due = 1000 - 667;
    EXPECT_EQ(pizza.paid(), 2);
    EXPECT_EQ(pizza.left(), 1);
    // Value prices the next unpaid units, so once the first two are settled the remaining one
    // costs 333 and not 334.
    EXPECT_EQ(pizza.value(1), 333);
    pizza.due = 1000 - 334;
    EXPECT_EQ(pizza.paid(), 1);
    EXPECT_EQ(pizza.value(2), 666);
    // Fewer centavos than units: the first units cost a centavo, the rest nothing.
    const BillLineUnits cheap{.quantity = 3, .total = 2, .due = 2};
    EXPECT_EQ(cheap.value(3), 2);
    // A line sold by weight is one unit.
    EXPECT_EQ((BillLineUnits{.quantity = 0, .total = 999, .due = 999}.value(1)), 999);
}

// Charged unit by unit, the odd centavos go to the first units and the units add up to the total.
// (A line of fewer centavos than units cannot tell its free units apart once paid.)
TEST(RestaurantRecords, UnitsChargedOneByOneAddUpToTheLine) {
    for (const qint64 quantity : {1, 2, 3, 7})
        for (const qint64 total : {quantity, quantity + 1, qint64(1000), qint64(1001), qint64(6999)}) {
            BillLineUnits units{.quantity = quantity, .total = total, .due = total};
            for (qint64 n = 0; n < quantity; ++n) {
                EXPECT_EQ(units.paid(), n) << quantity << " " << total;
                EXPECT_EQ(units.left(), quantity - n);
                const qint64 value = units.value(1);
                // With 7 units and a total of 1000 the quotient is 142 and the remainder 6: six
                // units cost 143 and the last one 142.
                EXPECT_EQ(value, total / quantity + (n < total % quantity ? 1 : 0))
                    << quantity << " " << total;
                // Lowering the amount due is all a payment does here; the next round must find the
                // right unit from that alone.
                units.due -= value;
            }
            EXPECT_EQ(units.due, 0) << quantity << " " << total;
            EXPECT_EQ(units.left(), 0);
        }
}

}  // namespace
