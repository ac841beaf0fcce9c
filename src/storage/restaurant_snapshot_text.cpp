#include "storage/restaurant_snapshot_text.h"

#include "pos/restaurant/restaurant.h"
#include "pos/restaurant/restaurant_snapshot.h"

#include <array>
#include <functional>

namespace {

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
    qsizetype size;
    std::function<const void*(qsizetype)> record;  // null for entries that never change
    std::function<json::object(qsizetype)> encode;

    // Brings the text up to the end of the list, encoding only the elements it lacks; the new records
    // are placed for later changes.
    void extend(QHash<const void*, qsizetype>& places) const {
        if (size < text.count()) text.clear();
        for (qsizetype i = text.count(); i < size; ++i) {
            if (record) places.insert(record(i), i);
            text.append(jsonText(encode(i)));
        }
    }

    bool holds(qsizetype index, const void* changed) const {
        return record && index < text.count() && index < size && record(index) == changed;
    }

    void redoBlockOf(qsizetype index) const {
        const qsizetype block = index / text.blockSize();
        const qsizetype first = block * text.blockSize();
        const qsizetype end = std::min(text.count(), first + text.blockSize());
        std::string out;
        for (qsizetype i = first; i < end; ++i) {
            if (i > first) out += ',';
            appendJson(out, encode(i));
        }
        text.replaceBlock(block, std::move(out));
    }
};

// The closures refer to `s`, which must outlive them.
template <class History>
std::array<ListText, 5> listsOf(History& h, const Sources& s) {
    const auto incomingAt = [&s](qsizetype i) -> const IncomingRestaurantOrder& {
        return *(s.incoming.begin() + i)->second;
    };
    return {{
        {h.closed, s.closed.size(), [&s](qsizetype i) -> const void* { return s.closed[i].get(); },
         [&s](qsizetype i) { return restaurant_document::account(*s.closed[i]); }},
        {h.kitchenIssues, s.kitchenIssues.size(), nullptr, [&s](qsizetype i) { return s.kitchenIssues[i]; }},
        {h.parties, s.parties.size(), [&s](qsizetype i) -> const void* { return s.parties[i].get(); },
         [&s](qsizetype i) { return restaurant_document::party(*s.parties[i]); }},
        {h.incoming, qsizetype(s.incoming.size()),
         [incomingAt](qsizetype i) -> const void* { return &incomingAt(i); },
         [incomingAt](qsizetype i) { return restaurant_document::incoming(incomingAt(i)); }},
        {h.inventory, s.inventory.size(), [&s](qsizetype i) -> const void* { return s.inventory[i].get(); },
         [&s](qsizetype i) { return restaurant_document::inventoryCount(*s.inventory[i]); }},
    }};
}

}  // namespace

RestaurantSnapshotText::RestaurantSnapshotText(RestaurantController& restaurant) : restaurant_(restaurant) {
    restaurant_.inPlace_.follow();
}

RestaurantSnapshotText::~RestaurantSnapshotText() {
    prepared_.wait();
    restaurant_.inPlace_.unfollow();  // and it no longer waits for this text
}

void RestaurantSnapshotText::prepare() {
    RestaurantController& r = restaurant_;
    if (prepared_.isValid()) adopt();
    history_ = History();
    settlements_.reset();
    r.inPlace_.clear();
    generation_ = r.restores_;
    started_ = true;
    // Copies share the records; the engine appends to its own lists and waits before changing one.
    prepared_ = AsideResult<History>::run([closed = r.closed_, issues = r.kitchenIssues_, parties = r.parties_,
                          incoming = r.incoming_, inventory = r.inventory_] {
        History out;
        const Sources sources{closed, issues, parties, incoming, inventory};
        for (const ListText& list : listsOf(out, sources)) list.extend(out.places);
        return out;
    });
    r.inPlace_.setWaitForReader([this] {
        prepared_.wait();
    });
}

void RestaurantSnapshotText::adopt() {
    History done = prepared_.take();
    restaurant_.inPlace_.setWaitForReader(nullptr);
    if (started_ && generation_ == restaurant_.restores_) history_ = std::move(done);
}

EncodedText RestaurantSnapshotText::capture() {
    RestaurantController& r = restaurant_;
    if (prepared_.isValid()) adopt();
    if (!started_ || generation_ != r.restores_) {
        history_ = History();
        settlements_.reset();
        r.inPlace_.clear();
        generation_ = r.restores_;
        started_ = true;
    }

    const Sources sources{r.closed_, r.kitchenIssues_, r.parties_, r.incoming_, r.inventory_};
    const std::array<ListText, 5> lists = listsOf(history_, sources);
    // Records changed in place among those already encoded; new ones are encoded below anyway.
    for (const void* changed : r.inPlace_.take()) {
        if (changed == &r.settlements_) {
            settlements_.reset();
            continue;
        }
        const auto place = history_.places.constFind(changed);
        if (place == history_.places.cend()) continue;
        for (const ListText& list : lists)
            if (list.holds(place.value(), changed)) {
                list.redoBlockOf(place.value());
                break;
            }
    }
    for (const ListText& list : lists) list.extend(history_.places);
    if (!settlements_) {
        json::object settlements;
        for (const auto& [key, amount] : r.settlements_) settlements[toJson(key)] = amount;
        settlements_ = std::make_shared<const std::string>(jsonText(settlements));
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
    for (qint64 tab : r.blockedTabs_) blocked.push_back(tab);
    reception.value("blockedTabs", blocked);
    reception.value("next", r.nextParty_);
    reception.finish();
    MemberWriter reporting = document.object("reporting");
    reporting.array("inventory", history_.inventory);
    reporting.block("settlements", settlements_);
    reporting.value("next", r.nextCount_);
    reporting.finish();
    json::array tables;
    for (const auto& [id, account] : r.tables_) tables.push_back(restaurant_document::account(*account));
    document.value("tables", tables);
    json::array outbound;
    for (const RestaurantAccountPtr& account : r.outbound_)
        outbound.push_back(restaurant_document::account(*account));
    document.value("outbound", outbound);
    document.array("closed", history_.closed);
    json::array unavailable;
    for (const QString& code : r.unavailable_) unavailable.push_back(toJson(code));
    document.value("unavailable", unavailable);
    document.value("ticket", r.ticket_);
    document.value("number", r.number_);
    document.value("nextVisit", r.nextVisit_);
    document.finish();
    return out;
}
