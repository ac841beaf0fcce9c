/*
 * Checks how a restaurant engine loads a saved JSON document: what it fills in, what it renumbers
 * and what it refuses. Apart from one hand-written document, the tests build accounts on the live
 * engine, take a snapshot, edit the JSON tree and hand it back to restore, so a case differs from
 * a valid document by its edit alone. Accepted documents are checked through accounts, counters
 * and payments; refused ones go through expectRefused, which compares the engine's text before and
 * after. Tables of cases start from one fresh snapshot, copied per case so that edits do not add
 * up.
 */
#include "fixture.h"

#include <functional>
#include <limits>
#include <tuple>
#include <string>
#include <vector>

namespace {

json::object& obj(json::value& value) {
    return value.as_object();
}

// The index counts from 0 while tables are numbered from 1, so index 0 is table 1 in the snapshots
// used here. The reference points into doc, so an edit through it changes the document itself.
json::object& tableDoc(json::object& doc, std::size_t index) {
    return doc.at("tables").as_array()[index].as_object();
}

// A table account as an older document may hold it: only the required keys.
json::object bareTable(qint64 number, const json::object& extra = {}) {
    // There is no billing, orders, receipts, tableId or area label here, so a document built from
    // these accounts makes the restore supply them.
    json::object out{{"origin", "table"}, {"number", number},      {"customer", ""},
                     {"address", ""},     {"closed", false},       {"inTransit", false},
                     {"guests", 1},       {"status", "available"}, {"draft", json::object{}}};
    // Extra entries go in last, so they can replace a default as well as add a key: {"status",
    // "open"} turns the available table into an open one.
    for (const auto& entry : extra) out[entry.key()] = entry.value();
    return out;
}

class RestoreTest : public RestaurantTest {
  protected:
    // Copies the first seed item and changes its code and price, leaving the other fields usable.
    // The entry is not saved to the menu, so it reaches a document through the lines that hold it.
    MenuItemPtr priced(const char* code, qint64 price) {
        MenuItem item = *seed(0);
        item.code = code;
        item.price = price;
        return std::make_shared<const MenuItem>(item);
    }

