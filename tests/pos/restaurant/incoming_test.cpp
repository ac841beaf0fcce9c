/*
 * Follows an online order from registration through acceptance or refusal to cancellation with its
 * money returned. Accepting opens an outbound account with the item waiting in its draft, and the
 * stored order keeps that account's visit id. Cancelling the account later marks the order
 * canceled too. A status change replaces the stored order, so the tests read the current record
 * through incomingNow. Refused calls are checked for leaving orders, accounts, numbering or
 * notifications as they were.
 */
#include "fixture.h"

namespace {

class IncomingTest : public RestaurantTest {
  protected:
    // The second option turns incoming orders on; with it false, addIncoming returns null.
    IncomingTest() { config().setRestaurantOptions(false, true, false, true); }

    RestaurantReception& rec() { return r.reception(); }

    // Returns a mutable order so that a test can alter a field before registering it. The defaults
    // make a pickup of two pad-misto, which addIncoming accepts.
    static std::shared_ptr<IncomingRestaurantOrder> make(const QString& provider, const QString& reference,
                                                         SaleMode origin = SaleMode::pickup,
                                                         const QString& coverage = "", qint64 quantity = 2,
                                                         const QString& sku = "pad-misto") {
        return std::make_shared<IncomingRestaurantOrder>(IncomingRestaurantOrder{.provider = provider,
                                                                                 .reference = reference,
                                                                                 .origin = origin,
                                                                                 .customer = "Cliente",
                                                                                 .address = "Rua A, 10",
                                                                                 .coverage = coverage,
                                                                                 .sku = sku,
                                                                                 .quantity = quantity,
                                                                                 .feePercent = 12});
    }

    // Sends the draft as it stands, as the kitchen flow would.
    static void sendDraft(const RestaurantAccountPtr& account,
                          KitchenRouting routing = {{1, KitchenStatus::queued}}) {
        // The order must take the draft lines before the draft is cleared, or it would be empty.
        account->orders.append(order(account->draftLines(), std::move(routing)));
        account->draft.clear();
    }

    QList<SaleLine> saleLines(const RestaurantAccountPtr& account) {
        QList<SaleLine> lines;
        for (const RestaurantBillLine& line : account->billLines()) lines.append(line.saleLine);
        return lines;
    }

    // A part of the bill taken through the register, as billing records it.
    void pay(const RestaurantAccountPtr& account, qint64 amount, PaymentMethod method = PaymentMethod::pix) {
        // Passing the earlier receipts and storing the new one afterwards lets a second part
        // payment build on the first. Cash also states the amount handed over, here the exact sum,
        // so no change is due.
        const auto taken = pos.recordServicePayment(
            amount, 1, saleLines(account), method, account->origin, account->receipts, account->label(),
            method == PaymentMethod::cash ? std::optional(amount) : std::nullopt);
        ASSERT_TRUE(taken);
        account->receipts.append(*taken);
    }
};

TEST_F(IncomingTest, RegisteringKeepsOneOrderPerKey) {
    config().setRestaurantOptions(false, false, false, true);
    notes = 0;
    EXPECT_EQ(rec().addIncoming(make("Marketplace de teste", "AB12")), nullptr);
    config().setRestaurantOptions(false, true, false, true);
    notes = 0;

    auto blankCustomer = make("Kiosque", "K1");
    blankCustomer->customer = "  ";
    // The entries fail one rule each: blank provider, blank reference, blank customer, quantity
    // zero, a table origin and a null order.
    for (const IncomingRestaurantOrderPtr& refused : QList<IncomingRestaurantOrderPtr>{
             make(" ", "AB12"), make("Kiosque", " "), blankCustomer,
             make("Kiosque", "K1", SaleMode::pickup, "", 0), make("Kiosque", "K1", SaleMode::table),
             IncomingRestaurantOrderPtr()})
        EXPECT_EQ(rec().addIncoming(refused), nullptr);
    EXPECT_EQ(notes, 0);

    // The key ignores case and outer spaces and leaves the origin out. The second order, though
    // marked as delivery, therefore gives back the first one, and no notification is raised for
    // it.
    const IncomingRestaurantOrderPtr first = make("Marketplace de teste", "  AB12 ");
    EXPECT_EQ(rec().addIncoming(first), first);
    const IncomingRestaurantOrderPtr again = make("marketplace de teste", "ab12", SaleMode::delivery);
    EXPECT_EQ(rec().addIncoming(again), first);
    EXPECT_EQ(notes, 1);
    const auto qr = make("Cardápio QR", "Q-7");
    qr->status = IncomingStatus::declined;  // kept as given
    EXPECT_EQ(rec().addIncoming(qr), qr);
    // The list runs from newest to oldest, so the QR order comes first.
    EXPECT_EQ(rec().incomingOrders(), (QList<IncomingRestaurantOrderPtr>{qr, first}));
    EXPECT_EQ(qr->status, IncomingStatus::declined);
    EXPECT_EQ(notes, 2);
}

TEST_F(IncomingTest, AcceptingOpensTheAccountWithTheItemInOneNotification) {
    const IncomingRestaurantOrderPtr pickup = rec().addIncoming(make("Marketplace", "P1"));
    const IncomingRestaurantOrderPtr anywhere =
        rec().addIncoming(make("Marketplace", "D1", SaleMode::delivery, "longe"));
    notes = 0;

    // With false, the order keeps its own origin. The customer name is carried over, but a pickup
    // drops the address because nothing is delivered.
    const RestaurantAccountPtr account = rec().acceptIncoming(pickup, false);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(account->origin, SaleMode::pickup);
    EXPECT_EQ(account->customer, "Cliente");
    EXPECT_TRUE(account->address.isEmpty());
    ASSERT_EQ(account->draft.size(), 1);
    // The draft is keyed by sku. The item is placed there and not sent, so the account has no
    // kitchen order yet.
    const TableItemPtr draft = account->draft.value("pad-misto");
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->quantity, 2);
    EXPECT_EQ(draft->id, 1);
    EXPECT_EQ(draft->menu, seed(0));
    EXPECT_TRUE(account->orders.isEmpty());
    EXPECT_EQ(pickup->status, IncomingStatus::waiting);  // replaced, not changed where it stands
    EXPECT_EQ(incomingNow(pickup)->status, IncomingStatus::accepted);
    // Keeping the visit id on the stored order lets findVisit lead from the order to its account.
    EXPECT_EQ(incomingNow(pickup)->visit, account->visit);
    EXPECT_EQ(rec().findVisit(account->visit), account);
    EXPECT_EQ(rec().findVisit(std::nullopt), nullptr);
    EXPECT_EQ(r.openOutbound(), QList<RestaurantAccountPtr>{account});

