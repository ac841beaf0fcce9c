/*
 * Produces the restaurant's saved text while encoding as little as possible on each call. Lists
 * that grow with the history keep their encoded elements between captures; a History joins one
 * such text to the live list, appending what is new and redoing the blocks of records the engine
 * reports as changed. capture() first drops everything after a restore, then redoes changed
 * blocks, then extends the lists, and last writes the document through Members. The rest, such as
 * open accounts and counters, is encoded afresh each time.
 */
#include "pos/restaurant_snapshot_text.h"

#include "pos/restaurant.h"
#include "pos/restaurant_snapshot.h"

#include <functional>

namespace {

template <class Json>
void serializeTo(std::string& out, const Json& value) {
    json::serializer serializer;
    // The serializer keeps only a pointer, so the value must outlive the loop, which drains it one
    // buffer at a time.
    serializer.reset(&value);
    char buffer[4096];
    while (!serializer.done()) out.append(serializer.read(buffer, sizeof buffer));
}

template <class Json>
std::string serialized(const Json& value) {
    std::string out;
    serializeTo(out, value);
    return out;
}

// One list that grows with the history, seen by index.
struct History {
    ArrayText& text;
    qsizetype size;
    std::function<const void*(qsizetype)> record;  // null for values that never change
    std::function<json::object(qsizetype)> encode;

    // Brings the text up to the end of the list, encoding only the elements it lacks.
    void extend() const {
        // A list shorter than its text no longer matches it, so all of it is encoded again from
        // index 0.
        if (size < text.count()) text.clear();
        for (qsizetype i = text.count(); i < size; ++i) text.append(serialized(encode(i)));
    }

    // An index alone does not say which list it belongs to, as places_ serves several; comparing
    // the record's address settles that.
    bool holds(qsizetype index, const void* changed) const {
        return record && index < text.count() && index < size && record(index) == changed;
    }

    // With blocks of 16, index 37 lies in block 2, so elements 32 to 47 are encoded again, or
    // fewer when the text ends sooner.
    void redoBlockOf(qsizetype index) const {
        const qsizetype block = index / text.blockSize();
        const qsizetype first = block * text.blockSize();
        const qsizetype end = std::min(text.count(), first + text.blockSize());
        std::string out;
        for (qsizetype i = first; i < end; ++i) {
            if (i > first) out += ',';
            serializeTo(out, encode(i));
        }
        text.replaceBlock(block, std::move(out));
    }
};

// Writes the members of one object in order; keys are plain names that need no escaping.
class Members {
  public:
    explicit Members(EncodedText& out) : out_(out) { out_.append("{"); }

    void value(std::string_view key, const json::value& value) {
        std::string text = name(key);
        serializeTo(text, value);
        out_.append(text);
    }
    void array(std::string_view key, const ArrayText& array) {
        out_.append(name(key));
        array.appendTo(out_);
    }
    void block(std::string_view key, const EncodedText::Block& block) {
        out_.append(name(key));
        out_.appendBlock(block);
    }
    // The members of a nested object follow until its finish().
    Members object(std::string_view key) {
        // The nested writer shares the same output and starts its own comma count. The outer one
        // must stay idle until the nested finish(), or its members would land inside the nested
        // object.
        out_.append(name(key));
        return Members(out_);
    }
    void finish() { out_.append("}"); }

  private:
    std::string name(std::string_view key) {
        std::string text = first_ ? "\"" : ",\"";
        first_ = false;
        text += key;
        text += "\":";
        return text;
    }
    EncodedText& out_;
    bool first_ = true;
};

}  // namespace

// Changes noted before this point are dropped, as the first capture() encodes everything anyway.
RestaurantSnapshotText::RestaurantSnapshotText(RestaurantController& restaurant) : restaurant_(restaurant) {
    restaurant_.trackChanges_ = true;
    restaurant_.changedInPlace_.clear();
}

RestaurantSnapshotText::~RestaurantSnapshotText() {
    restaurant_.trackChanges_ = false;
    restaurant_.changedInPlace_.clear();
}

