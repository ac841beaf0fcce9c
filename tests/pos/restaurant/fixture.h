/*
 * Builds a whole restaurant controller on a fixed clock for the test cases to drive. A test
 * arranges state either through the controller's own calls, which apply its rules and
 * notifications, or through direct references into its private state, which skip both. Each test
 * gets a fresh fixture, so id counters, the noon clock and the notification count start over.
 * Stored parties, incoming orders and inventory counts are replaced on change, so look them up
 * again by id or key before checking them.
 */
#pragma once

#include "pos/controller.h"
#include "pos/management.h"
#include "pos/restaurant/restaurant.h"

#include <gtest/gtest.h>

// Reaches the state that reception and the kitchen flow build, so each part is tested alone.
struct RestaurantTestAccess {
    // Returns a reference, not a copy, so a test can append, replace or reset the stored value
    // itself. Such a write raises no notification.
    static RecordList<ReceptionPartyPtr>& parties(RestaurantController& c) { return c.state_.parties_; }
    static QList<RestaurantAccountPtr>& outbound(RestaurantController& c) { return c.state_.outbound_; }
    static qint64& nextLine(RestaurantController& c) { return c.state_.nextLine_; }
    static qint64& ticket(RestaurantController& c) { return c.state_.ticket_; }
    static qint64& orderNumber(RestaurantController& c) { return c.state_.number_; }
    static qint64& nextVisit(RestaurantController& c) { return c.state_.nextVisit_; }
    static qint64& nextParty(RestaurantController& c) { return c.state_.nextParty_; }
    static qint64& nextCount(RestaurantController& c) { return c.state_.nextCount_; }
    static qint64& nextArea(RestaurantController& c) { return c.state_.nextArea_; }
    static qint64& nextTable(RestaurantController& c) { return c.state_.nextTable_; }
    static qint64& nextStaff(RestaurantController& c) { return c.state_.nextStaff_; }
    static qint64& nextStation(RestaurantController& c) { return c.state_.nextStation_; }
    static RecordList<RestaurantAccountPtr>& closed(RestaurantController& c) { return c.state_.closed_; }
    static QList<json::object>& kitchenIssues(RestaurantController& c) { return c.state_.kitchenIssues_; }
    static OrderedMap<QString, IncomingRestaurantOrderPtr>& incoming(RestaurantController& c) {
        return c.state_.incoming_;
    }
    static OrderedSet<qint64>& blockedTabs(RestaurantController& c) { return c.state_.blockedTabs_; }
    static RecordList<RestaurantInventoryCountPtr>& inventory(RestaurantController& c) {
        return c.state_.inventory_;
    }
    static std::shared_ptr<const OrderedMap<QString, qint64>>& settlements(RestaurantController& c) {
        return c.state_.settlements_;
    }
};

inline Moment at(int hour, int minute = 0, int day = 10) {
    return Moment(QDate(2026, 3, day), QTime(hour, minute));
}

// Index 0 is the item with sku pad-misto and index 1 the one with pad-cafe; the incoming order
// tests rely on this.
inline MenuItemPtr seed(int index) {
    return seedMenu().at(index);
}

// The id defaults to 1, so lines built without one share it. Pass another id for a second line in
// the same order.
inline TableItemPtr line(const MenuItemPtr& menu, qint64 quantity, qint64 id = 1) {
    return std::make_shared<const TableItem>(TableItem{.menu = menu, .quantity = quantity, .id = id});
}

inline KitchenOrderPtr order(QList<TableItemPtr> items, KitchenRouting routing = {{1, KitchenStatus::queued}},
                             bool productionOnly = false) {
    return KitchenOrder::create(std::move(items), 1, routing, at(12), 1, KitchenStatus::queued,
                                {.productionOnly = productionOnly});
}

inline PaymentReceipt receipt(qint64 amount) {
    return PaymentReceipt{.amount = amount, .method = PaymentMethod::pix};
}

