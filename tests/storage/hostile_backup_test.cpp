/*
 * Feeds altered backups to the engines and checks that each is refused with a message naming the
 * record and the field, leaving the engines as they were. programWritten builds one sound
 * workspace; SetUp loads it and keeps the resulting state as text. A Hostile row edits a copy of
 * that workspace, and expectRefused restores the copy twice, once as text through WorkspaceReader
 * and once as a bare tree. The rows find records by position and expect the numbers programWritten
 * gave them, so a step added or moved there can shift what they hit. Other tests check that the
 * sound workspace and texts exactly at their limits do restore.
 */
#include "builders.h"
#include "start_engines.h"
#include "store_fixture.h"

#include "common/text_limits.h"

#include <QElapsedTimer>

#include <functional>
#include <limits>

namespace {

using start::catalogue;
using start::Started;

// Not negative, so a check for the sign alone would let it through as an opening amount.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// A workspace made through the engines' own operations, with a record of every kind the backup holds:
// sales paid in cash, by card in instalments and in two parts, a parked sale and one being edited, a
// withdrawal, a return, a closed session and an open one, a product saved in the back office, a
// purchase title and a manual one settled, fiscal documents and their events, contacts, prints, a paid
// table bill and a counter order with a deposit.
json::object programWritten() {
    Started seed;
    PosController& pos = seed.pos;
    ManagementController& m = seed.management;
    // These become sales #0001 and #0002. The return below is expected under #0002, so
    // pos.sales()[0] is the later sale, while index 0 of the snapshot's list is #0001: the same
    // index means different sales here and in the rows.
    EXPECT_TRUE(sell(pos, {{catalogue[0], 2}}, {.method = PaymentMethod::cash, .opening = 10000}));
    EXPECT_TRUE(sell(pos, {{catalogue[1], 2}}, {.method = PaymentMethod::pix, .opening = 10000}));
    EXPECT_TRUE(pos.refund(pos.sales()[0], 0, 1, QStringLiteral("Troca"), true));
    // Closing ends session 1 and the next opening starts session 2. That is why the rows expect
    // the closing as "caixa 1" and the withdrawal as "caixa 2".
    EXPECT_TRUE(pos.closeCash(0, true, QStringLiteral("Conferido")));
    EXPECT_TRUE(pos.openCash(5000));
    EXPECT_TRUE(pos.moveCash(-500, QStringLiteral("Sangria")));

    EXPECT_TRUE(pos.addCounterProduct(catalogue[1], 3));
    CheckoutPtr checkout = pos.beginPayment();
    pos.choosePaymentMethod(checkout, PaymentMethod::card);
    // The card part of 400 leaves a balance, so this call answers false and the sale stays open.
    // The cash part then takes whatever balanceCents reports, which finishes it as the third sale.
    EXPECT_FALSE(pos.approvePayment(checkout, 400, 3));
    pos.choosePaymentMethod(checkout, PaymentMethod::cash);
    EXPECT_TRUE(pos.approvePayment(checkout, pos.balanceCents(), 1, 2000));

    // Suspending frees the counter for another sale. The parked one keeps its number, so the sale
    // left in editing is #0005: three finished, one parked, then this one.
    EXPECT_TRUE(pos.addCounterProduct(catalogue[0], 1));
    EXPECT_TRUE(pos.suspendSale());
    EXPECT_TRUE(pos.addCounterProduct(catalogue[1], 2));
    EXPECT_TRUE(pos.setDiscount(100));

    // Lands after P1 and P2, at index 2 of the products. One row copies its barcode to P1 to make
    // a clash, another turns its offer price negative.
    EXPECT_TRUE(m.saveProduct(Product{.code = "B1",
                                      .name = "Bolo de fubá",
                                      .price = 2500,
                                      .unit = ProductUnit::kilogram,
                                      .barcode = "7890000000017",
                                      .cost = 900,
                                      .offerQuantity = 2000,
                                      .offerPrice = 2200},
                              false));
    m.addContact(QStringLiteral("Moinho Sul"), QStringLiteral("11 4000-0000"), true);
    EXPECT_TRUE(m.adjustStock("P2", 40, QStringLiteral("Compra"), 900, true));
    EXPECT_TRUE(m.createTitle(QStringLiteral("Aluguel"), 150000, true, Moment(QDate(2026, 6, 5), QTime(9, 0)),
                              QStringLiteral("Despesas fixas")));
    // The only settlement made by hand here. The row for a title settled past its amount depends
    // on these 100 being more than the 50 it writes.
    EXPECT_TRUE(m.settle(m.titles()[0], 100, QStringLiteral("extrato")));
    m.printResult("Cupom", "ok");
    EXPECT_FALSE(m.documents().isEmpty());
    EXPECT_TRUE(m.fiscalEvent(m.documents()[0], FiscalStatus::authorized, QStringLiteral("Teste")));

    RestaurantController& r = seed.restaurant;
    const RestaurantAccountPtr table = r.tables().first();
    r.open(table);
    r.adjust(table, seedMenu()[0], 2);
    r.send(table);
    r.requestBill(table);
    // Paying the balance the table itself reports settles the bill in full without repeating a
    // total that follows from the menu's prices.
    EXPECT_TRUE(r.receive(table, PaymentMethod::pix, table->balanceCents(), 1));
    r.recordKitchenIssue(1, QStringLiteral("Atraso"), QStringLiteral("Pedido parado"));

    const CounterOrderPtr order =
        seed.orders.create(NewCounterOrder{.customer = QStringLiteral("Bia"),
                                           .due = Moment(QDate(2026, 5, 1), QTime(9, 0)),
                                           .product = catalogue[0],
                                           .quantity = 2});
    EXPECT_TRUE(order);
    // EXPECT_TRUE records a failure but goes on, so this test keeps a null order from being used.
    // The 300 paid is the deposit whose amount and id the order rows change.
    if (order) {
        EXPECT_TRUE(seed.orders.receive(order, PaymentMethod::pix, 300, std::nullopt, 1));
    }
    return seed.snapshots();
}

// The version and the edition are right in every text built here, so a refusal can come only from
// what a row changed inside data.
std::string envelope(const json::object& data) {
    return serializeJson(json::object{{"version", 1}, {"edition", toJson(testEdition)}, {"data", data}});
}

// Restores a backup's text the way the register does: the rows read as the text is, then every engine.
void restoreText(Started& engines, const std::string& text) {
    // Either step may throw FormatError: the reader while it goes through the text, or restore
    // while it checks the map. restore gets a plain pointer to the history, which stored owns
    // until this function returns.
    StoredWorkspace stored = WorkspaceReader::read(testEdition.toStdString(), text);
    engines.restore(stored.map, stored.history.get());
}

// One string covers all the engines' snapshots, so a single comparison shows whether a refused
// restore changed anything.
std::string stateOf(const Started& engines) {
    return serializeJson(engines.snapshots());
}

// Places in the workspace tree, for the rows below.
json::object& at(json::object& data, std::initializer_list<std::string_view> path) {
    // A plain step looks up a key in the last object reached; a step like "#0" indexes the array
    // the previous step found, so a path must start with a key. For {"pos", "draft", "lines",
    // "#0"}, "lines" is an array and object stays on the draft; "#0" then picks the first line and
    // object moves to it. A path that ends on an array or a plain value answers the object holding
    // it. A missing key or index throws instead of being created.
    json::value* value = nullptr;
    json::object* object = &data;
    for (std::string_view key : path) {
        if (!key.empty() && key.front() == '#') {
            value = &value->as_array().at(std::stoul(std::string(key.substr(1))));
        } else {
            value = &object->at(key);
        }
        if (value->is_object()) object = &value->as_object();
    }
    return *object;
}
// Answers a reference into data, so an edit through it changes the tree that is then restored.
json::array& list(json::object& data, std::string_view section, std::string_view key) {
    return data.at(section).as_object().at(key).as_array();
}

// The first line of the n-th sale.
json::object& firstLine(json::object& data, std::size_t n) {
    // Each entry of the list wraps the sale itself under "sale", with its receipts and session
    // beside that key. The rows that change receipts or the session therefore stop one level
    // higher than this.
    return list(data, "pos", "sales")
        .at(n)
        .as_object()
        .at("sale")
        .as_object()
        .at("lines")
        .as_array()
        .at(0)
        .as_object();
}

// One way to spoil the sound workspace, with the words its refusal must contain. The edit should
// break a single rule: with two broken, the message could name the other one and the row would no
// longer test its own check.
struct Hostile {
    const char* what;
    std::function<void(json::object&)> edit;
    const char* field;   // the key the message names
    const char* record;  // how the message names the record
};

class HostileBackupTest : public ::testing::Test {
  protected:
    // The engines are filled before any bad restore is tried. With empty engines, a restore that
    // cleared them before failing would look the same as one that touched nothing.
    void SetUp() override {
        written = programWritten();
        restoreText(engines, envelope(written));
        before = stateOf(engines);
    }

