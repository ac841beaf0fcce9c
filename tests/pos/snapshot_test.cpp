/*
 * Checks the conversion between stored JSON and the sales types, in both directions. Hand-written
 * texts are parsed, restored into objects, turned back into snapshots and compared with the
 * original bytes, so key order and number form count as well as values. Further tests look at the
 * restored fields, at defaults and key lookup, and at the FormatError expected for malformed
 * input. The last two cover reading arrays row by row and reading dates.
 */
#include "pos/snapshot.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

json::object objectOf(std::string_view text) {
    return parseJson(text).as_object();
}

// Stored texts written by hand in the stored key order; each must come back byte for byte.
const char* const kProduct =
    R"({"code":"2001","name":"Pão francês","price":1990,"category":"bakery","unit":"kilogram","barcode":"",)"
    R"("cost":800,"offerQuantity":0,"offerPrice":0,"fixed":true,"recipe":{"9001":700,"9000":12},)"
    R"("recipeYield":10,"tracksStock":false,"sellable":false})";
// The product here leaves out the recipe, yield, stock and sellable keys. They hold default
// values, so the writer must not add them on the way back.
const char* const kSale =
    R"({"number":12,"origin":"counter","status":"awaitingPayment","lines":[{"product":{"code":"1001",)"
    R"("name":"Sonho","price":350,"category":"bakery","unit":"piece","barcode":"789100","cost":120,)"
    R"("offerQuantity":6,"offerPrice":300,"fixed":false},"quantity":3,"discount":50}],"discount":100})";
// This time has microseconds and keeps six digits, whereas whole seconds elsewhere are stored with
// three, as ".000". Both forms must survive.
const char* const kReceipt =
    R"({"id":4,"session":2,"amount":1500,"method":"card","origin":"delivery","change":0,)"
    R"("at":"2026-03-05T09:07:03.120500","installments":3})";
// Covers the nested parts together: a sale, an attempt and a receipt whose own time is null. That
// null must be written back as null and not dropped.
const char* const kRecord =
    R"({"sale":{"number":3,"origin":"table","status":"completed","lines":[{"product":{"code":"pad-cafe",)"
    R"("name":"Café coado","price":750,"category":"drinks","unit":"piece","barcode":"","cost":0,)"
    R"("offerQuantity":0,"offerPrice":0,"fixed":false},"quantity":2,"discount":0}],"discount":0},"session":1,)"
    R"("at":"2026-03-05T10:00:00.000","attempt":{"method":"cash","status":"approved","tendered":2000,)"
    R"("change":500,"installments":1},"receipts":[{"id":1,"session":1,"amount":1500,"method":"cash",)"
    R"("origin":"table","change":500,"at":null,"installments":1}],"source":"Mesa 4","operator":"Ana"})";
// The counterpart with nothing optional filled in: the attempt, source and operator are written as
// null, and empty lists stay as empty arrays.
const char* const kBareRecord =
    R"({"sale":{"number":4,"origin":"counter","status":"canceled","lines":[],"discount":0},"session":1,)"
    R"("at":"2026-03-05T10:00:00.000","attempt":null,"receipts":[],"source":null,"operator":null})";
// The opening amount is stored inside the session alone, and the tender names all five methods,
// zeros included.
const char* const kClosing =
    R"({"session":{"number":2,"at":"2026-03-05T08:00:00.000","opening":10000},"at":"2026-03-05T18:00:00.000",)"
    R"("counted":15500,"reason":"troco errado","movement":-2000,)"
    R"("tender":{"cash":7000,"pix":0,"card":3000,"debit":0,"voucher":0}})";
// The first tender has pix before cash and the second has cash before pix. Each must keep its own
// order, unlike the fixed order of a closing.
const char* const kReturn =
    R"({"sale":12,"session":2,"line":0,"quantity":1,"amount":300,"reason":"Produto amassado",)"
    R"("at":"2026-03-05T11:00:00.000","tender":{"pix":200,"cash":100},"restock":true,)"
    R"("originalTender":{"cash":500,"pix":1000}})";
const char* const kMovement =
    R"({"session":2,"amount":-2000,"reason":"Sangria","at":"2026-03-05T12:00:00.000"})";
const char* const kAttempt =
    R"({"method":"pix","status":"unknown","tendered":null,"change":0,"installments":1})";

