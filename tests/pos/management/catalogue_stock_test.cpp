/*
 * Drives the catalogue, stock and contacts of a ManagementController through the ManagementTest
 * fixture and reads back what was stored. An accepted change is looked for in the data, in the
 * audit log and in the notification count notes; a refused one must leave them as they were.
 * Movements, titles and audit entries come newest first, while products and contacts keep the
 * order in which they were added. The last test sells through the counter engine pos, whose sales
 * and returns move the same stock.
 */
#include "fixture.h"

namespace {

// Keeps list order, so one comparison checks which products are there, their order and the absence
// of duplicates.
QStringList codes(const QList<Product>& products) {
    QStringList out;
    for (const Product& p : products) out << p.code;
    return out;
}

TEST_F(ManagementTest, ConstructionOpensStockForGoodsOnlyWithoutNoticeOrAudit) {
    const QList<json::object> moves = m.stockMovements();
    ASSERT_EQ(moves.size(), 3);  // P1, FAR and PAO; the service gets none
    // Newest first: the last catalogue product comes first.
    EXPECT_EQ(text(moves[0], "code"), "PAO");
    EXPECT_EQ(text(moves[2], "code"), "P1");
    // Stock is counted in the product's own small unit: 50 for pieces, but 50000 for the kilogram
    // product, whose recipe use is given in grams.
    EXPECT_EQ(looseInt(moves[1], "quantity"), 50000);
    EXPECT_EQ(text(moves[1], "reason"), "Saldo inicial");
    // Collects the keys in stored order, since the order in which a movement is written is part of
    // the check.
    const auto keys = [](const json::object& o) {
        QStringList out;
        for (const auto& kv : o) out << fromJson(kv.key());
        return out;
    };
    EXPECT_EQ(keys(moves[0]), QStringList({"code", "quantity", "reason", "at"}));
    EXPECT_EQ(m.stockFor("P1"), 50);
    EXPECT_EQ(m.stockFor("S1"), 0);
    // Opening movements are no operator action, so they leave no audit entry.
    EXPECT_TRUE(m.audit().isEmpty());
    EXPECT_EQ(notes, 0);
}

// A code keeps the place where it first appeared, while the last product given for it supplies the
// contents. A, B, A becomes A, B with the second A's price of 900. Editing P1 changes its price at
// index 0, and only the unknown code NEW is appended.
TEST_F(ManagementTest, CatalogueKeepsFirstPlaceForRepeatedAndEditedCodes) {
    PosController other("Bia");
    Product second = piece("A", 900);
    ManagementController repeated(other, {piece("A"), piece("B"), second});
    EXPECT_EQ(codes(repeated.products()), QStringList({"A", "B"}));
    EXPECT_EQ(repeated.products()[0].price, 900);

    Product edited = piece("P1", 777);
    ASSERT_TRUE(m.saveProduct(edited, true));
    ASSERT_TRUE(m.saveProduct(piece("NEW"), false));
    EXPECT_EQ(codes(m.products()), QStringList({"P1", "FAR", "S1", "PAO", "NEW"}));
    EXPECT_EQ(m.products()[0].price, 777);
    EXPECT_EQ(notes, 2);
    const QList<json::object> audit = m.audit();
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(text(audit[0], "action"), "Produto cadastrado");
    EXPECT_EQ(text(audit[0], "detail"), "NEW");
    EXPECT_EQ(text(audit[1], "action"), "Produto atualizado");
    EXPECT_EQ(text(audit[1], "operator"), "Operador de teste");
}

// Each row breaks one rule on an otherwise valid product, so a failure points to that rule; what
// names the row in the output.
TEST_F(ManagementTest, SaveProductRefusalsChangeNothing) {
    Product barcoded = piece("BC");
    barcoded.barcode = "789";
    ASSERT_TRUE(m.saveProduct(barcoded, false));
    // Saving BC notified once. Clearing the count lets the check after the loop expect 0.
    notes = 0;

    Product blankName = piece("X");
    blankName.name = "   ";
    Product noPrice = piece("X", 0);
    Product negativeCost = piece("X");
    negativeCost.cost = -1;
    Product sameBarcode = piece("X");
    sameBarcode.barcode = "789";
    Product emptyCode = piece("");
    Product offerAbovePrice = piece("X", 500);
    offerAbovePrice.offerQuantity = 3;
    offerAbovePrice.offerPrice = 501;
    Product freeOffer = offerAbovePrice;
    freeOffer.offerPrice = 0;
    Product negativeOffer = piece("X");
    negativeOffer.offerQuantity = -1;
    const struct {
        const char* what;
        Product product;
        bool editing;
    } refused[] = {
        {"empty code", emptyCode, false},
        {"blank name", blankName, false},
        {"price 0", noPrice, false},
        {"negative cost", negativeCost, false},
        {"new with an existing code", piece("P1"), false},
        {"editing an unknown code", piece("X"), true},
        {"unit changed", kilo("P1"), true},
        {"barcode of another product", sameBarcode, false},
        {"offer above the price", offerAbovePrice, false},
        {"offer for nothing", freeOffer, false},
        {"negative offer quantity", negativeOffer, false},
    };
    for (const auto& c : refused) {
        // The question and the action must agree, or a caller that asks first would hear yes and
        // then be refused.
        EXPECT_FALSE(m.canSaveProduct(c.product, c.editing)) << c.what;
        EXPECT_FALSE(m.saveProduct(c.product, c.editing)) << c.what;
    }
    // The four fixture products plus BC, whose save also wrote the single audit entry.
    EXPECT_EQ(m.products().size(), 5);
    EXPECT_EQ(m.audit().size(), 1);
    EXPECT_EQ(notes, 0);

    // Its own barcode on the same code, and empty barcodes, are never in the way.
    barcoded.price = 600;
    EXPECT_TRUE(m.saveProduct(barcoded, true));
    EXPECT_TRUE(m.saveProduct(piece("Y"), false));
}

// Needs are summed by code, and recipe use is rounded up for each line before the sum. 3 loaves
// take 3 × 250 ÷ 4 = 187.5, so 188, and the one loaf of FORA takes 62.5, so 63. Rounding once for
// all 4 loaves would give 250 instead of 251. P1 stands in two lines, 2 + 1 = 3.
TEST_F(ManagementTest, StockNeededRoundsRecipesUpAndSkipsUncountedProducts) {
    Product stranger = bread();
    stranger.code = "FORA";  // not in the catalogue: only its components count
    stranger.tracksStock = true;
    const auto needs = m.stockNeeded(
        {SaleLine{.product = bread(), .quantity = 3}, SaleLine{.product = piece("P1"), .quantity = 2},
         SaleLine{.product = stranger, .quantity = 1}, SaleLine{.product = service("S1"), .quantity = 1},
         SaleLine{.product = piece("P1"), .quantity = 1}});
    std::vector<std::pair<QString, qint64>> got(needs.begin(), needs.end());
    // PAO, FORA and S1 get no entry at all, not even one of 0.
    std::vector<std::pair<QString, qint64>> want{{"FAR", 188 + 63}, {"P1", 3}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(m.canSupply({}));
}

// A yield of 0 or less is read as 1 when the need is worked out, which avoids dividing by zero: 3
// × 250 ÷ 1 = 750. The substitution belongs to the calculation, not to the save, so the stored
// product keeps its 0.
TEST_F(ManagementTest, RecipeYieldBelowOneCountsAsOneAndIsKept) {
    Product odd = bread();
    odd.recipeYield = 0;
    ASSERT_TRUE(m.saveProduct(odd, true));
    EXPECT_EQ(m.stockNeeded({SaleLine{.product = odd, .quantity = 3}}).value("FAR"), 750);
    odd.recipeYield = -2;
    EXPECT_EQ(m.stockNeeded({SaleLine{.product = odd, .quantity = 3}}).value("FAR"), 750);
    EXPECT_EQ(m.products()[3].recipeYield, 0);
}

// What is available is the stock less both hooks: 50 - 40 = 10, then 10 - 4 - 3 = 3. canSupply and
// withdrawals are both measured against that 3, not against the 10 on hand.
TEST_F(ManagementTest, AvailableStockSubtractsBothReservations) {
    ASSERT_TRUE(m.adjustStock("P1", -40, "Quebra"));
    m.reservedQuantityHook = [](const QString& code) { return code == "P1" ? 4 : 0; };
    m.reservedDuringPaymentHook = [](const QString& code) { return code == "P1" ? 3 : 0; };
    EXPECT_EQ(m.stockFor("P1"), 10);
    EXPECT_EQ(m.availableStock("P1"), 3);
    EXPECT_TRUE(m.canSupply({SaleLine{.product = piece("P1"), .quantity = 3}}));
    EXPECT_FALSE(m.canSupply({SaleLine{.product = piece("P1"), .quantity = 4}}));
    EXPECT_FALSE(m.adjustStock("P1", -4, "Perda"));
    EXPECT_TRUE(m.adjustStock("P1", -3, "Perda"));
    // An unset hook counts as nothing reserved: the 7 left in stock less the 3 held during payment
    // give 4.
    m.reservedQuantityHook = nullptr;
    EXPECT_EQ(m.availableStock("P1"), 4);
}

// The last three rows hold for purchases only: they need a cost above 0 and a quantity that adds
// stock. The -51 is one more than the opening stock of 50.
TEST_F(ManagementTest, AdjustStockRefusalsChangeNothing) {
    const struct {
        const char* what;
        QString code;
        qint64 quantity;
        QString reason;
        std::optional<qint64> cost;
        bool purchase;
    } refused[] = {
        {"unknown code", "ZZ", 1, "Acerto", std::nullopt, false},
        {"quantity 0", "P1", 0, "Acerto", std::nullopt, false},
        {"blank reason", "P1", 1, "  ", std::nullopt, false},
        {"more than available", "P1", -51, "Acerto", std::nullopt, false},
        {"purchase without cost", "P1", 5, "Compra", std::nullopt, true},
        {"purchase costing 0", "P1", 5, "Compra", 0, true},
        {"purchase leaving stock", "P1", -5, "Compra", 100, true},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(m.adjustStock(c.code, c.quantity, c.reason, c.cost, c.purchase)) << c.what;
    // Still the three opening movements. A refused purchase must not leave half of itself behind,
    // neither the movement nor the payable.
    EXPECT_EQ(m.stockMovements().size(), 3);
    EXPECT_TRUE(m.titles().isEmpty());
    EXPECT_TRUE(m.audit().isEmpty());
    EXPECT_EQ(notes, 0);
}

// A purchase has three effects, a stock movement, a payable and an audit entry, but is announced
// once. The trimmed reason also becomes the name of the title.
TEST_F(ManagementTest, PurchaseAddsMovementPayableAndAuditOnce) {
    // Read before the call, so the term measured from it cannot come out below 30 days, which is
    // 2592000 seconds. The 5 seconds on top allow for a slow run.
    const Moment before = Moment::now();
    ASSERT_TRUE(m.adjustStock("P1", 12, "  Moinho Sul ", 3600, true));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(m.stockFor("P1"), 62);
    const json::object move = m.stockMovements().first();
    EXPECT_EQ(text(move, "reason"), "Moinho Sul");
    EXPECT_EQ(looseInt(move, "quantity"), 12);

    ASSERT_EQ(m.titles().size(), 1);
    const FinanceTitlePtr title = m.titles().first();
    EXPECT_EQ(title->id, "M1");
    EXPECT_EQ(title->name, "Moinho Sul");
    EXPECT_TRUE(title->payable);
    EXPECT_EQ(title->amount, 3600);
    EXPECT_EQ(title->category, "Compras");
    // Receivables from card payments carry a source, purchases do not, and reconcile passes over
    // titles without one.
    EXPECT_FALSE(title->source.has_value());
    const qint64 term = before.secsTo(title->due);
    EXPECT_GE(term, 2592000);
    EXPECT_LE(term, 2592000 + 5);

    const json::object entry = m.audit().first();
    EXPECT_EQ(text(entry, "action"), "Compra recebida");
    EXPECT_EQ(text(entry, "detail"), "P1 · Moinho Sul");

    // A plain adjustment is audited under another action and creates no title, so there is still
    // only the one from the purchase.
    ASSERT_TRUE(m.adjustStock("P1", -2, "Quebra"));
    EXPECT_EQ(text(m.audit().first(), "action"), "Estoque ajustado");
    EXPECT_EQ(m.titles().size(), 1);

    // Manual titles share the numbering.
    ASSERT_TRUE(m.createTitle("Aluguel", 100, true, Moment::now(), "Despesas"));
    EXPECT_EQ(m.titles().first()->id, "M2");
}

// Reserving 60 against a stock of 50 leaves -10 available. That limit binds withdrawals only: two
// entries of 5 are accepted while even -1 is refused, and the stock ends at 50 + 5 + 5 = 60.
TEST_F(ManagementTest, IncomingGoodsAreBookableWhileStockIsShort) {
    m.reservedQuantityHook = [](const QString&) { return qint64(60); };
    ASSERT_EQ(m.availableStock("P1"), -10);
    EXPECT_TRUE(m.adjustStock("P1", 5, "Entrada"));
    EXPECT_TRUE(m.adjustStock("P1", 5, "Compra", 100, true));
    EXPECT_FALSE(m.adjustStock("P1", -1, "Saída"));
    EXPECT_EQ(m.stockFor("P1"), 60);
}

TEST_F(ManagementTest, ContactsSkipBlankNamesAndLogTheKind) {
    m.addContact("   ", "123", false);
    EXPECT_TRUE(m.contacts().isEmpty());
    EXPECT_TRUE(m.audit().isEmpty());
    EXPECT_EQ(notes, 0);

    m.addContact(" Moinho ", " 12.345 ", true);
    m.addContact("Carla", "", false);
    ASSERT_EQ(m.contacts().size(), 2);
    const json::object first = m.contacts().first();
    // Compared as text, so the key order counts as well, and the reference has to stay a string
    // with its dot.
    EXPECT_EQ(serializeJson(first), R"({"supplier":true,"name":"Moinho","reference":"12.345"})");
    EXPECT_EQ(notes, 2);
    // Contacts stand in order of entry but the audit is newest first, so the first contact's entry
    // is at index 1.
    EXPECT_EQ(text(m.audit()[1], "action"), "Fornecedor cadastrado");
    EXPECT_EQ(text(m.audit()[1], "detail"), "Moinho");
    EXPECT_EQ(text(m.audit()[0], "action"), "Cliente cadastrado");
}

}  // namespace

namespace {

// In refund the second argument picks the sale line, the third the quantity, and the last says
// whether the goods return to stock. P1 goes from 50 to 47 with the sale, to 48 with the restocked
// return, and stays at 48 when the returned piece is damaged.
TEST_F(ManagementTest, SalesTakeStockAndRestockedReturnsBringTheProductBack) {
    const SaleRecordPtr record = sell(pos, {{piece("P1"), 3}, {bread(), 3}});
    ASSERT_TRUE(record);
    EXPECT_EQ(m.stockFor("P1"), 47);
    // The bread does not track itself; its flour goes, rounded up per yield.
    EXPECT_EQ(m.stockFor("PAO"), 50);
    EXPECT_EQ(m.stockFor("FAR"), 50000 - 188);

    ASSERT_TRUE(pos.refund(record, 0, 1, "Troca", true));
    EXPECT_EQ(m.stockFor("P1"), 48);
    ASSERT_TRUE(pos.refund(record, 0, 1, "Avariado", false));
    EXPECT_EQ(m.stockFor("P1"), 48);
    // Recipe components never come back.
    ASSERT_TRUE(pos.refund(record, 1, 3, "Troca", true));
    EXPECT_EQ(m.stockFor("FAR"), 50000 - 188);

    // A sale left unpaid takes nothing.
    pos.addCounterProduct(piece("P1"), 5);
    EXPECT_EQ(m.stockFor("P1"), 48);
}

}  // namespace
