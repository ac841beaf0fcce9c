/*
 * Checks moveConsumption, which takes chosen quantities of lines from one restaurant account to
 * another. A MoveRequest maps line ids to quantities, and movableItems tells which lines may still
 * go. Sent lines arrive as an order that keeps the kitchen's progress, draft lines arrive in the
 * draft, and a source left with nothing, or covered by its payments, can be closed in the same
 * call. A move is done whole or not at all, so refusal tests compare orders, counters, notes or
 * table status with what they were before.
 */
#include "service.h"

namespace {

// Adds two shorthands to the service fixture: everything builds a request for the full quantity of
// what billing reports as movable, and move passes a request on and returns whether it was carried
// out.
class MovesTest : public ServiceTest {
  protected:
    // Everything the source may still move, whole.
    MoveRequest everything(const RestaurantAccountPtr& account) {
        MoveRequest request;
        for (const TableItemPtr& item : billing().movableItems(account))
            request.insert(item->id, item->quantity);
        return request;
    }

    bool move(const RestaurantAccountPtr& from, const RestaurantAccountPtr& to, const MoveRequest& request) {
        return billing().moveConsumption(from, to, request);
    }
};

// One call opens table 2, transfers the sent order and the draft line and closes table 1, yet it
// is announced once.
TEST_F(MovesTest, MovingEverythingOntoAFreeTableOpensItAndClosesTheSource) {
    floor().setRequireCleaning(true);
    ASSERT_TRUE(config().setChannel(SaleMode::table, {.service = 10}));
    const RestaurantAccountPtr source = visit(1, {{seed(0), 1}, {seed(1), 1}});
    add(source, {{seed(2), 1}});  // still in the draft
    r.setServiceFee(source, 12);
    const qint64 tab = source->tabCents();
    const qint64 sequence = source->orders[0]->sequence;
    const RestaurantAccountPtr destination = table(2);
    notes = 0;

    ASSERT_TRUE(move(source, destination, everything(source)));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(destination->status, TableStatus::open);
    // The fee set by hand on the source travels along: 12, not the 10 that the channel gives a
    // newly opened table.
    EXPECT_EQ(destination->servicePercent, 12);
    EXPECT_EQ(destination->visit, 2);
    EXPECT_EQ(destination->tabCents(), tab);
    ASSERT_EQ(destination->orders.size(), 1);
    EXPECT_EQ(destination->orders[0]->transferredFrom, sequence);
    EXPECT_EQ(destination->draft.size(), 1u);
    EXPECT_TRUE(source->closed);
    // The table is looked up again because source is now a closed visit; table 1 waits for
    // cleaning, as the floor setting requires.
    EXPECT_EQ(table(1)->status, TableStatus::cleaning);
    EXPECT_EQ(lastAudit(), "Consumo transferido");
    EXPECT_EQ(lastAudit("detail"), "Mesa 01 → Mesa 02");
}

// The source charges 10 percent and the destination 0. A line bearing the fee would change in cost
// by moving, so it is refused; the exempt item costs 500 on either side and may go.
TEST_F(MovesTest, ItemsBearingTheFeeOnlyMoveBetweenEqualPercents) {
    ASSERT_TRUE(config().setChannel(SaleMode::table, {.service = 10}));
    const MenuItemPtr agua = addItem("agua", 500, {.exempt = true});
    const RestaurantAccountPtr source = visit(1, {{seed(0), 1}, {agua, 1}});
    const RestaurantAccountPtr destination = visit(2, {{seed(1), 1}});
    r.setServiceFee(destination, 0);
    const QList<KitchenOrderPtr> before = source->orders;
    const qint64 nextLine = r.nextLine();
    const qint64 nextTicket = r.nextTicket();
    notes = 0;

    EXPECT_FALSE(move(source, destination, {{source->orders[0]->items[0]->id, 1}}));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(source->orders, before);
    EXPECT_EQ(destination->orders.size(), 1);
    // A refused move uses up neither a line id nor a ticket number.
    EXPECT_EQ(r.nextLine(), nextLine);
    EXPECT_EQ(r.nextTicket(), nextTicket);

    ASSERT_TRUE(move(source, destination, {{source->orders[0]->items[1]->id, 1}}));
    // 1490 plus 10 percent is 1639 at the source; the destination holds 680 + 500 = 1180 without a
    // fee.
    EXPECT_EQ(source->tabCents(), 1490 + 149);
    EXPECT_EQ(destination->tabCents(), 680 + 500);
}

// Moving 2 of 5 units splits the line: 3 stay under the old id and 2 arrive under a new one. The
// arriving order copies the time of sending, the kitchen's status and its start time, so work
// under way doesn't start over.
TEST_F(MovesTest, PartOfASentLineTravelsWithItsKitchenProgress) {
    ASSERT_TRUE(config().saveStation("Bar", PrepOutput::screen, "", 80, {"Bebidas"}, std::nullopt));
    const RestaurantAccountPtr source = visit(1, {{seed(0), 5}, {seed(1), 1}});
    clock = at(12, 10);
    r.advance(source, source->orders[0], 1);
    const KitchenOrderPtr old = source->orders[0];
    const TableItemPtr misto = old->items[0];
    const RestaurantAccountPtr destination = visit(2, {{seed(2), 1}});
    const qint64 next = r.nextLine();
    const qint64 ticket = r.nextTicket();

    ASSERT_TRUE(move(source, destination, {{misto->id, 2}}));
    const KitchenOrderPtr staying = source->orders[0];
    EXPECT_EQ(staying->sequence, old->sequence);
    EXPECT_EQ(staying->items[0]->id, misto->id);
    EXPECT_EQ(staying->items[0]->quantity, 3);
    EXPECT_EQ(staying->routing, old->routing);
    ASSERT_EQ(destination->orders.size(), 2);
    const KitchenOrderPtr moved = destination->orders[1];
    // number continues the destination's own count, which stood at one order, while sequence takes
    // the engine's next ticket.
    EXPECT_EQ(moved->number, 2);
    EXPECT_EQ(moved->sequence, ticket);
    EXPECT_EQ(moved->at, old->at);
    ASSERT_EQ(moved->items.size(), 1);
    EXPECT_EQ(moved->items[0]->id, next);
    EXPECT_EQ(moved->items[0]->quantity, 2);
    // The bar isn't listed, since no drink travelled.
    EXPECT_EQ(moved->routing, (KitchenRouting{{1, KitchenStatus::preparing}}));
    EXPECT_EQ(moved->prepStarted.value(1), at(12, 10));
    EXPECT_EQ(moved->transferredFrom, old->sequence);

    // The rest of the kitchen's part leaves the order with the bar's item alone.
    ASSERT_TRUE(move(source, destination, {{misto->id, 3}}));
    EXPECT_EQ(source->orders[0]->routing, (KitchenRouting{{2, KitchenStatus::queued}}));

    // An order whose items all move is dropped, and keeps pointing at the first ticket.
    const RestaurantAccountPtr third = visit(3, {});
    // The destination holds three orders by now, its own and two that were moved in; next
    // identifies the 2 units of the first move.
    ASSERT_TRUE(move(destination, third, {{next, 2}}));
    EXPECT_EQ(destination->orders.size(), 2);
    ASSERT_EQ(third->orders.size(), 1);
    EXPECT_EQ(third->orders[0]->transferredFrom, old->sequence);
}

// A moved draft line isn't merged with the same item at the destination. It gets a key made of
// item id, @ and line id, which leaves the plain line there untouched.
TEST_F(MovesTest, DraftLinesKeepTheirOwnKeyBesideTheSameItem) {
    const RestaurantAccountPtr source = table(1);
    r.open(source);
    add(source, {{seed(1), 3}});
    const TableItemPtr line = source->draft.value("pad-cafe");
    const RestaurantAccountPtr destination = table(2);
    r.open(destination);
    add(destination, {{seed(1), 1}});

    // One of 3 units goes: the remaining 2 keep the id, so the moved unit needs a new one.
    ASSERT_TRUE(move(source, destination, {{line->id, 1}}));
    EXPECT_EQ(source->draft.value("pad-cafe")->quantity, 2);
    EXPECT_EQ(source->draft.value("pad-cafe")->id, line->id);
    // Now the whole line goes and takes its id with it, which is why its key can be predicted.
    ASSERT_TRUE(move(source, destination, {{line->id, 2}}));
    EXPECT_TRUE(source->draft.isEmpty());
    const QString key = "pad-cafe@" + QString::number(line->id);
    ASSERT_TRUE(destination->draft.contains(key));
    EXPECT_EQ(destination->draft.value(key)->id, line->id);
    EXPECT_EQ(destination->draft.value(key)->quantity, 2);
    // The unit ordered there, the single unit from the first move and the 2 units from the second.
    EXPECT_EQ(destination->draft.size(), 3u);
    EXPECT_EQ(destination->draft.value("pad-cafe")->quantity, 1);
}

// Prepares two lines that can't move, a canceled one and a remake, beside two normal ones, then
// tries requests and account states that must be refused.
TEST_F(MovesTest, RefusalsLeaveBothAccountsAsTheyWere) {
    const RestaurantAccountPtr source = visit(1, {{seed(0), 2}, {seed(1), 1}, {seed(2), 1}});
    const KitchenOrderPtr sent = source->orders[0];
    ASSERT_TRUE(r.cancelItem(source, sent, sent->items[2], "acabou", std::nullopt));
    ASSERT_TRUE(r.refire(source, source->orders[0], source->orders[0]->items[1], "frio", std::nullopt));
    // Ids can be read from the order as first sent, because canceling a whole line leaves its id
    // as it was.
    const qint64 misto = sent->items[0]->id;
    const qint64 bolo = sent->items[2]->id;
    const qint64 remake = source->orders[1]->items[0]->id;
    const RestaurantAccountPtr destination = visit(2, {{seed(1), 1}});
    const RestaurantAccountPtr delivery = r.createOutbound(SaleMode::delivery, "Caio", "Rua A", "");

    notes = 0;
    // The same account on both sides, an empty request, then quantities 0 and 3 for a line of 2.
    EXPECT_FALSE(move(source, source, {{misto, 1}}));
    EXPECT_FALSE(move(source, destination, {}));
    EXPECT_FALSE(move(source, destination, {{misto, 0}}));
    EXPECT_FALSE(move(source, destination, {{misto, 3}}));
    EXPECT_FALSE(move(source, destination, {{bolo, 1}}));    // canceled
    EXPECT_FALSE(move(source, destination, {{remake, 1}}));  // production only
    ASSERT_EQ(floor().setTableState(3, DiningTableState::blocked), std::nullopt);
    EXPECT_FALSE(move(source, table(3), {{misto, 1}}));  // neither open nor free
    notes = 0;
    source->equal = {1, 1};
    EXPECT_FALSE(move(source, destination, {{misto, 1}}));
    source->equal.clear();
    // A discount or a payment in progress on either side blocks the move, which would change the
    // total it was based on. Each is cleared before the next, so one cause is tested at a time.
    for (const RestaurantAccountPtr& side : {source, destination}) {
        side->discount = 10;
        EXPECT_FALSE(move(source, destination, {{misto, 1}}));
        side->discount = 0;
        side->pending = RestaurantPaymentAttempt{.amount = 10};
        EXPECT_FALSE(move(source, destination, {{misto, 1}}));
        side->pending.reset();
    }
    delivery->inTransit = true;
    EXPECT_FALSE(move(source, delivery, {{misto, 1}}));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(source->orders[0]->items[0]->quantity, 2);
    EXPECT_TRUE(delivery->orders.isEmpty());

    // A line with a payment allocated stays with its bill.
    r.requestBill(source);
    // 100 of the line's 2980 is enough to tie it to this bill. With bolo canceled and the remake
    // not movable, one line remains.
    ASSERT_TRUE(pay(source, 100, BillAllocation{{misto, 100}}));
    EXPECT_FALSE(move(source, destination, {{misto, 1}}));
    EXPECT_EQ(lineIds(billing().movableItems(source)), QList<qint64>{sent->items[1]->id});
}

// Moving the unpaid 680 away leaves 1490 owed and 1490 paid, so the move itself records the sale
// and closes the source; no further payment comes to trigger it.
TEST_F(MovesTest, ASourceCoveredByItsPaymentsRecordsItsSale) {
    const RestaurantAccountPtr source = billed(1, {{seed(0), 1}, {seed(1), 1}});
    const qint64 misto = source->orders[0]->items[0]->id;
    const qint64 cafe = source->orders[0]->items[1]->id;
    ASSERT_TRUE(pay(source, 1490, BillAllocation{{misto, 1490}}));
    const qint64 sales = pos.sales().size();

    ASSERT_TRUE(move(source, table(2), {{cafe, 1}}));
    ASSERT_EQ(pos.sales().size(), sales + 1);
    // front is the newest sale, and it holds just the line that stayed.
    EXPECT_EQ(source->sale, pos.sales().front()->sale.number);
    EXPECT_EQ(pos.sales().front()->sale.lines.size(), 1);
    EXPECT_TRUE(source->closed);
    EXPECT_EQ(table(2)->tabCents(), 680);

    // When the register refuses the sale, nothing moves.
    const RestaurantAccountPtr other = billed(3, {{seed(0), 1}, {seed(1), 1}});
    const qint64 otherMisto = other->orders[0]->items[0]->id;
    ASSERT_TRUE(pay(other, 1490, BillAllocation{{otherMisto, 1490}}));
    other->receipts = source->receipts;  // receipts that already belong to a sale
    const QList<KitchenOrderPtr> before = other->orders;
    notes = 0;
    // The move would leave other fully paid and so needs a sale. As that fails, table 4 must stay
    // free and other must stay open with its orders.
    EXPECT_FALSE(move(other, table(4), {{other->orders[0]->items[1]->id, 1}}));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(other->orders, before);
    EXPECT_EQ(table(4)->status, TableStatus::available);
    EXPECT_FALSE(other->closed);
}

// The move completes the payment, so the sale is recorded at once, but closing waits until the
// order has been handed over.
TEST_F(MovesTest, APaidPickupStillInTheKitchenGetsItsSaleAndClosesWhenHandedOver) {
    const RestaurantAccountPtr source = pickup({{seed(0), 1}, {seed(1), 1}});
    r.requestBill(source);
    ASSERT_TRUE(pay(source, 1490, BillAllocation{{source->orders[0]->items[0]->id, 1490}}));
    const RestaurantAccountPtr destination = visit(1, {});

    ASSERT_TRUE(move(source, destination, {{source->orders[0]->items[1]->id, 1}}));
    ASSERT_TRUE(source->sale);
    EXPECT_EQ(pos.sales().front()->source, "Retirada #001");
    ASSERT_EQ(pos.sales().front()->receipts.size(), 1);
    EXPECT_EQ(pos.sales().front()->receipts[0].id, source->receipts[0].id);
    EXPECT_FALSE(source->closed);  // its order is still being made

    // Takes the order from queued through preparing to ready, where it waits for handOver.
    r.advance(source, source->orders[0]);
    r.advance(source, source->orders[0]);
    r.handOver(source);
    EXPECT_TRUE(source->closed);
}

}  // namespace