// Joins a reader and a writer into one text-to-text function, so that codecs of different types
// fit in one table. The pair is captured by value because the returned function outlives the
// parameters.
template <class Reader, class Writer>
std::function<std::string(std::string_view)> codec(Reader read, Writer write) {
    return [=](std::string_view text) { return serializeJson(write(read(objectOf(text)))); };
}

TEST(SnapshotCodecs, StoredTextsRoundTripUnchanged) {
    // restoreRecord returns a pointer while recordSnapshot takes the record itself, which is why
    // those two rows wrap the writer in a lambda.
    const struct {
        const char* name;
        const char* text;
        std::function<std::string(std::string_view)> roundTrip;
    } cases[] = {
        {"product", kProduct, codec(restoreProduct, productSnapshot)},
        {"sale", kSale, codec(restoreSale, saleSnapshot)},
        {"receipt", kReceipt, codec(restoreReceipt, receiptSnapshot)},
        {"record", kRecord, codec(restoreRecord, [](const SaleRecordPtr& r) { return recordSnapshot(*r); })},
        {"bare record", kBareRecord,
         codec(restoreRecord, [](const SaleRecordPtr& r) { return recordSnapshot(*r); })},
        {"closing", kClosing, codec(restoreClosing, closingSnapshot)},
        {"return", kReturn, codec(restoreReturn, returnSnapshot)},
        {"movement", kMovement, codec(restoreMovement, movementSnapshot)},
        {"attempt", kAttempt, codec(restoreAttempt, attemptSnapshot)},
        {"session", R"({"number":1,"at":"2026-03-05T08:00:00.000","opening":0})",
         codec(restoreSession, sessionSnapshot)},
    };
    // Texts are compared, not parsed values, so a moved key or a shorter fraction fails too. The
    // name tells which row broke.
    for (const auto& c : cases) EXPECT_EQ(c.roundTrip(c.text), c.text) << c.name;
}

// A round trip alone would miss a reader and writer that make matching mistakes, such as swapping
// two fields both ways. This test reads the objects directly.
TEST(SnapshotCodecs, ReadersFillEveryField) {
    const Product p = restoreProduct(objectOf(kProduct));
    EXPECT_EQ(p.name, QStringLiteral("Pão francês"));
    EXPECT_EQ(p.unit, ProductUnit::kilogram);
    ASSERT_TRUE(p.recipe);
    // Recipe keys keep their stored order, 9001 before 9000, and are not sorted.
    EXPECT_EQ(p.recipe->keys(), (std::vector<QString>{"9001", "9000"}));
    EXPECT_EQ(p.recipe->value("9000"), 12);
    EXPECT_EQ(p.recipeYield, 10);
    EXPECT_TRUE(p.fixed);
    EXPECT_FALSE(p.tracksStock);
    EXPECT_FALSE(p.sellable);

    const PaymentReceipt r = restoreReceipt(objectOf(kReceipt));
    EXPECT_EQ(r.id, 4);
    EXPECT_EQ(r.session, 2);
    EXPECT_EQ(r.method, PaymentMethod::card);
    EXPECT_EQ(r.origin, SaleMode::delivery);
    EXPECT_EQ(r.at, Moment::parse(u"2026-03-05T09:07:03.120500"));
    EXPECT_EQ(r.installments, 3);

    const SaleRecordPtr rec = restoreRecord(objectOf(kRecord));
    EXPECT_EQ(rec->sale.origin, SaleMode::table);
    ASSERT_TRUE(rec->attempt);
    EXPECT_EQ(rec->attempt->tendered, 2000);
    ASSERT_EQ(rec->receipts.size(), 1);
    // A null time becomes an empty value, not a default date.
    EXPECT_FALSE(rec->receipts[0].at);
    EXPECT_EQ(rec->operator_, QStringLiteral("Ana"));
    const SaleRecordPtr bare = restoreRecord(objectOf(kBareRecord));
    EXPECT_FALSE(bare->attempt);
    EXPECT_FALSE(bare->source);
    EXPECT_FALSE(bare->operator_);

    const CashClosing closing = restoreClosing(objectOf(kClosing));
    // The stored closing has no opening among its totals; the reader fills it from the session.
    EXPECT_EQ(closing.totals.opening, 10000);
    EXPECT_EQ(closing.totals.movement, -2000);
    EXPECT_EQ(closing.totals.byMethod.size(), 5u);
    // Card sales of 3000 stay out of the drawer: 10000 + 7000 - 2000 = 15000. The 15500 counted is
    // therefore 500 more than expected.
    EXPECT_EQ(closing.totals.expectedCashCents(), 10000 + 7000 - 2000);
    EXPECT_EQ(closing.reason, QStringLiteral("troco errado"));

    const SaleReturn ret = restoreReturn(objectOf(kReturn));
    // The order of the keys is part of the value, so it is compared as a list.
    EXPECT_EQ(ret.tender.keys(), (std::vector<PaymentMethod>{PaymentMethod::pix, PaymentMethod::cash}));
    ASSERT_TRUE(ret.originalTender);
    EXPECT_EQ(ret.originalTender->value(PaymentMethod::pix), 1000);
    EXPECT_TRUE(ret.restock);
}