    // The restore must refuse the document and leave the engine exactly as it was.
    void expectRefused(const json::object& doc, const char* what, const QString& message = {}) {
        // The snapshot text stands for the engine's state, so the comparison covers what snapshot
        // writes and nothing beyond it.
        const std::string before = serializeJson(r.snapshot());
        const int notesBefore = notes;
        try {
            r.restore(doc);
            // Reached when restore threw nothing. ADD_FAILURE does not leave the function, so the
            // checks below still run and show what the document changed.
            ADD_FAILURE() << what << ": restored";
        } catch (const FormatError& error) {
            // An empty message skips the text check, for cases where the kind of exception is
            // enough. An exception of another type is not caught here and fails the test before
            // the state is compared.
            if (!message.isEmpty()) {
                EXPECT_EQ(error.message(), message) << what;
            }
        }
        EXPECT_EQ(serializeJson(r.snapshot()), before) << what;
        EXPECT_EQ(notes, notesBefore) << what;
    }
};

TEST_F(RestoreTest, OlderDocumentTakesDefaultsNumbersLinesAndVisits) {
    json::array tables;
    // Neither draft entry has a menu or a line key. The menu entry has to be found through the
    // code among the seed items, and the id has to come from nextLine.
    json::object draft{
        {"pad-cafe", json::object{{"code", "pad-cafe"}, {"quantity", 1}, {"note", ""}}},
        {"pad-misto", json::object{{"code", "pad-misto"}, {"quantity", 2}, {"note", "bem passado"}}}};
    tables.push_back(bareTable(1, {{"status", "open"}, {"draft", draft}}));
    // The document holds no floor, so the default one with eight tables applies. Accounts 2 to 8
    // are needed for floor and accounts to agree.
    for (qint64 n = 2; n <= 8; ++n) tables.push_back(bareTable(n));
    // It shares number 4 with a table, but its origin and its place in the closed list keep the
    // two apart. Neither "ontem" nor the number 17 is a date; on an account such values are read
    // as no date instead of refusing the document.
    json::object pickup = bareTable(4, {{"origin", "pickup"},
                                        {"closed", true},
                                        {"status", "billing"},
                                        {"started", "ontem"},
                                        {"closedAt", 17}});
    const json::object doc{{"configuration", json::object{{"nextLine", 40},
                                                          {"stations", json::array{json::object{
                                                                           {"id", 1},
                                                                           {"name", "Chapa"},
                                                                           {"output", "print"},
                                                                           {"printer", ""},
                                                                           {"width", 58},
                                                                           {"categories", json::array{}}}}}}},
                           {"tables", tables},
                           {"closed", json::array{pickup}},
                           {"unavailable", json::array{}},
                           {"ticket", 1},
                           {"number", 5},
                           {"nextVisit", 10}};
    r.restore(doc);

    // A configuration without a menu key gives an empty menu. Leaving out the whole configuration
    // is another case, which brings the three seed items back, as the next test shows.
    EXPECT_TRUE(r.menu().isEmpty());
    ASSERT_EQ(config().stations().size(), 1);
    EXPECT_EQ(config().stations()[0].name, "Chapa");
    EXPECT_EQ(floor().areas().size(), 2);
    EXPECT_FALSE(floor().requireCleaning());

    const QList<TableItemPtr> lines = table(1)->draftLines();
    ASSERT_EQ(lines.size(), 2);
    // Ids are handed out in draft order starting from nextLine 40: pad-cafe takes 40, pad-misto
    // takes 41, and the counter ends at 42.
    EXPECT_EQ(lines[0]->id, 40);
    EXPECT_EQ(lines[1]->id, 41);
    EXPECT_EQ(lines[0]->menu, seed(1));
    EXPECT_EQ(lines[0]->subtotalCents(), 680);
    EXPECT_EQ(r.nextLine(), 42);

    const RestaurantAccountPtr closed = r.closedAccounts().at(0);
    // Tables take their visits before closed accounts do, starting from nextVisit 10: open table 1
    // gets 10, the closed pickup 11, and the counter ends at 12. Table 2 is available, so it holds
    // no visit and stays at 0.
    EXPECT_EQ(table(1)->visit, 10);
    EXPECT_EQ(closed->visit, 11);
    EXPECT_EQ(table(2)->visit, 0);
    EXPECT_EQ(r.nextVisit(), 12);

    // The label is filled in from the area of the table in the floor. The pickup has no table, so
    // its label stays empty and it gets no tableId.
    EXPECT_EQ(table(3)->areaLabel, "Salão");
    EXPECT_EQ(table(7)->areaLabel, "Varanda");
    EXPECT_EQ(closed->areaLabel, "");
    EXPECT_EQ(closed->started, std::nullopt);
    EXPECT_EQ(closed->closedAt, std::nullopt);
    EXPECT_FALSE(closed->tableId);
    EXPECT_EQ(table(5)->tableId, 5);
}

TEST_F(RestoreTest, MissingRoutingBillingAndOptionalKeysAreRebuilt) {
    MenuItem withAddons = *seed(0);
    withAddons.addons = {{.name = "Queijo", .price = 100}, {.name = "Ovo", .price = 200}};
    const MenuItemPtr addonEntry = std::make_shared<const MenuItem>(withAddons);
    const RestaurantAccountPtr visit =
        seated(1, {line(priced("a", 600), 1, 1), line(priced("b", 700), 1, 2)});
    // This entry offers Queijo and then Ovo. That order matters below, where the restored addons
    // are compared with the entry's own list.
    visit->draft.insert("pad-misto", line(addonEntry, 1, 3));
    visit->receipts.append(receipt(1000));
    RestaurantTestAccess::parties(r).append(std::make_shared<ReceptionParty>(
        ReceptionParty{.id = 1, .name = "Fila", .created = clock, .status = PartyStatus::waiting}));
    auto incoming =
        std::make_shared<IncomingRestaurantOrder>(IncomingRestaurantOrder{.provider = "p", .reference = "r"});
    RestaurantTestAccess::incoming(r).insert(incoming->key(), incoming);

    json::object doc = r.snapshot();
    json::object& account = tableDoc(doc, 0);
    account.erase("billing");
    obj(account.at("orders").as_array()[0]).erase("routing");
    // With the routing gone, the order's single status is what remains to rebuild it from: "ready"
    // comes back as station 1 being ready.
    obj(account.at("orders").as_array()[0])["status"] = "ready";
    // Saved addons are bare names that are looked up in the line's menu entry. Ovo, Bacon, Queijo,
    // Ovo comes back as Queijo, Ovo: the entry has no Bacon, so it is dropped, the second Ovo adds
    // nothing, and the entry's order wins.
    obj(account.at("draft").at("pad-misto"))["addons"] = json::array{"Ovo", "Bacon", "Queijo", "Ovo"};
    obj(doc.at("reception").at("parties").as_array()[0]).erase("at");
    obj(doc.at("reception").at("incoming").as_array()[0]).erase("feePercent");
    doc.erase("configuration");
    r.restore(doc);

    const RestaurantAccountPtr restored = table(1);
    EXPECT_EQ(restored->paid, (OrderedMap<qint64, qint64>{{1, 600}, {2, 400}}));
    const KitchenOrderPtr order = restored->orders.at(0);
    EXPECT_EQ(order->routing, (KitchenRouting{{1, KitchenStatus::ready}}));
    EXPECT_EQ(order->status(), KitchenStatus::ready);
    EXPECT_EQ(restored->draft.value("pad-misto")->addons, withAddons.addons);
    EXPECT_EQ(r.menu().size(), 3);
    EXPECT_FALSE(RestaurantTestAccess::parties(r).at(0)->at);
    EXPECT_EQ(RestaurantTestAccess::incoming(r).value("p/r")->feePercent, 0);
}

TEST_F(RestoreTest, TablesAndAccountsMustAgree) {
    const QString mismatch = QStringLiteral("Cadastro de mesas e comandas incompatível.");
    seated(1, {line(seed(0), 1)});
    const json::object fresh = r.snapshot();
    // These edits break the agreement from different sides but share one message. Erasing the
    // floor as well as the accounts does not help, because the default floor comes back with
    // tables that still need accounts.
    const std::vector<std::pair<const char*, std::function<void(json::object&)>>> cases = {
        {"three tables, no accounts",
         [](json::object& d) {
             d.at("floor").at("definitions").as_array().resize(3);
             d.erase("tables");
         }},
        {"example floor, no accounts",
         [](json::object& d) {
             d.erase("floor");
             d.erase("tables");
         }},
        {"account number differs", [](json::object& d) { tableDoc(d, 0)["number"] = 9; }},
        {"area missing",
         [](json::object& d) { obj(d.at("floor").at("definitions").as_array()[0])["area"] = 99; }},
        {"account without definition", [](json::object& d) { tableDoc(d, 7)["tableId"] = 42; }},
    };
    for (const auto& [what, change] : cases) {
        json::object doc = fresh;
        change(doc);
        expectRefused(doc, what, mismatch);
    }

    // An archived area still counts; an empty floor with no accounts is consistent.
    json::object archived = fresh;
    obj(archived.at("floor").at("areas").as_array()[1])["archived"] = true;
    // An accepted document does change the engine, so this stands after the refusals. The next
    // document is again cut from fresh, not from the engine's new state.
    r.restore(archived);
    EXPECT_TRUE(floor().areas()[1].archived);
    json::object empty = fresh;
    // Definitions and accounts have to be emptied together; clearing one list alone would bring
    // back the mismatch tested above.
    empty.at("floor").at("definitions").as_array().clear();
    empty.at("tables").as_array().clear();
    r.restore(empty);
    EXPECT_TRUE(r.tables().isEmpty());
}

TEST_F(RestoreTest, MalformedDocumentChangesNothing) {
    seated(1, {line(seed(0), 1)});
    // Gives the document a party to damage, as the order at table 1 does for the kitchen cases.
    // Both are reached below as element 0 of their arrays.
    reservation(1, 2, at(20), 60);
    const json::object fresh = r.snapshot();
    // The reference return type has to be spelled out. A deduced type would return a copy of the
    // order, and the edits made through it would be lost.
    auto order = [](json::object& d) -> json::object& {
        return obj(tableDoc(d, 0).at("orders").as_array()[0]);
    };
    // No message is passed on for these cases, so a FormatError of whatever text is accepted. Note
    // that an unreadable date in a kitchen order or a party refuses the document, unlike one in an
    // account's started field.
    const std::vector<std::pair<const char*, std::function<void(json::object&)>>> cases = {
        {"pickup among tables", [](json::object& d) { tableDoc(d, 0)["origin"] = "pickup"; }},
        {"tab among tables", [](json::object& d) { tableDoc(d, 0)["tabNumber"] = 3; }},
        {"no unavailable", [](json::object& d) { d.erase("unavailable"); }},
        {"ticket as text", [](json::object& d) { d["ticket"] = "1"; }},
        {"unknown status", [](json::object& d) { tableDoc(d, 1)["status"] = "closed"; }},
        {"routing key not a number",
         [&](json::object& d) {
             order(d)["routing"] = json::object{{"x", "ready"}};
         }},
        {"routing key with a sign",
         [&](json::object& d) {
             order(d)["routing"] = json::object{{"+1", "ready"}};
         }},
        {"bad kitchen date", [&](json::object& d) { order(d)["at"] = "ontem"; }},
        {"bad party date",
         [](json::object& d) { obj(d.at("reception").at("parties").as_array()[0])["created"] = "ontem"; }},
        {"line without menu or seed code",
         [&](json::object& d) {
             json::object& item = obj(order(d).at("items").as_array()[0]);
             // Both ways of finding the menu entry have to go: without the menu object the code is
             // looked up among the seed items, and pad-xis is not one of them.
             item.erase("menu");
             item["code"] = "pad-xis";
         }},
        {"fractional yield",
         [](json::object& d) { obj(d.at("configuration").at("menu").as_array()[0])["yield"] = 1.5; }},
        {"outbound element not an object", [](json::object& d) { d["outbound"] = json::array{1}; }},
        {"issue not an object", [](json::object& d) { d["kitchenIssues"] = json::array{"x"}; }},
        {"draft missing", [](json::object& d) { tableDoc(d, 0).erase("draft"); }},
        {"last closed account broken",
         [](json::object& d) {
             // The tables in this document are sound and the fault sits in the closed list, where
             // guests is text. A restore that stored parts while still reading would already have
             // replaced the tables by now.
             d["closed"] = json::array{bareTable(1, {{"origin", "counter"}, {"guests", "2"}})};
         }},
    };
    for (const auto& [what, change] : cases) {
        json::object doc = fresh;
        change(doc);
        expectRefused(doc, what);
    }
}

TEST_F(RestoreTest, CountersNeverFallBehindStoredIds) {
    const RestaurantAccountPtr visit = seated(1);
    visit->draft.insert("pad-misto", line(seed(0), 1, 57));
    visit->orders.append(order({line(seed(1), 1, 60)}));
    ASSERT_TRUE(r.createOutbound(SaleMode::pickup, "Caio", "", ""));
    ASSERT_TRUE(config().saveStaff("Lia", RestaurantRole::manager, "", "", std::nullopt));
    json::object doc = r.snapshot();
    // From here the stored ids are pushed up (sequence 9, number 30, staff 5) while the counters
    // are set back to 1, and nextTable to 2. A restore that trusted the counters would hand out
    // ids already in use.
    obj(tableDoc(doc, 0).at("orders").as_array()[0])["sequence"] = 9;
    obj(doc.at("outbound").as_array()[0])["number"] = 30;
    obj(doc.at("configuration").at("staff").as_array()[0])["id"] = 5;
    doc["ticket"] = 1;
    doc["number"] = 1;
    doc["nextVisit"] = 1;
    json::object& settings = obj(doc.at("configuration"));
    settings["nextLine"] = 1;
    settings["nextStaff"] = 1;
    obj(doc.at("floor"))["nextTable"] = 2;
    json::object& draft = obj(tableDoc(doc, 0).at("draft"));
    // Taken as a separate object because adding a key to draft may move its elements. It also lets
    // the id be erased here while the original line keeps 57.
    json::object added = draft.at("pad-misto").as_object();
    added.erase("line");
    draft["pad-misto@x"] = added;
    r.restore(doc);

    // Stored ids are taken into account before a new one is given. The highest is 60, in the
    // kitchen order, so the draft line without an id gets 61 and the counter moves on to 62.
    EXPECT_EQ(table(1)->draft.value("pad-misto@x")->id, 61);
    EXPECT_EQ(r.nextLine(), 62);
    // The counters land one past the highest stored id: sequence 9 gives 10, number 30 gives 31,
    // and eight tables give 9.
    EXPECT_EQ(r.nextTicket(), 10);
    EXPECT_EQ(r.nextOrderNumber(), 31);
    EXPECT_EQ(r.nextVisit(), 3);
    EXPECT_EQ(floor().nextTable(), 9);
    // The staff counter is checked by using it: with id 5 stored, the next person saved gets 6.
    ASSERT_TRUE(config().saveStaff("Rui", RestaurantRole::waiter, "", "", std::nullopt));
    EXPECT_EQ(config().staff().last().id, 6);
}

TEST_F(RestoreTest, NegativeQuantitiesAndMoneyAreRefused) {
    MenuItem withAddon = *seed(0);
    withAddon.addons = {{.name = "Queijo", .price = 100}};
    const RestaurantAccountPtr visit = seated(1, {line(seed(0), 1, 1), line(seed(1), 1, 2)});
    visit->draft.insert("pad-misto", line(std::make_shared<const MenuItem>(withAddon), 1, 3));
    visit->paid.insert(1, 100);
    auto incoming = std::make_shared<IncomingRestaurantOrder>(
        IncomingRestaurantOrder{.provider = "p", .reference = "r", .quantity = 1});
    RestaurantTestAccess::incoming(r).insert(incoming->key(), incoming);
    const json::object fresh = r.snapshot();
    auto item = [](json::object& d, std::size_t i) -> json::object& {
        return obj(tableDoc(d, 0).at("orders").as_array()[0].at("items").as_array()[i]);
    };
    auto billingOf = [](json::object& d) -> json::object& { return obj(tableDoc(d, 0).at("billing")); };
    // The first text is the key the message must name, the second tells where the value sits.
    // Quantity and price occur at several depths, and the message is the same for each of them.
    const std::vector<std::tuple<const char*, const char*, std::function<void(json::object&)>>> cases = {
        {"quantity", "line of -5", [&](json::object& d) { item(d, 1)["quantity"] = -5; }},
        {"quantity", "draft line of -1",
         [](json::object& d) { obj(tableDoc(d, 0).at("draft").at("pad-misto"))["quantity"] = -1; }},
        {"price", "line's menu entry", [&](json::object& d) { obj(item(d, 0).at("menu"))["price"] = -680; }},
        {"price", "menu",
         [](json::object& d) { obj(d.at("configuration").at("menu").as_array()[2])["price"] = -1; }},
        {"price", "addon",
         [](json::object& d) {
             obj(obj(tableDoc(d, 0).at("draft").at("pad-misto"))
                     .at("menu")
                     .at("addons")
                     .as_array()[0])["price"] = -100;
         }},
        {"discount", "discount", [&](json::object& d) { billingOf(d)["discount"] = -50; }},
        {"tip", "tip", [&](json::object& d) { billingOf(d)["tip"] = -50; }},
        {"freight", "freight", [&](json::object& d) { billingOf(d)["freight"] = -50; }},
        {"paid", "allocation", [&](json::object& d) { obj(billingOf(d).at("paid"))["1"] = -100; }},
        {"quantity", "digital order",
         [](json::object& d) { obj(d.at("reception").at("incoming").as_array()[0])["quantity"] = -2; }},
    };
    for (const auto& [key, what, change] : cases) {
        json::object doc = fresh;
        change(doc);
        expectRefused(doc, what, QStringLiteral("Arquivo inválido: campo \"%1\" (valor negativo).").arg(key));
    }
}

TEST_F(RestoreTest, RepeatedOrMissingLineIdsAreNumberedAfreshSoTheBillCanBePaid) {
    ASSERT_TRUE(pos.openCash(0));
    const RestaurantAccountPtr visit =
        seated(1, {line(seed(0), 1, 4), line(seed(1), 1, 5), line(seed(2), 1, 6), line(seed(1), 2, 7)});
    // The lines got ids 4 to 7 by hand, so the counter is set by hand too. The gap up to 9 shows
    // that new ids come from the counter and not from the highest id left.
    RestaurantTestAccess::nextLine(r) = 9;
    json::object doc = r.snapshot();
    json::array& items = tableDoc(doc, 0).at("orders").as_array()[0].at("items").as_array();
    obj(items[1])["line"] = 4;   // repeats the first line
    obj(items[2])["line"] = 0;   // below 1
    obj(items[3])["line"] = -1;  // the service fee's place in the allocation
    tableDoc(doc, 0)["status"] = "billing";
    r.restore(doc);

    const RestaurantAccountPtr restored = table(1);
    QList<qint64> ids;
    for (const TableItemPtr& item : restored->billedItems()) ids.append(item->id);
    // The first holder of 4 keeps it. The repeat, the 0 and the -1 are renumbered in line order as
    // 9, 10 and 11, which leaves the counter at 12.
    EXPECT_EQ(ids, (QList<qint64>{4, 9, 10, 11}));
    EXPECT_EQ(r.nextLine(), 12);
    // The fee brings key -1 of the allocation into use, so a line left at -1 would now compete
    // with it. Paying the whole balance has to cover four lines and the fee, reach 0 and produce a
    // sale.
    r.setServiceFee(restored, 10);
    const qint64 due = restored->balanceCents();
    ASSERT_TRUE(r.receive(restored, PaymentMethod::pix, due, 1));
    EXPECT_EQ(restored->balanceCents(), 0);
    EXPECT_TRUE(restored->sale);
}

TEST_F(RestoreTest, RepeatedLineIdsHoldingAPaymentAreRefused) {
    const RestaurantAccountPtr visit = seated(1, {line(seed(0), 1, 4), line(seed(1), 1, 5)});
    visit->status = TableStatus::billing;
    visit->receipts.append(receipt(100));
    // This stored payment is what rules out renumbering: once two lines are numbered 4, the 100
    // under key 4 could belong to either of them.
    visit->paid.insert(4, 100);
    const json::object fresh = r.snapshot();
    json::object repeated = fresh;
    obj(tableDoc(repeated, 0).at("orders").as_array()[0].at("items").as_array()[1])["line"] = 4;
    expectRefused(repeated, "repeated",
                  QStringLiteral("Arquivo inválido: campo \"line\" (linha repetida com pagamento)."));
    json::object fee = fresh;
    // Key -1 belongs to the service fee. With a line numbered -1 as well, the 10 stored here could
    // be meant for the line or for the fee.
    obj(tableDoc(fee, 0).at("billing").at("paid"))["-1"] = 10;
    obj(tableDoc(fee, 0).at("orders").as_array()[0].at("items").as_array()[1])["line"] = -1;
    expectRefused(fee, "fee's place",
                  QStringLiteral("Arquivo inválido: campo \"line\" (linha inválida com pagamento)."));
}

TEST_F(RestoreTest, ReceiptsOfAnOlderDocumentGoToTheLinesItNumbers) {
    ASSERT_TRUE(pos.openCash(0));
    const RestaurantAccountPtr visit = seated(1, {line(seed(0), 1, 1), line(seed(1), 1, 2)});
    visit->status = TableStatus::billing;
    visit->receipts.append(receipt(2000));
    json::object doc = r.snapshot();
    tableDoc(doc, 0).erase("billing");
    // With both the billing and the line ids gone, ids must be given before the receipts are
    // spread, because paid is keyed by line id.
    for (json::value& item : tableDoc(doc, 0).at("orders").as_array()[0].at("items").as_array())
        obj(item).erase("line");
    r.restore(doc);

    const RestaurantAccountPtr restored = table(1);
    const QList<RestaurantBillLine> lines = restored->billLines();
    ASSERT_EQ(lines.size(), 2);
    // The expected keys are read from the restored lines, so the test does not depend on which ids
    // were given. The 2000 fills the first line and the rest goes to the second.
    EXPECT_EQ(restored->paid,
              (OrderedMap<qint64, qint64>{{lines[0].line, lines[0].saleLine.subtotalCents()},
                                          {lines[1].line, 2000 - lines[0].saleLine.subtotalCents()}}));
    ASSERT_TRUE(r.receive(restored, PaymentMethod::pix, restored->balanceCents(), 1));
    EXPECT_TRUE(restored->sale);
}

TEST_F(RestoreTest, CountersWithoutRoomForTheNextStepAreRefused) {
    // A counter holds the next number to give, so it must still be able to grow by one. At this
    // value the step would overflow.
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    seated(1, {line(seed(0), 1, 1)});
    const json::object fresh = r.snapshot();
    auto set = [](std::initializer_list<const char*> path, qint64 value) {
        // The path is copied into a vector because the array behind an initializer_list does not
        // outlive the call to set, while the returned function runs later.
        return [path = std::vector<const char*>(path), value](json::object& d) {
            json::object* at = &d;
            // Stops one key short of the end: for "configuration", "nextLine" it steps into
            // configuration, and the last key is then assigned there. A path with one key skips
            // the loop and writes to the document itself.
            for (std::size_t i = 0; i + 1 < path.size(); ++i) at = &obj(at->at(path[i]));
            (*at)[path.back()] = value;
        };
    };
    const std::vector<std::tuple<const char*, std::function<void(json::object&)>>> cases = {
        {"ticket", set({"ticket"}, top)},
        {"number", set({"number"}, top)},
        {"nextVisit", set({"nextVisit"}, top)},
        {"nextLine", set({"configuration", "nextLine"}, top)},
        {"nextStaff", set({"configuration", "nextStaff"}, top)},
        {"nextStation", set({"configuration", "nextStation"}, top)},
        {"nextArea", set({"floor", "nextArea"}, top)},
        {"nextTable", set({"floor", "nextTable"}, top)},
        {"next", set({"reception", "next"}, top)},
        {"next", set({"reporting", "next"}, top)},
        // A stored id at the top leaves its counter no room either.
        {"nextLine",
         [](json::object& d) {
             obj(tableDoc(d, 0).at("orders").as_array()[0].at("items").as_array()[0])["line"] = top;
         }},
        {"ticket", [](json::object& d) { obj(tableDoc(d, 0).at("orders").as_array()[0])["sequence"] = top; }},
        // Numbering a line stored without an id would pass the top.
        {"nextLine",
         [&](json::object& d) {
             set({"configuration", "nextLine"}, top - 1)(d);
             // The line takes top - 1, the counter steps to top, and that is refused although the
             // stored counter was acceptable by itself.
             obj(tableDoc(d, 0).at("orders").as_array()[0].at("items").as_array()[0]).erase("line");
         }},
        {"nextVisit",
         [&](json::object& d) {
             set({"nextVisit"}, top - 1)(d);
             // Visit 0 on an occupied table means a number is still to be given, so it takes top -
             // 1 and leaves its counter at top in the same way.
             obj(tableDoc(d, 0).at("billing"))["visit"] = 0;
         }},
    };
    for (const auto& [key, change] : cases) {
        json::object doc = fresh;
        change(doc);
        expectRefused(doc, key,
                      QStringLiteral("Arquivo inválido: campo \"%1\" (contador esgotado).").arg(key));
    }

    // One below the top is read, and counters below 1 start at 1.
    json::object edge = fresh;
    edge["ticket"] = top - 1;
    edge["number"] = -7;
    r.restore(edge);
    EXPECT_EQ(r.nextTicket(), top - 1);
    EXPECT_EQ(r.nextOrderNumber(), 1);
}

TEST_F(RestoreTest, YieldBelowOneNeverDividesByZero) {
    const RestaurantAccountPtr visit = seated(1, {line(seed(0), 2)});
    visit->status = TableStatus::billing;
    // The billing status and a small receipt put the account in the middle of a payment, the state
    // that reservedDuringPayment is asked about below.
    visit->receipts.append(receipt(100));
    json::object doc = r.snapshot();
    for (const char* yield : {"0", "-3"}) {
        json::object& entry =
            obj(tableDoc(doc, 0).at("orders").as_array()[0].at("items").as_array()[0].at("menu"));
        entry["yield"] = std::stoll(yield);
        // The recipe takes 3 of pad-cafe per batch. With the yield counted as 1, quantity 2 needs
        // 2 batches, so 2 x 3 = 6.
        entry["recipe"] = json::object{{"pad-cafe", 3}};
        r.restore(doc);
        // Restore keeps the yield as stored, 0 or -3. The lower bound is therefore applied where
        // the stock is worked out, and both calculations below have to apply it.
        EXPECT_EQ(table(1)->orders[0]->items[0]->menu->yield, std::stoll(yield));
        // Two portions at one batch per portion: six of the component.
        EXPECT_EQ(r.reservedDuringPayment("pad-cafe"), 6);
        EXPECT_EQ(management.stockNeeded({table(1)->billLines()[0].saleLine}).value("pad-cafe"), 6);
    }
}

}  // namespace
