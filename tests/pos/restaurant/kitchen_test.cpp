/*
 * Exercises the restaurant engine from a table's draft to the kitchen: building and customizing
 * lines, sending them, routing them to stations, advancing, canceling and refiring, and noting
 * kitchen issues. Tests act on the engine r and read the account back; adjust fills the draft and
 * send turns it into an order. Orders are replaced when they change, so tests read
 * account->orders[0] again rather than keep an older pointer. notes counts announced changes and
 * is zeroed after setup, so an unchanged count proves a refusal. Line ids and ticket numbers are
 * predicted by reading nextLine and nextTicket beforehand.
 */
#include "service.h"

#include <limits>

namespace {

using KitchenTest = ServiceTest;

// Lists the draft's keys in its own iteration order, so a comparison checks both which lines exist
// and how they are ordered.
QStringList keys(const RestaurantAccount& account) {
    QStringList out;
    for (const auto& [key, line] : account.draft) out.append(key);
    return out;
}

TEST_F(KitchenTest, AdjustMergesPlainLinesAndRemovesFromTheLastLineOfTheCode) {
    const RestaurantAccountPtr account = table(1);
    r.open(account);
    notes = 0;
    r.adjust(account, seed(1), -1);  // nothing to remove
    EXPECT_EQ(notes, 0);

    r.adjust(account, seed(1), 1);
    r.adjust(account, seed(1), 1);
    // The second unit joins the first because the line is still plain: one key, the bare item id,
    // with quantity 2.
    ASSERT_EQ(keys(*account), QStringList{"pad-cafe"});
    EXPECT_EQ(account->draft.value("pad-cafe")->quantity, 2);

    // With the split flag off the whole line takes the trimmed note, and it keeps its key although
    // it is no longer plain.
    r.customizeLine(account, account->draft.value("pad-cafe"), "  sem açúcar ", {}, false, 0);
    EXPECT_EQ(account->draft.value("pad-cafe")->note, "sem açúcar");
    // The next unit can't join a line that carries a note, so it opens one keyed by item id, @ and
    // the new line id. The counter has to be read before the call that uses it up.
    const qint64 next = r.nextLine();
    r.adjust(account, seed(1), 1);
    const QString plainKey = "pad-cafe@" + QString::number(next);
    EXPECT_EQ(keys(*account), (QStringList{"pad-cafe", plainKey}));

    // Removal takes from the last line of the code, whatever it carries.
    r.adjust(account, seed(1), -1);
    EXPECT_EQ(keys(*account), QStringList{"pad-cafe"});
    // No later line is left, so this unit comes off the noted line, which goes from 2 to 1 and
    // keeps its note.
    r.adjust(account, seed(1), -1);
    EXPECT_EQ(account->draft.value("pad-cafe")->quantity, 1);
    EXPECT_EQ(account->draft.value("pad-cafe")->note, "sem açúcar");
    r.decreaseLine(account, account->draft.value("pad-cafe"));
    EXPECT_TRUE(account->draft.isEmpty());
    // Three additions, one customization, two removals and one decreaseLine make 7; the refused
    // removal at the top adds none.
    EXPECT_EQ(notes, 7);
}

// A refused adjust reports no error. It shows only in the empty draft and in the missing
// announcement, so both are checked after the four attempts.
TEST_F(KitchenTest, AdjustRefusesWhatCannotBeSold) {
    const RestaurantAccountPtr account = table(1);
    r.adjust(account, seed(0), 1);  // table not open
    r.open(account);
    notes = 0;
    r.setAvailable(*seed(0), false);
    r.adjust(account, seed(0), 1);
    MenuItem counterOnly = *seed(2);
    counterOnly.channels = {SaleMode::counter};
    ASSERT_TRUE(config().saveMenuItem(counterOnly, true));
    r.adjust(account, r.menuItem("pad-bolo"), 1);  // not offered at tables
    r.adjust(account, seed(2), 1);                 // the entry before the edit
    EXPECT_TRUE(account->draft.isEmpty());
    EXPECT_EQ(notes, 2);  // only the two edits above
}

// Customizing with the split flag on a line of 3 leaves 2 units as they were and moves one to a
// line of its own, which takes the note, the add-ons and the seat.
TEST_F(KitchenTest, CustomizeSplitsOneUnitOffWithTheOfferedAddOns) {
    const MenuAddon queijo{.name = "Queijo", .price = 300};
    const MenuItemPtr lanche = addItem("lanche", 2000, {.addons = {queijo, {.name = "Bacon", .price = 500}}});
    const RestaurantAccountPtr account = table(1);
    r.open(account);
    r.adjust(account, lanche, 3);
    const TableItemPtr original = account->draft.value("lanche");
    const qint64 next = r.nextLine();
    // Ovo is passed with a price although the item doesn't offer it. It has to be dropped, or the
    // unit would cost 2301 instead of 2000 + 300 = 2300.
    r.customizeLine(account, original, "bem passado", {queijo, {.name = "Ovo", .price = 1}}, true, 2);

    ASSERT_EQ(account->draft.size(), 2u);
    const TableItemPtr rest = account->draft.value("lanche");
    EXPECT_EQ(rest->quantity, 2);
    // The part that stays keeps the line id; the split unit takes the new one.
    EXPECT_EQ(rest->id, original->id);
    EXPECT_TRUE(rest->note.isEmpty());
    const TableItemPtr single = account->draft.value("lanche@" + QString::number(next));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->quantity, 1);
    EXPECT_EQ(single->addons, QList<MenuAddon>{queijo});  // Ovo is not offered
    EXPECT_EQ(single->seat, 2);
    EXPECT_EQ(single->unitCents(), 2300);

