/*
 * Turns the restaurant's state into JSON text for saving, keeping the long lists encoded between
 * captures. prepare() takes stored text as it is or starts encoding copies of the lists aside,
 * adopt() moves that result in, and capture() brings each list up to the engine's and writes the
 * whole object. generation_ ties the texts to one restore of the engine: when it no longer
 * matches, startOver() empties them and takes fresh marks. The digital orders have no mark, so
 * followIncoming() compares them pointer by pointer.
 */
#include "storage/restaurant_snapshot_text.h"

#include "pos/restaurant/restaurant.h"
#include "pos/restaurant/restaurant_snapshot.h"

#include <algorithm>

namespace {

using Seen = RestaurantSnapshotText::Seen;
using array_text::extend;
using array_text::follow;

const auto accountWriter = [](const RestaurantAccountPtr& a) { return restaurant_document::account(*a); };
const auto partyWriter = [](const ReceptionPartyPtr& p) { return restaurant_document::party(*p); };
const auto countWriter = [](const RestaurantInventoryCountPtr& c) {
    return restaurant_document::inventoryCount(*c);
};
// The return type is spelled out because a plain lambda would return by value and copy each issue
// before it is encoded.
const auto issueWriter = [](const json::object& issue) -> const json::object& { return issue; };

// Brings the text of the digital orders up to the map, whose entries are replaced by key: a block
// holding an order replaced since it was encoded is redone, then the new ones are encoded. The text
// holds the orders it encoded, so a new order allocated where a freed one was is not taken for it.
void followIncoming(ArrayText& text, Seen& seen,
                    const OrderedMap<QString, IncomingRestaurantOrderPtr>& incoming) {
    const auto size = qsizetype(incoming.size());
    const auto at = [&incoming](qsizetype i) -> const IncomingRestaurantOrderPtr& {
        return (incoming.begin() + i)->second;
    };
    // Each text element needs its entry in seen, as the comparison below goes by position. A text
    // without matching entries can't be checked and is encoded again from nothing.
    if (size < text.count() || qsizetype(seen.size()) != text.count()) {
        text.clear();  // only a restore shortens a history, and it starts the text over anyway
        seen.clear();
    }
    const qsizetype blockSize = text.blockSize();
    for (qsizetype i = 0; i < text.count();) {
        if (seen[std::size_t(i)] == at(i)) {
            ++i;
            continue;
        }
        // The start of the block holding order i. With blocks of 128, order 300 is in block 2, so
        // orders 256 up to 383, or up to the last one encoded, are written again.
        const qsizetype first = i / blockSize * blockSize;
        const qsizetype end = std::min(text.count(), first + blockSize);
        std::string out;
        // The block's text has commas between its elements but none at its ends; ArrayText puts in
        // those between blocks.
        for (qsizetype j = first; j < end; ++j) {
            if (j > first) out += ',';
            appendJson(out, restaurant_document::incoming(*at(j)));
            seen[std::size_t(j)] = at(j);
        }
        text.replaceBlock(i / blockSize, std::move(out));
        // The rest of the block was encoded and noted just now, so the search goes on at the next
        // block.
        i = end;
    }
    for (qsizetype i = text.count(); i < size; ++i) {
        text.append(jsonText(restaurant_document::incoming(*at(i))));
        seen.push_back(at(i));
    }
}

}  // namespace

RestaurantSnapshotText::~RestaurantSnapshotText() {
    prepared_.wait();  // the encoding reads copies of the lists that share the engine's records
}

void RestaurantSnapshotText::startOver() {
    const RestaurantController& r = restaurant_;
    // Texts and marks are renewed together: a mark newer than its text would hide replacements
    // from follow().
    history_ = History();
    history_.closedMark = r.savedState().closed_.mark();
    history_.partiesMark = r.savedState().parties_.mark();
    history_.inventoryMark = r.savedState().inventory_.mark();
    settlements_.reset();
    settlementsSeen_.reset();
    generation_ = restaurant_.restoreCount();
    started_ = true;
}

