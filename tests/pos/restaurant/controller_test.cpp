/*
 * Exercises the restaurant controller through the life of an account: opening, guests and service
 * fee, bill, transfer, dispatch, hand-over and archiving. Accounts are shared pointers held by the
 * engine, and the tests set receipts, orders, pending payments and status on them directly to
 * reach a state without playing through it. Since many operations return nothing, a refusal shows
 * as an unchanged account and an unchanged notes counter. The last tests cover accounts the engine
 * does not hold and the length limits of typed texts.
 */
#include "fixture.h"

#include "common/text_limits.h"

#include <functional>

namespace {

TEST_F(RestaurantTest, StartsWithSeedMenuStationAndExampleFloor) {
    const QList<MenuItemPtr> menu = r.menu();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0], seed(0));
    EXPECT_EQ(menu[2]->code, "pad-bolo");
    ASSERT_EQ(config().stations().size(), 1);
    EXPECT_EQ(config().stations()[0].name, "Cozinha");
    EXPECT_EQ(config().stations()[0].width, 80);
    ASSERT_EQ(r.tables().size(), 8);
    EXPECT_EQ(r.tables()[7]->label(), "Mesa 08");
    EXPECT_EQ(r.nextTicket(), 1);
    EXPECT_EQ(r.nextOrderNumber(), 1);
    EXPECT_EQ(r.nextVisit(), 1);
    EXPECT_TRUE(r.outbound().isEmpty());
    EXPECT_EQ(notes, 0);
}

TEST_F(RestaurantTest, OpenStartsTheVisitOnlyWhenTheTableChannelAccepts) {
    ASSERT_TRUE(config().setChannel(SaleMode::table, {.paused = true}));
    r.open(table(1));
    EXPECT_EQ(table(1)->status, TableStatus::available);

    // The window runs from minute 1080 to 1380, so 12:00 (minute 720) is refused and 19:00 (1140)
    // accepted further down.
    ASSERT_TRUE(config().setChannel(SaleMode::table, {.opens = 18 * 60, .closes = 23 * 60, .service = 10}));
    r.open(table(1));  // 12:00, outside the window
    EXPECT_EQ(table(1)->status, TableStatus::available);

    ASSERT_EQ(floor().setTableState(2, DiningTableState::blocked), std::nullopt);
    clock = at(19);
    r.open(table(2));
    EXPECT_EQ(table(2)->status, TableStatus::available);
    const int before = notes;

    const RestaurantAccountPtr account = table(1);
    // Opening fills the account in place: the visit number, start time, operator, area label and
    // the channel's service percentage are all set on the pointer already held, in one
    // notification.
    r.open(account);
    EXPECT_EQ(notes, before + 1);
    EXPECT_EQ(account->status, TableStatus::open);
    EXPECT_EQ(account->visit, 1);
    EXPECT_EQ(account->started, at(19));
    EXPECT_EQ(account->operator_, management.operatorName());
    EXPECT_EQ(account->areaLabel, "Salão");
    EXPECT_EQ(account->servicePercent, 10);
    EXPECT_EQ(account->guests, 1);
    EXPECT_EQ(r.nextVisit(), 2);

    r.open(account);  // already open
    EXPECT_EQ(notes, before + 1);
}

TEST_F(RestaurantTest, GuestsAndServiceFeeLimits) {
    const RestaurantAccountPtr account = seated(1, {line(seed(0), 1)});
    notes = 0;
    // Guests run from 1 to 999 and the fee from 0 to 30; the values tried are the first ones
    // outside.
    for (qint64 refused : {0, 1000}) r.setGuests(account, refused);
    for (qint64 refused : {31, -1}) r.setServiceFee(account, refused);
    EXPECT_EQ(notes, 0);
    r.setGuests(account, 999);
    EXPECT_EQ(account->guests, 999);
    // Two shares of 745 cover the 1490 of one seed item. With 30 percent added the bill is 1937,
    // so a split worked out before the fee no longer adds up and has to be dropped.
    account->equal = {745, 745};
    r.setServiceFee(account, 30);
    EXPECT_EQ(account->servicePercent, 30);
    EXPECT_TRUE(account->equal.isEmpty());
    r.setServiceFee(account, 0);
    EXPECT_EQ(account->servicePercent, 0);
    EXPECT_EQ(notes, 3);

    // Money already received fixes the fee, and a payment still pending does the same without a
    // receipt.
    account->receipts = {receipt(100)};
    r.setServiceFee(account, 10);
    EXPECT_EQ(account->servicePercent, 0);
    account->receipts.clear();
    account->pending = RestaurantPaymentAttempt{.amount = 100};
    r.setServiceFee(account, 10);
    EXPECT_EQ(notes, 3);

    // A tab linked to a table takes a guest count but no service fee. Creating it this way gives
    // no note, so the fourth comes from setGuests().
    const RestaurantAccountPtr tab = linkedTab(15, 3);
    r.setGuests(tab, 4);
    EXPECT_EQ(tab->guests, 4);
    r.setServiceFee(tab, 10);
    EXPECT_EQ(tab->servicePercent, 0);
    EXPECT_EQ(notes, 4);
}