    // Refused, naming the record and the field, with every engine as it was.
    void expectRefused(const Hostile& row) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row, so one row's damage doesn't carry over to the next.
        json::object data = written;
        row.edit(data);
        const std::string text = envelope(data);
        // Stays empty unless FormatError is thrown, so an empty message below means the text was
        // accepted. Another type of exception isn't caught here and fails the test.
        QString message;
        try {
            restoreText(engines, text);
        } catch (const FormatError& error) {
            message = error.message();
        }
        ASSERT_FALSE(message.isEmpty()) << "accepted";
        // The field is looked for with its quotes, so a short key such as id can't be matched by
        // chance inside another word.
        EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(row.field))))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(row.record))) << message.toStdString();
        EXPECT_EQ(stateOf(engines), before);

        // The backup's tree, restored without rows read ahead, is refused with the same words.
        try {
            // With no history read ahead, restore has only the tree to check. Comparing the
            // messages keeps the two ways in from drifting apart, in what they refuse or in how
            // they say it. The engines still hold the sound state at this point, as the first
            // attempt was refused.
            engines.restore(data, nullptr);
            ADD_FAILURE() << "the tree was accepted";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), message);
        }
        EXPECT_EQ(stateOf(engines), before);
    }

    json::object written;
    Started engines;
    std::string before;
};

