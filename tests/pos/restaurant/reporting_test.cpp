/*
 * Drives the restaurant's reporting against a live register and back office: stock counts,
 * preparation losses, marketplace settlements, kept service, the order of visits and the visit
 * report. The first fixture makes register sales and attaches them to accounts, so that a refund
 * at the register can be followed into the figures. The second one adds closed visits by hand and
 * builds reports from a capture of the restaurant. Many tests set notes to zero, try the refused
 * calls first and expect it to stay there, then make the accepted call and look at stock, audit
 * and records.
 */
#include "fixture.h"

#include "pos/restaurant/restaurant_visit_report.h"

namespace {

class ReportingTest : public RestaurantTest {
  protected:
    RestaurantReporting& rep() { return r.reporting(); }

    // A completed register sale with one line per value, paid by Pix.
    SaleRecordPtr registerSale(const QList<qint64>& values) {
        if (!pos.session()) {
            // A fatal assertion cannot be used in a function that returns a value, so the helper
            // records a failure and carries on. The cash is opened just for the first sale, since
            // a test may make several.
            EXPECT_TRUE(pos.openCash(0));
        }
        QList<SaleLine> lines;
        qint64 total = 0;
        for (qint64 value : values) {
            // The list grows with each line, so its size gives every product a code of its own:
            // linha-0, linha-1 and so on. The position in the list is also what the tests use to
            // refund one line.
            lines.append(SaleLine{
                .product =
                    Product{.code = QString("linha-%1").arg(lines.size()), .name = "Linha", .price = value},
                .quantity = 1});
            total += value;
        }
        EXPECT_TRUE(pos.recordServicePayment(total, 1, lines, PaymentMethod::pix, SaleMode::pickup, {},
                                             "Teste", std::nullopt));
        // The register keeps its newest sale at the front, so this is the one just made.
        return pos.sales().front();
    }

    // Puts the account's payments on the sale, as billing leaves a settled bill.
    static void settle(const RestaurantAccountPtr& account, const SaleRecordPtr& record) {
        // Both steps belong together: the receipts make the account paid, and the number ties it
        // to the register sale in which later refunds are made.
        account->receipts = record->receipts;
        account->sale = record->sale.number;
    }

    json::object lastAudit() { return management.audit().front(); }