EncodedText RestaurantSnapshotText::capture() {
    RestaurantController& r = restaurant_;
    // places_ holds bare addresses of the former state's records, which a restore may free, so it
    // has to go together with the texts.
    if (!started_ || generation_ != r.restores_) {
        for (ArrayText* text : {&closed_, &kitchenIssues_, &parties_, &incoming_, &inventory_}) text->clear();
        settlements_.reset();
        places_.clear();
        r.changedInPlace_.clear();
        generation_ = r.restores_;
        started_ = true;
    }

    const auto incomingAt = [&r](qsizetype i) -> const IncomingRestaurantOrder& {
        return *(r.incoming_.begin() + i)->second;
    };
    // Each entry pairs a kept text with the current length, a record's address and its encoder.
    // Kitchen issues have no address function, so they are only ever appended.
    const History lists[] = {
        {closed_, r.closed_.size(), [&r](qsizetype i) -> const void* { return r.closed_[i].get(); },
         [&r](qsizetype i) { return restaurant_document::account(*r.closed_[i]); }},
        {parties_, r.parties_.size(), [&r](qsizetype i) -> const void* { return r.parties_[i].get(); },
         [&r](qsizetype i) { return restaurant_document::party(*r.parties_[i]); }},
        {incoming_, qsizetype(r.incoming_.size()), [&](qsizetype i) -> const void* { return &incomingAt(i); },
         [&](qsizetype i) { return restaurant_document::incoming(incomingAt(i)); }},
        {inventory_, r.inventory_.size(), [&r](qsizetype i) -> const void* { return r.inventory_[i].get(); },
         [&r](qsizetype i) { return restaurant_document::inventoryCount(*r.inventory_[i]); }},
        {kitchenIssues_, r.kitchenIssues_.size(), nullptr, [&r](qsizetype i) { return r.kitchenIssues_[i]; }},
    };

    // Records changed in place among those already encoded; new ones are encoded below anyway.
    for (const void* changed : std::as_const(r.changedInPlace_)) {
        // The settlements have no index in a list; the address of the member itself marks them as
        // changed.
        if (changed == &r.settlements_) {
            settlements_.reset();
            continue;
        }
        // A record without a place has not been encoded in any of these lists, for example an
        // account still in service, so there is nothing to redo.
        const auto place = places_.constFind(changed);
        if (place == places_.cend()) continue;
        for (const History& list : lists)
            if (list.holds(place.value(), changed)) {
                list.redoBlockOf(place.value());
                break;
            }
    }
    r.changedInPlace_.clear();
    // Places are noted before extend(), because extend() raises count() to the list's size and
    // this loop would then find no new elements.
    for (const History& list : lists) {
        if (list.record)
            for (qsizetype i = list.text.count(); i < list.size; ++i) places_.insert(list.record(i), i);
        list.extend();
    }
    if (!settlements_) {
        json::object settlements;
        for (const auto& [key, amount] : r.settlements_) settlements[toJson(key)] = amount;
        settlements_ = std::make_shared<const std::string>(serialized(settlements));
    }

    // Members come out in the order they are written here, so this order must stay equal to that
    // of the snapshot object for the two texts to match byte for byte.
    EncodedText out;
    Members document(out);
    document.value("floor", restaurant_document::floor(r));
    document.value("configuration", restaurant_document::configuration(r));
    document.array("kitchenIssues", kitchenIssues_);
    Members reception = document.object("reception");
    reception.array("parties", parties_);
    reception.array("incoming", incoming_);
    json::array blocked;
    for (qint64 tab : r.blockedTabs_) blocked.push_back(tab);
    reception.value("blockedTabs", blocked);
    reception.value("next", r.nextParty_);
    reception.finish();
    Members reporting = document.object("reporting");
    reporting.array("inventory", inventory_);
    reporting.block("settlements", settlements_);
    reporting.value("next", r.nextCount_);
    reporting.finish();
    // Accounts in service are encoded whole on every capture, so changes to them need no report
    // from the engine.
    json::array tables;
    for (const auto& [id, account] : r.tables_) tables.push_back(restaurant_document::account(*account));
    document.value("tables", tables);
    json::array outbound;
    for (const RestaurantAccountPtr& account : r.outbound_)
        outbound.push_back(restaurant_document::account(*account));
    document.value("outbound", outbound);
    document.array("closed", closed_);
    json::array unavailable;
    for (const QString& code : r.unavailable_) unavailable.push_back(toJson(code));
    document.value("unavailable", unavailable);
    document.value("ticket", r.ticket_);
    document.value("number", r.number_);
    document.value("nextVisit", r.nextVisit_);
    document.finish();
    return out;
}
