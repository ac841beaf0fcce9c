#include "storage/restaurant_snapshot_text.h"

#include "pos/restaurant/restaurant.h"
#include "pos/restaurant/restaurant_snapshot.h"

#include <array>
#include <functional>

namespace {

using Seen = RestaurantSnapshotText::Seen;

// The engine's lists that grow with the history: its own, or copies sharing the records.
struct Sources {
    const QList<RestaurantAccountPtr>& closed;
    const QList<json::object>& kitchenIssues;
    const QList<ReceptionPartyPtr>& parties;
    const OrderedMap<QString, IncomingRestaurantOrderPtr>& incoming;
    const QList<RestaurantInventoryCountPtr>& inventory;
};

// One list that grows with the history and its text, seen by index.
struct ListText {
    ArrayText& text;
    Seen* seen;  // null for a list whose entries never change
    qsizetype size;
    std::function<std::shared_ptr<const void>(qsizetype)> record;
    std::function<json::object(qsizetype)> encode;

    // Brings the text up to the list: a block holding a record replaced since it was encoded is redone,
    // then the elements the text lacks are encoded.
    void follow() const {
        if (size < text.count() || (seen && qsizetype(seen->size()) != text.count())) {
            text.clear();  // only a restore shortens a history, and it starts the text over anyway
            if (seen) seen->clear();
        }
        if (seen) redoReplaced();
        for (qsizetype i = text.count(); i < size; ++i) {
            text.append(jsonText(encode(i)));
            if (seen) seen->push_back(record(i));
        }
    }

  private:
    void redoReplaced() const {
        const qsizetype blockSize = text.blockSize();
        for (qsizetype i = 0; i < text.count();) {
            if ((*seen)[std::size_t(i)] == record(i)) {
                ++i;
                continue;
            }
            const qsizetype first = i / blockSize * blockSize;
            const qsizetype end = std::min(text.count(), first + blockSize);
            std::string out;
            for (qsizetype j = first; j < end; ++j) {
                if (j > first) out += ',';
                appendJson(out, encode(j));
                (*seen)[std::size_t(j)] = record(j);
            }
            text.replaceBlock(i / blockSize, std::move(out));
            i = end;
        }
    }
};

// The closures refer to `s`, which must outlive them.
template <class History>
std::array<ListText, 5> listsOf(History& h, const Sources& s) {
    const auto incomingAt = [&s](qsizetype i) -> const IncomingRestaurantOrderPtr& {
        return (s.incoming.begin() + i)->second;
    };
    return {{
        {h.closed, &h.closedSeen, s.closed.size(), [&s](qsizetype i) { return s.closed[i]; },
         [&s](qsizetype i) { return restaurant_document::account(*s.closed[i]); }},
        {h.kitchenIssues, nullptr, s.kitchenIssues.size(), nullptr,
         [&s](qsizetype i) { return s.kitchenIssues[i]; }},
        {h.parties, &h.partiesSeen, s.parties.size(), [&s](qsizetype i) { return s.parties[i]; },
         [&s](qsizetype i) { return restaurant_document::party(*s.parties[i]); }},
        {h.incoming, &h.incomingSeen, qsizetype(s.incoming.size()), incomingAt,
         [incomingAt](qsizetype i) { return restaurant_document::incoming(*incomingAt(i)); }},
        {h.inventory, &h.inventorySeen, s.inventory.size(), [&s](qsizetype i) { return s.inventory[i]; },
         [&s](qsizetype i) { return restaurant_document::inventoryCount(*s.inventory[i]); }},
    }};
}

}  // namespace

RestaurantSnapshotText::~RestaurantSnapshotText() {
    prepared_.wait();  // the encoding reads copies of the lists that share the engine's records
}

void RestaurantSnapshotText::startOver() {
    history_ = History();
    settlements_.reset();
    settlementsSeen_.reset();
    generation_ = restaurant_.restores_;
    started_ = true;
}

void RestaurantSnapshotText::prepare() {
    RestaurantController& r = restaurant_;
    if (prepared_.isValid()) adopt();
    startOver();
    // Copies share the records, which are never changed where they stand; the engine changes only
    // its own lists.
    prepared_ = AsideResult<History>::run([closed = r.state_.closed_, issues = r.state_.kitchenIssues_,
                                           parties = r.state_.parties_, incoming = r.state_.incoming_,
                                           inventory = r.state_.inventory_] {
        History out;
        const Sources sources{closed, issues, parties, incoming, inventory};
        for (const ListText& list : listsOf(out, sources)) list.follow();
        return out;
    });
}

void RestaurantSnapshotText::adopt() {
    History done = prepared_.take();
    if (started_ && generation_ == restaurant_.restores_) history_ = std::move(done);
}

EncodedText RestaurantSnapshotText::capture() {
    RestaurantController& r = restaurant_;
    if (prepared_.isValid()) adopt();
    if (!started_ || generation_ != r.restores_) startOver();

    const Sources sources{r.state_.closed_, r.state_.kitchenIssues_, r.state_.parties_, r.state_.incoming_,
                          r.state_.inventory_};
    for (const ListText& list : listsOf(history_, sources)) list.follow();
    if (settlementsSeen_ != r.state_.settlements_) {
        settlements_ = std::make_shared<const std::string>(
            jsonText(restaurant_document::settlements(*r.state_.settlements_)));
        settlementsSeen_ = r.state_.settlements_;
    }

    EncodedText out;
    MemberWriter document(out);
    document.value("floor", restaurant_document::floor(r));
    document.value("configuration", restaurant_document::configuration(r));
    document.array("kitchenIssues", history_.kitchenIssues);
    MemberWriter reception = document.object("reception");
    reception.array("parties", history_.parties);
    reception.array("incoming", history_.incoming);
    json::array blocked;
    for (qint64 tab : r.state_.blockedTabs_) blocked.push_back(tab);
    reception.value("blockedTabs", blocked);
    reception.value("next", r.state_.nextParty_);
    reception.finish();
    MemberWriter reporting = document.object("reporting");
    reporting.array("inventory", history_.inventory);
    reporting.block("settlements", settlements_);
    reporting.value("next", r.state_.nextCount_);
    reporting.finish();
    json::array tables;
    for (const auto& [id, account] : r.state_.tables_)
        tables.push_back(restaurant_document::account(*account));
    document.value("tables", tables);
    json::array outbound;
    for (const RestaurantAccountPtr& account : r.state_.outbound_)
        outbound.push_back(restaurant_document::account(*account));
    document.value("outbound", outbound);
    document.array("closed", history_.closed);
    json::array unavailable;
    for (const QString& code : r.state_.unavailable_) unavailable.push_back(toJson(code));
    document.value("unavailable", unavailable);
    document.value("ticket", r.state_.ticket_);
    document.value("number", r.state_.number_);
    document.value("nextVisit", r.state_.nextVisit_);
    document.finish();
    return out;
}