    // A line of one is only updated; seat 0 makes it shared again.
    r.customizeLine(account, single, "", {}, true, 0);
    // Still two lines: with a quantity of 1 the split flag has nothing to separate, so the line is
    // changed under its existing key.
    EXPECT_EQ(account->draft.size(), 2u);
    EXPECT_EQ(account->draft.value("lanche@" + QString::number(next))->seat, std::nullopt);
}

// Stations follow the order of the items, not of their ids: the drink comes first and belongs to
// the bar, station 2, so the bar is listed ahead of the kitchen, station 1.
TEST_F(KitchenTest, SendRoutesStationsInOrderOfFirstAppearance) {
    ASSERT_TRUE(
        config().saveStation("Bar", PrepOutput::screen, "", 80, {"Bebidas", "Sobremesas"}, std::nullopt));
    const RestaurantAccountPtr account = visit(1, {{seed(1), 1}, {seed(0), 2}, {seed(2), 1}});
    EXPECT_TRUE(account->draft.isEmpty());
    ASSERT_EQ(account->orders.size(), 1);
    const KitchenOrderPtr sent = account->orders[0];
    // sequence runs across the whole engine and number counts within the account; both are 1
    // because this is the first order of either.
    EXPECT_EQ(sent->sequence, 1);
    EXPECT_EQ(sent->number, 1);
    EXPECT_EQ(sent->at, clock);
    EXPECT_EQ(sent->routing, (KitchenRouting{{2, KitchenStatus::queued}, {1, KitchenStatus::queued}}));
    EXPECT_EQ(sent->items[1]->station, 1);
    EXPECT_EQ(r.nextTicket(), 2);
    EXPECT_EQ(account->itemTotalCents(), 680 + 2 * 1490 + 1050);
}

