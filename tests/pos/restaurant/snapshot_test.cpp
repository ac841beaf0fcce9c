/*
 * Checks the JSON text an engine writes for its state: which keys appear, in what order, and
 * whether loading that text and writing it again gives the same text. buildRichState fills the
 * engine through its own calls where they exist and through RestaurantTestAccess elsewhere, and
 * the tests then read the snapshot as a tree or as a string. Order matters throughout, because the
 * comparisons are made on serialized text. One test also sends the snapshot through the workspace
 * saver and expects the same tables text.
 */
#include "fixture.h"

#include "storage/workspace_saver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Returns the keys in the order the object yields them, unsorted, so comparing the result checks
// the order as well as the set of keys. A value that is not an object makes as_object throw.
std::vector<std::string> keysOf(const json::value& value) {
    std::vector<std::string> out;
    for (const auto& entry : value.as_object()) out.emplace_back(entry.key());
    return out;
}

using Keys = std::vector<std::string>;

// Long documents: report where they part rather than both texts whole.
void expectSameText(const std::string& actual, const std::string& expected) {
    if (actual == expected) return;
    // The form with both end iterators copes with texts of different length: if one is the
    // beginning of the other, the position found is the end of the shorter one.
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const std::size_t at = std::size_t(diff.first - actual.begin());
    // Starts the excerpt 80 characters before the difference, so a difference at 200 shows 160
    // characters from 120. The test against 80 keeps the unsigned subtraction from wrapping, and
    // since from is not past at, substr stays within both texts.
    const std::size_t from = at < 80 ? 0 : at - 80;
    ADD_FAILURE() << "texts differ at " << at << "\n actual:   ..." << actual.substr(from, 160)
                  << "\n expected: ..." << expected.substr(from, 160);
}

class SnapshotTest : public RestaurantTest {
  protected:
    MenuItem burger() const {
        // Sets most fields to something other than empty, so that a field lost on the way shows up
        // in the text. Delivery is listed before table on purpose, as the channel order has to
        // survive too.
        return MenuItem{.code = "pad-burger",
                        .name = "Hambúrguer",
                        .price = 2990,
                        .category = MenuCategory::mains,
                        .addons = {{.name = "Queijo", .price = 300, .group = "Extras"},
                                   {.name = "Bacon", .price = 500, .group = "Extras"}},
                        .section = "Grelhados",
                        .channels = {SaleMode::delivery, SaleMode::table},
                        .station = 2,
                        .groups = {{.name = "Extras", .min = 0, .max = 2}},
                        .recipe = Recipe{{"pad-misto", 1}},
                        .yield = 2,
                        .exempt = true,
                        .cost = 900,
                        .prepareAtCounter = true};
    }