TEST(SnapshotCodecs, ProductDefaultsAreOmittedAndRestored) {
    const Product plain{.code = "1001", .name = "Sonho", .price = 350};
    const json::object written = productSnapshot(plain);
    std::vector<std::string> keys;
    for (const auto& entry : written) keys.emplace_back(entry.key());
    // "fixed" is written even when false. The recipe, its yield and the stock and sellable flags
    // are left out while they have their defaults.
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "name", "price", "category", "unit", "barcode", "cost",
                                              "offerQuantity", "offerPrice", "fixed"}));

    const Product read = restoreProduct(
        objectOf(R"({"code":"1","name":"x","price":1,"category":"home","unit":"liter","barcode":"","cost":0,)"
                 R"("offerQuantity":0,"offerPrice":0,"recipe":null,"recipeYield":null,"tracksStock":null})"));
    // Absent keys ("fixed", "sellable") and null ones (recipe, yield, stock) both fall back to
    // defaults. The yield becomes 1, not 0.
    EXPECT_FALSE(read.fixed);
    EXPECT_FALSE(read.recipe);
    EXPECT_EQ(read.recipeYield, 1);
    EXPECT_TRUE(read.tracksStock);
    EXPECT_TRUE(read.sellable);

    // A recipe that is present but empty is still a recipe.
    Product empty = plain;
    // An empty recipe and no recipe differ, so the writer has to test for presence and not for
    // entries.
    empty.recipe = Recipe{};
    EXPECT_EQ(serializeJson(productSnapshot(restoreProduct(productSnapshot(empty)))),
              serializeJson(productSnapshot(empty)));
    EXPECT_TRUE(productSnapshot(empty).contains("recipe"));
}

// Keys are looked for just after the last one found first; any other order, a key asked for again, an
// absent or null key and a changed object must still find exactly what a search finds.
TEST(SnapshotCodecs, KeysAreFoundInAnyOrder) {
    json::object row = objectOf(R"({"a":1,"b":2,"c":null,"d":4,"e":5})");
    const json::object other = objectOf(R"({"e":50,"d":40,"a":10})");
    // The sequence mixes forward steps, a repeat, a jump back to "a", an unknown key and switches
    // to another object. A position remembered from one object must not be believed in the next.
    const std::vector<std::pair<const json::object*, std::string_view>> asked = {
        {&row, "a"}, {&row, "b"}, {&row, "b"},   {&row, "c"}, {&row, "d"},   {&row, "a"},   {&row, "e"},
        {&row, "x"}, {&row, "e"}, {&other, "d"}, {&row, "e"}, {&other, "a"}, {&other, "e"}, {&row, "d"}};
    for (const auto& [object, key] : asked) {
        SCOPED_TRACE(std::string(key));
        const json::value* found = lookup(*object, key);
        const json::value* expected = object->if_contains(key);
        // lookup treats a null value like a missing key, while if_contains returns a pointer to
        // it, so the expectation is adjusted first.
        if (expected && expected->is_null()) expected = nullptr;
        // Addresses are compared, so the result must be the entry inside the object asked for, not
        // an equal value elsewhere.
        EXPECT_EQ(found, expected);
    }
    // Finding "b" first leaves its place as the latest one, so the erase that follows makes any
    // remembered position out of date.
    ASSERT_NE(lookup(row, "b"), nullptr);
    row.erase("b");  // the entries after it move up a place
    EXPECT_EQ(lookup(row, "d"), row.if_contains("d"));
    EXPECT_EQ(lookup(row, "b"), nullptr);
    EXPECT_EQ(intValue(*lookup(row, "e")), 5);

    // A product whose optional keys come first, or with a null "fixed", still reads them.
    const Product shuffled = restoreProduct(
        objectOf(R"({"sellable":false,"recipeYield":4,"code":"1","name":"x","price":1,"category":"home",)"
                 R"("unit":"liter","barcode":"","cost":0,"offerQuantity":0,"offerPrice":0})"));
    // Both optional keys stood before the required ones, so a reader that only moved forward would
    // have missed them.
    EXPECT_FALSE(shuffled.sellable);
    EXPECT_EQ(shuffled.recipeYield, 4);
    const Product nullFixed = restoreProduct(
        objectOf(R"({"code":"1","name":"x","price":1,"category":"home","unit":"liter","barcode":"","cost":0,)"
                 R"("offerQuantity":0,"offerPrice":0,"fixed":null,"tracksStock":false})"));
    // The null "fixed" reads as false, and the key right after it must still be found.
    EXPECT_FALSE(nullFixed.fixed);
    EXPECT_FALSE(nullFixed.tracksStock);
}

