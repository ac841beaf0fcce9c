/*
 * Tests the reception list: saving reservations and queue entries, stepping them through their
 * statuses and seating a party at a table. A party with a time is a reservation and one without is
 * a queue entry, and both share one list. saveParty returns nullopt on success or the message to
 * show, while updateParty and seatParty return whether they acted. Changes replace the party
 * object, so tests fetch it again through partyNow or last before the next step. The clock stands
 * at 12:00 unless a test moves it.
 */
#include "fixture.h"

namespace {

// Refusal texts, compared word for word with what saveParty returns, so a new wording in the
// engine has to be repeated here.
const QString kCheck = "Confira o grupo e o número de pessoas.";
const QString kTable = "Escolha uma mesa ativa com lugares suficientes.";
const QString kOverlap = "Já existe uma reserva nesse horário. Escolha outra mesa ou horário.";
const QString kFuture = "Escolha um horário futuro.";

// Shortens the calls: book makes a new party by passing no existing one, and last gives the entry
// at the end of the list, where new parties are added.
class ReceptionTest : public RestaurantTest {
  protected:
    RestaurantReception& rec() { return r.reception(); }

    // No time puts the party in the queue, and no table leaves the choice open.
    std::optional<QString> book(std::optional<Moment> when, std::optional<qint64> tableId,
                                qint64 minutes = 90, qint64 guests = 2, const QString& name = "Souza") {
        return rec().saveParty(when, nullptr, guests, minutes, name, tableId);
    }
    ReceptionPartyPtr last() { return rec().reception().back(); }
};

TEST_F(ReceptionTest, SavingChecksGroupTableOverlapAndTimeInOrder) {
    ASSERT_EQ(floor().setTableState(2, DiningTableState::blocked), std::nullopt);
    ASSERT_EQ(book(at(19), 1), std::nullopt);
    notes = 0;

    // Each row spoils one thing in a booking that would otherwise pass. Table 1 is taken from
    // 19:00 to 20:30: a start at 20:29 runs into that by a minute, and 17:31 plus 90 minutes ends
    // at 19:01, a minute too late.
    const struct {
        std::optional<Moment> when;
        std::optional<qint64> table;
        qint64 minutes;
        qint64 guests;
        QString name;
        QString message;
    } refused[] = {
        {at(19), 3, 90, 2, "  ", kCheck},
        {at(19), 3, 90, 0, "Souza", kCheck},
        {at(19), 3, 90, 1000, "Souza", kCheck},
        {at(19), 3, 0, 2, "Souza", kCheck},
        {std::nullopt, std::nullopt, 90, 1000, "Souza", kCheck},
        {at(19), 99, 90, 2, "Souza", kTable},  // no such table
        {at(19), 2, 90, 2, "Souza", kTable},   // blocked
        {at(19), 3, 90, 5, "Souza", kTable},   // four seats
        {at(20, 29), 1, 90, 2, "Souza", kOverlap},
        {at(17, 31), 1, 90, 2, "Souza", kOverlap},
        {at(9), 3, 90, 2, "Souza", kFuture},  // ended at 10:30, it is 12:00
        {at(9), 1, 90, 2, "Souza", kFuture},
    };
    for (const auto& c : refused)
        EXPECT_EQ(rec().saveParty(c.when, nullptr, c.guests, c.minutes, c.name, c.table), c.message)
            << c.message.toStdString();
    EXPECT_EQ(rec().reception().size(), 1);
    EXPECT_EQ(notes, 0);

    // Reservations that only touch do not overlap; one that has begun but not ended is accepted.
    EXPECT_EQ(book(at(20, 30), 1), std::nullopt);
    // Ends at 19:00, just as the first reservation begins. The 11:00 one below ends at 12:30, half
    // an hour from now.
    EXPECT_EQ(book(at(17, 30), 1), std::nullopt);
    EXPECT_EQ(book(at(11), 3), std::nullopt);
    // Without a table nothing about tables is checked.
    EXPECT_EQ(book(at(19), std::nullopt, 90, 50), std::nullopt);
    EXPECT_EQ(notes, 4);

    const QList<ReceptionPartyPtr> list = rec().reception();
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0]->id, 1);
    // Five entries reach id 5, so the refused attempts used up no ids.
    EXPECT_EQ(list[4]->id, 5);
    EXPECT_EQ(list[1]->status, PartyStatus::requested);
    EXPECT_EQ(list[1]->created, at(12));
    EXPECT_EQ(list[1]->name, "Souza");
}

// The end decides, not the start: 18:00 plus 90 minutes is 19:30, which is still ahead at 19:00
// and over at 19:31.
TEST_F(ReceptionTest, AReservationMayStartInThePastUntilItHasEnded) {
    clock = at(19);
    EXPECT_EQ(book(at(18), std::nullopt), std::nullopt);  // ends 19:30
    clock = at(19, 31);
    EXPECT_EQ(book(at(18), std::nullopt), kFuture);
}

