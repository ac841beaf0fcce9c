/*
 * Checks that the back office state can be written to a JSON object and read back without loss,
 * and how strict or lenient that reading is. Missing required members and malformed structure
 * raise FormatError, while optional members get defaults. Stock, voucher and contact entries are
 * held as they came, and a balance or quantity that is not a number counts as zero. Restoring
 * hands the operator to the counter engine but sends no notification. The last test turns to
 * statement text, whose lines settle card receivables once per reference.
 */
#include "fixture.h"

#include "pos/snapshot.h"

namespace {

// Keys come out in the object's own order, so comparing the list also catches members that were
// written in a different order.
QStringList keysOf(const json::object& object) {
    QStringList out;
    for (const auto& kv : object) out << fromJson(kv.key());
    return out;
}

// The smallest "management" object that restores.
json::object minimal() {
    // Lists such as products, stock and titles are left out because restore() supplies defaults
    // for them. None of the eleven members here can go: MalformedObjectsRaiseFormatError removes
    // each in turn and expects a failure.
    return json::object{{"registeredSales", json::array{}},
                        {"registeredReceipts", json::array{}},
                        {"nextTitle", 1},
                        {"nextDocument", 1},
                        {"manager", false},
                        {"issuer", "Loja"},
                        {"state", "CE"},
                        {"city", "Fortaleza"},
                        {"device", "Caixa 1"},
                        {"operator", "Duda"},
                        {"printWidth", 80}};
}

// Takes the object by value, so the caller's base stays untouched and can be reused for the next
// variant. An existing member is replaced and a missing one is added.
json::object with(json::object object, std::string_view key, json::value value) {
    object[key] = std::move(value);
    return object;
}

TEST_F(ManagementTest, SnapshotWritesTheKeysInOrderAndRoundTrips) {
    // The calls from here to selectOperator() fill the state with sales, a return, a contact, a
    // stock entry, a settlement and document changes, so that the round trip compares real entries
    // and not just empty lists.
    ASSERT_TRUE(sell(pos, {{piece("P1", 1000), 2}, {service("S1", 500), 1}},
                     {.method = PaymentMethod::card, .installments = 2}));
    ASSERT_TRUE(pos.refund(pos.sales().first(), 0, 1, "Troca", true));
    m.addContact("Moinho", "1", true);
    ASSERT_TRUE(m.adjustStock("FAR", 1000, "Compra", 5000, true));
    ASSERT_TRUE(m.settle(m.titles().last(), 100));
    ASSERT_TRUE(m.fiscalEvent(m.documents().first(), FiscalStatus::rejected, "Erro"));
    ASSERT_TRUE(m.editFiscal(m.documents().last(), FiscalModel::goods, "Cliente"));
    m.printResult("venda-1", "Enviado para impressão");
    m.selectOperator("Gil", true);

    const json::object saved = m.snapshot();
    EXPECT_EQ(keysOf(saved), QStringList({"products",
                                          "stock",
                                          "contacts",
                                          "documents",
                                          "titles",
                                          "prints",
                                          "audit",
                                          "vouchers",
                                          "registeredSales",
                                          "registeredReceipts",
                                          "reversedReceipts",
                                          "processedReturns",
                                          "postedReversals",
                                          "nextTitle",
                                          "nextDocument",
                                          "manager",
                                          "issuer",
                                          "state",
                                          "city",
                                          "device",
                                          "operator",
                                          "printWidth"}));
    EXPECT_EQ(keysOf(saved.at("titles").as_array()[0].as_object()),
              QStringList({"id", "name", "payable", "amount", "due", "category", "source", "settlements",
                           "reversed"}));
    EXPECT_EQ(keysOf(saved.at("documents").as_array()[0].as_object()),
              QStringList({"id", "sale", "model", "status", "recipient", "total", "events", "lines"}));

    // Restored next to a restored counter engine, nothing is booked again.
    PosController pos2("Zé");
    ManagementController m2(pos2, {});
    // Counting starts before either restore, so the later check for zero also covers notifications
    // sent while restoring.
    int notes2 = 0;
    m2.addListener([&] { ++notes2; });
    pos2.restore(pos.snapshot());
    m2.restore(saved);
    // Comparing serialized text makes the order of members count, which a comparison of the
    // objects themselves would ignore.
    EXPECT_EQ(serializeJson(m2.snapshot()), serializeJson(saved));
    EXPECT_EQ(pos2.operatorName(), "Gil");
    // A cash movement changes the counter without adding a sale or return. If the back office
    // still took the restored sale for a new one, this would be a chance to book it, and the
    // snapshot or notes2 would differ.
    ASSERT_TRUE(pos2.moveCash(10, "Troco"));
    EXPECT_EQ(notes2, 0);
    EXPECT_EQ(serializeJson(m2.snapshot()), serializeJson(saved));
    EXPECT_EQ(m2.stockFor("P1"), m.stockFor("P1"));
    EXPECT_EQ(m2.forecastCents(), m.forecastCents());
}

TEST_F(ManagementTest, RestoreDefaultsAndRepeatedMembers) {
    const SaleRecordPtr record = sell(pos, {{piece("P1", 100), 5}});
    // Three separate returns of one unit each, out of five sold, give the counter a history that
    // the stored object below does not mention.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pos.refund(record, 0, 1, "Troca", false));

    json::object stored = minimal();
    stored["products"] = json::array{productSnapshot(piece("A", 300)), productSnapshot(piece("B"))};
    // Sale 1 is listed twice on purpose; the snapshot must list it once, as [1,2].
    stored["registeredSales"] = json::array{1, 1, 2};
    stored["titles"] = json::array{json::object{{"id", "M1"},
                                                {"name", "Luz"},
                                                {"payable", true},
                                                {"amount", 100},
                                                {"due", "2024-05-01T10:00:00.000"},
                                                {"category", "Despesas"}}};
    stored["documents"] = json::array{json::object{{"id", 4},
                                                   {"sale", 1},
                                                   {"model", "service"},
                                                   {"status", "contingency"},
                                                   {"recipient", ""},
                                                   {"total", 10}}};
    // The sale and the returns above may already have notified, so the count starts again just
    // before the restore.
    notes = 0;
    m.restore(stored);
    const json::object again = m.snapshot();
    // With processedReturns absent, the counter's present number of returns is taken, here 3, so
    // these old returns are treated as already handled. postedReversals starts at 0 instead.
    EXPECT_EQ(again.at("processedReturns").as_int64(), 3);
    EXPECT_EQ(again.at("postedReversals").as_int64(), 0);
    EXPECT_TRUE(again.at("reversedReceipts").as_object().empty());
    EXPECT_EQ(serializeJson(again.at("registeredSales")), "[1,2]");
    ASSERT_EQ(m.products().size(), 2);
    EXPECT_EQ(m.products()[0].code, "A");
    EXPECT_EQ(m.products()[0].price, 300);
    const FinanceTitlePtr title = m.titles().first();
    // The stored title has no source, settlements or reversed member, and each of them falls back
    // to its empty or zero value.
    EXPECT_FALSE(title->source);
    EXPECT_TRUE(title->settlements.isEmpty());
    EXPECT_EQ(title->reversed, 0);
    EXPECT_EQ(m.documents().first()->model, FiscalModel::service);
    EXPECT_EQ(m.documents().first()->status, FiscalStatus::contingency);
    // The name comes from the stored "operator" member, so restoring the back office also changes
    // the operator at the counter.
    EXPECT_EQ(pos.operatorName(), "Duda");
    EXPECT_EQ(m.operatorName(), "Duda");
    EXPECT_EQ(notes, 0);
}

TEST_F(ManagementTest, MalformedObjectsRaiseFormatError) {
    const json::object base = minimal();
    // Each case differs from the valid base in a single point, and its label is printed when the
    // expected exception does not come.
    std::vector<std::pair<const char*, json::object>> bad;
    for (const char* key : {"registeredSales", "registeredReceipts", "nextTitle", "nextDocument", "manager",
                            "issuer", "state", "city", "device", "operator", "printWidth"}) {
        json::object missing = base;
        missing.erase(key);
        bad.emplace_back(key, missing);
    }
    bad.emplace_back("sale id as text", with(base, "registeredSales", json::array{"1"}));
    bad.emplace_back("printWidth fraction", with(base, "printWidth", 80.5));
    bad.emplace_back("stock row not an object", with(base, "stock", json::array{1}));
    // These members may be absent, but when present they must have the right shape: an array of
    // objects for stock, integers for the return counts.
    bad.emplace_back("stock not an array", with(base, "stock", json::object{}));
    bad.emplace_back("reversed not integer", with(base, "reversedReceipts", json::object{{"1", "x"}}));
    bad.emplace_back("processedReturns text", with(base, "processedReturns", "3"));
    bad.emplace_back("unknown status", with(base, "documents",
                                            json::array{json::object{{"id", 1},
                                                                     {"sale", 1},
                                                                     {"model", "consumer"},
                                                                     {"status", "lost"},
                                                                     {"recipient", ""},
                                                                     {"total", 1}}}));
    // The text has the form of a date, but February has no 30th day, so the calendar value must be
    // checked too.
    bad.emplace_back("title bad date", with(base, "titles",
                                            json::array{json::object{{"id", "M1"},
                                                                     {"name", "x"},
                                                                     {"payable", true},
                                                                     {"amount", 1},
                                                                     {"due", "2024-02-30T10:00:00"},
                                                                     {"category", "c"}}}));
    for (const auto& [what, object] : bad) {
        // A fresh pair of engines for each case keeps a failed restore from affecting the next
        // one.
        PosController counter("Ana");
        ManagementController engine(counter, {});
        EXPECT_THROW(engine.restore(object), FormatError) << what;
    }
    // The unchanged base restores, which shows that the failures above come from the single change
    // made in each case.
    EXPECT_NO_THROW(m.restore(base));
}

TEST_F(ManagementTest, HeldEntriesKeepTheirKeysAndBadValuesCountAsZero) {
    json::object stored = minimal();
    stored["products"] = json::array{productSnapshot(piece("P1"))};
    // Only the first row adds stock. The second matches P1 but its quantity is text and counts as
    // 0, and the last two have no text code to match, so the total is 10 and neither 99 appears.
    stored["stock"] =
        json::array{json::object{{"code", "P1"}, {"quantity", 10}, {"note", "x"}},
                    json::object{{"code", "P1"}, {"quantity", "muito"}}, json::object{{"quantity", 99}},
                    json::object{{"code", 5}, {"quantity", 99}}};
    stored["vouchers"] = json::array{json::object{{"extra", true}, {"balance", 1000}, {"code", "VALE1"}},
                                     json::object{{"code", "VALE2"}, {"balance", "mil"}}};
    stored["contacts"] = json::array{json::object{{"name", "Bia"}, {"supplier", "sim"}}};
    stored["titles"] = json::array{json::object{
        {"id", "M1"},
        {"name", "Luz"},
        {"payable", false},
        {"amount", 100},
        {"due", "2024-05-01T10:00:00.000"},
        {"category", "Despesas"},
        {"settlements", json::array{json::object{{"amount", "x"}}, json::object{{"amount", 40}, {"k", 1}}}}}};
    m.restore(stored);

    EXPECT_EQ(m.stockFor("P1"), 10);
    // The lookup trims and upper-cases the code, so " vale1 " finds VALE1.
    EXPECT_EQ(m.voucherBalance(" vale1 "), 1000);
    EXPECT_EQ(m.voucherBalance("VALE2"), 0);
    // The settlement with amount "x" counts as 0 and the other as 40. The title is a receivable,
    // so the same 40 appears as a positive realized amount.
    EXPECT_EQ(m.titles().first()->paid(), 40);
    EXPECT_EQ(m.realizedCents(), 40);
    // Asking for exactly the 10 units in stock is still accepted.
    EXPECT_TRUE(m.canSupply({SaleLine{.product = piece("P1"), .quantity = 10}}));

    notes = 0;
    m.useVoucher(" vale1 ", 400);
    EXPECT_EQ(m.voucherBalance("VALE1"), 600);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(text(m.audit().first(), "action"), "Vale-troca utilizado");
    // The audit entry keeps the code as it was passed, although the lookup used the normalized
    // form.
    EXPECT_EQ(text(m.audit().first(), "detail"), " vale1 ");
    m.useVoucher("VALE2", 100);
    // The unreadable balance counts as 0 and use is not capped at the balance: 0 - 100 gives -100.
    EXPECT_EQ(m.voucherBalance("VALE2"), -100);

    const json::object again = m.snapshot();
    // Only the balance changes, 1000 - 400 = 600; the unknown member "extra" and the order of the
    // members survive.
    EXPECT_EQ(serializeJson(again.at("vouchers").as_array()[0]),
              R"({"extra":true,"balance":600,"code":"VALE1"})");
    EXPECT_EQ(serializeJson(again.at("stock").as_array()[1]), R"({"code":"P1","quantity":"muito"})");
    EXPECT_EQ(serializeJson(again.at("contacts")), R"([{"name":"Bia","supplier":"sim"}])");
}

TEST_F(ManagementTest, HeldEntriesWithoutTextCodeMatchNoBlankCode) {
    json::object stored = minimal();
    stored["products"] = json::array{productSnapshot(piece(""))};
    // One row has no code and the other a numeric one. Neither may be read as a blank code, or the
    // product with a blank code would gain 7 or 5 units.
    stored["stock"] = json::array{json::object{{"quantity", 7}}, json::object{{"code", 1}, {"quantity", 5}}};
    stored["vouchers"] =
        json::array{json::object{{"balance", 1000}}, json::object{{"code", nullptr}, {"balance", 9}}};
    m.restore(stored);

    EXPECT_EQ(m.stockFor(""), 0);
    // The spaces are trimmed away, yet the resulting blank code must not match a voucher whose
    // code is missing or null.
    EXPECT_EQ(m.voucherBalance("  "), 0);
    notes = 0;
    m.useVoucher("", 100);
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(m.audit().isEmpty());
    // The unusable vouchers are neither dropped nor repaired, so saving again loses nothing.
    EXPECT_EQ(serializeJson(m.snapshot().at("vouchers")), R"([{"balance":1000},{"code":null,"balance":9}])");
}

TEST_F(ManagementTest, ReconcileSettlesCardReceivablesOncePerReference) {
    ASSERT_TRUE(sell(pos, {{piece("P1", 10000), 1}}, {.method = PaymentMethod::card, .installments = 2}));
    QList<FinanceTitlePtr> titles = m.titles();  // C1-2 then C1-1
    ASSERT_EQ(titles.size(), 2);
    ASSERT_EQ(titles[1]->id, "C1-1");
    // Gives the statement a manual title to aim at, and takes the first place in the list because
    // new titles go in front.
    ASSERT_TRUE(m.createTitle("Luz", 500, false, Moment::now(), "Despesas"));
    notes = 0;
    const qsizetype audits = m.audit().size();

    // Each line holds a reference, a title id and an amount in cents, separated by semicolons.
    // Only R1 and R12 are accepted. Spaces before the reference and around the amount are
    // tolerated, as is a plus sign, while zero, negative, fractional or non-numeric amounts and a
    // wrong number of fields cause the line to be passed over without stopping the rest.
    const QString statement =
        "  R1;C1-1; +4850 \r\n"
        "R1;C1-2;10\n"    // reference already used, in the same statement
        "R2;C1-2;4851\r"  // above the open balance
        "R3; C1-2;10\n"   // the id is not trimmed
        "R4;M1;500\n"     // manual titles are never reconciled
        "R5;C9-1;10\n"    // no such title
        "R6;C1-2;0\n"
        "R7;C1-2;-5\n"
        "R8;C1-2;1.5\n"
        "R9;C1-2;dez\n"
        "R10;C1-2\n"
        "R11;C1-2;10;x\n"
        ";C1-2;10\n"
        "\n"
        "R12;C1-2;4000";
    EXPECT_EQ(m.reconcile(statement), 2);
    // The list was read again because the earlier pointers still refer to the titles as they were
    // before settlement. Skipping the manual title puts C1-2 at index 0 and C1-1 at index 1 again.
    titles = m.titles().mid(1);  // settled titles are replaced, after the manual one
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(m.audit().size(), audits + 2);
    EXPECT_EQ(text(m.audit().first(), "action"), "Baixa financeira");
    EXPECT_EQ(titles[1]->openBalance(), 0);
    EXPECT_EQ(titles[0]->paid(), 4000);
    EXPECT_EQ(text(titles[1]->settlements[0], "reconciliation"), "R1");
    EXPECT_EQ(keysOf(titles[1]->settlements[0]), QStringList({"amount", "at", "reconciliation"}));
    EXPECT_EQ(m.titles()[0]->paid(), 0);  // the manual title

    notes = 0;
    // Running the same statement again settles nothing, since R1 and R12 are now used references.
    // C1-2 still has 850 open, so R2 with 4851 remains too large.
    EXPECT_EQ(m.reconcile(statement), 0);
    EXPECT_EQ(notes, 0);
    // 4850 from R1 plus 4000 from R12.
    EXPECT_EQ(m.realizedCents(), 8850);
}

}  // namespace