TEST_F(RestaurantTest, BillRequestAndResume) {
    const RestaurantAccountPtr empty = seated(1);
    r.requestBill(empty);  // nothing ordered
    // The copy carries a reason, which marks the line as canceled, so nothing is left to bill.
    const RestaurantAccountPtr canceled = seated(2, {line(seed(0), 1)->copyWith({.reason = QString("x")})});
    r.requestBill(canceled);  // everything canceled: tab 0
    const RestaurantAccountPtr drafting = seated(3, {line(seed(0), 1)});
    drafting->draft.insert("pad-cafe", line(seed(1), 1, 9));
    r.requestBill(drafting);
    notes = 0;
    EXPECT_EQ(empty->status, TableStatus::open);
    EXPECT_EQ(canceled->status, TableStatus::open);
    EXPECT_EQ(drafting->status, TableStatus::open);

    const RestaurantAccountPtr account = seated(4, {line(seed(0), 1)});
    // An open tab linked to table 4 holds back that table's bill; taking it out of the list is
    // enough to release it.
    const RestaurantAccountPtr tab = linkedTab(20, 4);
    r.requestBill(account);
    EXPECT_EQ(account->status, TableStatus::open);
    RestaurantTestAccess::outbound(r).removeOne(tab);
    r.requestBill(account);
    EXPECT_EQ(account->status, TableStatus::billing);

    // Once something is paid the bill can't reopen. Without receipts it can, and the equal split
    // goes, because items may be added again.
    account->receipts = {receipt(100)};
    r.resume(account);
    EXPECT_EQ(account->status, TableStatus::billing);
    account->receipts.clear();
    account->equal = {745, 745};
    r.resume(account);
    EXPECT_EQ(account->status, TableStatus::open);
    EXPECT_TRUE(account->equal.isEmpty());
    EXPECT_EQ(notes, 3);

    // A served pickup cannot go back to taking items.
    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, "Rui", "", "");
    pickup->orders = {order({line(seed(0), 1)}, {{1, KitchenStatus::served}})};
    pickup->status = TableStatus::billing;
    r.resume(pickup);
    EXPECT_EQ(pickup->status, TableStatus::billing);
}

TEST_F(RestaurantTest, CloseArchivesAndGivesTheTableAFreshAccount) {
    floor().setRequireCleaning(true);
    const RestaurantAccountPtr account = seated(1, {line(seed(0), 1)});
    const RestaurantAccountPtr tab = linkedTab(15, 1);
    // 1490 is the price of the one item, so the balance is zero and the linked tab is the sole
    // reason the first close fails.
    account->receipts = {receipt(1490)};
    notes = 0;
    r.close(account);
    EXPECT_FALSE(account->closed);
    RestaurantTestAccess::outbound(r).removeOne(tab);

    r.close(account);
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(account->closed);
    EXPECT_EQ(account->closedAt, clock);
    EXPECT_EQ(r.closedAccounts().back(), account);
    // The archived account stays as it was while the table gets a new object, so a pointer from
    // before the close no longer stands for the table.
    const RestaurantAccountPtr fresh = table(1);
    EXPECT_NE(fresh, account);
    EXPECT_EQ(fresh->status, TableStatus::cleaning);
    EXPECT_EQ(fresh->label(), "Mesa 01");

    r.close(account);  // already archived
    EXPECT_EQ(notes, 1);

    const RestaurantAccountPtr owing = seated(2, {line(seed(0), 1)});
    r.close(owing);
    EXPECT_FALSE(owing->closed);
}