    // With no delivery areas, any address is delivered.
    const RestaurantAccountPtr delivery = rec().acceptIncoming(anywhere, false);
    ASSERT_NE(delivery, nullptr);
    EXPECT_EQ(delivery->address, "Rua A, 10");
    EXPECT_EQ(notes, 2);
}

TEST_F(IncomingTest, AcceptingIsRefusedWithoutChange) {
    // Once an area exists, a delivery must match one. The coverage " centro " matches Centro, as
    // case and outer spaces are ignored, while Bairro Longe matches none.
    ASSERT_TRUE(config().saveDeliveryArea({.name = "Centro", .fee = 500, .minutes = 30, .driver = "Rui"},
                                          std::nullopt));
    const IncomingRestaurantOrderPtr far =
        rec().addIncoming(make("M", "far", SaleMode::delivery, "Bairro Longe"));
    const IncomingRestaurantOrderPtr near =
        rec().addIncoming(make("M", "near", SaleMode::delivery, " centro "));
    const IncomingRestaurantOrderPtr unknown =
        rec().addIncoming(make("M", "sku", SaleMode::pickup, "", 1, "nada"));
    // Two of this item cost 2980 in a later test, so one costs 1490. Times 7e15 that is about
    // 1.04e19, above the qint64 maximum of about 9.22e18, so the total can't be held.
    const IncomingRestaurantOrderPtr huge =
        rec().addIncoming(make("M", "huge", SaleMode::pickup, "", 7'000'000'000'000'000));
    const IncomingRestaurantOrderPtr coffee =
        rec().addIncoming(make("M", "cafe", SaleMode::counter, "", 1, "pad-cafe"));
    const IncomingRestaurantOrderPtr declined = rec().addIncoming(make("M", "no"));
    ASSERT_TRUE(rec().declineIncoming(declined, "Sem entregador"));
    r.setAvailable(*seed(1), false);
    ASSERT_TRUE(config().setChannel(SaleMode::counter, {.paused = true}));
    notes = 0;

    EXPECT_EQ(rec().acceptIncoming(far, false), nullptr);
    EXPECT_EQ(rec().acceptIncoming(unknown, false), nullptr);
    EXPECT_EQ(rec().acceptIncoming(huge, false), nullptr);
    EXPECT_EQ(rec().acceptIncoming(coffee, false), nullptr);  // marked unavailable
    EXPECT_EQ(rec().acceptIncoming(declined, false), nullptr);
    // Acceptance goes by identity with the stored record, so a new order with the same key is
    // refused.
    EXPECT_EQ(rec().acceptIncoming(make("M", "near", SaleMode::delivery, "centro"), false),
              nullptr);  // a copy
    // With the coffee available again, the paused counter is what refuses it below.
    r.setAvailable(*seed(1), true);
    notes = 0;
    EXPECT_EQ(rec().acceptIncoming(coffee, false), nullptr);  // the counter is paused
    EXPECT_EQ(notes, 0);
    // A refusal uses up no order number and no line id, so it leaves no gap in the numbering.
    EXPECT_EQ(r.nextOrderNumber(), 1);
    EXPECT_EQ(r.nextLine(), 1);
    EXPECT_EQ(far->status, IncomingStatus::waiting);

    // An address outside every area can still be picked up.
    const RestaurantAccountPtr pickup = rec().acceptIncoming(far, true);
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->origin, SaleMode::pickup);
    EXPECT_EQ(rec().acceptIncoming(incomingNow(far), true), nullptr);  // already accepted
    EXPECT_EQ(rec().acceptIncoming(far, true), nullptr);               // no longer the stored record

    // Label, freight and driver are taken from the matched area, so its fee of 500 becomes the
    // freight.
    const RestaurantAccountPtr delivery = rec().acceptIncoming(near, false);
    ASSERT_NE(delivery, nullptr);
    EXPECT_EQ(delivery->deliveryLabel, "Centro");
    EXPECT_EQ(delivery->freight, 500);
    EXPECT_EQ(delivery->driver, "Rui");
}

TEST_F(IncomingTest, DecliningNeedsAReason) {
    const IncomingRestaurantOrderPtr order = rec().addIncoming(make("M", "X"));
    notes = 0;
    // A reason made of spaces counts as none, and a real one is stored trimmed. A declined order
    // can't be declined again, so its first reason stays.
    EXPECT_FALSE(rec().declineIncoming(order, "   "));
    EXPECT_FALSE(rec().declineIncoming(make("M", "X"), "Fechado"));  // not the stored object
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(rec().declineIncoming(order, " Fechado "));
    EXPECT_EQ(incomingNow(order)->status, IncomingStatus::declined);
    EXPECT_EQ(incomingNow(order)->reason, "Fechado");
    EXPECT_FALSE(rec().declineIncoming(incomingNow(order), "De novo"));
    EXPECT_EQ(notes, 1);
}

TEST_F(IncomingTest, CancellingAPartlyPaidOrderReturnsTheMoneyThroughTheRegister) {
    const IncomingRestaurantOrderPtr digital = rec().addIncoming(make("Marketplace", "AB12"));
    const RestaurantAccountPtr account = rec().acceptIncoming(digital, false);
    sendDraft(account);
    // Adds a second line already dropped for a reason of its own, to show later that cancelling
    // does not overwrite it.
    const TableItemPtr dropped = line(seed(1), 1, 9)->copyWith({.reason = QString("Trocado")});
    account->orders[0] =
        account->orders[0]->update({.items = QList<TableItemPtr>{account->orders[0]->items[0], dropped}});
    ASSERT_TRUE(pos.openCash(0));
    pay(account, 1000, PaymentMethod::cash);
    // The drawer now holds 1000 - 600 = 400, less than the 1000 in cash to give back, so the
    // cancellation below is refused.
    ASSERT_TRUE(pos.moveCash(-600, "Troco"));
    notes = 0;

    // The drawer is short of the cash to give back: nothing happens anywhere.
    const qsizetype sales = pos.sales().size();
    EXPECT_FALSE(rec().cancelOutbound(account, "Cliente desistiu"));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(pos.sales().size(), sales);
    EXPECT_FALSE(account->closed);
    EXPECT_EQ(account->cancel, std::nullopt);
    EXPECT_EQ(incomingNow(digital)->status, IncomingStatus::accepted);

    // Adding 600 brings the drawer back to 1000, just enough. Cash movements do not reach the
    // restaurant's listener, so the single notification counted below is from the cancellation.
    ASSERT_TRUE(pos.moveCash(600, "Reforço"));
    EXPECT_TRUE(rec().cancelOutbound(account, " Cliente desistiu "));
    EXPECT_EQ(notes, 1);
    // Cancelling puts a canceled sale with the one receipt on record, which gives the returned
    // 1000 a sale number to refer to.
    const SaleRecordPtr record = pos.sales().front();
    EXPECT_EQ(record->sale.status, SaleStatus::canceled);
    EXPECT_EQ(record->receipts.size(), 1);
    EXPECT_EQ(account->sale, record->sale.number);
    ASSERT_EQ(pos.returns().size(), 1);
    EXPECT_EQ(pos.returns()[0].amount, 1000);
    EXPECT_EQ(pos.returns()[0].sale, record->sale.number);

    EXPECT_TRUE(account->closed);
    EXPECT_EQ(account->cancel, "Cliente desistiu");
    EXPECT_EQ(r.closedAccounts(), QList<RestaurantAccountPtr>{account});
    EXPECT_TRUE(r.openOutbound().isEmpty());
    const KitchenOrderPtr sent = account->orders[0];
    // The queued work is called off. The live line takes the cancellation reason while the dropped
    // one keeps Trocado, and with both lines dropped the item total is 0.
    EXPECT_EQ(sent->routing, (KitchenRouting{{1, KitchenStatus::canceled}}));
    EXPECT_EQ(sent->items[0]->reason, "Cliente desistiu");
    EXPECT_EQ(sent->items[1]->reason, "Trocado");
    EXPECT_EQ(sent->sequence, 1);
    EXPECT_EQ(account->itemTotalCents(), 0);
    EXPECT_EQ(incomingNow(digital)->status, IncomingStatus::canceled);
    EXPECT_EQ(incomingNow(digital)->reason, "Cliente desistiu");
    const json::object audit = management.audit().front();
    EXPECT_EQ(looseString(audit, "action"), "Pedido cancelado");
    EXPECT_EQ(looseString(audit, "detail"), "Retirada #001 · Cliente desistiu");
    // The account is closed by now, so a second cancellation is refused and the money is not
    // returned twice.
    EXPECT_FALSE(rec().cancelOutbound(account, "De novo"));
}

TEST_F(IncomingTest, APaidOrderIsCancelledOnlyAfterItsMoneyWasReturned) {
    const RestaurantAccountPtr account = r.createOutbound(SaleMode::delivery, "Bia", "Rua B", "");
    ASSERT_TRUE(pos.openCash(0));
    account->draft.insert("pad-misto", line(seed(0), 2));
    sendDraft(account);
    // 2980 pays for two items at 1490 in full, so the register completes the sale. Its number is
    // then set on the account by hand, because the billing flow is not run here.
    pay(account, 2980);
    ASSERT_TRUE(account->receipts.size() == 1);
    const SaleRecordPtr record = pos.sales().front();
    ASSERT_EQ(record->sale.status, SaleStatus::completed);
    account->sale = record->sale.number;
    notes = 0;

    EXPECT_FALSE(rec().cancelOutbound(account, "Endereço errado"));
    // Giving back one of the two items returns half the money, which is not enough. The second
    // refund returns the rest, and then the cancellation goes through.
    ASSERT_TRUE(pos.refund(record, 0, 1, "Devolução", false));
    EXPECT_FALSE(rec().cancelOutbound(account, "Endereço errado"));  // half returned
    ASSERT_TRUE(pos.refund(record, 0, 1, "Devolução", false));
    EXPECT_EQ(notes, 0);
    const qsizetype sales = pos.sales().size();
    EXPECT_TRUE(rec().cancelOutbound(account, "Endereço errado"));
    // The money is already back, so cancelling records no further sale and the account keeps the
    // number of the paid one.
    EXPECT_EQ(pos.sales().size(), sales);
    EXPECT_EQ(account->sale, record->sale.number);
    EXPECT_TRUE(account->closed);
}

TEST_F(IncomingTest, OnlyUnfulfilledOutboundAccountsAreCancelled) {
    const RestaurantAccountPtr tab = rec().openNumberedTab(4, "Ana");
    const RestaurantAccountPtr visit = seated(1, {line(seed(0), 1)});
    const RestaurantAccountPtr served = r.createOutbound(SaleMode::counter, "Caio", "", "");
    served->orders.append(order({line(seed(0), 1)}, {{1, KitchenStatus::served}}));
    const RestaurantAccountPtr parked = r.createOutbound(SaleMode::pickup, "Duda", "", "");
    parked->pending = RestaurantPaymentAttempt{.amount = 100};
    const RestaurantAccountPtr empty = r.createOutbound(SaleMode::pickup, "Eva", "", "");
    notes = 0;

    // Each is refused for a different state: a numbered tab, a table visit, an order already
    // served and a payment attempt still pending.
    for (const RestaurantAccountPtr& refused : {tab, visit, served, parked})
        EXPECT_FALSE(rec().cancelOutbound(refused, "Motivo"));
    EXPECT_FALSE(rec().cancelOutbound(empty, "  "));
    EXPECT_EQ(notes, 0);
    // Nothing paid, nothing sent: cancelled without the register.
    EXPECT_TRUE(rec().cancelOutbound(empty, "Motivo"));
    EXPECT_EQ(empty->sale, std::nullopt);
    EXPECT_TRUE(pos.sales().isEmpty());
}

}  // namespace