void RestaurantSnapshotText::prepare(const StoredHistoryText* stored) {
    RestaurantController& r = restaurant_;
    // Collects an encoding still running from an earlier call. It must come before taken_ is set
    // again, because adopt() reads the flags that run was started with.
    if (prepared_.isValid()) adopt();
    startOver();
    const RestaurantState& state = r.savedState();
    // The lists the start read whole as text are taken as they are (see PosSnapshotText).
    const StoredHistoryText::Lists* lists = stored ? &stored->tables : nullptr;
    taken_ = {array_text::adoptStored(history_.closed, lists, "closed", state.closed_.size()),
              array_text::adoptStored(history_.kitchenIssues, lists, "kitchenIssues", state.kitchenIssues_.size()),
              array_text::adoptStored(history_.parties, lists, "parties", state.parties_.size()),
              array_text::adoptStored(history_.inventory, lists, "inventory", state.inventory_.size())};
    // Digital orders are never taken from stored text, since there would be no seen entries for
    // them. If there are any, the thread is needed even when the four other lists were taken.
    if (std::all_of(taken_.begin(), taken_.end(), [](bool t) { return t; }) && state.incoming_.empty()) return;
    // Copies share the records, which are never changed where they stand; the engine changes only
    // its own lists, and what it replaces after this point is redone by the first capture.
    prepared_ = AsideResult<History>::run([taken = taken_, closed = state.closed_.items(),
                                           issues = state.kitchenIssues_, parties = state.parties_.items(),
                                           incoming = state.incoming_, inventory = state.inventory_.items()] {
        // Built apart from history_, which the engine's thread may go on using. Being a History
        // too, it has the same block sizes, 16 for the closed accounts.
        History out;
        if (!taken[0]) extend(out.closed, closed, accountWriter);
        if (!taken[1]) extend(out.kitchenIssues, issues, issueWriter);
        if (!taken[2]) extend(out.parties, parties, partyWriter);
        followIncoming(out.incoming, out.incomingSeen, incoming);
        if (!taken[3]) extend(out.inventory, inventory, countWriter);
        return out;
    });
}

void RestaurantSnapshotText::adopt() {
    // Taken before the check, so that a result made stale by a restore is used up and dropped
    // instead of staying valid for the next capture.
    History done = prepared_.take();
    if (!started_ || generation_ != restaurant_.restoreCount()) return;
    // A list taken as stored text was not encoded aside; moving the empty one over it would lose
    // the adopted text. The marks stay those of startOver(), set before the lists were copied, so
    // later replacements still show.
    if (!taken_[0]) history_.closed = std::move(done.closed);
    if (!taken_[1]) history_.kitchenIssues = std::move(done.kitchenIssues);
    if (!taken_[2]) history_.parties = std::move(done.parties);
    history_.incoming = std::move(done.incoming);
    history_.incomingSeen = std::move(done.incomingSeen);
    if (!taken_[3]) history_.inventory = std::move(done.inventory);
}

EncodedText RestaurantSnapshotText::capture() {
    RestaurantController& r = restaurant_;
    if (prepared_.isValid()) adopt();
    if (!started_ || generation_ != r.restoreCount()) startOver();

    follow(history_.closed, history_.closedMark, r.savedState().closed_, accountWriter);
    extend(history_.kitchenIssues, r.savedState().kitchenIssues_, issueWriter);
    follow(history_.parties, history_.partiesMark, r.savedState().parties_, partyWriter);
    followIncoming(history_.incoming, history_.incomingSeen, r.savedState().incoming_);
    follow(history_.inventory, history_.inventoryMark, r.savedState().inventory_, countWriter);
    // Compared by pointer. settlementsSeen_ keeps the encoded object alive, so a new one can't
    // turn up at the same address and pass for it.
    if (settlementsSeen_ != r.savedState().settlements_) {
        settlements_ = std::make_shared<const std::string>(
            jsonText(restaurant_document::settlements(*r.savedState().settlements_)));
        settlementsSeen_ = r.savedState().settlements_;
    }

    EncodedText out;
    MemberWriter document(out);
    document.value("floor", restaurant_document::floor(r));
    document.value("configuration", restaurant_document::configuration(r));
    document.array("kitchenIssues", history_.kitchenIssues);
    // The nested writer appends to the same text as document, so it must be finished before
    // document writes its next member.
    MemberWriter reception = document.object("reception");
    reception.array("parties", history_.parties);
    reception.array("incoming", history_.incoming);
    json::array blocked;
    for (qint64 tab : r.savedState().blockedTabs_) blocked.push_back(tab);
    reception.value("blockedTabs", blocked);
    reception.value("next", r.savedState().nextParty_);
    reception.finish();
    MemberWriter reporting = document.object("reporting");
    reporting.array("inventory", history_.inventory);
    reporting.block("settlements", settlements_);
    reporting.value("next", r.savedState().nextCount_);
    reporting.finish();
    json::array tables;
    // The accounts in tables_ and outbound_ are encoded anew at each capture; only the lists in
    // history_ and the settlements are kept as text.
    for (const auto& [id, account] : r.savedState().tables_)
        tables.push_back(restaurant_document::account(*account));
    document.value("tables", tables);
    json::array outbound;
    for (const RestaurantAccountPtr& account : r.savedState().outbound_)
        outbound.push_back(restaurant_document::account(*account));
    document.value("outbound", outbound);
    document.array("closed", history_.closed);
    json::array unavailable;
    for (const QString& code : r.savedState().unavailable_) unavailable.push_back(toJson(code));
    document.value("unavailable", unavailable);
    document.value("ticket", r.savedState().ticket_);
    document.value("number", r.savedState().number_);
    document.value("nextVisit", r.savedState().nextVisit_);
    document.finish();
    return out;
}