TEST_F(RestaurantTest, TransferMovesTheVisitToAFreeTable) {
    floor().setRequireCleaning(true);
    const RestaurantAccountPtr account = seated(1, {line(seed(0), 1)});
    const RestaurantAccountPtr cleaning = seated(6);
    cleaning->receipts.clear();
    r.close(cleaning);  // nothing ordered: tab 0 and balance 0
    ASSERT_EQ(table(6)->status, TableStatus::cleaning);
    reservation(1, 5, at(11, 30), 60);
    notes = 0;

    EXPECT_FALSE(r.transfer(account, table(6)));  // waiting for cleaning
    EXPECT_FALSE(r.transfer(account, table(5)));  // reserved now
    EXPECT_FALSE(r.transfer(account, account));
    EXPECT_FALSE(r.transfer(account, nullptr));
    EXPECT_EQ(notes, 0);

    // The account object itself moves to table 7 and takes that table's number, label and area;
    // table 1 gets a new free account. That is why table(7) equals account and the count stays at
    // 8.
    const RestaurantAccountPtr target = table(7);
    ASSERT_TRUE(r.transfer(account, target));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(table(7), account);
    EXPECT_EQ(account->tableId, 7);
    EXPECT_EQ(account->number, 7);
    EXPECT_EQ(account->label(), "Mesa 07");
    EXPECT_EQ(account->areaLabel, "Varanda");
    EXPECT_EQ(account->orders.size(), 1);
    EXPECT_EQ(table(1)->status, TableStatus::available);  // never waits for cleaning
    EXPECT_EQ(r.tables().size(), 8);

    r.requestBill(account);
    EXPECT_FALSE(r.transfer(account, table(2)));  // only running visits move
}

TEST_F(RestaurantTest, CreateOutboundChecksAndNumbers) {
    EXPECT_FALSE(r.createOutbound(SaleMode::pickup, "  ", "", ""));
    EXPECT_FALSE(r.createOutbound(SaleMode::table, "Rui", "", ""));
    EXPECT_FALSE(r.createOutbound(SaleMode::delivery, "Rui", " ", "Centro"));
    ASSERT_TRUE(config().setChannel(SaleMode::counter, {.enabled = false}));
    EXPECT_FALSE(r.createOutbound(SaleMode::counter, "Rui", "", ""));
    ASSERT_TRUE(config().saveDeliveryArea({.name = "Centro",
                                           .first = "60000000",
                                           .last = "60099999",
                                           .fee = 700,
                                           .minutes = 40,
                                           .driver = "Léo"},
                                          std::nullopt));
    notes = 0;
    // With an area stored, a CEP outside its range refuses the delivery, and the refusal must not
    // use up an order number.
    EXPECT_FALSE(r.createOutbound(SaleMode::delivery, "Rui", "Rua 1", "61000000"));
    EXPECT_EQ(r.nextOrderNumber(), 1);
    EXPECT_EQ(notes, 0);

    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, " Rui ", "Rua 1", "");
    ASSERT_TRUE(pickup);
    EXPECT_EQ(pickup->customer, "Rui");
    EXPECT_EQ(pickup->address, "");
    EXPECT_EQ(pickup->label(), "Retirada #001");
    EXPECT_EQ(pickup->status, TableStatus::open);
    EXPECT_EQ(pickup->visit, 1);

    // The CEP, typed with a hyphen, finds Centro, and the area supplies label, driver, time and
    // freight.
    const RestaurantAccountPtr delivery = r.createOutbound(SaleMode::delivery, "Ana", " Rua 2 ", "60050-000");
    ASSERT_TRUE(delivery);
    EXPECT_EQ(delivery->number, 2);
    EXPECT_EQ(delivery->address, "Rua 2");
    EXPECT_EQ(delivery->deliveryLabel, "Centro");
    EXPECT_EQ(delivery->driver, "Léo");
    EXPECT_EQ(delivery->eta, 40);
    EXPECT_EQ(delivery->freight, 700);
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(r.outbound(), (QList<RestaurantAccountPtr>{delivery, pickup}));
}