// The group Base demands exactly one choice, and adjust adds the line with none. The check
// therefore falls to send, which must hold the draft back rather than pass on an incomplete line.
TEST_F(KitchenTest, SendRefusesABrokenModifierGroup) {
    const MenuItemPtr prato = addItem("prato", 3000,
                                      {.addons = {{.name = "Arroz", .price = 0, .group = "Base"}},
                                       .groups = {{.name = "Base", .min = 1, .max = 1}}});
    const RestaurantAccountPtr account = table(1);
    r.open(account);
    r.adjust(account, prato, 1);
    notes = 0;
    r.send(account);
    EXPECT_EQ(notes, 0);
    // A refused send leaves the draft to be corrected and uses up no ticket number.
    EXPECT_EQ(account->draft.size(), 1u);
    EXPECT_EQ(r.nextTicket(), 1);
    // Arroz is free but belongs to the group, so choosing it meets the minimum of 1 and the line
    // can go.
    r.customizeLine(account, account->draft.value("prato"), "", prato->addons, false, 0);
    r.send(account);
    EXPECT_EQ(account->orders.size(), 1);
}

// Without a station, advance finds the lowest status in the routing and moves just the stations
// standing there by one step; with a station it moves that one alone.
TEST_F(KitchenTest, AdvanceMovesTheLeastAdvancedStationsAndStampsTimes) {
    const RestaurantAccountPtr account = visit(1, {{seed(0), 1}});
    account->orders[0] = account->orders[0]->update(
        {.routing = KitchenRouting{{1, KitchenStatus::queued}, {2, KitchenStatus::preparing}}});
    notes = 0;
    clock = at(12, 5);
    r.advance(account, account->orders[0]);
    // Station 1 catches up while station 2, already preparing, stays; moving both would have put
    // station 2 at ready.
    EXPECT_EQ(account->orders[0]->routing,
              (KitchenRouting{{1, KitchenStatus::preparing}, {2, KitchenStatus::preparing}}));
    EXPECT_EQ(account->orders[0]->prepStarted.value(1), at(12, 5));
    clock = at(12, 20);
    // Both stations are level now, so one call takes both to ready, and station 2 gets a ready
    // time as well.
    r.advance(account, account->orders[0]);
    EXPECT_EQ(account->orders[0]->status(), KitchenStatus::ready);
    EXPECT_EQ(account->orders[0]->readyAt.value(2), at(12, 20));
    r.advance(account, account->orders[0], 2);
    EXPECT_EQ(account->orders[0]->routing,
              (KitchenRouting{{1, KitchenStatus::ready}, {2, KitchenStatus::served}}));
    r.advance(account, account->orders[0], 3);  // no such station
    EXPECT_EQ(notes, 3);

    // Outbound orders wait at ready for the hand-over.
    const RestaurantAccountPtr order = pickup({{seed(1), 1}});
    // Two calls take the order from queued through preparing to ready; the third must leave it
    // there and announce nothing.
    r.advance(order, order->orders[0]);
    r.advance(order, order->orders[0]);
    notes = 0;
    r.advance(order, order->orders[0]);
    EXPECT_EQ(order->orders[0]->status(), KitchenStatus::ready);
    EXPECT_EQ(notes, 0);
}

// Tickets come from open tables, pickups and archived visits alike and are ordered by sequence, so
// the visit that was paid and archived still comes first.
TEST_F(KitchenTest, TicketsListEveryOrderBySequenceIncludingArchivedVisits) {
    const RestaurantAccountPtr first = billed(1, {{seed(0), 1}});
    const RestaurantAccountPtr order = pickup({{seed(1), 1}});
    ASSERT_TRUE(pay(first, first->balanceCents()));
    ASSERT_TRUE(first->closed);
    const RestaurantAccountPtr second = visit(2, {{seed(2), 1}});
    const auto tickets = r.tickets();
    ASSERT_EQ(tickets.size(), 3);
    EXPECT_EQ(tickets[0].account, first);
    EXPECT_EQ(tickets[1].account, order);
    EXPECT_EQ(tickets[2].account, second);
    // The kitchen keeps working on a paid, archived visit, which a copy replaces.
    r.advance(first, first->orders[0]);
    const RestaurantAccountPtr stepped = r.closedAccounts().back();
    // The archived account is replaced instead of changed, so first keeps its queued order and the
    // visit number is what links the two.
    EXPECT_NE(stepped, first);
    EXPECT_EQ(stepped->visit, first->visit);
    EXPECT_EQ(stepped->orders[0]->status(), KitchenStatus::preparing);
    EXPECT_EQ(first->orders[0]->status(), KitchenStatus::queued);
    EXPECT_EQ(r.tickets()[0].account, stepped);
    r.advance(first, first->orders[0]);  // no longer the engine's
    EXPECT_EQ(r.closedAccounts().back(), stepped);
}