    // Every part of the engine holds something, in orders that sorting would change.
    void buildRichState() {
        // The section comes first because both the station and the burger name it, and the station
        // comes before the burger, which is assigned to station 2. ASSERT leaves just this
        // function on failure; the calling test carries on.
        ASSERT_TRUE(config().saveSection("Grelhados"));
        ASSERT_TRUE(config().saveStation("Bar", PrepOutput::both, "Térmica", 58, {"Grelhados", "Bebidas"},
                                         std::nullopt));
        config().setPrinterFor("Recibo", "Caixa");
        config().setPrinterFor("Pré-conta", "Salão");
        ASSERT_TRUE(config().setChannel(SaleMode::delivery, {.opens = 600, .closes = 1380, .service = 0}));
        ASSERT_TRUE(config().setChannel(SaleMode::table, {.service = 10}));
        ASSERT_TRUE(config().saveDeliveryArea({.name = "Centro",
                                               .first = "01000000",
                                               .last = "01099999",
                                               .fee = 700,
                                               .minutes = 40,
                                               .driver = "Rui"},
                                              std::nullopt));
        ASSERT_TRUE(config().saveMenuItem(burger(), false));
        config().setRestaurantOptions(true, true, true, true);
        ASSERT_TRUE(config().saveStaff("Lia", RestaurantRole::manager, "Salão", "Noite", std::nullopt));
        // Staff 1 is Lia, saved on the line above, which the round trip confirms through
        // staffOnDuty.
        config().selectStaff(1);

        // A visit with a draft, a routed order, a remake and a partly paid split bill.
        const RestaurantAccountPtr visit = seated(1);
        visit->guests = 3;
        // Fetched from the engine so that the line and its addon come from the entry as it was
        // saved.
        const MenuItemPtr burgerEntry = r.menuItem("pad-burger");
        visit->draft.insert("pad-cafe", line(seed(1), 2, 20));
        visit->draft.insert("pad-misto", line(seed(0), 1, 21));
        // A second pad-misto line with its own note and seat needs its own key in the draft, so
        // the code is followed by @ and the line's id.
        visit->draft.insert("pad-misto@22",
                            std::make_shared<const TableItem>(TableItem{
                                .menu = seed(0), .quantity = 1, .note = "sem queijo", .seat = 2, .id = 22}));
        const TableItemPtr withBacon = std::make_shared<const TableItem>(TableItem{
            .menu = burgerEntry, .quantity = 2, .addons = {burgerEntry->addons[1]}, .station = 2, .id = 10});
        const TableItemPtr canceled =
            line(seed(1), 1, 11)->copyWith({.reason = QString("Pedido errado"), .station = 1});
        // Station 2 is listed before station 1, so a sorted routing would change the text. The
        // queued status passed here does not show in the snapshot: the order is written as
        // preparing, which follows from the routing.
        visit->orders.append(KitchenOrder::create(
            {withBacon, canceled}, 1,
            KitchenRouting{{2, KitchenStatus::preparing}, {1, KitchenStatus::ready}}, at(12, 5), 1,
            KitchenStatus::queued, {.prepStarted = {{2, at(12, 6)}}, .readyAt = {{1, at(12, 9)}}}));
        // This order has no routing, so the canceled status given here is the one that must be
        // written. It also covers the keys redo and from.
        visit->orders.append(KitchenOrder::create({line(seed(1), 1, 12)}, 2, std::nullopt, at(12, 20), 2,
                                                  KitchenStatus::canceled,
                                                  {.productionOnly = true, .transferredFrom = 1}));
        // Orders and lines above got their numbers by hand, so the counters are moved past them:
        // two tickets are used and the highest line id, at table 2, is 30. Lower counters would be
        // raised on restore and the text would no longer match.
        RestaurantTestAccess::ticket(r) = 3;
        RestaurantTestAccess::nextLine(r) = 31;
        PaymentReceipt paid{.session = 1,
                            .amount = 2000,
                            .method = PaymentMethod::card,
                            .origin = SaleMode::table,
                            .id = 4,
                            .at = at(12, 30),
                            .installments = 2};
        visit->receipts.append(paid);
        visit->discount = 200;
        visit->tip = 300;
        visit->contact = "Ana";
        visit->redeemed = 200;
        visit->equal = {3500, 3441};
        // Person 1 has paid the whole 2000 receipt out of a share of 3500, which leaves 1500 to
        // pay. The second share of 3441 is untouched.
        visit->shares.insert(1, 2000);
        visit->paid.insert(10, 1500);
        visit->paid.insert(-1, 500);
        // An attempt still waiting to be settled is part of the state too. Its items, 300 and 500,
        // add up to the amount of 800.
        visit->pending = RestaurantPaymentAttempt{.method = PaymentMethod::pix,
                                                  .amount = 800,
                                                  .installments = 1,
                                                  .items = OrderedMap<qint64, qint64>{{-2, 300}, {10, 500}},
                                                  .person = 2};

        table(3)->status = TableStatus::cleaning;
        const RestaurantAccountPtr billed = seated(2, {line(seed(2), 1, 30)});
        billed->status = TableStatus::billing;
        billed->sale = 77;

        // Outbound: a delivery, a linked tab and a counter copy; one pickup archived.
        const RestaurantAccountPtr delivery =
            r.createOutbound(SaleMode::delivery, "Bia", "Rua A, 10", "Centro");
        ASSERT_TRUE(delivery);
        delivery->inTransit = true;
        delivery->cancel = "Cliente desistiu";
        const RestaurantAccountPtr tab = linkedTab(15, 1);
        tab->customer = "Mesa do fundo";
        // The tab is given its visit by hand, and the counter is advanced with it so that no other
        // account gets the same number.
        tab->visit = RestaurantTestAccess::nextVisit(r)++;
        RestaurantAccountPtr copy =
            RestaurantAccount::create(RestaurantTestAccess::orderNumber(r)++, SaleMode::counter);
        copy->counterCopy = true;
        copy->sale = 12;
        RestaurantTestAccess::outbound(r).append(copy);
        const RestaurantAccountPtr pickup = r.createOutbound(SaleMode::pickup, "Caio", "", "");
        ASSERT_TRUE(pickup);
        // The clock is moved on before closing, so that the closing time differs from the time the
        // account was started.
        clock = at(13);
        r.close(pickup);
        ASSERT_TRUE(pickup->closed);
        // The third seed item is blocked before the first, so the list of unavailable items is not
        // in menu order.
        r.setAvailable(*seed(2), false);
        r.setAvailable(*seed(0), false);

        reservation(4, 2, at(20), 90);
        RestaurantTestAccess::parties(r).append(std::make_shared<ReceptionParty>(ReceptionParty{
            .id = 5, .name = "Fila", .guests = 4, .created = at(12, 40), .status = PartyStatus::waiting}));
        // The snapshot writes no key for an incoming order, so a restore has to derive it again
        // from provider and reference. The space after the provider's name must come back as
        // entered.
        auto incoming = std::make_shared<IncomingRestaurantOrder>(
            IncomingRestaurantOrder{.provider = "Rappi ",
                                    .reference = "A-1",
                                    .origin = SaleMode::delivery,
                                    .customer = "Duda",
                                    .address = "Rua B",
                                    .coverage = "01001-000",
                                    .sku = "pad-misto",
                                    .quantity = 2,
                                    .status = IncomingStatus::declined,
                                    .reason = "Sem entregador",
                                    .feePercent = 12});
        RestaurantTestAccess::incoming(r).insert(incoming->key(), incoming);
        // Tab 7 is blocked before tab 3, so that writing them in ascending order would change the
        // text.
        RestaurantTestAccess::blockedTabs(r).insert(7);
        RestaurantTestAccess::blockedTabs(r).insert(3);
        RestaurantTestAccess::inventory(r).append(std::make_shared<RestaurantInventoryCount>(
            RestaurantInventoryCount{.id = 1,
                                     .code = "pad-bolo",
                                     .previous = 4000,
                                     .parts = {{"Vitrine", 3000}, {"Estoque", 500}},
                                     .at = at(11),
                                     .reason = "Contagem",
                                     .approved = true}));
        RestaurantTestAccess::settlements(r) = std::make_shared<const OrderedMap<QString, qint64>>(
            OrderedMap<QString, qint64>{{"rappi/a-1", 4500}});
        // The parties above have ids 4 and 5 and the inventory count has id 1, so the next ones
        // are 6 and 2.
        RestaurantTestAccess::nextParty(r) = 6;
        RestaurantTestAccess::nextCount(r) = 2;
        // An issue is kept as the JSON object it was given. The key extra, with its mixed array,
        // shows that its contents pass through unread.
        RestaurantTestAccess::kitchenIssues(r).append(json::object{{"order", 1},
                                                                   {"type", "Perda de preparo"},
                                                                   {"detail", "Queimou"},
                                                                   {"at", "2026-03-10T12:07:00.000"},
                                                                   {"operator", "Lia"},
                                                                   {"extra", json::array{1, "dois"}}});
    }

