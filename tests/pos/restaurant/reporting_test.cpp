#include "fixture.h"

namespace {

class ReportingTest : public RestaurantTest {
  protected:
    RestaurantReporting& rep() { return r.reporting(); }

    // A completed register sale with one line per value, paid by Pix.
    SaleRecordPtr registerSale(const QList<qint64>& values) {
        if (!pos.session()) {
            EXPECT_TRUE(pos.openCash(0));
        }
        QList<SaleLine> lines;
        qint64 total = 0;
        for (qint64 value : values) {
            lines.append(SaleLine{
                .product =
                    Product{.code = QString("linha-%1").arg(lines.size()), .name = "Linha", .price = value},
                .quantity = 1});
            total += value;
        }
        EXPECT_TRUE(pos.recordServicePayment(total, 1, lines, PaymentMethod::pix, SaleMode::pickup, {},
                                             "Teste", std::nullopt));
        return pos.sales().front();
    }

    // Puts the account's payments on the sale, as billing leaves a settled bill.
    static void settle(const RestaurantAccountPtr& account, const SaleRecordPtr& record) {
        account->receipts = record->receipts;
        account->sale = record->sale.number;
    }

    json::object lastAudit() { return management.audit().front(); }

    // The back office starts every product with some stock; the tests set their own.
    void stockOf(const QString& code, qint64 quantity) {
        ASSERT_TRUE(management.adjustStock(code, quantity - management.stockFor(code), "Acerto"));
    }
};

TEST_F(ReportingTest, CountsAreRecordedThenApprovedOrDiscarded) {
    ASSERT_TRUE(management.saveProduct(
        Product{.code = "entrega-taxa", .name = "Taxa", .price = 100, .unit = ProductUnit::service}, false));
    stockOf("pad-misto", 10);
    notes = 0;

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

    waiterOnDuty();
    notes = 0;
    EXPECT_FALSE(rep().reviewInventory(count, true));
    EXPECT_FALSE(rep().reviewInventory(count, false));
    EXPECT_EQ(notes, 0);
    config().selectStaff(1);

    EXPECT_TRUE(rep().reviewInventory(count, true));
    EXPECT_FALSE(count->approved);  // replaced, not changed where it stands
    EXPECT_TRUE(countNow(1)->approved);
    EXPECT_EQ(management.stockFor("pad-misto"), 12);
    EXPECT_EQ(looseInt(management.stockMovements().front(), "quantity"), 2);
    EXPECT_EQ(looseString(management.stockMovements().front(), "reason"), "Inventário #1 · Fechamento");
    EXPECT_EQ(looseString(lastAudit(), "action"), "Contagem aprovada");
    EXPECT_EQ(looseString(lastAudit(), "detail"), "#1 · pad-misto");
    EXPECT_FALSE(rep().reviewInventory(countNow(1), false));
    EXPECT_FALSE(rep().reviewInventory(count, false));

    // Stock that moved after the count leaves only discarding.
    ASSERT_TRUE(rep().recordInventory("pad-misto", {{"Estoque", 12}}, "Conferência"));
    const RestaurantInventoryCountPtr moved = rep().inventoryCounts().front();
    ASSERT_TRUE(management.adjustStock("pad-misto", -1, "Venda"));
    const qsizetype movements = management.stockMovements().size();
    notes = 0;
    EXPECT_FALSE(rep().reviewInventory(moved, true));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(rep().reviewInventory(moved, false));
    EXPECT_TRUE(countNow(2)->discarded);
    EXPECT_EQ(looseString(lastAudit(), "action"), "Contagem descartada");
    EXPECT_EQ(management.stockMovements().size(), movements);

    // A count that matches the stock is approved without a movement.
    ASSERT_TRUE(rep().recordInventory("pad-misto", {{"Estoque", 11}}, "Conferência"));
    EXPECT_TRUE(rep().reviewInventory(rep().inventoryCounts().front(), true));
    EXPECT_EQ(management.stockMovements().size(), movements);
    EXPECT_EQ(rep().inventoryCounts().size(), 3);
    EXPECT_EQ(rep().inventoryCounts().back(), countNow(1));
}

TEST_F(ReportingTest, PreparationLossesLowerStockAndNoteTheTicket) {
    stockOf("pad-misto", 3);
    const RestaurantAccountPtr account = seated(1, {line(seed(0), 1)});
    const KitchenOrderPtr sent = account->orders[0];
    const qsizetype movements = management.stockMovements().size();
    notes = 0;

    EXPECT_FALSE(rep().recordWaste(sent, 1, "pad-misto", 0, "Queimou"));
    EXPECT_FALSE(rep().recordWaste(sent, 1, "pad-misto", 1, " "));
    EXPECT_FALSE(rep().recordWaste(sent, 2, "pad-misto", 1, "Queimou"));  // not routed there
    EXPECT_FALSE(rep().recordWaste(sent, 1, "pad-misto", 4, "Queimou"));  // beyond the stock
    EXPECT_FALSE(rep().recordWaste(sent, 1, "nada", 1, "Queimou"));
    EXPECT_FALSE(rep().recordWaste(nullptr, 1, "pad-misto", 1, "Queimou"));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(RestaurantTestAccess::kitchenIssues(r).isEmpty());
    EXPECT_EQ(management.stockMovements().size(), movements);

    EXPECT_TRUE(rep().recordWaste(sent, 1, "pad-misto", 2, " Queimou "));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(management.stockFor("pad-misto"), 1);
    EXPECT_EQ(looseString(management.stockMovements().front(), "reason"),
              "Perda · pedido #1 · Cozinha · Queimou");
    ASSERT_EQ(RestaurantTestAccess::kitchenIssues(r).size(), 1);
    const json::object issue = RestaurantTestAccess::kitchenIssues(r).front();
    EXPECT_EQ(looseInt(issue, "order"), 1);
    EXPECT_EQ(looseString(issue, "type"), "Perda de preparo");
    EXPECT_EQ(looseString(issue, "detail"), "pad-misto · Queimou");
    EXPECT_EQ(looseString(issue, "operator"), management.operatorName());
    EXPECT_EQ(looseString(issue, "at"), at(12).toText());
    EXPECT_EQ(looseString(lastAudit(), "action"), "Perda de preparo");
    EXPECT_EQ(looseString(lastAudit(), "detail"), "#1 · pad-misto · Queimou");
}

TEST_F(ReportingTest, SettlementsNetReturnsAndAreReconciledByAManager) {
    config().setRestaurantOptions(false, true, false, false);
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
    settle(paidAccount, sale);
    settle(freeAccount, registerSale({700}));

    QList<MarketplaceSettlement> rows = r.reporting().marketplaceSettlements();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].order, paidOrder);
    EXPECT_EQ(rows[0].account, paidAccount);
    EXPECT_EQ(rows[0].net, 5000);
    EXPECT_EQ(rows[0].fee, 600);
    EXPECT_EQ(rows[0].reconciled, std::nullopt);

    ASSERT_TRUE(pos.refund(sale, 1, std::nullopt, "Item faltou", false));
    rows = rep().marketplaceSettlements();
    EXPECT_EQ(rows[0].net, 4000);
    EXPECT_EQ(rows[0].fee, 480);

    waiterOnDuty();
    notes = 0;
    EXPECT_FALSE(rep().reconcileMarketplace(paidOrder, 3520));
    config().selectStaff(1);
    notes = 0;
    EXPECT_FALSE(rep().reconcileMarketplace(paidOrder, -1));
    EXPECT_FALSE(rep().reconcileMarketplace(openOrder, 100));
    EXPECT_FALSE(rep().reconcileMarketplace(freeOrder, 100));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(rep().reconcileMarketplace(paidOrder, 3520));
    EXPECT_FALSE(rep().reconcileMarketplace(paidOrder, 3520));
    EXPECT_EQ(looseString(lastAudit(), "action"), "Repasse conferido");
    EXPECT_EQ(looseString(lastAudit(), "detail"), "M-1");
    EXPECT_TRUE(rep().reconcileMarketplace(paidOrder, 3400));
    EXPECT_EQ(rep().marketplaceSettlements()[0].reconciled, 3400);
    EXPECT_EQ(notes, 2);
}

