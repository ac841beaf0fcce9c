/*
 * Checks how areas and tables are created, edited, ordered, cleaned and seated. The tests call the
 * floor and then read back the returned message or id, the definitions with their accounts, and
 * the notification count, which shows whether a refused call stayed silent. The plan starts with
 * two areas and tables 1 to 8, so the first new area gets id 3 and the first new table id 9. Steps
 * within a test build on each other, so an inserted step can shift later ids and counts.
 */
#include "fixture.h"

namespace {

std::vector<qint64> ids(const QList<DiningTable>& tables) {
    std::vector<qint64> out;
    for (const DiningTable& t : tables) out.push_back(t.id);
    return out;
}

TEST_F(RestaurantTest, ExampleFloorAndEmptyFloor) {
    const QList<DiningArea> areas = floor().areas();
    ASSERT_EQ(areas.size(), 2);
    EXPECT_EQ(areas[0].name, "Salão");
    EXPECT_EQ(areas[1].name, "Varanda");
    EXPECT_EQ(ids(floor().tablesIn(1)), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ids(floor().tablesIn(2)), (std::vector<qint64>{7, 8}));
    EXPECT_EQ(floor().definition(8)->seats, 4);
    EXPECT_EQ(floor().nextArea(), 3);
    EXPECT_EQ(floor().nextTable(), 9);

    floor().startEmptyFloor();
    EXPECT_TRUE(floor().areas().isEmpty());
    EXPECT_TRUE(r.tables().isEmpty());
    // Emptying the floor also restarts the id counters, so the next area saved gets id 1, as the
    // table range test expects.
    EXPECT_EQ(floor().nextArea(), 1);
    EXPECT_EQ(floor().nextTable(), 1);
    EXPECT_EQ(r.nextTicket(), 1);
    EXPECT_EQ(notes, 0);
}

TEST_F(RestaurantTest, AreaNames) {
    EXPECT_EQ(floor().validateAreaName("  "), "Informe o nome do ambiente.");
    // Names are compared after trimming and without regard to case, accented letters included.
    // Passing an area's own id lets it keep its name or change its case.
    EXPECT_EQ(floor().validateAreaName(" salão "), "Já existe um ambiente com esse nome.");
    EXPECT_EQ(floor().validateAreaName("SALÃO", 1), std::nullopt);
    EXPECT_FALSE(floor().saveArea("varanda", 1));
    EXPECT_FALSE(floor().saveArea("Terraço", 7));  // no such area
    EXPECT_EQ(notes, 0);

    EXPECT_EQ(floor().saveArea(" Terraço ", std::nullopt), 3);
    EXPECT_EQ(floor().areas().back().name, "Terraço");
    ASSERT_EQ(floor().setAreaArchived(3, true), std::nullopt);
    // An archived area still holds its name, so bringing it back can't produce a duplicate.
    EXPECT_EQ(floor().validateAreaName("terraço"), "Já existe um ambiente com esse nome.");
    EXPECT_EQ(floor().saveArea("SALÃO", 1), 1);
    EXPECT_EQ(floor().areas()[0].name, "SALÃO");
    EXPECT_EQ(floor().saveArea("Jardim", 3), 3);
    EXPECT_TRUE(floor().areas()[2].archived);  // the rename keeps the archived flag
    EXPECT_EQ(floor().activeAreas().size(), 2);
    EXPECT_EQ(notes, 4);
}

TEST_F(RestaurantTest, SavingTablesChecksInOrder) {
    // Each of these calls breaks a single rule, so the message tells which check refused it. The
    // last call of the test breaks role, area, number and seats together and gets the role
    // message, so the role is checked first.
    EXPECT_EQ(floor().saveTable(9, std::nullopt, "", 10, 4), "Escolha um ambiente ativo.");
    EXPECT_EQ(floor().saveTable(1, std::nullopt, "", 10, 0), "Informe de 1 a 999 lugares.");
    EXPECT_EQ(floor().saveTable(1, std::nullopt, "", 10, 1000), "Informe de 1 a 999 lugares.");
    EXPECT_EQ(floor().saveTable(1, 99, "", 10, 4), "Mesa indisponível.");
    EXPECT_EQ(floor().saveTable(1, std::nullopt, "", 0, 4), "Informe um número entre 1 e 9999.");
    EXPECT_EQ(floor().saveTable(1, std::nullopt, "", 10000, 4), "Informe um número entre 1 e 9999.");
    EXPECT_EQ(floor().saveTable(1, std::nullopt, "", std::nullopt, 4), "Informe um número entre 1 e 9999.");
    EXPECT_EQ(floor().saveTable(1, std::nullopt, "", 3, 4), "Esse número já está em uso.");
    EXPECT_EQ(notes, 0);

    EXPECT_EQ(floor().saveTable(1, std::nullopt, " Janela ", 9999, 999), std::nullopt);
    EXPECT_EQ(floor().definition(9)->label(), "Janela");
    EXPECT_EQ(table(9)->label(), "Janela");
    EXPECT_EQ(floor().saveTable(2, std::nullopt, "", 1, 1), "Esse número já está em uso.");

    // An edit keeps the table's place and state and replaces its free account.
    ASSERT_EQ(floor().setTableState(3, DiningTableState::blocked), std::nullopt);
    const RestaurantAccountPtr before = table(3);
    EXPECT_EQ(floor().saveTable(2, 3, "Canto", 3, 2), std::nullopt);
    EXPECT_NE(table(3), before);
    EXPECT_EQ(table(3)->label(), "Canto");
    EXPECT_EQ(floor().definition(3)->state, DiningTableState::blocked);
    // Table 3 comes first in its new area because it kept its position in the overall list, ahead
    // of 7 and 8.
    EXPECT_EQ(ids(floor().tablesIn(2)), (std::vector<qint64>{3, 7, 8}));
    EXPECT_EQ(notes, 3);

    waiterOnDuty();
    EXPECT_EQ(floor().saveTable(9, std::nullopt, "", 0, 0),
              "Use o perfil de gerente para configurar as mesas.");
}

TEST_F(RestaurantTest, TableEditIssuesInOrder) {
    const char* service = "Encerre ou transfira o atendimento desta mesa.";
    const char* tabs = "Encerre ou desvincule as comandas desta mesa.";
    const char* reserved = "Reagende ou realoque a reserva em Recepção.";
    const char* cleaning = "Libere a mesa depois da limpeza.";

    // Table 1 starts with three obstacles at once: an open visit, a linked tab and a reservation.
    // Clearing them one by one shows which message wins: service, then tabs, then reservation,
    // then cleaning.
    const RestaurantAccountPtr account = seated(1);
    const RestaurantAccountPtr tab = linkedTab(5, 1);
    reservation(1, 1, at(20), 60);  // later today: still blocks edits
    EXPECT_EQ(floor().tableEditIssue(1), service);
    EXPECT_EQ(floor().saveTable(1, 1, "", 1, 4), service);
    EXPECT_EQ(floor().setTableState(1, DiningTableState::blocked), service);

    account->status = TableStatus::cleaning;
    EXPECT_EQ(floor().tableEditIssue(1), tabs);
    RestaurantTestAccess::outbound(r).removeOne(tab);
    EXPECT_EQ(floor().tableEditIssue(1), reserved);
    auto canceled = std::make_shared<ReceptionParty>(*RestaurantTestAccess::parties(r).front());
    canceled->status = PartyStatus::canceled;
    RestaurantTestAccess::parties(r).replace(0, canceled);
    EXPECT_EQ(floor().tableEditIssue(1), cleaning);
    account->status = TableStatus::available;
    EXPECT_EQ(floor().tableEditIssue(1), std::nullopt);

    reservation(2, 2, at(10), 60);  // ended before now
    // Runs from 11:00 to 13:00, so it would block the table at noon if its start time were not
    // removed below.
    reservation(3, 2, at(11), 120);
    auto queued = std::make_shared<ReceptionParty>(*RestaurantTestAccess::parties(r).back());
    queued->at.reset();  // a queue entry does not count
    RestaurantTestAccess::parties(r).replace(RestaurantTestAccess::parties(r).size() - 1, queued);
    EXPECT_EQ(floor().tableEditIssue(2), std::nullopt);
    // The one notification is from opening table 1; the refused calls and the direct state changes
    // added none.
    EXPECT_EQ(notes, 1);
}

TEST_F(RestaurantTest, TableStatesAndArchivedNumbers) {
    ASSERT_EQ(floor().setTableState(4, DiningTableState::archived), std::nullopt);
    // Archiving frees the number for another table. The second argument leaves one table out of
    // the search, so a table does not clash with itself.
    EXPECT_FALSE(floor().numberInUse(4));
    EXPECT_TRUE(floor().numberInUse(3));
    EXPECT_FALSE(floor().numberInUse(3, 3));
    // The new table gets id 9 and takes number 4, so table 4 can't become active again while 9
    // holds its number.
    ASSERT_EQ(floor().saveTable(2, std::nullopt, "", 4, 2), std::nullopt);
    EXPECT_EQ(floor().setTableState(4, DiningTableState::active), "Esse número já está em uso.");
    EXPECT_EQ(floor().setTableState(99, DiningTableState::active), "Mesa indisponível.");
    EXPECT_EQ(floor().setTableState(5, DiningTableState::active), std::nullopt);  // notifies even unchanged
    EXPECT_EQ(notes, 3);

    // Tables 7, 8 and 9 belong to this area, and each must be archived before the area can be. A
    // blocked table still counts as in place.
    EXPECT_EQ(floor().setAreaArchived(2, true), "Realocar ou arquivar as mesas deste ambiente é necessário.");
    ASSERT_EQ(floor().setTableState(7, DiningTableState::blocked), std::nullopt);
    ASSERT_EQ(floor().setTableState(8, DiningTableState::archived), std::nullopt);
    ASSERT_EQ(floor().setTableState(9, DiningTableState::archived), std::nullopt);
    EXPECT_EQ(floor().setAreaArchived(2, true), "Realocar ou arquivar as mesas deste ambiente é necessário.");
    ASSERT_EQ(floor().setTableState(7, DiningTableState::archived), std::nullopt);
    EXPECT_EQ(floor().setAreaArchived(2, true), std::nullopt);
    EXPECT_EQ(floor().setTableState(8, DiningTableState::active), "Reative o ambiente primeiro.");
    EXPECT_EQ(floor().setTableState(8, DiningTableState::archived), std::nullopt);
    EXPECT_EQ(floor().setAreaArchived(7, false), "Ambiente indisponível.");
    EXPECT_EQ(floor().setAreaArchived(2, false), std::nullopt);
    EXPECT_EQ(floor().setTableState(8, DiningTableState::active), std::nullopt);

    waiterOnDuty();
    EXPECT_EQ(floor().setTableState(8, DiningTableState::active),
              "Use o perfil de gerente para configurar as mesas.");
    EXPECT_EQ(floor().setAreaArchived(1, true), "Use o perfil de gerente para configurar o salão.");
}

TEST_F(RestaurantTest, ReorderingSwapsWithinTheArea) {
    ASSERT_EQ(floor().saveTable(1, 7, "", 7, 4), std::nullopt);  // table 7 joins the Salão after 6
    notes = 0;
    // Table 1 is first and 7 last in the area, and the two areas are at their ends too, so there
    // is no neighbour to swap with and nothing is announced.
    floor().reorderTable(*floor().definition(1), -1);
    floor().reorderTable(*floor().definition(7), +1);
    floor().reorderArea(1, -1);
    floor().reorderArea(2, +1);
    EXPECT_EQ(notes, 0);

    // Table 6 moves down past nothing of its area but 7, even with other areas between them.
    ASSERT_EQ(floor().saveTable(2, 6, "", 6, 4), std::nullopt);
    ASSERT_EQ(floor().saveTable(1, 6, "", 6, 4), std::nullopt);
    notes = 0;
    floor().reorderTable(*floor().definition(5), +1);
    EXPECT_EQ(ids(floor().tablesIn(1)), (std::vector<qint64>{1, 2, 3, 4, 6, 5, 7}));
    EXPECT_EQ(ids(floor().definitions()), (std::vector<qint64>{1, 2, 3, 4, 6, 5, 7, 8}));

    ASSERT_EQ(floor().setTableState(8, DiningTableState::blocked), std::nullopt);
    ASSERT_EQ(floor().saveTable(2, std::nullopt, "", 20, 4), std::nullopt);
    ASSERT_EQ(floor().saveTable(1, 7, "", 7, 4), std::nullopt);
    notes = 0;
    floor().reorderTable(*floor().definition(8), +1);  // blocked tables move too
    EXPECT_EQ(ids(floor().tablesIn(2)), (std::vector<qint64>{9, 8}));
    floor().reorderArea(2, -1);
    EXPECT_EQ(floor().areas()[0].name, "Varanda");
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(r.tables().front()->tableId, 1);  // the accounts keep their order

    // The call returns no message, so a waiter's refused reorder shows just in the unchanged order
    // of the areas.
    waiterOnDuty();
    floor().reorderArea(2, +1);
    EXPECT_EQ(floor().areas()[0].name, "Varanda");
}

TEST_F(RestaurantTest, TableRanges) {
    floor().startEmptyFloor();
    ASSERT_EQ(floor().saveArea("Salão", std::nullopt), 1);
    notes = 0;
    // A range holds at most 100 tables, both ends included: 1 to 101 is 101 tables and fails,
    // while 101 to 200 further down is exactly 100 and passes.
    EXPECT_EQ(floor().createTableRange(1, 1, 101, 4, true), 0);
    EXPECT_EQ(floor().createTableRange(1, 0, 5, 4, true), 0);
    EXPECT_EQ(floor().createTableRange(1, 5, 4, 4, true), 0);
    EXPECT_EQ(floor().createTableRange(1, 9999, 10000, 4, true), 0);
    EXPECT_EQ(floor().createTableRange(1, 1, 5, 0, true), 0);
    EXPECT_EQ(floor().createTableRange(2, 1, 5, 4, true), 0);
    EXPECT_EQ(notes, 0);

    ASSERT_EQ(floor().saveTable(1, std::nullopt, "", 3, 4), std::nullopt);
    ASSERT_EQ(floor().saveTable(1, std::nullopt, "", 4, 4), std::nullopt);
    // Numbers 3 and 4 are taken. With false, a clash refuses the whole range; with true, they are
    // skipped and 1, 2 and 5 are created.
    EXPECT_EQ(floor().createTableRange(1, 1, 5, 2, false), 0);
    EXPECT_EQ(floor().createTableRange(1, 1, 5, 2, true), 3);
    EXPECT_EQ(notes, 3);
    std::vector<qint64> numbers;
    for (const DiningTable& t : floor().tablesIn(1)) numbers.push_back(t.number);
    EXPECT_EQ(numbers, (std::vector<qint64>{3, 4, 1, 2, 5}));
    // Ids follow creation order, not table numbers: 3 and 4 were saved first as ids 1 and 2, then
    // 1, 2 and 5 became ids 3, 4 and 5.
    EXPECT_EQ(ids(floor().tablesIn(1)), (std::vector<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.tables().size(), 5);
    EXPECT_EQ(floor().createTableRange(1, 1, 5, 2, true), 0);  // nothing left to create
    EXPECT_EQ(floor().createTableRange(1, 101, 200, 2, false), 100);
    EXPECT_EQ(notes, 4);
}

TEST_F(RestaurantTest, CleaningAfterAVisit) {
    floor().setRequireCleaning(true);
    floor().setRequireCleaning(true);
    EXPECT_EQ(notes, 1);
    for (qint64 id : {1, 2}) r.close(seated(id));
    ASSERT_EQ(table(1)->status, TableStatus::cleaning);
    EXPECT_FALSE(floor().canSeat(table(1)));
    notes = 0;
    floor().finishCleaning(table(3));  // not cleaning
    EXPECT_EQ(notes, 0);
    floor().finishCleaning(table(1));
    EXPECT_EQ(table(1)->status, TableStatus::available);
    // Switching the option off frees a table still waiting for cleaning, here table 2. Switching
    // it on again does not send the table back.
    floor().setRequireCleaning(false);
    EXPECT_EQ(table(2)->status, TableStatus::available);
    floor().setRequireCleaning(true);
    EXPECT_EQ(table(2)->status, TableStatus::available);
    EXPECT_EQ(notes, 3);
}

TEST_F(RestaurantTest, SeatingTest) {
    ASSERT_EQ(floor().setTableState(2, DiningTableState::blocked), std::nullopt);
    EXPECT_FALSE(floor().canSeat(table(2)));
    EXPECT_FALSE(floor().canSeat(nullptr));
    // The account must be the very one the floor holds for the table; another account with the
    // same table id is refused.
    EXPECT_FALSE(
        floor().canSeat(RestaurantAccount::create(1, SaleMode::table, {.tableId = 1})));  // not current

    // At noon this slot, 11:30 to 12:30, keeps table 3 for its own party, while the one at 13:00
    // leaves table 4 free until then. Seating looks at the present moment, unlike the edit check,
    // which also counts later reservations.
    const ReceptionPartyPtr now = reservation(1, 3, at(11, 30), 60);
    reservation(2, 4, at(13), 60);  // starts later
    EXPECT_FALSE(floor().canSeat(table(3)));
    EXPECT_TRUE(floor().canSeat(table(3), now->id));
    EXPECT_TRUE(floor().canSeat(table(4)));
    // By 13:30 the first slot is over, and the second, 13:00 to 14:00, now holds table 4.
    clock = at(13, 30);
    EXPECT_TRUE(floor().canSeat(table(3)));      // it ended
    EXPECT_FALSE(floor().canSeat(table(4), 1));  // only its own id lets it through

    r.open(table(3));
    EXPECT_FALSE(floor().canSeat(table(3)));
    EXPECT_TRUE(floor().hasActiveService(3));
}

}  // namespace