TEST_F(RestaurantTest, DispatchAndHandOver) {
    const RestaurantAccountPtr delivery = r.createOutbound(SaleMode::delivery, "Ana", "Rua 2", "");
    delivery->orders = {order({line(seed(0), 1)}, {{1, KitchenStatus::ready}})};
    delivery->draft.insert("pad-cafe", line(seed(1), 1, 9));
    notes = 0;
    r.handOver(delivery);  // never dispatched
    r.dispatch(delivery);  // a line still in the draft
    EXPECT_EQ(notes, 0);
    delivery->draft.clear();
    r.dispatch(delivery);
    EXPECT_TRUE(delivery->inTransit);
    EXPECT_EQ(delivery->status, TableStatus::billing);
    r.handOver(delivery);  // not paid: served, stays open for payment
    EXPECT_EQ(delivery->orders[0]->status(), KitchenStatus::served);
    EXPECT_FALSE(delivery->inTransit);
    EXPECT_FALSE(delivery->closed);
    EXPECT_EQ(notes, 2);

    // A paid pickup whose order is ready is served and archived in one notification.
    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, "Rui", "", "");
    // The canceled station doesn't keep the order from being ready, and handing over must leave it
    // canceled while station 1 turns served. The receipt of 1490 settles the bill, so the same
    // call goes on to archive.
    pickup->orders = {order({line(seed(0), 1)}, {{1, KitchenStatus::ready}, {2, KitchenStatus::canceled}})};
    pickup->receipts = {receipt(1490)};
    notes = 0;
    r.handOver(pickup);
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(pickup->closed);
    EXPECT_EQ(pickup->orders[0]->routing,
              (KitchenRouting{{1, KitchenStatus::served}, {2, KitchenStatus::canceled}}));
    EXPECT_FALSE(r.openOutbound().contains(pickup));
    // Closed orders are listed after the open ones.
    EXPECT_EQ(r.outbound(), (QList<RestaurantAccountPtr>{delivery, pickup}));

    r.handOver(seated(1, {line(seed(0), 1)}));  // table visits are not handed over
    EXPECT_EQ(notes, 2);
}

TEST_F(RestaurantTest, AvailabilityOfMenuItems) {
    EXPECT_TRUE(r.isAvailable("nao-existe", SaleMode::delivery));
    MenuItem tableOnly = *seed(2);
    tableOnly.channels = {SaleMode::table};
    ASSERT_TRUE(config().saveMenuItem(tableOnly, true));
    EXPECT_FALSE(r.isAvailable("pad-bolo", SaleMode::delivery));
    EXPECT_TRUE(r.isAvailable("pad-bolo"));
    notes = 0;
    r.setAvailable(*seed(1), false);
    // Repeating the current state changes nothing, so each pair of calls gives one note.
    r.setAvailable(*seed(1), false);
    EXPECT_EQ(notes, 1);
    EXPECT_FALSE(r.isAvailable("pad-cafe"));
    r.setAvailable(*seed(1), true);
    r.setAvailable(*seed(1), true);
    EXPECT_EQ(notes, 2);
    EXPECT_TRUE(r.unavailable().isEmpty());
}

TEST_F(RestaurantTest, StockOfBillsBeingPaidIsReserved) {
    // Management asks this hook how much to hold back when it works out available stock; that is
    // how bills being paid here lower the shop's count.
    management.reservedDuringPaymentHook = [this](const QString& code) {
        return r.reservedDuringPayment(code);
    };
    const qint64 stock = management.availableStock("pad-misto");
    const RestaurantAccountPtr account = seated(1, {line(seed(0), 3), line(seed(1), 1, 2)});
    EXPECT_EQ(r.reservedDuringPayment("pad-misto"), 0);  // nothing paid yet

    // A pending payment is enough to reserve: all 3 units on the account are held, though 500
    // covers just part of the bill.
    account->status = TableStatus::billing;
    account->pending = RestaurantPaymentAttempt{.amount = 500};
    EXPECT_EQ(r.reservedDuringPayment("pad-misto"), 3);
    EXPECT_EQ(management.availableStock("pad-misto"), stock - 3);

    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, "Rui", "", "");
    pickup->orders = {order({line(seed(0), 2)})};
    pickup->receipts = {receipt(100)};
    EXPECT_EQ(r.reservedDuringPayment("pad-misto"), 5);

    // With a sale recorded the account's units leave the reservation, or they would be held back
    // on top of the sale: 5 - 3 leaves 2, and the coffee, ordered on this account alone, falls to
    // 0.
    account->sale = 1;
    EXPECT_EQ(r.reservedDuringPayment("pad-misto"), 2);
    EXPECT_EQ(r.reservedDuringPayment("pad-cafe"), 0);
    // The lambda captures this, so it is removed before the fixture goes away.
    management.reservedDuringPaymentHook = nullptr;
}

}  // namespace

