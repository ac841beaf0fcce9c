/*
 * Turns restaurant state into JSON objects and arrays. Small builders in the unnamed namespace
 * each write one kind of record, and larger ones nest them: an account contains its billing, draft
 * and orders, and an order contains its items. RestaurantController::snapshot joins the sections
 * into one whole document, while the restaurant_document functions hand out single pieces through
 * the same builders, so a piece has the same shape alone as inside the whole. The builders share
 * no state of their own and take their input by const reference. The key strings are the
 * document's format, so renaming one changes what every reader has to look for.
 */
#include "pos/restaurant/restaurant_snapshot.h"

#include "pos/restaurant/restaurant.h"
#include "pos/snapshot.h"

namespace {

// ---- writing -----------------------------------------------------------------------------------------

json::array textArray(const auto& texts) {
    // Works for any container whose elements bind to const QString&. Order and repeats are kept,
    // and an empty container gives an empty array.
    json::array out;
    for (const QString& text : texts) out.push_back(toJson(text));
    return out;
}

// JSON object keys must be strings, so integer keys are written in decimal: 12 becomes "12" and -3
// becomes "-3". A reader has to parse them back to integers.
json::string intKey(qint64 key) {
    return json::string(std::to_string(key));
}

// A map {3: 2, 5: 1} becomes {"3": 2, "5": 1}. Only the keys turn into text, and different
// integers give different keys, so no entry overwrites another.
json::object byStringKey(const OrderedMap<qint64, qint64>& map) {
    json::object out;
    for (const auto& [key, value] : map) out[intKey(key)] = value;
    return out;
}

// Quantities or amounts by name: recipes, counted places, settlements.
json::object byText(const OrderedMap<QString, qint64>& map) {
    json::object out;
    for (const auto& [key, value] : map) out[toJson(key)] = value;
    return out;
}

// A station with no recorded moment is simply absent from the object, not written as null.
json::object dateMap(const StationTimes& times) {
    json::object out;
    for (const auto& [station, moment] : times) out[intKey(station)] = dateJson(moment);
    return out;
}

// Writes the complete item, and serves two places: the configured menu list and the copy embedded
// in every ordered or drafted line. A field added here therefore appears in both.
json::object menuSnapshot(const MenuItem& item) {
    json::object out;
    out["code"] = toJson(item.code);
    out["name"] = toJson(item.name);
    out["price"] = item.price;
    out["category"] = enumJson(item.category);
    out["section"] = toJson(item.section);
    json::array channels;
    for (SaleMode mode : item.channels) channels.push_back(enumJson(mode));
    // Moving hands over the finished array without copying its elements. The local must not be
    // read afterwards, which is why each array here is filled completely before it is assigned.
    out["channels"] = std::move(channels);
    out["station"] = nullable(item.station);
    out["stock"] = item.stock;
    out["exempt"] = item.exempt;
    out["cost"] = item.cost;
    out["unit"] = enumJson(item.unit);
    out["prepareAtCounter"] = item.prepareAtCounter;
    // Null means the item has no recipe at all, while a recipe without ingredients gives an empty
    // object. Keep the two apart, since a reader cannot recover the difference otherwise.
    if (item.recipe) {
        out["recipe"] = byText(*item.recipe);
    } else {
        out["recipe"] = nullptr;
    }
    out["yield"] = item.yield;
    json::array addons;
    for (const MenuAddon& addon : item.addons)
        addons.push_back(json::object{
            {"name", toJson(addon.name)}, {"price", addon.price}, {"group", toJson(addon.group)}});
    out["addons"] = std::move(addons);
    json::array groups;
    for (const ModifierGroup& group : item.groups)
        groups.push_back(json::object{{"name", toJson(group.name)}, {"min", group.min}, {"max", group.max}});
    out["groups"] = std::move(groups);
    return out;
}

// Used for draft lines and for lines already in a kitchen order. The menu item is embedded in full
// instead of being referred to by code, so the line can be read without searching the configured
// menu.
json::object itemSnapshot(const TableItem& item) {
    json::object out;
    out["code"] = item.menu ? toJson(item.menu->code) : json::string();
    // Both branches are wrapped in json::value because the conditional operator needs one common
    // type for an object and a null. A line without a menu item gets null here.
    out["menu"] = item.menu ? json::value(menuSnapshot(*item.menu)) : json::value(nullptr);
    out["quantity"] = item.quantity;
    out["note"] = toJson(item.note);
    json::array addons;
    // Only the names of the chosen addons are written. Prices and groups appear in the addon list
    // of the embedded menu item, so a reader has to match by name there.
    for (const MenuAddon& addon : item.addons) addons.push_back(toJson(addon.name));
    out["addons"] = std::move(addons);
    out["reason"] = nullable(item.reason);
    out["station"] = nullable(item.station);
    out["seat"] = nullable(item.seat);
    out["line"] = item.id;
    return out;
}

// Several keys differ from the fields they come from: "redo" holds productionOnly and "from" holds
// transferredFrom. Search for both spellings when changing either side.
json::object orderSnapshot(const KitchenOrder& order) {
    json::object out;
    out["number"] = order.number;
    out["sequence"] = order.sequence;
    out["at"] = dateJson(order.at);
    // Each pointer is dereferenced without a test, so the order's list must hold no null entries.
    // The same holds for the other pointer lists and maps written below.
    out["items"] = arrayOf(order.items, [](const TableItemPtr& item) { return itemSnapshot(*item); });
    // The status comes from a call on the order, whereas the routing below records the status of
    // each station separately.
    out["status"] = enumJson(order.status());
    json::object routing;
    for (const auto& [station, status] : order.routing) routing[intKey(station)] = enumJson(status);
    out["routing"] = std::move(routing);
    out["redo"] = order.productionOnly;
    out["from"] = nullable(order.transferredFrom);
    out["prepStarted"] = dateMap(order.prepStarted);
    out["readyAt"] = dateMap(order.readyAt);
    return out;
}

json::object paymentAttemptSnapshot(const RestaurantPaymentAttempt& attempt) {
    json::object out;
    out["method"] = enumJson(attempt.method);
    out["amount"] = attempt.amount;
    out["installments"] = attempt.installments;
    // Null says the attempt names no items, which differs from an empty selection, written as {}.
    // A selection {41: 2} is written as {"41": 2}.
    out["items"] = attempt.items ? json::value(byStringKey(*attempt.items)) : json::value(nullptr);
    out["person"] = nullable(attempt.person);
    return out;
}

// Takes the whole account but writes only its money side, which accountSnapshot nests under
// "billing". Visit and contact are found there and not at the account's top level.
json::object billingSnapshot(const RestaurantAccount& account) {
    json::object out;
    out["visit"] = account.visit;
    out["discount"] = account.discount;
    out["tip"] = account.tip;
    out["freight"] = account.freight;
    out["pending"] =
        account.pending ? json::value(paymentAttemptSnapshot(*account.pending)) : json::value(nullptr);
    out["sale"] = nullable(account.sale);
    out["contact"] = toJson(account.contact);
    out["redeemed"] = account.redeemed;
    out["paid"] = byStringKey(account.paid);
    // The amounts have no key, so position is all that tells them apart. Values 3334, 3333, 3333
    // stay three entries in that order, repeats included.
    json::array equal;
    for (qint64 amount : account.equal) equal.push_back(amount);
    out["equal"] = std::move(equal);
    out["shares"] = byStringKey(account.shares);
    return out;
}

// The one writer for accounts, whether they sit in the tables, outbound or closed list or are
// requested singly through restaurant_document::account.
json::object accountSnapshot(const RestaurantAccount& account) {
    json::object out;
    out["number"] = account.number;
    out["tableId"] = nullable(account.tableId);
    out["tableLabel"] = nullable(account.tableLabel);
    out["origin"] = enumJson(account.origin);
    out["customer"] = toJson(account.customer);
    out["address"] = toJson(account.address);
    out["closed"] = account.closed;
    out["inTransit"] = account.inTransit;
    out["status"] = enumJson(account.status);
    out["guests"] = account.guests;
    out["service"] = account.servicePercent;
    // The member ends in an underscore because operator is a reserved word in C++. The JSON key
    // has no such limit.
    out["operator"] = toJson(account.operator_);
    out["areaLabel"] = toJson(account.areaLabel);
    out["started"] = nullable(account.started);
    out["closedAt"] = nullable(account.closedAt);
    out["tabNumber"] = nullable(account.tabNumber);
    out["linkedTable"] = nullable(account.linkedTable);
    out["deliveryLabel"] = toJson(account.deliveryLabel);
    out["driver"] = toJson(account.driver);
    out["eta"] = nullable(account.eta);
    out["cancel"] = nullable(account.cancel);
    out["counterCopy"] = account.counterCopy;
    out["billing"] = billingSnapshot(account);
    // Draft lines are stored under their text key because itemSnapshot does not write that key. An
    // array, as used for the orders, would lose it.
    json::object draft;
    for (const auto& [key, item] : account.draft) draft[toJson(key)] = itemSnapshot(*item);
    out["draft"] = std::move(draft);
    out["receipts"] = arrayOf(account.receipts, receiptSnapshot);
    out["orders"] =
        arrayOf(account.orders, [](const KitchenOrderPtr& order) { return orderSnapshot(*order); });
    return out;
}

json::object partySnapshot(const ReceptionParty& party) {
    json::object out;
    out["id"] = party.id;
    out["name"] = toJson(party.name);
    out["guests"] = party.guests;
    out["created"] = dateJson(party.created);
    out["at"] = nullable(party.at);
    out["table"] = nullable(party.table);
    out["minutes"] = party.minutes;
    out["status"] = enumJson(party.status);
    return out;
}

json::object incomingSnapshot(const IncomingRestaurantOrder& order) {
    json::object out;
    out["provider"] = toJson(order.provider);
    out["reference"] = toJson(order.reference);
    out["origin"] = enumJson(order.origin);
    out["customer"] = toJson(order.customer);
    out["address"] = toJson(order.address);
    out["coverage"] = toJson(order.coverage);
    out["sku"] = toJson(order.sku);
    out["quantity"] = order.quantity;
    out["status"] = enumJson(order.status);
    out["visit"] = nullable(order.visit);
    out["reason"] = toJson(order.reason);
    out["feePercent"] = order.feePercent;
    return out;
}

json::object countSnapshot(const RestaurantInventoryCount& count) {
    json::object out;
    out["id"] = count.id;
    out["code"] = toJson(count.code);
    out["previous"] = count.previous;
    // The parts stay separate by name and no sum is written. Parts of 4 and 6 appear as two
    // entries, and a reader who wants 10 has to add them.
    out["parts"] = byText(count.parts);
    out["at"] = dateJson(count.at);
    out["reason"] = toJson(count.reason);
    out["approved"] = count.approved;
    out["discarded"] = count.discarded;
    return out;
}

// Describes areas and table definitions only. The accounts held in tables_ are written by
// RestaurantController::snapshot under "tables".
json::object floorSnapshot(const RestaurantState& s) {
    json::object out;
    // The counters are written as they stand, not worked out from the lists: with ids 1 and 2
    // present and a counter of 5, 5 is written.
    out["nextArea"] = s.nextArea_;
    out["nextTable"] = s.nextTable_;
    out["cleaning"] = s.cleaning_;
    json::array areas;
    // The map key is dropped and only the record's own id is written, so the two must agree for a
    // reader to rebuild the map. Definitions, stations and staff follow the same rule, and the
    // menu does so with its code.
    for (const auto& [id, area] : s.areas_)
        areas.push_back(
            json::object{{"id", area.id}, {"name", toJson(area.name)}, {"archived", area.archived}});
    out["areas"] = std::move(areas);
    json::array definitions;
    for (const auto& [id, table] : s.definitions_)
        definitions.push_back(json::object{{"id", table.id},
                                           {"area", table.area},
                                           {"number", table.number},
                                           {"name", toJson(table.name)},
                                           {"seats", table.seats},
                                           {"state", enumJson(table.state)}});
    out["definitions"] = std::move(definitions);
    return out;
}

json::object configurationSnapshot(const RestaurantState& s) {
    json::object out;
    json::array menu;
    for (const auto& [code, item] : s.menu_) menu.push_back(menuSnapshot(*item));
    out["menu"] = std::move(menu);
    out["sections"] = textArray(s.sections_);
    json::array stations;
    for (const auto& [id, station] : s.stations_)
        stations.push_back(json::object{{"id", station.id},
                                        {"name", toJson(station.name)},
                                        {"output", enumJson(station.output)},
                                        {"printer", toJson(station.printer)},
                                        {"width", station.width},
                                        {"categories", textArray(station.categories)}});
    out["stations"] = std::move(stations);
    json::array staff;
    for (const auto& [id, person] : s.staff_)
        staff.push_back(json::object{{"id", person.id},
                                     {"name", toJson(person.name)},
                                     {"role", enumJson(person.role)},
                                     {"zone", toJson(person.zone)},
                                     {"shift", toJson(person.shift)}});
    out["staff"] = std::move(staff);
    json::array rules;
    // Here the mode is taken from the map key. Without it nothing in the entry would tell which
    // mode the rule belongs to.
    for (const auto& [mode, rule] : s.rules_)
        rules.push_back(json::object{{"mode", enumJson(mode)},
                                     {"enabled", rule.enabled},
                                     {"paused", rule.paused},
                                     {"opens", nullable(rule.opens)},
                                     {"closes", nullable(rule.closes)},
                                     {"service", rule.service}});
    out["rules"] = std::move(rules);
    json::array delivery;
    // These entries carry no id, so list order and the name are what identify them.
    for (const DeliveryArea& area : s.delivery_)
        delivery.push_back(json::object{{"name", toJson(area.name)},
                                        {"first", toJson(area.first)},
                                        {"last", toJson(area.last)},
                                        {"fee", area.fee},
                                        {"minutes", area.minutes},
                                        {"driver", toJson(area.driver)}});
    out["delivery"] = std::move(delivery);
    out["nextStaff"] = s.nextStaff_;
    out["onDuty"] = nullable(s.onDuty_);
    out["nextStation"] = s.nextStation_;
    out["nextLine"] = s.nextLine_;
    out["fallback"] = s.fallback_;
    out["approval"] = s.approvalOption_;
    out["reception"] = s.receptionOption_;
    out["external"] = s.externalOption_;
    out["tabs"] = s.tabsOption_;
    // Maps a document name to a printer name, separately from the printer written with each
    // station above.
    json::object printers;
    for (const auto& [document, printer] : s.printers_)
        printers[toJson(document)] = toJson(printer);
    out["printers"] = std::move(printers);
    return out;
}

json::object receptionSnapshot(const RestaurantState& s) {
    json::object out;
    out["parties"] =
        arrayOf(s.parties_.items(), [](const ReceptionPartyPtr& p) { return partySnapshot(*p); });
    json::array incoming;
    for (const auto& [key, order] : s.incoming_) incoming.push_back(incomingSnapshot(*order));
    out["incoming"] = std::move(incoming);
    json::array blocked;
    for (qint64 tab : s.blockedTabs_) blocked.push_back(tab);
    out["blockedTabs"] = std::move(blocked);
    // This "next" is the party counter. The reporting section uses the same key for its own count
    // counter, so the two must be read within their sections.
    out["next"] = s.nextParty_;
    return out;
}

json::object reportingSnapshot(const RestaurantState& s) {
    json::object out;
    out["inventory"] = arrayOf(s.inventory_.items(), [](const RestaurantInventoryCountPtr& count) {
        return countSnapshot(*count);
    });
    // The settlements are held through a handle that must be set before this runs. An empty map is
    // fine and gives {}.
    out["settlements"] = byText(*s.settlements_);
    out["next"] = s.nextCount_;
    return out;
}

// Accepts both maps and plain lists of account pointers. Map keys are not written, so an account
// is recognised by what accountSnapshot puts inside it.
json::array accounts(const auto& list) {
    json::array out;
    for (const auto& entry : list) {
        // Decided at compile time for each container type: a map entry has a member called second,
        // a bare pointer has not. A plain if would not compile, because each branch is invalid for
        // the other kind of entry.
        if constexpr (requires { entry.second; })
            out.push_back(accountSnapshot(*entry.second));
        else
            out.push_back(accountSnapshot(*entry));
    }
    return out;
}

}  // namespace