// Saving over an existing party keeps its id and creation time and takes the rest from the call.
// The status is set anew: the arrived party becomes confirmed when given a time and waiting when
// given none.
TEST_F(ReceptionTest, EditingKeepsIdentityAndResetsStatus) {
    ASSERT_EQ(book(at(19), 1), std::nullopt);
    ASSERT_TRUE(rec().updateParty(last(), PartyStatus::confirmed));
    ASSERT_TRUE(rec().updateParty(last(), PartyStatus::arrived));
    clock = at(13);

    // Rescheduling over its own time is no overlap, and an arrived party is confirmed again.
    EXPECT_EQ(rec().saveParty(at(19, 30), last(), 4, 60, " Souza e filhos ", 1), std::nullopt);
    ASSERT_EQ(rec().reception().size(), 1);
    ReceptionPartyPtr party = last();
    EXPECT_EQ(party->id, 1);
    EXPECT_EQ(party->created, at(12));
    EXPECT_EQ(party->name, "Souza e filhos");
    EXPECT_EQ(party->guests, 4);
    EXPECT_EQ(party->minutes, 60);
    EXPECT_EQ(party->status, PartyStatus::confirmed);

    // Into the queue: the table is kept as given, unchecked.
    EXPECT_EQ(rec().saveParty(std::nullopt, party, 4, 60, "Souza", 99), std::nullopt);
    EXPECT_EQ(party->status, PartyStatus::confirmed);  // replaced, not changed where it stands
    party = last();
    EXPECT_EQ(party->status, PartyStatus::waiting);
    EXPECT_EQ(party->table, 99);

    ASSERT_TRUE(rec().updateParty(party, PartyStatus::canceled));
    party = last();
    const int before = notes;
    // An ended party can't be revived by editing; the answer is the same message as for bad input.
    EXPECT_EQ(rec().saveParty(at(20), party, 2, 60, "Souza", 1), kCheck);
    // A party the engine does not hold (one kept from before a restore) is not edited either.
    auto stranger = std::make_shared<ReceptionParty>(*party);
    // The copy has the same id and an editable status, so what rules it out is being a different
    // object from the one in the list.
    stranger->status = PartyStatus::waiting;
    EXPECT_EQ(rec().saveParty(at(20), stranger, 2, 60, "Souza", 1), kCheck);
    EXPECT_EQ(notes, before);
    ASSERT_EQ(book(std::nullopt, std::nullopt), std::nullopt);
    // The edits above reused id 1, so the next new party gets 2.
    EXPECT_EQ(last()->id, 2);
}

// A reservation goes from requested to confirmed to arrived, and a queue entry from waiting to
// called. Neither may skip a step, repeat one or take a status of the other kind, but both can end
// early as absent or canceled.
TEST_F(ReceptionTest, StatusesMoveOneStepOrEnd) {
    ASSERT_EQ(book(at(19), 1), std::nullopt);
    ASSERT_EQ(book(std::nullopt, std::nullopt), std::nullopt);
    const ReceptionPartyPtr held = partyNow(1);
    // Looks the party up by id on each use, since a step replaces the object that held points to.
    auto reserved = [&] { return partyNow(1); };
    auto queued = [&] { return partyNow(2); };
    notes = 0;

    EXPECT_FALSE(rec().updateParty(reserved(), PartyStatus::arrived));
    EXPECT_FALSE(rec().updateParty(reserved(), PartyStatus::seated));
    EXPECT_FALSE(rec().updateParty(reserved(), PartyStatus::requested));
    EXPECT_FALSE(rec().updateParty(queued(), PartyStatus::confirmed));
    EXPECT_EQ(notes, 0);

    EXPECT_TRUE(rec().updateParty(reserved(), PartyStatus::confirmed));
    EXPECT_FALSE(rec().updateParty(held, PartyStatus::arrived));  // replaced by the step above
    EXPECT_TRUE(rec().updateParty(reserved(), PartyStatus::arrived));
    EXPECT_FALSE(rec().updateParty(reserved(), PartyStatus::called));
    EXPECT_TRUE(rec().updateParty(queued(), PartyStatus::called));
    EXPECT_FALSE(rec().updateParty(queued(), PartyStatus::called));
    EXPECT_TRUE(rec().updateParty(queued(), PartyStatus::absent));
    EXPECT_FALSE(rec().updateParty(queued(), PartyStatus::canceled));  // ended
    EXPECT_TRUE(rec().updateParty(reserved(), PartyStatus::canceled));
    EXPECT_EQ(notes, 5);
}