    // The back office starts every product with some stock; the tests set their own.
    void stockOf(const QString& code, qint64 quantity) {
        // The back office takes a change and not a target, so the wanted quantity is turned into a
        // difference first: from 4 to 10 it is 6.
        ASSERT_TRUE(management.adjustStock(code, quantity - management.stockFor(code), "Acerto"));
    }
};

TEST_F(ReportingTest, CountsAreRecordedThenApprovedOrDiscarded) {
    // A service has no stock to count, which gives the table below one product that exists and
    // must still be refused.
    ASSERT_TRUE(management.saveProduct(
        Product{.code = "entrega-taxa", .name = "Taxa", .price = 100, .unit = ProductUnit::service}, false));
    stockOf("pad-misto", 10);
    notes = 0;

    // Each row breaks one rule: no parts, a negative part, a blank reason, an unknown product, a
    // service, and parts whose sum does not fit in 64 bits. The negative row adds up to 4, so the
    // parts have to be checked one by one and not by their total.
    const struct {
        QString code;
        OrderedMap<QString, qint64> parts;
        QString reason;
    } refused[] = {
        {"pad-misto", {}, "Fechamento"},
        {"pad-misto", {{"Estoque", 5}, {"Cozinha", -1}}, "Fechamento"},
        {"pad-misto", {{"Estoque", 5}}, "  "},
        {"nada", {{"Estoque", 5}}, "Fechamento"},
        {"entrega-taxa", {{"Estoque", 5}}, "Fechamento"},
        {"pad-misto", {{"Estoque", std::numeric_limits<qint64>::max()}, {"Cozinha", 1}}, "Fechamento"},
    };
    for (const auto& c : refused) EXPECT_FALSE(rep().recordInventory(c.code, c.parts, c.reason));
    EXPECT_EQ(notes, 0);

    // The parts add up to 12 against a stock of 10, which gives the difference of 2 below. The
    // reason is stored without its outer spaces, as the audit detail shows.
    ASSERT_TRUE(rep().recordInventory("pad-misto", {{"Estoque", 7}, {"Cozinha", 5}}, " Fechamento "));
    EXPECT_EQ(notes, 1);
    const RestaurantInventoryCountPtr count = rep().inventoryCounts().front();
    EXPECT_EQ(count->id, 1);
    EXPECT_EQ(count->previous, 10);
    EXPECT_EQ(count->difference(), 2);
    EXPECT_EQ(count->at, at(12));
    EXPECT_EQ(looseString(lastAudit(), "action"), "Contagem registrada");
    EXPECT_EQ(looseString(lastAudit(), "detail"), "pad-misto · Fechamento");
    EXPECT_FALSE(
        rep().recordInventory("pad-misto", {{"Estoque", 1}}, "Outra"));  // one open count per product

    // The waiter may neither approve nor discard, and the attempts leave the count open for staff
    // member 1, who is selected again afterwards.
    waiterOnDuty();
    notes = 0;
    EXPECT_FALSE(rep().reviewInventory(count, true));
    EXPECT_FALSE(rep().reviewInventory(count, false));
    EXPECT_EQ(notes, 0);
    config().selectStaff(1);

    EXPECT_TRUE(rep().reviewInventory(count, true));
    EXPECT_FALSE(count->approved);  // replaced, not changed where it stands
    EXPECT_TRUE(countNow(1)->approved);
    // Recording the count left the stock alone; approval is what moves it, by the difference of 2.
    EXPECT_EQ(management.stockFor("pad-misto"), 12);
    EXPECT_EQ(looseInt(management.stockMovements().front(), "quantity"), 2);
    EXPECT_EQ(looseString(management.stockMovements().front(), "reason"), "Inventário #1 · Fechamento");
    EXPECT_EQ(looseString(lastAudit(), "action"), "Contagem aprovada");
    EXPECT_EQ(looseString(lastAudit(), "detail"), "#1 · pad-misto");
    EXPECT_FALSE(rep().reviewInventory(countNow(1), false));
    // This pointer is the record as it was before approval and still reads as open, so the refusal
    // has to come from the current record with the same id.
    EXPECT_FALSE(rep().reviewInventory(count, false));

    // Stock that moved after the count leaves only discarding.
    ASSERT_TRUE(rep().recordInventory("pad-misto", {{"Estoque", 12}}, "Conferência"));
    const RestaurantInventoryCountPtr moved = rep().inventoryCounts().front();
    // The count was taken against 12 and the stock is now 11. Applying a difference of 0 would
    // confirm a figure that no longer holds.
    ASSERT_TRUE(management.adjustStock("pad-misto", -1, "Venda"));
    const qsizetype movements = management.stockMovements().size();
    notes = 0;
    EXPECT_FALSE(rep().reviewInventory(moved, true));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(rep().reviewInventory(moved, false));
    EXPECT_TRUE(countNow(2)->discarded);
    EXPECT_EQ(looseString(lastAudit(), "action"), "Contagem descartada");
    // Discarding writes to the audit but must not touch the stock.
    EXPECT_EQ(management.stockMovements().size(), movements);

    // A count that matches the stock is approved without a movement.
    ASSERT_TRUE(rep().recordInventory("pad-misto", {{"Estoque", 11}}, "Conferência"));
    // Counted and current stock are both 11, so the difference is zero and there is nothing to
    // move.
    EXPECT_TRUE(rep().reviewInventory(rep().inventoryCounts().front(), true));
    EXPECT_EQ(management.stockMovements().size(), movements);
    EXPECT_EQ(rep().inventoryCounts().size(), 3);
    // Counts are listed newest first, so the first one ends up last, in its approved version.
    EXPECT_EQ(rep().inventoryCounts().back(), countNow(1));
}

TEST_F(ReportingTest, PreparationLossesLowerStockAndNoteTheTicket) {
    stockOf("pad-misto", 3);
    const RestaurantAccountPtr account = seated(1, {line(seed(0), 1)});
    const KitchenOrderPtr sent = account->orders[0];
    const qsizetype movements = management.stockMovements().size();
    notes = 0;

    // The refusals cover a zero quantity, a blank reason, a station the ticket was not sent to, 4
    // units from a stock of 3, an unknown product and no ticket at all.
    EXPECT_FALSE(rep().recordWaste(sent, 1, "pad-misto", 0, "Queimou"));
    EXPECT_FALSE(rep().recordWaste(sent, 1, "pad-misto", 1, " "));
    EXPECT_FALSE(rep().recordWaste(sent, 2, "pad-misto", 1, "Queimou"));  // not routed there
    EXPECT_FALSE(rep().recordWaste(sent, 1, "pad-misto", 4, "Queimou"));  // beyond the stock
    EXPECT_FALSE(rep().recordWaste(sent, 1, "nada", 1, "Queimou"));
    EXPECT_FALSE(rep().recordWaste(nullptr, 1, "pad-misto", 1, "Queimou"));
    EXPECT_EQ(notes, 0);
    // A refused loss must leave no half-done work: neither a note on the kitchen's list nor a
    // stock movement.
    EXPECT_TRUE(RestaurantTestAccess::kitchenIssues(r).isEmpty());
    EXPECT_EQ(management.stockMovements().size(), movements);

    EXPECT_TRUE(rep().recordWaste(sent, 1, "pad-misto", 2, " Queimou "));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(management.stockFor("pad-misto"), 1);
    // The movement's reason is put together from the ticket number, the station's name and the
    // trimmed reason, so the loss can be traced from the stock side alone.
    EXPECT_EQ(looseString(management.stockMovements().front(), "reason"),
              "Perda · pedido #1 · Cozinha · Queimou");
    ASSERT_EQ(RestaurantTestAccess::kitchenIssues(r).size(), 1);
    const json::object issue = RestaurantTestAccess::kitchenIssues(r).front();
    EXPECT_EQ(looseInt(issue, "order"), 1);
    EXPECT_EQ(looseString(issue, "type"), "Perda de preparo");
    EXPECT_EQ(looseString(issue, "detail"), "pad-misto · Queimou");
    EXPECT_EQ(looseString(issue, "operator"), management.operatorName());
    // The issue is kept as JSON, so its time is compared as text.
    EXPECT_EQ(looseString(issue, "at"), at(12).toText());
    EXPECT_EQ(looseString(lastAudit(), "action"), "Perda de preparo");
    EXPECT_EQ(looseString(lastAudit(), "detail"), "#1 · pad-misto · Queimou");
}

TEST_F(ReportingTest, SettlementsNetReturnsAndAreReconciledByAManager) {
    config().setRestaurantOptions(false, true, false, false);
    // Puts one marketplace order through reception and accepts it. The order is read again after
    // acceptance, since the tests need the record as it stands now and not the one handed in.
    auto digital = [&](const QString& reference, qint64 fee) {
        auto order =
            std::make_shared<IncomingRestaurantOrder>(IncomingRestaurantOrder{.provider = "Marketplace",
                                                                              .reference = reference,
                                                                              .customer = "Cliente",
                                                                              .sku = "pad-misto",
                                                                              .quantity = 1,
                                                                              .feePercent = fee});
        EXPECT_EQ(r.reception().addIncoming(order), order);
        const RestaurantAccountPtr account = r.reception().acceptIncoming(order, true);
        return std::make_pair(incomingNow(order), account);
    };
    const auto [paidOrder, paidAccount] = digital("M-1", 12);
    const auto [freeOrder, freeAccount] = digital("M-2", 0);
    const IncomingRestaurantOrderPtr openOrder = digital("M-3", 12).first;  // never paid
    const SaleRecordPtr sale = registerSale({4000, 1000});
    // Both accounts are now settled by their own sales, while M-3 has an account without any
    // payment.
    settle(paidAccount, sale);
    settle(freeAccount, registerSale({700}));

    QList<MarketplaceSettlement> rows = r.reporting().marketplaceSettlements();
    // Only M-1 is both paid and subject to a fee; M-2 has a fee of zero and M-3 was never paid.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].order, paidOrder);
    EXPECT_EQ(rows[0].account, paidAccount);
    EXPECT_EQ(rows[0].net, 5000);
    // 12 % of 5000 is 600.
    EXPECT_EQ(rows[0].fee, 600);
    EXPECT_EQ(rows[0].reconciled, std::nullopt);

    // The second line, worth 1000, is given back. The fee follows what was kept: 12 % of 4000 is
    // 480.
    ASSERT_TRUE(pos.refund(sale, 1, std::nullopt, "Item faltou", false));
    rows = rep().marketplaceSettlements();
    EXPECT_EQ(rows[0].net, 4000);
    EXPECT_EQ(rows[0].fee, 480);

    waiterOnDuty();
    notes = 0;
    // 3520 is what should arrive after the fee, 4000 - 480, so the amount is right and the refusal
    // comes from who is on duty.
    EXPECT_FALSE(rep().reconcileMarketplace(paidOrder, 3520));
    config().selectStaff(1);
    // Set to zero again after the change of staff, so that the final count covers the
    // reconciliations alone.
    notes = 0;
    EXPECT_FALSE(rep().reconcileMarketplace(paidOrder, -1));
    EXPECT_FALSE(rep().reconcileMarketplace(openOrder, 100));
    EXPECT_FALSE(rep().reconcileMarketplace(freeOrder, 100));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(rep().reconcileMarketplace(paidOrder, 3520));
    // Repeating the same amount changes nothing and is refused, whereas a different one, as below,
    // replaces the earlier figure.
    EXPECT_FALSE(rep().reconcileMarketplace(paidOrder, 3520));
    EXPECT_EQ(looseString(lastAudit(), "action"), "Repasse conferido");
    EXPECT_EQ(looseString(lastAudit(), "detail"), "M-1");
    EXPECT_TRUE(rep().reconcileMarketplace(paidOrder, 3400));
    EXPECT_EQ(rep().marketplaceSettlements()[0].reconciled, 3400);
    // Two accepted calls gave two notes; the repeated one in between gave none.
    EXPECT_EQ(notes, 2);
}

TEST_F(ReportingTest, ServiceIsSharedByWhatWasKept) {
    const auto dish =
        std::make_shared<const MenuItem>(MenuItem{.code = "prato", .name = "Prato", .price = 10000});
    const RestaurantAccountPtr account = seated(1, {line(dish, 1)});
    account->servicePercent = 10;
    account->tip = 500;
    // 10000 + 10 % service + 500 tip = 11500, of which 1500 is service in the wider sense.
    ASSERT_EQ(account->tabCents(), 11500);
    EXPECT_EQ(rep().serviceFor(account), 0);  // nothing paid yet

    // The two lines add up to the tab, and the second is exactly a fifth of it, which keeps the
    // shares free of rounding.
    const SaleRecordPtr sale = registerSale({9200, 2300});
    settle(account, sale);
    EXPECT_EQ(rep().serviceFor(account), 1500);
    ASSERT_TRUE(pos.refund(sale, 1, std::nullopt, "Devolução", false));
    // 9200 of 11500 was kept, that is 80 %, and 80 % of 1500 is 1200.
    EXPECT_EQ(rep().serviceFor(account), 1200);
    ASSERT_TRUE(pos.refund(sale, 0, std::nullopt, "Devolução", false));
    EXPECT_EQ(rep().serviceFor(account), 0);
    // Without an account the answer is zero, not a failure.
    EXPECT_EQ(rep().serviceFor(nullptr), 0);
}

TEST_F(ReportingTest, VisitsListClosedThenTablesInFloorOrderThenOpenOrders) {
    // Table 3 is opened before table 1, so the expected list can come from the floor's order and
    // not from the time of opening.
    r.open(table(3));
    r.open(table(1));
    const RestaurantAccountPtr first = r.createOutbound(SaleMode::counter, "A", "", "");
    const RestaurantAccountPtr second = r.createOutbound(SaleMode::pickup, "B", "", "");
    const RestaurantAccountPtr third = r.createOutbound(SaleMode::pickup, "C", "", "");
    const RestaurantAccountPtr fourth = r.createOutbound(SaleMode::counter, "D", "", "");
    // The second order is canceled before the first. Closed visits are listed latest first, so the
    // first one leads.
    ASSERT_TRUE(r.reception().cancelOutbound(second, "Desistiu"));
    ASSERT_TRUE(r.reception().cancelOutbound(first, "Desistiu"));

    // Among the orders still open, the fourth comes before the third although it was created
    // later.
    EXPECT_EQ(rep().visits(),
              (QList<RestaurantAccountPtr>{first, second, table(1), table(3), fourth, third}));
}

// ---- the visit report ----------------------------------------------------------------------------------

class VisitReportTest : public ReportingTest {
  protected:
    // A closed table visit as billing leaves it (billing appends: the engine keeps them oldest first).
    RestaurantAccountPtr closedVisit(qint64 visit, const QString& area, std::optional<Moment> started,
                                     const QString& responsible = "Ana") {
        // The account is built directly and not taken through a real visit, so a test can choose
        // any area, start and responsible person, including none.
        auto account = RestaurantAccount::create(visit, SaleMode::table,
                                                 {.tableId = 1, .tableLabel = QString("Mesa %1").arg(visit)});
        account->visit = visit;
        account->closed = true;
        account->areaLabel = area;
        account->started = started;
        account->operator_ = responsible;
        // The list holds the same pointer that is returned, so a test can still change the visit
        // after it has been added.
        RestaurantTestAccess::closed(r).append(account);
        return account;
    }

