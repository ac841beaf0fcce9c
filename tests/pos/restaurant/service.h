/*
 * Gives tests short steps for taking an account from a menu item to a payment. Units pairs an item
 * with a quantity; add puts them in the draft, sendUnits sends them, visit opens a table first,
 * and billed goes on to the bill, after which pay can be called.
 */
#pragma once

#include "fixture.h"

#include <utility>

using Units = QList<std::pair<MenuItemPtr, qint64>>;

// Accounts built through the engine's own flow: lines added, sent, billed, with the till open.
class ServiceTest : public RestaurantTest {
  protected:
    // Uses EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
    // constructor.
    ServiceTest() { EXPECT_TRUE(pos.openCash(0)); }

    // A menu item outside the seed; it tracks no stock unless asked.
    MenuItemPtr addItem(const QString& code, qint64 price, MenuItem extra = {}) {
        // Code, name, price, channels and the stock flag set here replace what extra holds; fields
        // such as recipe or addons pass through.
        extra.code = code;
        extra.name = code;
        extra.price = price;
        extra.channels = {SaleMode::table, SaleMode::counter, SaleMode::pickup, SaleMode::delivery};
        extra.stock = false;
        EXPECT_TRUE(config().saveMenuItem(extra, false));
        return r.menuItem(code);
    }

    void add(const RestaurantAccountPtr& account, const Units& units) {
        for (const auto& [item, quantity] : units) r.adjust(account, item, quantity);
    }

    void sendUnits(const RestaurantAccountPtr& account, const Units& units) {
        add(account, units);
        r.send(account);
    }

    // An open visit at the table with the units sent as one kitchen order.
    RestaurantAccountPtr visit(qint64 tableId, const Units& units) {
        RestaurantAccountPtr account = table(tableId);
        r.open(account);
        sendUnits(account, units);
        return account;
    }

    RestaurantAccountPtr billed(qint64 tableId, const Units& units) {
        RestaurantAccountPtr account = visit(tableId, units);
        r.requestBill(account);
        EXPECT_EQ(account->status, TableStatus::billing);
        return account;
    }

    RestaurantAccountPtr pickup(const Units& units) {
        // Unlike a table, an outbound account is created by the call and needs no open before
        // units are added.
        RestaurantAccountPtr account = r.createOutbound(SaleMode::pickup, "Bia", "", "");
        sendUnits(account, units);
        return account;
    }

    bool pay(const RestaurantAccountPtr& account, qint64 amount,
             const std::optional<BillAllocation>& items = std::nullopt,
             std::optional<qint64> person = std::nullopt) {
        return r.receive(account, PaymentMethod::pix, amount, 1, items, person);
    }

    QList<qint64> lineIds(const QList<TableItemPtr>& items) {
        QList<qint64> out;
        for (const TableItemPtr& item : items) out.append(item->id);
        return out;
    }

    // Reads the front entry of the audit, so at least one must exist.
    QString lastAudit(const char* key = "action") { return looseString(management.audit().front(), key); }

    RestaurantBilling& billing() { return r.billing(); }
};