    std::string text() const { return serializeJson(r.snapshot()); }
};

TEST_F(SnapshotTest, FreshEngineWritesTheWholeDefaultState) {
    const json::object doc = r.snapshot();
    // An engine nobody has used still writes each of these sections, empty or not, so a reader
    // does not have to tell an absent section from an empty one.
    EXPECT_EQ(keysOf(doc),
              (Keys{"floor", "configuration", "kitchenIssues", "reception", "reporting", "tables", "outbound",
                    "closed", "unavailable", "ticket", "number", "nextVisit"}));
    const json::array& tables = doc.at("tables").as_array();
    ASSERT_EQ(tables.size(), 8u);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const json::object& account = tables[i].as_object();
        EXPECT_EQ(account.at("number"), json::value(qint64(i + 1)));
        EXPECT_EQ(account.at("origin"), "table");
        EXPECT_EQ(account.at("status"), "available");
        EXPECT_TRUE(account.at("started").is_null());
        EXPECT_EQ(account.at("billing").at("visit"), 0);
    }
    const json::object& config = doc.at("configuration").as_object();
    for (const char* empty : {"sections", "staff", "rules", "delivery"})
        EXPECT_TRUE(config.at(empty).as_array().empty()) << empty;
    for (const char* empty : {"outbound", "closed", "unavailable", "kitchenIssues"})
        EXPECT_TRUE(doc.at(empty).as_array().empty()) << empty;
    // Compared as text, so the check covers the key order and the default values of the single
    // station together.
    EXPECT_EQ(serializeJson(config.at("stations")),
              R"([{"id":1,"name":"Cozinha","output":"screen","printer":"","width":80,"categories":[]}])");
    EXPECT_TRUE(config.at("onDuty").is_null());
    const json::object& cafe = config.at("menu").as_array()[1].as_object();
    // An item without a station or recipe writes null rather than leaving the key out, so menu
    // entries have the same keys whatever they hold.
    EXPECT_TRUE(cafe.at("station").is_null());
    EXPECT_TRUE(cafe.at("recipe").is_null());
    EXPECT_EQ(doc.at("ticket"), 1);
    EXPECT_EQ(doc.at("number"), 1);
    EXPECT_EQ(doc.at("nextVisit"), 1);
}