    VisitReport report(std::optional<ReportPeriod> period = std::nullopt, qsizetype first = 30) {
        // The figures are computed from a capture of the restaurant, not from the restaurant
        // itself. The limit applies to the visits shown, not to those counted.
        return visitReport(VisitReportInput::capture(r, period), first);
    }

    // Both ends are the same date and the period includes them, so it covers one full day, the one
    // on which at places its times by default.
    const ReportPeriod tenth{QDate(2026, 3, 10), QDate(2026, 3, 10)};
};

TEST_F(VisitReportTest, DiningRoomCountsClosedTableVisitsPerArea) {
    closedVisit(1, "Salão", at(12));
    closedVisit(2, "Salão", at(13));
    closedVisit(3, "Terraço", at(13));  // an area no longer on the floor keeps a row of its own
    closedVisit(4, "", at(13));
    closedVisit(5, "Salão", at(13, 0, 11));
    closedVisit(6, "Salão", std::nullopt);
    // This visit is a tab and the next one began as a pickup; neither counts as a table visit,
    // although both are closed and lie in Salão.
    closedVisit(7, "Salão", at(13))->tabNumber = 20;
    closedVisit(8, "Salão", at(13))->origin = SaleMode::pickup;
    seated(3);
    table(3)->areaLabel = "Salão";

    using Area = VisitReport::Area;
    // The numbers are tables in use, tables in the area and closed visits. Salão has visits 1, 2,
    // 5 and 6; visit 4 has no area and gets no row. Areas on the floor come first, and Terraço
    // follows with no tables.
    EXPECT_EQ(report().floor, (QList<Area>{{"Salão", 1, 6, 4}, {"Varanda", 0, 2, 0}, {"Terraço", 0, 0, 1}}));
    // A period leaves out the other day and the visit without a start.
    EXPECT_EQ(report(tenth).floor,
              (QList<Area>{{"Salão", 1, 6, 2}, {"Varanda", 0, 2, 0}, {"Terraço", 0, 0, 1}}));
}

TEST_F(VisitReportTest, PreparationRoundsCountOncePerSourceAndCancellationsByReason) {
    const auto timed = [](qint64 sequence, std::optional<qint64> from, qint64 seconds, qint64 station = 1) {
        // The leading colons reach the fixture's helper, which the local variable of the same name
        // would otherwise hide. The ticket is copied into a mutable one so that its times can be
        // set.
        auto order =
            std::make_shared<KitchenOrder>(*::order({line(seed(0), 1)}, {{station, KitchenStatus::ready}}));
        order->sequence = sequence;
        order->transferredFrom = from;
        order->prepStarted.insert(station, at(12));
        order->readyAt.insert(station, at(12).addSecs(seconds));
        return order;
    };
    const auto canceled = [](const QString& reason, qint64 id) {
        return std::make_shared<const TableItem>(
            TableItem{.menu = seed(0), .quantity = 1, .reason = reason, .id = id});
    };
    seated(3);
    // 90 s and 150 s at the kitchen; the moved copy of the first order is not a round of its own.
    table(3)->orders = {timed(1, std::nullopt, 90), timed(2, std::nullopt, 150), timed(3, 1, 90)};

    // A station no longer configured, and a time of a station the order was not routed to.
    const auto gone = timed(4, std::nullopt, 30, 9);
    // These 600 seconds belong to station 1, but the ticket was routed to station 9 alone. If they
    // were counted, Cozinha would show 840 seconds in 3 rounds.
    gone->prepStarted.insert(1, at(12));
    gone->readyAt.insert(1, at(12).addSecs(600));
    auto cancellations = std::make_shared<KitchenOrder>(*order(
        {canceled("Cliente desistiu", 1), canceled("Erro de pedido", 2), canceled("Cliente desistiu", 3)}));
    cancellations->sequence = 5;
    auto nextDay = std::make_shared<KitchenOrder>(*order({canceled("Outro dia", 4)}));
    nextDay->sequence = 6;
    // The ticket falls on the 11th although its visit began on the 10th, which separates the
    // ticket's own time from that of the visit.
    nextDay->at = at(12, 0, 11);
    closedVisit(1, "Salão", at(12))->orders = {nextDay, gone, cancellations};

    using Station = VisitReport::Station;
    using Reasons = QList<std::pair<QString, qint64>>;
    const VisitReport all = report();
    // Cozinha adds up 90 + 150 = 240 seconds in 2 rounds. Station 9 has no configured name, so its
    // number serves as the label.
    EXPECT_EQ(all.preparation, (QList<Station>{{"Cozinha", 240, 2}, {"Praça 9", 30, 1}}));
    // The most frequent reason comes first. The ticket with Outro dia stands first in the visit
    // yet last here, so equal counts do not follow the order of the tickets.
    EXPECT_EQ(all.cancellations, (Reasons{{"Cliente desistiu", 2}, {"Erro de pedido", 1}, {"Outro dia", 1}}));
    // Kitchen orders follow the period by their own time.
    EXPECT_EQ(report(tenth).cancellations, (Reasons{{"Cliente desistiu", 2}, {"Erro de pedido", 1}}));
    // The only ticket of the 11th was never timed, so no station has anything to show.
    EXPECT_TRUE(report(ReportPeriod{QDate(2026, 3, 11), QDate(2026, 3, 11)}).preparation.isEmpty());
}

TEST_F(VisitReportTest, ServicePerResponsibleAndTheFirstVisitsNewestFirst) {
    // Each visit starts an hour after the one before and is paid by a receipt of its own, which
    // lets the tip count in full unless a register refund says otherwise.
    const auto paid = [&](qint64 visit, const QString& name, qint64 tip, qint64 paidCents) {
        auto account = closedVisit(visit, "Salão", at(12 + int(visit)), name);
        account->sale = 900 + visit;
        account->tip = tip;
        account->receipts = {receipt(paidCents)};
        return account;
    };
    paid(1, "Ana", 500, 5500);
    const RestaurantAccountPtr bia = paid(2, "Bia", 300, 1000);
    paid(3, "Ana", 200, 1000);
    paid(4, "", 900, 1000);  // nobody responsible: not listed
    // Bia's visit paid a register sale of which 300 of 1000 came back: she keeps 70 % of her tip.
    const SaleRecordPtr sale = registerSale({700, 300});
    // Replaces the receipt and the sale number that the helper gave Bia's visit, so that the
    // refund below reaches it.
    settle(bia, sale);
    ASSERT_TRUE(pos.refund(sale, 1, std::nullopt, "Devolução", false));
    r.open(table(2));
    const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, "B", "", "");