class RestaurantTest : public ::testing::Test {
  protected:
    RestaurantTest()
        : pos("Ana"),
          management(pos, {seed(0)->asProduct(), seed(1)->asProduct(), seed(2)->asProduct()}),
          r(pos, management) {
        // Reads the member at each call, so a test moves time by assigning clock.
        r.setClock([this] { return clock; });
        // Tests compare this count to show that a refused call stayed silent or that a combined
        // change notified once. Many set it back to 0 after their setup.
        r.addListener([this] { ++notes; });
    }

    // Fetch the account again after a table edit: saveTable replaces a free account, and a pointer
    // kept from before is no longer the current one.
    RestaurantAccountPtr table(qint64 id) { return r.floor().tableAccount(id); }
    // Records as they stand now: a change puts a new record in the old one's place.
    ReceptionPartyPtr partyNow(qint64 id) {
        for (const ReceptionPartyPtr& party : r.reception().reception())
            if (party->id == id) return party;
        return nullptr;
    }
    // Matches by key, because the replacement is another object with the same provider and
    // reference. Null means that no stored order has that key.
    IncomingRestaurantOrderPtr incomingNow(const IncomingRestaurantOrderPtr& order) {
        for (const IncomingRestaurantOrderPtr& stored : r.reception().incomingOrders())
            if (stored->key() == order->key()) return stored;
        return nullptr;
    }
    RestaurantInventoryCountPtr countNow(qint64 id) {
        for (const RestaurantInventoryCountPtr& count : r.reporting().inventoryCounts())
            if (count->id == id) return count;
        return nullptr;
    }
    RestaurantConfiguration& config() { return r.configuration(); }
    RestaurantFloor& floor() { return r.floor(); }

    // An open visit at table id with one sent order of the given items.
    RestaurantAccountPtr seated(qint64 id, const QList<TableItemPtr>& items = {}) {
        RestaurantAccountPtr account = table(id);
        // Opening goes through the controller and adds one notification; the order is then
        // appended directly and adds none.
        r.open(account);
        EXPECT_EQ(account->status, TableStatus::open);
        if (!items.isEmpty()) account->orders.append(order(items));
        return account;
    }

    // An open numbered tab linked to a table, as reception leaves it.
    RestaurantAccountPtr linkedTab(qint64 tabNumber, qint64 tableId) {
        RestaurantAccountPtr tab = RestaurantAccount::create(tabNumber, SaleMode::table);
        tab->tabNumber = tabNumber;
        tab->linkedTable = tableId;
        tab->status = TableStatus::open;
        RestaurantTestAccess::outbound(r).append(tab);
        return tab;
    }

    ReceptionPartyPtr reservation(qint64 id, qint64 tableId, Moment from, qint64 minutes) {
        // The slot runs for the given minutes from its start: at(11, 30) with 60 ends at 12:30 and
        // so covers the noon clock. Overlaps with other parties are not checked here.
        auto party = std::make_shared<ReceptionParty>(ReceptionParty{.id = id,
                                                                     .name = "Grupo",
                                                                     .guests = 2,
                                                                     .created = clock,
                                                                     .at = from,
                                                                     .table = tableId,
                                                                     .minutes = minutes,
                                                                     .status = PartyStatus::confirmed});
        RestaurantTestAccess::parties(r).append(party);
        return party;
    }

    // Puts a waiter on duty behind a manager, so manager-only calls are refused.
    void waiterOnDuty() {
        // Staff ids start at 1, so the manager gets 1 and the waiter 2, which selectStaff(2)
        // counts on; call this before saving other staff. The ASSERT macros need a void function,
        // and a failure leaves this helper, not the calling test.
        ASSERT_TRUE(config().saveStaff("Gerente", RestaurantRole::manager, "", "", std::nullopt));
        ASSERT_TRUE(config().saveStaff("Garçom", RestaurantRole::waiter, "", "", std::nullopt));
        config().selectStaff(2);
        ASSERT_FALSE(config().canManage());
    }

    Moment clock = at(12);
    // Declaration order matters: pos and management are built before r, which receives both, and
    // are destroyed after it.
    PosController pos;
    ManagementController management;
    RestaurantController r;
    int notes = 0;
};