TEST_F(SnapshotTest, EveryObjectCarriesItsKeysInOrder) {
    buildRichState();
    const json::object doc = r.snapshot();
    const json::object& config = doc.at("configuration").as_object();
    EXPECT_EQ(keysOf(doc.at("floor")), (Keys{"nextArea", "nextTable", "cleaning", "areas", "definitions"}));
    EXPECT_EQ(keysOf(config), (Keys{"menu", "sections", "stations", "staff", "rules", "delivery", "nextStaff",
                                    "onDuty", "nextStation", "nextLine", "fallback", "approval", "reception",
                                    "external", "tabs", "printers"}));
    // Index 3 is the burger, which follows the three seed items and is the entry with a recipe,
    // addons and groups filled in.
    EXPECT_EQ(keysOf(config.at("menu").as_array()[3]),
              (Keys{"code", "name", "price", "category", "section", "channels", "station", "stock", "exempt",
                    "cost", "unit", "prepareAtCounter", "recipe", "yield", "addons", "groups"}));
    EXPECT_EQ(keysOf(config.at("rules").as_array()[0]),
              (Keys{"mode", "enabled", "paused", "opens", "closes", "service"}));
    EXPECT_EQ(keysOf(doc.at("reception")), (Keys{"parties", "incoming", "blockedTabs", "next"}));
    // Index 0 is the reservation and index 1 the waiting party. The party has no reserved time or
    // table, yet its keys are the full set.
    EXPECT_EQ(keysOf(doc.at("reception").at("parties").as_array()[1]),
              (Keys{"id", "name", "guests", "created", "at", "table", "minutes", "status"}));
    EXPECT_EQ(keysOf(doc.at("reception").at("incoming").as_array()[0]),
              (Keys{"provider", "reference", "origin", "customer", "address", "coverage", "sku", "quantity",
                    "status", "visit", "reason", "feePercent"}));
    EXPECT_EQ(keysOf(doc.at("reporting")), (Keys{"inventory", "settlements", "next"}));
    EXPECT_EQ(keysOf(doc.at("reporting").at("inventory").as_array()[0]),
              (Keys{"id", "code", "previous", "parts", "at", "reason", "approved", "discarded"}));

    const json::object& visit = doc.at("tables").as_array()[0].as_object();
    EXPECT_EQ(
        keysOf(visit),
        (Keys{"number",      "tableId",   "tableLabel",  "origin",        "customer", "address",   "closed",
              "inTransit",   "status",    "guests",      "service",       "operator", "areaLabel", "started",
              "closedAt",    "tabNumber", "linkedTable", "deliveryLabel", "driver",   "eta",       "cancel",
              "counterCopy", "billing",   "draft",       "receipts",      "orders"}));
    EXPECT_EQ(keysOf(visit.at("billing")), (Keys{"visit", "discount", "tip", "freight", "pending", "sale",
                                                 "contact", "redeemed", "paid", "equal", "shares"}));
    EXPECT_EQ(keysOf(visit.at("billing").at("pending")),
              (Keys{"method", "amount", "installments", "items", "person"}));
    EXPECT_EQ(keysOf(visit.at("draft")), (Keys{"pad-cafe", "pad-misto", "pad-misto@22"}));
    EXPECT_EQ(keysOf(visit.at("draft").at("pad-cafe")),
              (Keys{"code", "menu", "quantity", "note", "addons", "reason", "station", "seat", "line"}));
    const json::object& first = visit.at("orders").as_array()[0].as_object();
    EXPECT_EQ(keysOf(first), (Keys{"number", "sequence", "at", "items", "status", "routing", "redo", "from",
                                   "prepStarted", "readyAt"}));

    // Integer keys as decimal text, in the engine's order; the status follows from the routing.
    EXPECT_EQ(serializeJson(first.at("routing")), R"({"2":"preparing","1":"ready"})");
    EXPECT_EQ(first.at("status"), "preparing");
    EXPECT_EQ(serializeJson(visit.at("billing").at("paid")), R"({"10":1500,"-1":500})");
    EXPECT_EQ(serializeJson(visit.at("billing").at("pending").at("items")), R"({"-2":300,"10":500})");
    // A line stores the names of its addons alone. The prices are in the menu object written with
    // the line, from which a restore takes them.
    EXPECT_EQ(serializeJson(first.at("items").as_array()[0].at("addons")), R"(["Bacon"])");
    // Without a routing to derive it from, the status is the one the order was created with.
    EXPECT_EQ(visit.at("orders").as_array()[1].at("status"), "canceled");
    EXPECT_EQ(serializeJson(doc.at("kitchenIssues").as_array()[0].at("extra")), R"([1,"dois"])");
}