// Canceling 1 of 3 units splits the sent line: two units keep the id and stay active, and the
// canceled one follows directly behind with a new id and the trimmed reason.
TEST_F(KitchenTest, CancelingPartOfALineKeepsTheRestActive) {
    ASSERT_TRUE(config().saveStation("Bar", PrepOutput::screen, "", 80, {"Bebidas"}, std::nullopt));
    const RestaurantAccountPtr account = visit(1, {{seed(0), 3}, {seed(1), 1}});
    const KitchenOrderPtr sent = account->orders[0];
    const TableItemPtr misto = sent->items[0];
    const qint64 next = r.nextLine();
    notes = 0;
    ASSERT_TRUE(r.cancelItem(account, sent, misto, "  cliente desistiu ", std::nullopt, 1));
    const KitchenOrderPtr after = account->orders[0];
    // Two lines were sent and the split makes three, which moves the drink from index 1 to index
    // 2.
    ASSERT_EQ(after->items.size(), 3);
    EXPECT_EQ(after->items[0]->id, misto->id);
    EXPECT_EQ(after->items[0]->quantity, 2);
    EXPECT_FALSE(after->items[0]->canceled());
    EXPECT_EQ(after->items[1]->id, next);
    EXPECT_EQ(after->items[1]->reason, "cliente desistiu");
    EXPECT_EQ(after->items[1]->quantity, 1);
    // Canceled units are left out: 2 × 1490 + 680 = 3660.
    EXPECT_EQ(account->itemTotalCents(), 2 * 1490 + 680);
    EXPECT_EQ(after->routing.value(1), KitchenStatus::queued);
    EXPECT_EQ(lastAudit(), "Item cancelado");
    EXPECT_EQ(notes, 1);

    // The bar's only item: its station is canceled and the order follows the kitchen.
    r.advance(account, after, 1);
    // The order is read again here because the advance above replaced it.
    ASSERT_TRUE(r.cancelItem(account, account->orders[0], after->items[2], "acabou", std::nullopt));
    EXPECT_EQ(account->orders[0]->routing,
              (KitchenRouting{{1, KitchenStatus::preparing}, {2, KitchenStatus::canceled}}));
    EXPECT_EQ(account->orders[0]->status(), KitchenStatus::preparing);
    EXPECT_EQ(account->orders[0]->items[2]->id, after->items[2]->id);
}

// Sets up one obstacle at a time and removes it before the next, so a single cause explains each
// refusal. The same call succeeds once nothing stands in the way.
TEST_F(KitchenTest, CancelingIsRefusedWithoutReasonOrAfterPayment) {
    const RestaurantAccountPtr account = visit(1, {{seed(0), 2}});
    const KitchenOrderPtr sent = account->orders[0];
    const TableItemPtr item = sent->items[0];
    notes = 0;
    EXPECT_FALSE(r.cancelItem(account, sent, item, "  ", std::nullopt));
    // The line has 2 units, so 0 and 3 are the nearest quantities outside the valid range.
    for (qint64 wrong : {0, 3}) EXPECT_FALSE(r.cancelItem(account, sent, item, "erro", std::nullopt, wrong));
    EXPECT_FALSE(r.cancelItem(account, order({item}), item, "erro", std::nullopt));  // another order
    account->receipts.append(receipt(100));
    EXPECT_FALSE(r.cancelItem(account, sent, item, "erro", std::nullopt));
    account->receipts.clear();
    account->pending = RestaurantPaymentAttempt{.amount = 100};
    EXPECT_FALSE(r.cancelItem(account, sent, item, "erro", std::nullopt));
    account->pending.reset();
    EXPECT_EQ(notes, 0);
    // Without a quantity the whole line is canceled, so the second attempt finds it already
    // canceled and is refused.
    EXPECT_TRUE(r.cancelItem(account, sent, item, "erro", std::nullopt));
    EXPECT_FALSE(
        r.cancelItem(account, account->orders[0], account->orders[0]->items[0], "de novo", std::nullopt));
}