    // A limit of 2 shortens the list of visits but not the totals: Ana's 700 still includes the
    // 500 from visit 1, which is not shown.
    const VisitReport shown = report(std::nullopt, 2);
    // Ana keeps 500 + 200 in full, and Bia 70 % of 300, which is 210.
    EXPECT_EQ(shown.service, (QList<std::pair<QString, qint64>>{{"Ana", 700}, {"Bia", 210}}));
    // Four closed visits, the open table and the pickup.
    EXPECT_EQ(shown.visitCount, 6);
    ASSERT_EQ(shown.visits.size(), 2);
    // Visit 4 is missing from the service list for want of a name, but it still appears among the
    // visits.
    EXPECT_EQ(shown.visits[0].engine->visit, 4);
    EXPECT_EQ(shown.visits[1].engine->visit, 3);

    // The visits are the engine's, in its order; those in service are read from a copy.
    const QList<VisitReportInput::Visit> visits = VisitReportInput::capture(r, std::nullopt).visits();
    QList<RestaurantAccountPtr> engines;
    for (const VisitReportInput::Visit& visit : visits) engines.append(visit.engine);
    // The pointers are compared, so these have to be the very same accounts in the same order, not
    // equal ones.
    EXPECT_EQ(engines, rep().visits());
    ASSERT_EQ(visits.size(), 6);
    EXPECT_EQ(visits[4].engine, table(2));
    // The visit in service pairs the live account with a separate one to read from; the shared
    // visit number checked next shows that both stand for the same visit.
    EXPECT_NE(visits[4].account, table(2));
    EXPECT_EQ(visits[4].account->visit, table(2)->visit);
    EXPECT_EQ(visits[5].engine, pickup);
}

}  // namespace