TEST_F(SnapshotTest, LineKeepsTheMenuEntryItWasTakenWith) {
    const RestaurantAccountPtr visit = seated(1, {line(seed(0), 1)});
    // Edits a copy, because the seed entry is shared as a constant object. Passing true to
    // saveMenuItem updates the item already on the menu, where false adds a new one.
    MenuItem renamed = *seed(0);
    renamed.name = "Misto da casa";
    ASSERT_TRUE(config().saveMenuItem(renamed, true));
    const json::object doc = r.snapshot();
    const json::value& item =
        doc.at("tables").as_array()[0].at("orders").as_array()[0].at("items").as_array()[0];
    // The line writes its own copy of the entry, so the old name stays on the account while the
    // menu shows the new one. A bill already taken therefore does not change with the menu.
    EXPECT_EQ(item.at("menu").at("name"), "Misto quente");
    EXPECT_EQ(doc.at("configuration").at("menu").as_array()[0].at("name"), "Misto da casa");
}

TEST_F(SnapshotTest, RichStateSurvivesTheRoundTrip) {
    buildRichState();
    const std::string before = text();
    const int notesBefore = notes;

    // A second controller that never went through buildRichState has nothing left over to help it,
    // so a value that the text failed to carry would be absent from its own snapshot.
    RestaurantController other(pos, management);
    other.restore(parseJson(before).as_object());
    expectSameText(serializeJson(other.snapshot()), before);

    // Restoring over a state that already holds all of it replaces rather than merges.
    r.restore(parseJson(before).as_object());
    r.restore(parseJson(before).as_object());
    expectSameText(text(), before);
    // Restoring must not move the notes counter, so loading a document is not counted like an
    // edit.
    EXPECT_EQ(notes, notesBefore);

    // Equal texts would not reveal a value that is written and read wrongly in the same way, so
    // some results are also checked on the restored objects. The account is looked up again after
    // the restore.
    const RestaurantAccountPtr visit = table(1);
    const QList<TableItemPtr> draft = visit->draftLines();
    ASSERT_EQ(draft.size(), 3);
    EXPECT_EQ(draft[2]->note, "sem queijo");
    const KitchenOrderPtr order = visit->orders.first();
    EXPECT_EQ(order->routing.keys(), (std::vector<qint64>{2, 1}));
    EXPECT_EQ(order->status(), KitchenStatus::preparing);
    // The unit price includes the addon: 2990 for the burger and 500 for Bacon give 3490.
    EXPECT_EQ(order->items[0]->unitCents(), 3490);
    // Shares of 3500 and 3441, less the 2000 paid by person 1, leave 1500 and 3441.
    EXPECT_EQ(visit->splitBalances(), (QList<qint64>{1500, 3441}));
    EXPECT_EQ(r.configuration().staffOnDuty()->name, "Lia");
    EXPECT_EQ(r.closedAccounts().size(), 1);
    EXPECT_FALSE(r.isAvailable("pad-bolo"));
    // The floor and the fixture's lookup must lead to the same account object, not to two equal
    // ones, or a change made through one would not be seen through the other.
    EXPECT_TRUE(r.floor().tableAccount(1) == visit && r.isAvailable("pad-cafe"));
}

TEST_F(SnapshotTest, WorkspaceSavePathWritesTheSameTablesText) {
    buildRichState();
    WorkspaceSaver saver(pos, management);
    // The saver is handed a function rather than a finished value, so the section is built from
    // the engine when it is asked for.
    saver.setTables(WorkspaceSaver::sectionOf([this] { return json::value(r.snapshot()); }));
    // The saved text is parsed again to get at its tables section, which is then serialized in the
    // same way as the direct snapshot, so that the two strings can be compared.
    const json::value workspace = parseJson(saver.capture().text());
    expectSameText(serializeJson(workspace.at("tables")), text());
}

}  // namespace