// With the approval option on, refire and cancelItem look at the approver they are given: none and
// the waiter, staff 2, are refused, while the manager, staff 1, is accepted although the waiter
// remains the operator.
TEST_F(KitchenTest, ApprovalOptionNeedsAManagerToCorrectItems) {
    const RestaurantAccountPtr account = visit(1, {{seed(0), 1}});
    ASSERT_TRUE(config().saveStaff("Gerente", RestaurantRole::manager, "", "", std::nullopt));
    config().setRestaurantOptions(true, false, false, false);
    ASSERT_TRUE(config().saveStaff("Garçom", RestaurantRole::waiter, "", "", std::nullopt));
    config().selectStaff(2);
    const KitchenOrderPtr sent = account->orders[0];
    EXPECT_FALSE(r.refire(account, sent, sent->items[0], "caiu", std::nullopt));
    EXPECT_FALSE(r.cancelItem(account, sent, sent->items[0], "erro", 2));
    EXPECT_TRUE(r.refire(account, sent, sent->items[0], "caiu", 1));
    EXPECT_EQ(lastAudit("detail"), "Mesa 01 · caiu · Gerente");
}

// Canceling the 1490 item leaves 680, less than the discount of 700, which would push the total
// below zero. The discount is therefore dropped, along with the redeemed points and the equal
// split.
TEST_F(KitchenTest, CancelingDownToTheDiscountClearsDiscountAndPoints) {
    const RestaurantAccountPtr account = visit(1, {{seed(0), 1}, {seed(1), 1}});
    account->discount = 700;
    account->redeemed = 700;
    account->equal = {1, 1};
    ASSERT_TRUE(
        r.cancelItem(account, account->orders[0], account->orders[0]->items[0], "erro", std::nullopt));
    EXPECT_EQ(account->discount, 0);
    EXPECT_EQ(account->redeemed, 0);
    EXPECT_TRUE(account->equal.isEmpty());
}

// A remake is work for the kitchen alone: an order of its own with one unit, although the line has
// 2, a new line id and a queued status. It adds nothing to the balance, so it is possible after
// payment.
TEST_F(KitchenTest, RefireNeedsAReasonAndQueuesAnUnbilledRemake) {
    const RestaurantAccountPtr account = pickup({{seed(0), 2}});
    r.requestBill(account);
    ASSERT_TRUE(pay(account, account->balanceCents()));
    ASSERT_FALSE(account->closed);  // still in the kitchen
    const KitchenOrderPtr sent = account->orders[0];
    notes = 0;
    for (const char* blank : {"", "   "})
        EXPECT_FALSE(r.refire(account, sent, sent->items[0], blank, std::nullopt)) << blank;
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(account->orders.size(), 1);

    const qint64 next = r.nextLine();
    ASSERT_TRUE(r.refire(account, sent, sent->items[0], "  caiu no chão ", std::nullopt));
    EXPECT_EQ(notes, 1);
    ASSERT_EQ(account->orders.size(), 2);
    const KitchenOrderPtr remake = account->orders[1];
    EXPECT_TRUE(remake->productionOnly);
    EXPECT_EQ(remake->items[0]->quantity, 1);
    EXPECT_EQ(remake->items[0]->id, next);
    EXPECT_EQ(remake->routing, (KitchenRouting{{1, KitchenStatus::queued}}));
    EXPECT_EQ(account->balanceCents(), 0);
    EXPECT_EQ(lastAudit("detail"), "Retirada #001 · caiu no chão · " + management.operatorName());
}