namespace {

TEST_F(RestaurantTest, AccountsThatAreNotTheEnginesOwnNeverChange) {
    // Same table id and status as a real visit, but the engine does not hold this pointer.
    // Ownership is judged by the object, not by its ids.
    const RestaurantAccountPtr stranger = RestaurantAccount::create(1, SaleMode::table, {.tableId = 1});
    stranger->status = TableStatus::open;
    stranger->started = clock;
    r.setGuests(stranger, 3);
    r.requestBill(stranger);
    r.open(stranger);
    EXPECT_FALSE(config().changeServer(stranger, 1));
    EXPECT_EQ(stranger->guests, 1);

    const RestaurantAccountPtr archived = seated(2);
    r.close(archived);
    notes = 0;
    archived->status = TableStatus::open;  // as if held across a restore
    r.setGuests(archived, 3);
    r.close(archived);
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(r.closedAccounts().size(), 1);
}

// Every operation that keeps a typed text refuses one past the limit a restore holds it to, and takes
// one at the limit: what the engine keeps always restores, whoever calls it.
TEST_F(RestaurantTest, OperationsRefuseATextPastItsLimitAndTakeOneAtIt) {
    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, "Rui", "", "");
    ASSERT_TRUE(pickup);
    // The first profile has to be a manager; with this one in place the waiter saves below can
    // fail on text length alone.
    ASSERT_TRUE(config().saveStaff("Gerente", RestaurantRole::manager, "", "", std::nullopt));
    int round = 0;
    // Builds a text of exactly size characters that starts with a running number. 1000 plus round
    // has four digits, so replacing the first four letters keeps the length: size 8 gives
    // 1000aaaa, then 1001aaaa. Size must be at least 4.
    const auto unique = [&round](qsizetype size) {
        QString text(size, QLatin1Char('a'));
        text.replace(0, 4, QString::number(1000 + round++));  // names are compared for repeats
        return text;
    };
    // take() boils an operation down to accepted or not. Stations and staff get a short unique
    // name where another text is under test, so a repeated name can't be the cause of a refusal.
    // The pickup stores no address, yet its length is still checked.
    const struct {
        const char* what;
        qsizetype limit;
        std::function<bool(const QString&)> take;
    } operations[] = {
        {"section", TextLimit::name, [&](const QString& t) { return config().saveSection(t); }},
        {"station", TextLimit::name,
         [&](const QString& t) { return config().saveStation(t, PrepOutput::screen, "", 80, {}, std::nullopt); }},
        {"printer", TextLimit::name,
         [&](const QString& t) {
             return config().saveStation(unique(8), PrepOutput::print, t, 80, {}, std::nullopt);
         }},
        {"staff", TextLimit::name,
         [&](const QString& t) { return config().saveStaff(t, RestaurantRole::waiter, "", "", std::nullopt); }},
        {"zone", TextLimit::name,
         [&](const QString& t) {
             return config().saveStaff(unique(8), RestaurantRole::waiter, t, "", std::nullopt);
         }},
        {"area", TextLimit::name, [&](const QString& t) { return floor().saveArea(t, std::nullopt).has_value(); }},
        {"party", TextLimit::name,
         [&](const QString& t) {
             return !r.reception().saveParty(std::nullopt, nullptr, 2, 30, t, std::nullopt);
         }},
        {"customer", TextLimit::name,
         [&](const QString& t) { return r.createOutbound(SaleMode::pickup, t, "", "") != nullptr; }},
        {"address", TextLimit::address,
         [&](const QString& t) { return r.createOutbound(SaleMode::pickup, "Rui", t, "") != nullptr; }},
        {"contact", TextLimit::name, [&](const QString& t) { return r.billing().linkContact(pickup, t); }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.what);
        EXPECT_FALSE(operation.take(unique(operation.limit + 1)));
        EXPECT_TRUE(operation.take(unique(operation.limit)));
    }
    // Canceling ends the order, so it gets one of its own, and the long reason is tried while it
    // is still open.
    const RestaurantAccountPtr other = r.createOutbound(SaleMode::pickup, "Ana", "", "");
    ASSERT_TRUE(other);
    EXPECT_FALSE(r.reception().cancelOutbound(other, unique(TextLimit::reason + 1)));
    EXPECT_TRUE(r.reception().cancelOutbound(other, unique(TextLimit::reason)));
}

}  // namespace