json::object restaurant_document::account(const RestaurantAccount& account) {
    return accountSnapshot(account);
}
json::object restaurant_document::party(const ReceptionParty& party) {
    return partySnapshot(party);
}
json::object restaurant_document::incoming(const IncomingRestaurantOrder& order) {
    return incomingSnapshot(order);
}
json::object restaurant_document::inventoryCount(const RestaurantInventoryCount& count) {
    return countSnapshot(count);
}
// Takes the bare map and returns the same object that reportingSnapshot stores under
// "settlements", without the inventory and counter around it.
json::object restaurant_document::settlements(const OrderedMap<QString, qint64>& settlements) {
    return byText(settlements);
}
// Goes through savedState(), then uses the builder that snapshot() applies to state_, so the
// result matches the "floor" section in shape.
json::object restaurant_document::floor(const RestaurantController& c) {
    return floorSnapshot(c.savedState());
}
json::object restaurant_document::configuration(const RestaurantController& c) {
    return configurationSnapshot(c.savedState());
}

// Builds the whole document from the current state without changing it. The result holds its own
// values, so later changes to the state do not reach it.
json::object RestaurantController::snapshot() const {
    json::object out;
    out["floor"] = floorSnapshot(state_);
    out["configuration"] = configurationSnapshot(state_);
    // The issues are already JSON objects and are copied unchanged, so their keys are decided
    // where they are created.
    json::array issues;
    for (const json::object& issue : state_.kitchenIssues_) issues.push_back(issue);
    out["kitchenIssues"] = std::move(issues);
    out["reception"] = receptionSnapshot(state_);
    out["reporting"] = reportingSnapshot(state_);
    out["tables"] = accounts(state_.tables_);
    out["outbound"] = accounts(state_.outbound_);
    out["closed"] = accounts(state_.closed_);
    // Stands at the top level, outside "configuration", so the object from
    // restaurant_document::configuration does not include it.
    out["unavailable"] = textArray(state_.unavailable_);
    out["ticket"] = state_.ticket_;
    out["number"] = state_.number_;
    out["nextVisit"] = state_.nextVisit_;
    return out;
}