// Issues are noted against an order number; no order is sent in this test. A blank kind or a blank
// detail makes the call do nothing.
TEST_F(KitchenTest, KitchenIssuesIgnoreBlanksAndNameTheOperator) {
    notes = 0;
    r.recordKitchenIssue(4, "Atraso", "   ");
    r.recordKitchenIssue(4, " ", "forno");
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(r.kitchenIssues(4).isEmpty());
    r.recordKitchenIssue(4, "Atraso", " forno desligado ");
    r.recordKitchenIssue(5, "Perda de preparo", "queimou");
    EXPECT_EQ(notes, 2);
    const auto issues = r.kitchenIssues(4);
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(looseString(issues[0], "detail"), "forno desligado");
    EXPECT_EQ(looseString(issues[0], "operator"), management.operatorName());
    EXPECT_EQ(looseString(issues[0], "at"), clock.toText());
    // The issue also reaches the audit, with its kind as the title and the order number in front
    // of the detail.
    EXPECT_EQ(lastAudit(), "Perda de preparo");
    EXPECT_EQ(lastAudit("detail"), "#5 · queimou");
}

// An order's issues come back in the order they were noted, whether noted before or after the last
// question, and a restore answers from the restored list alone.
TEST_F(KitchenTest, AnOrdersIssuesFollowAppendsAndRestores) {
    // Asks the engine anew on each call, so questions fall between appends, where a remembered
    // answer could have gone stale.
    const auto details = [this](qint64 order) {
        QStringList out;
        for (const json::object& issue : r.kitchenIssues(order)) out.append(looseString(issue, "detail"));
        return out;
    };
    r.recordKitchenIssue(4, "Atraso", "um");
    r.recordKitchenIssue(5, "Atraso", "outro");
    EXPECT_EQ(details(4), QStringList{"um"});
    r.recordKitchenIssue(4, "Atraso", "dois");
    EXPECT_EQ(details(4), (QStringList{"um", "dois"}));
    EXPECT_EQ(details(5), QStringList{"outro"});
    EXPECT_TRUE(details(6).isEmpty());

    // The snapshot holds two issues for order 4; the third, added afterwards, must be gone after
    // the restore.
    const json::object saved = r.snapshot();
    r.recordKitchenIssue(4, "Atraso", "depois");
    EXPECT_EQ(details(4).size(), 3);
    r.restore(saved);
    EXPECT_EQ(details(4), (QStringList{"um", "dois"}));
    // Empties the engine's list directly, without recordKitchenIssue, so an answer kept from the
    // question above would show up here.
    RestaurantTestAccess::kitchenIssues(r).clear();
    EXPECT_TRUE(details(4).isEmpty());
}

// Amounts are held in qint64, so adjust and customizeLine must refuse a line whose unit price
// times quantity exceeds max and leave the draft as it was.
TEST_F(KitchenTest, LinesWhosePriceTimesQuantityWouldOverflowAreRefused) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    const MenuItemPtr caro = addItem("caro", max / 2, {.addons = {{.name = "Extra", .price = max / 2}}});
    const RestaurantAccountPtr account = table(1);
    r.open(account);
    r.adjust(account, caro, 2);  // max/2 × 2 still fits
    ASSERT_EQ(account->draft.value("caro")->quantity, 2);
    notes = 0;
    // A third unit overflows through the quantity, max units at 680 do so as well, and the add-on
    // overflows through the unit price: (max / 2 + max / 2) × 2 is about twice the limit.
    r.adjust(account, caro, 1);
    r.adjust(account, seed(1), max);
    r.customizeLine(account, account->draft.value("caro"), "", caro->addons, false, 0);
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(account->draft.value("caro")->quantity, 2);
    EXPECT_TRUE(account->draft.value("caro")->addons.isEmpty());
    // Integer division rounds down, so 680 × (max / 680) can't exceed max; this is the largest
    // quantity that fits.
    r.adjust(account, seed(1), max / 680);
    EXPECT_EQ(notes, 1);
}

}  // namespace