TEST(SnapshotCodecs, ClosingWritesAllFiveMethodsInOrder) {
    // Two methods are given, in the reverse of the written order, and no reason is set.
    const CashClosing closing{
        .session = {.number = 1, .at = *Moment::parse(u"2026-03-05T08:00:00"), .opening = 5000},
        .at = *Moment::parse(u"2026-03-05T18:00:00"),
        .totals = {.opening = 5000, .byMethod = {{PaymentMethod::voucher, 300}, {PaymentMethod::cash, 1000}}},
        .counted = 6000,
    };
    const json::object out = closingSnapshot(closing);
    // Methods missing from the totals are written as 0, and the order is fixed regardless of how
    // the map was filled.
    EXPECT_EQ(serializeJson(out.at("tender")), R"({"cash":1000,"pix":0,"card":0,"debit":0,"voucher":300})");
    // Two ways to store nothing: a closing without a reason writes null, while a return without an
    // original tender leaves the key out.
    EXPECT_TRUE(out.at("reason").is_null());
    EXPECT_FALSE(out.contains("opening"));
    EXPECT_FALSE(returnSnapshot(SaleReturn{}).contains("originalTender"));
}

TEST(SnapshotCodecs, MalformedValuesRaiseFormatError) {
    const std::string goodReceipt = kReceipt;
    // Copies the valid receipt and replaces the first match, so each case differs from readable
    // input in one place. The check reports a pattern that no longer occurs in the text.
    auto receiptWith = [&](const std::string& from, const std::string& to) {
        std::string text = goodReceipt;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Each reader runs inside a function so that its exception is raised within the check at the
    // end. The cases show that values are not converted: "1500", 15.5 and true are all refused as
    // an amount, and 30 February is refused although its digits are well formed.
    const struct {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"int as text",
         [&] { restoreReceipt(objectOf(receiptWith(R"("amount":1500)", R"("amount":"1500")"))); }},
        {"int with fraction",
         [&] { restoreReceipt(objectOf(receiptWith(R"("amount":1500)", R"("amount":15.5)"))); }},
        {"int as bool",
         [&] { restoreReceipt(objectOf(receiptWith(R"("amount":1500)", R"("amount":true)"))); }},
        {"required null",
         [&] { restoreReceipt(objectOf(receiptWith(R"("amount":1500)", R"("amount":null)"))); }},
        {"required absent", [&] { restoreReceipt(objectOf(receiptWith(R"("amount":1500,)", ""))); }},
        {"unknown enum", [&] { restoreReceipt(objectOf(receiptWith(R"("card")", R"("cheque")"))); }},
        {"bad date", [&] { restoreReceipt(objectOf(receiptWith("2026-03-05T", "2026-02-30T"))); }},
        {"date as number",
         [&] {
             // Digits that resemble a date are not enough; the value must be text.
             restoreReceipt(
                 objectOf(receiptWith(R"("at":"2026-03-05T09:07:03.120500")", R"("at":20260305)")));
         }},
        {"tender unknown key", [] { restoreTender(objectOf(R"({"cash":1,"cheque":2})")); }},
        {"tender value text", [] { restoreTender(objectOf(R"({"cash":"1"})")); }},
        {"optional bool of other type",
         [] {
             // Optional means absent or null. A value of another type is still an error and does
             // not fall back to the default.
             restoreProduct(
                 objectOf(R"({"code":"1","name":"x","price":1,"category":"home","unit":"piece",)"
                          R"("barcode":"","cost":0,"offerQuantity":0,"offerPrice":0,"fixed":"no"})"));
         }},
        {"recipe quantity text",
         [] {
             // Recipe quantities follow the same rule as amounts, so the text "3" is not read as
             // 3.
             restoreProduct(
                 objectOf(R"({"code":"1","name":"x","price":1,"category":"home","unit":"piece",)"
                          R"("barcode":"","cost":0,"offerQuantity":0,"offerPrice":0,"recipe":{"2":"3"}})"));
         }},
        {"lines not an array",
         [] {
             // An empty object is not accepted in place of an empty array.
             restoreSale(
                 objectOf(R"({"number":1,"origin":"counter","status":"editing","lines":{},"discount":0})"));
         }},
        {"line not an object",
         [] {
             // Here the array is right but its element is a number, so the error has to come from
             // reading the line.
             restoreSale(
                 objectOf(R"({"number":1,"origin":"counter","status":"editing","lines":[1],"discount":0})"));
         }},
        {"nested object as array",
         [] { restoreLine(objectOf(R"({"product":[],"quantity":1,"discount":0})")); }},
        {"closing without tender",
         [] {
             restoreClosing(objectOf(R"({"session":{"number":1,"at":"2026-03-05T08:00:00","opening":0},)"
                                     R"("at":"2026-03-05T18:00:00","counted":0,"movement":0})"));
         }},
        {"return restock absent",
         [] {
             // Unlike the product flags, "restock" has no default, so leaving it out is an error.
             restoreReturn(objectOf(R"({"sale":1,"session":1,"line":0,"quantity":1,"amount":1,"reason":"",)"
                                    R"("at":"2026-03-05T18:00:00","tender":{}})"));
         }},
        {"record without sale",
         [] { restoreRecord(objectOf(R"({"session":1,"at":"2026-03-05T18:00:00"})")); }},
    };
    // The type matters as well: another exception, or none, fails the case.
    for (const auto& c : cases) EXPECT_THROW(c.read(), FormatError) << c.name;
}