TEST_F(ReportingTest, ServiceIsSharedByWhatWasKept) {
    const auto dish =
        std::make_shared<const MenuItem>(MenuItem{.code = "prato", .name = "Prato", .price = 10000});
    const RestaurantAccountPtr account = seated(1, {line(dish, 1)});
    account->servicePercent = 10;
    account->tip = 500;
    ASSERT_EQ(account->tabCents(), 11500);
    EXPECT_EQ(rep().serviceFor(account), 0);  // nothing paid yet

    const SaleRecordPtr sale = registerSale({9200, 2300});
    settle(account, sale);
    EXPECT_EQ(rep().serviceFor(account), 1500);
    ASSERT_TRUE(pos.refund(sale, 1, std::nullopt, "Devolução", false));
    EXPECT_EQ(rep().serviceFor(account), 1200);
    ASSERT_TRUE(pos.refund(sale, 0, std::nullopt, "Devolução", false));
    EXPECT_EQ(rep().serviceFor(account), 0);
    EXPECT_EQ(rep().serviceFor(nullptr), 0);
}

TEST_F(ReportingTest, VisitsListClosedThenTablesInFloorOrderThenOpenOrders) {
    r.open(table(3));
    r.open(table(1));
    const RestaurantAccountPtr first = r.createOutbound(SaleMode::counter, "A", "", "");
    const RestaurantAccountPtr second = r.createOutbound(SaleMode::pickup, "B", "", "");
    const RestaurantAccountPtr third = r.createOutbound(SaleMode::pickup, "C", "", "");
    const RestaurantAccountPtr fourth = r.createOutbound(SaleMode::counter, "D", "", "");
    ASSERT_TRUE(r.reception().cancelOutbound(second, "Desistiu"));
    ASSERT_TRUE(r.reception().cancelOutbound(first, "Desistiu"));

    EXPECT_EQ(rep().visits(),
              (QList<RestaurantAccountPtr>{first, second, table(1), table(3), fourth, third}));
}

}  // namespace