// Seating takes an arrived reservation or a queue entry and needs a suitable table and a table
// channel that isn't paused. It then opens the table with the party's size and the channel's
// service percent, in one announcement.
TEST_F(ReceptionTest, SeatingOpensTheTableForTheParty) {
    // A confirmed reservation covering now at table 1; table 2 is smaller than the party.
    ASSERT_EQ(floor().saveTable(1, 2, "", 2, 2), std::nullopt);
    ASSERT_EQ(book(at(11, 30), 1, 90, 3), std::nullopt);
    ASSERT_EQ(book(std::nullopt, std::nullopt, 90, 3, "Lima"), std::nullopt);
    auto reserved = [&] { return partyNow(1); };
    auto queued = [&] { return partyNow(2); };
    ASSERT_TRUE(rec().updateParty(reserved(), PartyStatus::confirmed));
    // Occupies table 3, which keeps it out of both lists below, and uses up visit number 1.
    r.open(table(3));

    QList<qint64> ids;
    for (const RestaurantAccountPtr& account : rec().suitableTables(reserved()))
        ids.append(*account->tableId);
    // Table 2 is too small and table 3 is open. Table 1 stays in, because the reservation holding
    // it is the party's own.
    EXPECT_EQ(ids, (QList<qint64>{1, 4, 5, 6, 7, 8}));
    ids.clear();
    for (const RestaurantAccountPtr& account : rec().suitableTables(queued())) ids.append(*account->tableId);
    EXPECT_EQ(ids, (QList<qint64>{4, 5, 6, 7, 8}));  // table 1 is held by the reservation

    notes = 0;
    EXPECT_FALSE(rec().seatParty(reserved(), table(1)));  // still confirmed
    EXPECT_FALSE(rec().seatParty(queued(), table(1)));
    EXPECT_FALSE(rec().seatParty(queued(), table(2)));
    ASSERT_TRUE(config().setChannel(SaleMode::table, {.paused = true}));
    EXPECT_FALSE(rec().seatParty(queued(), table(4)));
    // Setting the channel again without paused reopens it and supplies the 10 percent expected
    // below.
    ASSERT_TRUE(config().setChannel(SaleMode::table, {.service = 10}));
    ASSERT_TRUE(rec().updateParty(reserved(), PartyStatus::arrived));
    notes = 0;

    const RestaurantAccountPtr account = table(1);
    EXPECT_TRUE(rec().seatParty(reserved(), account));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(account->status, TableStatus::open);
    EXPECT_EQ(account->guests, 3);
    EXPECT_EQ(account->visit, 2);
    EXPECT_EQ(account->servicePercent, 10);
    EXPECT_EQ(reserved()->status, PartyStatus::seated);
    // A seated party can't be seated a second time, even at a free table.
    EXPECT_FALSE(rec().seatParty(reserved(), table(4)));

    // A queue entry is seated straight away and takes the table it sat at.
    EXPECT_TRUE(rec().seatParty(queued(), table(6)));
    EXPECT_EQ(queued()->table, 6);
    EXPECT_EQ(table(6)->visit, 3);
    EXPECT_EQ(notes, 2);
}

// Tells two questions apart: reservationFor finds a reservation whose time covers now, while
// hasReservation also counts later ones. Both ignore queue entries and reservations that are over,
// and a merely requested reservation counts.
TEST_F(ReceptionTest, ReservationQueriesSkipWhatDoesNotCoverNow) {
    ASSERT_EQ(book(at(11, 30), 1), std::nullopt);     // covers now
    ASSERT_EQ(book(at(12), 2, 90), std::nullopt);     // begins now
    ASSERT_EQ(book(at(19, 0, 11), 3), std::nullopt);  // tomorrow
    ASSERT_EQ(book(std::nullopt, 4), std::nullopt);   // queue entry with a table
    const QList<ReceptionPartyPtr> list = rec().reception();

    EXPECT_EQ(rec().reservationFor(1), list[0]);
    // Passing a party's own id leaves it out of the search, so a reservation doesn't stand in its
    // own way.
    EXPECT_EQ(rec().reservationFor(1, list[0]->id), nullptr);
    EXPECT_EQ(rec().reservationFor(2), list[1]);
    EXPECT_EQ(rec().reservationFor(3), nullptr);
    EXPECT_EQ(rec().reservationFor(4), nullptr);
    EXPECT_EQ(rec().reservationFor(std::nullopt), nullptr);
    EXPECT_TRUE(rec().hasReservation(3));
    EXPECT_FALSE(rec().hasReservation(4));

    ASSERT_TRUE(rec().updateParty(list[0], PartyStatus::absent));
    EXPECT_EQ(rec().reservationFor(1), nullptr);
    clock = at(13, 30);  // the reservation at table 2 has just ended
    // 12:00 plus 90 minutes is 13:30, so the moment of the end no longer counts as covered.
    EXPECT_EQ(rec().reservationFor(2), nullptr);
    EXPECT_FALSE(rec().hasReservation(2));
}

}  // namespace