TEST(SnapshotRows, AbsentNullAndArrayAreReadAndBadElementsStopWhereTheyStand) {
    const json::object doc = objectOf(R"({"none":null,"list":[{"n":1},{"n":2},"x",{"n":4}],"text":"a"})");
    // A missing list and a null one both read as no rows, but a value of another type is refused
    // at once.
    EXPECT_TRUE(rows(doc, "missing").empty());
    EXPECT_TRUE(rows(doc, "none").empty());
    EXPECT_THROW(rows(doc, "text"), FormatError);

    QList<qint64> filled;
    // Elements are checked as the loop reaches them, not up front. The rows before the bad "x"
    // have therefore been handled already, and a caller that needs all or nothing must discard
    // them.
    EXPECT_THROW(for (const json::object& row
                      : rows(doc, "list")) filled.append(requireInt(row, "n")),
                 FormatError);
    // 1 and 2 were added before the throw; the valid row holding 4 comes after "x" and is not
    // reached.
    EXPECT_EQ(filled, (QList<qint64>{1, 2}));
}

TEST(SnapshotDate, ReadsAtByDefaultOrTheGivenKey) {
    const json::object doc = objectOf(R"({"at":"2026-03-05T09:00:00.000","due":"2026-04-01T00:00:00.000"})");
    // Converting back to text gives the three-digit fraction again, so the stored form is
    // unchanged.
    EXPECT_EQ(snapshotDate(doc).toText(), QStringLiteral("2026-03-05T09:00:00.000"));
    EXPECT_EQ(snapshotDate(doc, "due").toText(), QStringLiteral("2026-04-01T00:00:00.000"));
    // Absent and unreadable dates raise the same error, so there is no empty date for callers to
    // handle.
    EXPECT_THROW(snapshotDate(doc, "missing"), FormatError);
    EXPECT_THROW(snapshotDate(objectOf(R"({"at":"ontem"})")), FormatError);
}

}  // namespace