// Guards the other tests: if the sound workspace itself were refused or altered on the way in, a
// refused row would prove nothing about its edit. The round trip is made both through text and
// from the tree, each into new engines.
TEST_F(HostileBackupTest, AProgramWrittenWorkspaceAndItsBackupRestoreAsTheyWere) {
    Started fresh;
    restoreText(fresh, envelope(written));
    EXPECT_EQ(stateOf(fresh), serializeJson(written));
    Started fromTree;
    fromTree.restore(written, nullptr);
    EXPECT_EQ(stateOf(fromTree), serializeJson(written));
    // Every list the checks read holds something, so the rows below change a real record.
    for (const char* key : {"sales", "receipts", "closings", "movements", "returns", "suspended"})
        EXPECT_FALSE(list(written, "pos", key).empty()) << key;
    for (const char* key : {"documents", "titles", "stock", "contacts", "prints", "audit"})
        EXPECT_FALSE(list(written, "management", key).empty()) << key;
    EXPECT_FALSE(at(written, {"segment"}).at("orders").as_array().empty());
}

// The lambdas give short names to the records the rows change most. They answer references, so an
// assignment in a row writes into the copy expectRefused passes to it.
TEST_F(HostileBackupTest, ImpossibleValuesAreRefusedNamingTheRecordAndTheField) {
    const auto sale = [](json::object& d, std::size_t n) -> json::object& {
        return list(d, "pos", "sales").at(n).as_object().at("sale").as_object();
    };
    const auto line = firstLine;
    const auto receipt = [](json::object& d, std::size_t n) -> json::object& {
        return list(d, "pos", "receipts").at(n).as_object();
    };
    const auto order = [](json::object& d) -> json::object& {
        return d.at("segment").as_object().at("orders").as_array().at(0).as_object();
    };
    const auto title = [](json::object& d, std::size_t n) -> json::object& {
        return list(d, "management", "titles").at(n).as_object();
    };
    const auto document = [](json::object& d, std::size_t n) -> json::object& {
        return list(d, "management", "documents").at(n).as_object();
    };
    // Indexes count from 0 in the list, while the expected names carry the record's own number or
    // a position from 1: sale(d, 0) is "venda #0001" and its first line is "item 1". For a number
    // used twice, the name expected is the shared one, as when the second sale is given number 1
    // and the message must say #0001.
    const Hostile rows[] = {
        {"negative product price",
         [](json::object& d) { list(d, "management", "products").at(0).as_object()["price"] = -1000; },
         "price", "produto \"P1\""},
        {"negative price in a sale's line",
         [&](json::object& d) { line(d, 0).at("product").as_object()["price"] = -1; }, "price",
         "venda #0001, item 1"},
        {"negative offer price",
         [](json::object& d) { list(d, "management", "products").at(2).as_object()["offerPrice"] = -5; },
         "offerPrice", "produto \"B1\""},
        {"negative quantity on a sale line", [&](json::object& d) { line(d, 0)["quantity"] = -3; },
         "quantity", "venda #0001, item 1"},
        {"quantity of 10^15",
         [&](json::object& d) { line(d, 1)["quantity"] = qint64(1'000'000'000'000'000); }, "quantity",
         "venda #0002, item 1"},
        {"negative line discount", [&](json::object& d) { line(d, 0)["discount"] = -1; }, "discount",
         "venda #0001, item 1"},
        {"sale discount above its lines", [&](json::object& d) { sale(d, 0)["discount"] = 999999; },
         "discount", "venda #0001"},
        {"a sale number twice", [&](json::object& d) { sale(d, 1)["number"] = sale(d, 0).at("number"); },
         "number", "venda #0001"},
        {"a parked sale with a sold sale's number",
         [](json::object& d) { list(d, "pos", "suspended").at(0).as_object()["number"] = 1; }, "number",
         "venda #0001"},
        {"negative amount inside a sale's receipt",
         [](json::object& d) {
             list(d, "pos", "sales").at(0).as_object().at("receipts").as_array().at(0).as_object()["amount"] =
                 -500;
         },
         "amount", "venda #0001, pagamento #1"},
        {"a sale's receipts that do not add up to its total",
         [](json::object& d) {
             // An amount of 1 is valid by itself, so only the comparison of the receipts' sum with
             // the sale's total can refuse it. The field expected is therefore the list, not the
             // amount.
             list(d, "pos", "sales").at(0).as_object().at("receipts").as_array().at(0).as_object()["amount"] =
                 1;
         },
         "receipts", "venda #0001"},
        {"a sale paid by a receipt the till never took",
         [](json::object& d) {
             // The amount still adds up; what fails is finding 777 among the receipts the till
             // holds. The message already names the payment by its changed id.
             list(d, "pos", "sales").at(0).as_object().at("receipts").as_array().at(0).as_object()["id"] =
                 777;
         },
         "id", "venda #0001, pagamento #777"},
        {"a sale in a session never opened",
         [](json::object& d) { list(d, "pos", "sales").at(0).as_object()["session"] = 42; }, "session",
         "venda #0001"},
        {"negative change in a receipt", [&](json::object& d) { receipt(d, 0)["change"] = -1; }, "change",
         "pagamento #1"},
        {"negative receipt amount", [&](json::object& d) { receipt(d, 1)["amount"] = -1; }, "amount",
         "pagamento #2"},
        {"instalments past twelve", [&](json::object& d) { receipt(d, 0)["installments"] = 99; },
         "installments", "pagamento #1"},
        {"a receipt number twice", [&](json::object& d) { receipt(d, 1)["id"] = 1; }, "id", "pagamento #1"},
        {"negative cash opening",
         [](json::object& d) {
             at(d, {"pos", "session"})["opening"] = -100;
         },
         "opening", "caixa aberto"},
        {"an opening of INT64_MAX",
         [](json::object& d) {
             at(d, {"pos", "session"})["opening"] = kMax;
         },
         "opening", "caixa aberto"},
        {"a closed session's negative opening",
         [](json::object& d) {
             list(d, "pos", "closings").at(0).as_object().at("session").as_object()["opening"] = -1;
         },
         "opening", "fechamento do caixa 1"},
        {"a negative counted amount",
         [](json::object& d) { list(d, "pos", "closings").at(0).as_object()["counted"] = -1; }, "counted",
         "fechamento do caixa 1"},
        {"the open session already closed",
         [](json::object& d) {
             // The open session is number 2. Changed to 1, it meets the closing already stored for
             // session 1.
             at(d, {"pos", "session"})["number"] = 1;
         },
         "number", "caixa aberto"},
        {"a movement of nothing",
         [](json::object& d) { list(d, "pos", "movements").at(0).as_object()["amount"] = 0; }, "amount",
         "movimento do caixa 2"},
        {"a return of a sale that does not exist",
         [](json::object& d) { list(d, "pos", "returns").at(0).as_object()["sale"] = 99; }, "sale",
         "devolução da venda #0099"},
        {"a return of more than was sold",
         [](json::object& d) { list(d, "pos", "returns").at(0).as_object()["quantity"] = 3; }, "quantity",
         "devolução da venda #0002"},
        {"a return of a line the sale does not have",
         [](json::object& d) { list(d, "pos", "returns").at(0).as_object()["line"] = 5; }, "line",
         "devolução da venda #0002"},
        {"a negative refund",
         [](json::object& d) { list(d, "pos", "returns").at(0).as_object()["amount"] = -350; }, "amount",
         "devolução da venda #0002"},
        {"a negative amount handed back",
         [](json::object& d) {
             // The return's own amount stays positive, so this passes only if the split by payment
             // method is checked as well.
             list(d, "pos", "returns").at(0).as_object().at("tender").as_object()["pix"] = -350;
         },
         "tender", "devolução da venda #0002"},
        {"negative quantity in the sale being edited",
         [](json::object& d) {
             at(d, {"pos", "draft", "lines", "#0"})["quantity"] = -1;
         },
         "quantity", "venda #0005, item 1"},
        {"no instalments for an unknown payment",
         [](json::object& d) { at(d, {"pos"})["pendingInstallments"] = 0; }, "pendingInstallments",
         "venda em pagamento"},
        {"a product code twice",
         [](json::object& d) { list(d, "management", "products").at(1).as_object()["code"] = "P1"; }, "code",
         "produto \"P1\""},
        {"a barcode twice",
         [](json::object& d) {
             // P1 gets B1's barcode. P1 comes first in the list, so the clash shows when B1 is
             // reached, and B1 is the product named.
             list(d, "management", "products").at(0).as_object()["barcode"] = "7890000000017";
         },
         "barcode", "produto \"B1\""},
        {"a negative product cost",
         [](json::object& d) { list(d, "management", "products").at(1).as_object()["cost"] = -1; }, "cost",
         "produto \"P2\""},
        {"a negative title", [&](json::object& d) { title(d, 0)["amount"] = -150000; }, "amount", "título"},
        {"a title settled past its amount",
         [](json::object& d) {
             // Finds the settled title by its settlements and not by index, so the order of the
             // list doesn't matter. Its 100 settled then exceed an amount of 50.
             for (json::value& t : list(d, "management", "titles"))
                 if (!t.as_object().at("settlements").as_array().empty()) t.as_object()["amount"] = 50;
         },
         "settlements", "título"},
        {"a title id twice", [&](json::object& d) { title(d, 1)["id"] = title(d, 0).at("id"); }, "id",
         "título"},
        {"a fiscal document of no sale", [&](json::object& d) { document(d, 0)["sale"] = 404; }, "sale",
         "documento fiscal #1"},
        {"a fiscal document number twice", [&](json::object& d) { document(d, 1)["id"] = 1; }, "id",
         "documento fiscal #1"},
        {"a negative fiscal total", [&](json::object& d) { document(d, 0)["total"] = -1; }, "total",
         "documento fiscal #1"},
        {"negative freight", [&](json::object& d) { order(d)["freight"] = -10; }, "freight", "pedido #1"},
        {"an order line of no units",
         [&](json::object& d) { order(d).at("lines").as_array().at(0).as_object()["quantity"] = 0; },
         "quantity", "pedido #1, item 1"},
        {"an order number twice",
         [&](json::object& d) {
             // The copy is sound in everything but its repeated id, so no other check has a reason
             // to refuse it.
             json::array& orders = d.at("segment").as_object().at("orders").as_array();
             orders.push_back(orders.at(0));
         },
         "id", "pedido #1"},
        {"an order paid past its total",
         [&](json::object& d) { order(d).at("receipts").as_array().at(0).as_object()["amount"] = 100000; },
         "receipts", "pedido #1"},
        {"an order paid by a receipt the till never took",
         [&](json::object& d) { order(d).at("receipts").as_array().at(0).as_object()["id"] = 555; }, "id",
         "pedido #1, pagamento #555"},
        {"a product name past its limit",
         [&](json::object& d) {
             // One character over is the smallest excess. Together with TextsAtTheirLimitRestore,
             // which stores exactly the limit, it pins the boundary from both sides.
             line(d, 0).at("product").as_object()["name"] =
                 toJson(QString(TextLimit::name + 1, QLatin1Char('a')));
         },
         "name", "venda #0001, item 1"},
        {"a withdrawal's reason past its limit",
         [](json::object& d) {
             list(d, "pos", "movements").at(0).as_object()["reason"] =
                 toJson(QString(TextLimit::reason + 1, QChar(0x00e7)));
         },
         "reason", "movimento do caixa 2"},
        {"a contact's name past its limit",
         [](json::object& d) {
             list(d, "management", "contacts").at(0).as_object()["name"] =
                 toJson(QString(TextLimit::name + 1, QLatin1Char('x')));
         },
         "name", "contato 1"},
    };
    for (const Hostile& row : rows) expectRefused(row);
}

TEST_F(HostileBackupTest, TextsAtTheirLimitRestore) {
    json::object data = written;
    // This letter takes two bytes in UTF-8, so the text is twice TextLimit::name in bytes. It must
    // still restore, which shows that the limit counts characters and not bytes.
    firstLine(data, 0).at("product").as_object()["name"] = toJson(QString(TextLimit::name, QChar(0x00e3)));
    list(data, "pos", "movements").at(0).as_object()["reason"] =
        toJson(QString(TextLimit::reason, QLatin1Char('r')));
    list(data, "management", "contacts").at(0).as_object()["name"] =
        toJson(QString(TextLimit::name, QLatin1Char('c')));
    Started fresh;
    restoreText(fresh, envelope(data));
    // Equality with the edited tree also rules out a restore that accepts the long texts but
    // shortens them.
    EXPECT_EQ(stateOf(fresh), serializeJson(data));
}

// Texts of megabytes are refused at their field, before anything is built from them. The time is
// reported, not asserted: the figure to keep is about a second at most on a debug build.
TEST_F(HostileBackupTest, HugeTextsAreRefusedAtTheirField) {
    // All five rows run at 5,000,000 characters, but only the first and the last at 50,000,000,
    // which makes seven refusals in all.
    for (const qsizetype size : {qsizetype(50'000'000), qsizetype(5'000'000)}) {
        // The rows capture this by reference, so it has to live as long as they do; both belong to
        // one pass of the loop.
        const std::string huge(std::size_t(size), 'n');
        const Hostile rows[] = {
            {"a sale line's product name",
             [&](json::object& d) { firstLine(d, 0).at("product").as_object()["name"] = huge; }, "name",
             "venda #0001, item 1"},
            {"a catalogue product's name",
             [&](json::object& d) { list(d, "management", "products").at(0).as_object()["name"] = huge; },
             "name", "produto \"P1\""},
            {"an order's customer",
             [&](json::object& d) {
                 d.at("segment").as_object().at("orders").as_array().at(0).as_object()["customer"] = huge;
             },
             "customer", "pedido #1"},
            {"an audit entry's detail",
             [&](json::object& d) { list(d, "management", "audit").at(0).as_object()["detail"] = huge; },
             "detail", "registro de atividade 1"},
            {"a table bill's customer",
             [&](json::object& d) {
                 d.at("tables").as_object().at("tables").as_array().at(0).as_object()["customer"] = huge;
             },
             "customer", ""},
        };
        for (const Hostile& row : rows) {
            // At the larger size two rows stand for the rest: the counter's reader and the tables'.
            if (size > 5'000'000 && &row != &rows[0] && &row != &rows[std::size(rows) - 1]) continue;
            QElapsedTimer clock;
            clock.start();
            // The time measured is that of the whole check: copying the tree, writing it as text,
            // both restores and the comparisons. It is therefore an upper bound for the refusal
            // itself.
            expectRefused(row);
            // The size is part of the key because the first and last rows run at both sizes, and a
            // repeated key would overwrite the earlier figure.
            RecordProperty(std::string(row.what) + " " + std::to_string(size),
                           std::to_string(clock.elapsed()));
        }
    }
}

}  // namespace
