/*
 * Checks the configuration side of the restaurant engine: channels, stations, sections, staff,
 * approvals, delivery areas, menu items and options. Refused calls return false or an issue text,
 * and the tests clear the fixture's notes counter to show that such a call announced nothing.
 * Configuration can be changed before any staff profile exists, but not with a waiter on duty, so
 * the order of staff calls matters within a test. Staff, approvals and menu items also reach the
 * management controller, whose audit, operator and products are read back here.
 */
#include "fixture.h"

namespace {

// The newest audit entry sits at the front, so call this right after the action under test. The
// audit must not be empty: front() on an empty list is undefined.
QString lastAuditDetail(const ManagementController& m) {
    return looseString(m.audit().front(), "detail");
}

TEST_F(RestaurantTest, ChannelWindowsIncludingPastMidnight) {
    // Hours are minutes since midnight, and the closing minute is outside the window. With 480 to
    // 1320, 21:59 is minute 1319 and accepted, 22:00 is 1320 and refused. When closes is below
    // opens the window wraps: for 1320 to 120, minute 1410 (23:30) passes as not before 1320 and
    // 119 (01:59) as before 120, while 1319 falls in the gap. Equal ends don't make an empty
    // window: 600 to 600 accepts at 03:00.
    const struct {
        std::optional<qint64> opens, closes;
        int hour, minute;
        bool accepts;
    } cases[] = {
        {480, 1320, 8, 0, true},         {480, 1320, 21, 59, true},  {480, 1320, 22, 0, false},
        {480, 1320, 7, 59, false},       {1320, 120, 23, 30, true},  {1320, 120, 1, 59, true},
        {1320, 120, 2, 0, false},        {1320, 120, 21, 59, false}, {600, 600, 3, 0, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(config().setChannel(SaleMode::counter, {.opens = c.opens, .closes = c.closes}));
        clock = at(c.hour, c.minute);
        EXPECT_EQ(config().channelAccepts(SaleMode::counter), c.accepts)
            << c.opens.value_or(-1) << "-" << c.closes.value_or(-1) << " at " << c.hour << ":" << c.minute;
    }
    EXPECT_TRUE(config().channelAccepts(SaleMode::pickup));  // no rule
    // Paused and disabled are separate switches, and either one closes the channel even though no
    // hours are set.
    ASSERT_TRUE(config().setChannel(SaleMode::pickup, {.paused = true}));
    EXPECT_FALSE(config().channelAccepts(SaleMode::pickup));
    ASSERT_TRUE(config().setChannel(SaleMode::delivery, {.enabled = false}));
    EXPECT_FALSE(config().channelAccepts(SaleMode::delivery));
}

TEST_F(RestaurantTest, ChannelRulesAreCheckedAndStoredInFirstOrder) {
    EXPECT_TRUE(config().setChannel(SaleMode::pickup, {.service = 30}));
    EXPECT_TRUE(config().setChannel(SaleMode::table, {.service = 10}));
    notes = 0;
    EXPECT_FALSE(config().setChannel(SaleMode::pickup, {.service = 31}));
    EXPECT_FALSE(config().setChannel(SaleMode::pickup, {.service = -1}));
    EXPECT_FALSE(config().setChannel(SaleMode::service, {}));
    EXPECT_FALSE(config().setChannel(SaleMode::pickup, {.opens = 600}));  // hours come in pairs
    EXPECT_FALSE(config().setChannel(SaleMode::pickup, {.closes = 600}));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(config().ruleFor(SaleMode::table).service, 10);
    // A channel without a stored rule reads as a default rule, so callers need no check for a
    // missing one.
    EXPECT_EQ(config().ruleFor(SaleMode::counter), ChannelRule{});
    waiterOnDuty();
    EXPECT_FALSE(config().setChannel(SaleMode::table, {}));
}

TEST_F(RestaurantTest, RoutingAndSections) {
    MenuItem grill = *seed(0);
    grill.code = "picanha";
    grill.section = "Grelhados";
    ASSERT_TRUE(config().saveMenuItem(grill, false));
    ASSERT_TRUE(config().saveStation("Chapa", PrepOutput::print, " Térmica ", 58, {}, std::nullopt));
    EXPECT_EQ(config().destination(grill), 1);  // fallback
    ASSERT_TRUE(config().saveStation("Chapa", PrepOutput::print, "", 58, {"Grelhados"}, 2));
    EXPECT_EQ(config().destination(grill), 2);
    EXPECT_EQ(config().station(2)->printer, "");
    EXPECT_EQ(config().destination(*seed(1)), 1);
    // The item's own station wins over the section claim, and destination() returns it as it
    // stands. Whether the station exists is checked in saveMenuItem(), so a record that never went
    // through there can name one that doesn't.
    grill.station = 5;  // not checked here
    EXPECT_EQ(config().destination(grill), 5);
    // The fallback serves items with neither a station of their own nor a claimed section, so the
    // seed item moves from 1 to 2.
    ASSERT_TRUE(config().setFallbackStation(2));
    EXPECT_EQ(config().destination(*seed(1)), 2);
    EXPECT_FALSE(config().setFallbackStation(9));

    EXPECT_FALSE(config().saveSection(" Grelhados "));  // already in use by an item
    ASSERT_TRUE(config().saveSection("Lanches"));
    EXPECT_FALSE(config().saveSection("lanches"));
    EXPECT_FALSE(config().saveSection("bebidas"));
    // Order matters: the sections present from the start, then saved ones, then those known just
    // from menu items.
    EXPECT_EQ(config().menuSections(),
              (QStringList{"Entradas", "Pratos", "Bebidas", "Sobremesas", "Lanches", "Grelhados"}));
}

TEST_F(RestaurantTest, StationsAreUniqueByNameAndSection) {
    notes = 0;
    EXPECT_FALSE(config().saveStation("Bar", PrepOutput::screen, "", 70, {}, std::nullopt));
    EXPECT_FALSE(config().saveStation(" ", PrepOutput::screen, "", 80, {}, std::nullopt));
    EXPECT_FALSE(config().saveStation("cozinha", PrepOutput::screen, "", 80, {}, std::nullopt));
    EXPECT_FALSE(config().saveStation("Bar", PrepOutput::screen, "", 80, {}, 7));  // no such station
    // The same name was refused for a new station above. With id 1 it is the station's own name,
    // so the check has to skip the record being edited. Claiming Pratos sets up the next refusal.
    ASSERT_TRUE(config().saveStation("Cozinha", PrepOutput::both, "", 80, {"Pratos"}, 1));
    EXPECT_FALSE(
        config().saveStation("Bar", PrepOutput::screen, "", 80, {"Bebidas", "Pratos"}, std::nullopt));
    ASSERT_TRUE(config().saveStation("Bar", PrepOutput::screen, "", 80, {"Bebidas"}, std::nullopt));
    EXPECT_FALSE(config().saveStation("COZINHA", PrepOutput::screen, "", 80, {}, 2));
    EXPECT_EQ(notes, 2);
    ASSERT_EQ(config().stations().size(), 2);
    EXPECT_EQ(config().stations()[0].output, PrepOutput::both);
    EXPECT_EQ(config().stations()[1].id, 2);
}

TEST_F(RestaurantTest, AddonLimits) {
    MenuItem steak = *seed(0);
    steak.name = "Picanha";
    steak.groups = {{.name = "Ponto", .min = 1, .max = 1}, {.name = "Extras", .min = 0, .max = 2}};
    const MenuAddon rare{.name = "Mal passada", .group = "Ponto"};
    const MenuAddon egg{.name = "Ovo", .price = 200, .group = "Extras"};
    EXPECT_EQ(config().modifierIssue(steak, {}), "Escolha de 1 a 1 em Ponto.");
    // Repeats of an add-on count one by one: two eggs fill the limit of 2, a third exceeds it.
    EXPECT_EQ(config().modifierIssue(steak, {rare, egg, egg}), std::nullopt);
    EXPECT_EQ(config().modifierIssue(steak, {rare, egg, egg, egg}), "Escolha de 0 a 2 em Extras.");

    const RestaurantAccountPtr account = seated(1);
    account->draft.insert("pad-cafe", line(seed(1), 1, 1));
    EXPECT_EQ(config().draftIssue(*account), std::nullopt);
    // The steak was never saved to the menu, so draftIssue() must take the groups from the record
    // the draft line carries. The item name in front tells which line is at fault.
    account->draft.insert("picanha", line(std::make_shared<const MenuItem>(steak), 1, 2));
    EXPECT_EQ(config().draftIssue(*account), "Picanha · Escolha de 1 a 1 em Ponto.");
}

TEST_F(RestaurantTest, StaffKeepsAManagerAndTheProfileOnDuty) {
    EXPECT_FALSE(config().saveStaff("Bia", RestaurantRole::waiter, "", "", std::nullopt));
    EXPECT_EQ(notes, 0);
    int managementNotes = 0;
    management.addListener([&] { ++managementNotes; });

    // The first profile goes on duty by itself. That one save trims the texts, hands the operator
    // name and role to management, writes an audit entry and notifies both sides once.
    ASSERT_TRUE(config().saveStaff(" Ana ", RestaurantRole::manager, " Salão ", "Noite", std::nullopt));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(config().staffOnDuty()->name, "Ana");
    EXPECT_EQ(config().staffOnDuty()->zone, "Salão");
    EXPECT_EQ(management.operatorName(), "Ana");
    EXPECT_TRUE(management.manager());
    EXPECT_EQ(looseString(management.audit().front(), "action"), "Perfil selecionado");
    EXPECT_EQ(managementNotes, 1);

    EXPECT_FALSE(config().saveStaff("ana", RestaurantRole::manager, "", "", std::nullopt));
    EXPECT_FALSE(config().saveStaff("Ana", RestaurantRole::waiter, "", "", 1));  // the last manager
    EXPECT_FALSE(config().saveStaff("Rui", RestaurantRole::waiter, "", "", 9));  // no such profile
    ASSERT_TRUE(config().saveStaff("Bia", RestaurantRole::waiter, "", "", std::nullopt));
    EXPECT_EQ(config().staffOnDuty()->name, "Ana");  // a second profile does not go on duty
    // Caio gets id 3 and is the second manager, which is what makes the demotion of Ana on the
    // next line acceptable.
    ASSERT_TRUE(config().saveStaff("Caio", RestaurantRole::manager, "", "", std::nullopt));
    ASSERT_TRUE(config().saveStaff("Ana", RestaurantRole::waiter, "", "", 1));
    EXPECT_FALSE(config().canManage());  // Ana is on duty and no longer a manager
    EXPECT_FALSE(management.manager());
    EXPECT_FALSE(config().saveStaff("Davi", RestaurantRole::manager, "", "", std::nullopt));

    notes = 0;
    config().selectStaff(42);
    EXPECT_EQ(notes, 0);
    // Selecting must work without manager rights: with Ana now a waiter there would otherwise be
    // no way back to Caio.
    config().selectStaff(3);  // needs no permission
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(config().canManage());
    EXPECT_EQ(management.operatorName(), "Caio");
}

TEST_F(RestaurantTest, AuthorisationNeedsAManagerProfileAsApprover) {
    EXPECT_FALSE(config().authorize("Item cancelado", "  ", std::nullopt));  // even with approval off
    ASSERT_TRUE(config().authorize("Item cancelado", "Mesa 01 · erro", std::nullopt));
    EXPECT_EQ(lastAuditDetail(management), "Mesa 01 · erro · " + management.operatorName());

    waiterOnDuty();
    // Options need a manager on duty, so profile 1 steps in to switch approval on (the first
    // flag), and the waiter, profile 2, returns afterwards.
    config().selectStaff(1);
    config().setRestaurantOptions(true, false, false, false);
    config().selectStaff(2);
    notes = 0;
    const qsizetype entries = management.audit().size();
    EXPECT_FALSE(config().authorize("Ajuste na conta", "Mesa 02 · cortesia", std::nullopt));
    EXPECT_FALSE(config().authorize("Ajuste na conta", "Mesa 02 · cortesia", 2));   // a waiter
    EXPECT_FALSE(config().authorize("Ajuste na conta", "Mesa 02 · cortesia", 99));  // nobody
    EXPECT_EQ(management.audit().size(), entries);
    // The waiter stays on duty; the manager profile passed as approver is enough and is the name
    // recorded.
    ASSERT_TRUE(config().authorize("Ajuste na conta", "Mesa 02 · cortesia", 1));
    EXPECT_EQ(lastAuditDetail(management), "Mesa 02 · cortesia · Gerente");
    EXPECT_EQ(notes, 0);  // the controller itself does not change

    // With a manager on duty anyone passes, but only a manager is ever named as the approver.
    config().selectStaff(1);
    ASSERT_TRUE(config().authorize("Refação solicitada", "Mesa 03 · queimou", 2));
    EXPECT_EQ(lastAuditDetail(management), "Mesa 03 · queimou · Gerente");
}

TEST_F(RestaurantTest, ChangingTheServerOfAStartedVisit) {
    ASSERT_TRUE(config().saveStaff("Ana", RestaurantRole::manager, "", "", std::nullopt));
    ASSERT_TRUE(config().saveStaff("Bia", RestaurantRole::waiter, "", "", std::nullopt));
    notes = 0;
    EXPECT_FALSE(config().changeServer(table(1), 2));  // the visit has not started
    const RestaurantAccountPtr account = seated(1);
    EXPECT_EQ(account->operator_, "Ana");
    EXPECT_FALSE(config().changeServer(account, 9));
    ASSERT_TRUE(config().changeServer(account, 2));
    EXPECT_EQ(account->operator_, "Bia");
    EXPECT_EQ(lastAuditDetail(management), "Mesa 01 · Bia");
    EXPECT_EQ(notes, 2);
}

TEST_F(RestaurantTest, DeliveryAreas) {
    const DeliveryArea centro{
        .name = "Centro", .first = "60000000", .last = "60099999", .fee = 500, .minutes = 30};
    ASSERT_TRUE(config().saveDeliveryArea(centro, std::nullopt));
    auto ranged = [](const char* name, const char* first, const char* last) {
        return DeliveryArea{.name = name, .first = first, .last = last, .fee = 0, .minutes = 30};
    };
    notes = 0;
    // Each entry has one fault and is otherwise valid, so a refusal points at a single rule. The
    // first overlaps Centro in 60000000 to 60000005.
    const DeliveryArea refused[] = {
        ranged("Aldeota", "59000000", "60000005"),  // overlaps
        ranged("Aldeota", "60099999", "60199999"),  // shares the last CEP
        ranged("Aldeota", "6010000", "60199999"),   // seven digits
        ranged("Aldeota", "60100-00", "60199999"),  // a hyphen
        ranged("Aldeota", "6010000x", "60199999"),
        ranged("Aldeota", "60199999", "60100000"),  // first after last
        ranged("Aldeota", "60100000", ""),          // only one end
        ranged(" centro ", "", ""),                 // the same name
        ranged(" ", "", ""),
        {.name = "Aldeota", .minutes = 0},
        {.name = "Aldeota", .fee = -1, .minutes = 10},
    };
    for (const DeliveryArea& area : refused)
        EXPECT_FALSE(config().saveDeliveryArea(area, std::nullopt))
            << area.name.toStdString() << area.first.toStdString();
    EXPECT_EQ(notes, 0);

    ASSERT_TRUE(config().saveDeliveryArea(ranged("Aldeota", "60100000", "60199999"), std::nullopt));
    ASSERT_TRUE(config().saveDeliveryArea(ranged("Meireles", "", ""), std::nullopt));
    // Lookup drops the hyphen that saving refuses: 60150-000 becomes 60150000, which lies within
    // Aldeota. Meireles has no range and is found by name, ignoring case.
    EXPECT_EQ(config().findDeliveryArea("60150-000")->name, "Aldeota");
    EXPECT_EQ(config().findDeliveryArea("meireles")->name, "Meireles");
    EXPECT_FALSE(config().findDeliveryArea("6015000x"));

    DeliveryArea edited = centro;
    edited.fee = 900;
    ASSERT_TRUE(config().saveDeliveryArea(edited, QString("Centro")));  // its own range does not clash
    const QList<DeliveryArea> areas = config().deliveryAreas();
    ASSERT_EQ(areas.size(), 3);
    EXPECT_EQ(areas.back().name, "Centro");  // an edited area moves to the end
    EXPECT_EQ(areas.back().fee, 900);
}

TEST_F(RestaurantTest, MenuItemsGoThroughTheCatalogue) {
    MenuItem coffee = *seed(1);
    notes = 0;
    EXPECT_FALSE(config().saveMenuItem(coffee, false));  // already on the menu
    // From here each attempt repairs the previous fault and brings in a new one, so every refusal
    // has a single cause: unknown code, zero price, no channel, a station that doesn't exist, a
    // recipe that uses the item itself, a negative cost.
    MenuItem fresh = coffee;
    fresh.code = "suco";
    EXPECT_FALSE(config().saveMenuItem(fresh, true));  // editing needs a known code
    fresh.price = 0;
    EXPECT_FALSE(config().saveMenuItem(fresh, false));
    fresh.price = 900;
    fresh.channels.clear();
    EXPECT_FALSE(config().saveMenuItem(fresh, false));
    fresh.channels = {SaleMode::table};
    fresh.station = 3;
    EXPECT_FALSE(config().saveMenuItem(fresh, false));
    fresh.station.reset();
    fresh.recipe = Recipe{{"suco", 1}};
    EXPECT_FALSE(config().saveMenuItem(fresh, false));
    fresh.recipe.reset();
    fresh.cost = -1;  // the catalogue refuses it
    EXPECT_FALSE(config().saveMenuItem(fresh, false));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(management.products().size(), 3);

    // This code exists in the catalogue but not on the menu, and a new menu item must not take
    // over a product that is already there.
    Product taken{.code = "pao", .name = "Pão", .price = 80};
    ASSERT_TRUE(management.saveProduct(taken, false));
    MenuItem bread = fresh;
    bread.code = "pao";
    bread.cost = 0;
    EXPECT_FALSE(config().saveMenuItem(bread, false));  // only the catalogue uses the code

    fresh.cost = 200;
    ASSERT_TRUE(config().saveMenuItem(fresh, false));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(r.menu().back()->code, "suco");

    // An edit keeps the product's barcode and offer.
    Product stored = management.products()[1];
    stored.barcode = "7890001";
    stored.offerQuantity = 3;
    stored.offerPrice = 600;
    ASSERT_TRUE(management.saveProduct(stored, true));
    coffee.name = "Café passado";
    coffee.price = 700;
    ASSERT_TRUE(config().saveMenuItem(coffee, true));
    const Product updated = management.products()[1];
    EXPECT_EQ(updated.name, "Café passado");
    EXPECT_EQ(updated.price, 700);
    EXPECT_EQ(updated.barcode, "7890001");
    EXPECT_EQ(updated.offerPrice, 600);
    EXPECT_EQ(r.menu()[1]->name, "Café passado");
    EXPECT_NE(r.menu()[1], seed(1));  // a new record in the same place
}

TEST_F(RestaurantTest, PrintersAndOptionsNeedAManager) {
    config().setPrinterFor("Pré-conta", " Térmica 1 ");
    EXPECT_EQ(config().printerFor("Pré-conta"), "Térmica 1");
    EXPECT_EQ(config().printerFor("Recibo"), "");
    // Equal to the stored name after trimming, so it isn't a change and gives no note.
    config().setPrinterFor("Pré-conta", "Térmica 1");
    EXPECT_EQ(notes, 1);
    config().setRestaurantOptions(true, true, false, true);
    EXPECT_TRUE(config().approvalOption() && config().externalOption() && config().tabsOption());
    EXPECT_FALSE(config().receptionOption());
    EXPECT_EQ(notes, 2);

    waiterOnDuty();
    notes = 0;
    // These setters return nothing, so the silent counter and the unchanged option below are the
    // proof that a waiter's calls were ignored.
    config().setPrinterFor("Recibo", "Outra");
    config().setRestaurantOptions(false, false, false, false);
    EXPECT_FALSE(config().saveSection("Lanches"));
    EXPECT_FALSE(config().saveMenuItem(*seed(0), true));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(config().approvalOption());
}

}  // namespace
