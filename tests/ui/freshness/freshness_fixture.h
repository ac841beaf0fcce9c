#pragma once

#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"
#include "pos/restaurant/restaurant.h"
#include "ui/management/management_areas.h"
#include "ui/management/management_finance.h"
#include "ui/management/management_inventory.h"
#include "ui/orders/orders_workspace.h"
#include "ui/register/cash_page.h"
#include "ui/register/history_page.h"
#include "ui/shell/padarias_edition.h"
#include "ui/register/sale_page.h"
#include "ui/restaurant/kitchen_page.h"
#include "ui/restaurant/menu_availability_page.h"
#include "ui/restaurant/numbered_tabs_page.h"
#include "ui/restaurant/outbound_page.h"
#include "ui/restaurant/restaurant_reception_page.h"
#include "ui/restaurant/restaurant_summary_page.h"
#include "ui/restaurant/settings/restaurant_inventory_page.h"
#include "ui/restaurant/settings/restaurant_reports.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"
#include "ui/restaurant/tables_workspace.h"
#include "ui/ui_test_support.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// The engines of a register with tables and counter orders, and a day's worth of records: sales in
// every method, a title, a counter order taking deposits, bills under payment and paid visits.
struct FreshnessWorld {
    PosController pos{QStringLiteral("Ana")};
    ManagementController management{pos, padariasEdition().products};
    std::unique_ptr<RestaurantWorkspace> tables = RestaurantWorkspace::withMenu(pos, management);
    OrdersWorkspace orders{pos, management};

    RestaurantController& restaurant() { return tables->controller(); }
    Product product(const QString& code) const {
        for (const Product& p : management.products())
            if (p.code == code) return p;
        ADD_FAILURE() << "no product " << code.toStdString();
        return {};
    }

    // A table visit with the items sent to the kitchen and the bill asked for.
    RestaurantAccountPtr billedVisit(qint64 table, const QString& code, qint64 units) {
        RestaurantController& r = restaurant();
        RestaurantAccountPtr account = servedTable(r, table, {{r.menuItem(code), units}});
        r.setServiceFee(account, 10);
        r.requestBill(account);
        EXPECT_EQ(account->status, TableStatus::billing);
        return account;
    }

    SaleRecordPtr saleNumbered(std::optional<qint64> number) const {
        for (const SaleRecordPtr& record : pos.sales())
            if (number && record->sale.number == *number) return record;
        return nullptr;
    }

    void seed() {
        management.selectOperator(QStringLiteral("Ana"), true);
        ASSERT_TRUE(pos.openCash(20000));
        oldSale = sell(pos, {{product(QStringLiteral("pad-misto")), 1}}, {.method = PaymentMethod::cash});
        sell(pos, {{product(QStringLiteral("pad-cafe")), 1}}, {.method = PaymentMethod::card});
        sell(pos, {{product(QStringLiteral("pad-bolo")), 1}}, {.method = PaymentMethod::pix});
        authorized = management.documents().front()->id;
        ASSERT_TRUE(management.fiscalEvent(management.documents().front(), FiscalStatus::authorized));
        ASSERT_TRUE(management.createTitle(QStringLiteral("Aluguel"), 50000, true, Moment::now().addDays(5),
                                           QStringLiteral("Despesas")));
        ASSERT_TRUE(management.adjustStock(QStringLiteral("pad-misto"), 40, QStringLiteral("Compra")));

        order =
            orders.controller().create(NewCounterOrder{.customer = QStringLiteral("Bia"),
                                                       .due = Moment::now().addDays(2),
                                                       .product = product(QStringLiteral("pad-encomenda")),
                                                       .quantity = 1});
        ASSERT_TRUE(order);
        ASSERT_TRUE(orders.controller().advance(order));

        ASSERT_TRUE(restaurant().reporting().recordInventory(QStringLiteral("pad-misto"),
                                                             {{QStringLiteral("Depósito"), 12}},
                                                             QStringLiteral("Contagem semanal")));

        underPayment = billedVisit(1, QStringLiteral("pad-misto"), 2);
        toArchive = billedVisit(2, QStringLiteral("pad-cafe"), 1);
        const RestaurantAccountPtr paid = billedVisit(3, QStringLiteral("pad-bolo"), 2);
        ASSERT_TRUE(restaurant().receive(paid, PaymentMethod::pix, paid->balanceCents(), 1));
        visitSale = saleNumbered(paid->sale);
        ASSERT_TRUE(visitSale);
    }

    qint64 authorized = 0;  // the fiscal document of the first sale
    SaleRecordPtr oldSale;
    SaleRecordPtr visitSale;
    CounterOrderPtr order;
    RestaurantAccountPtr underPayment;
    RestaurantAccountPtr toArchive;
};

// Every screen area that shows engine data, each built on the world's engines.
struct AreaKind {
    const char* name;
    std::function<QWidget*(FreshnessWorld&)> build;
};

inline const std::vector<AreaKind>& areaKinds() {
    static const std::vector<AreaKind> kinds{
        {"sale",
         [](FreshnessWorld& w) { return new SalePage(w.pos, padariasEdition().products, w.management); }},
        {"history", [](FreshnessWorld& w) { return new HistoryPage(w.pos, w.management); }},
        {"cash", [](FreshnessWorld& w) { return new CashPage(w.pos, w.management); }},
        {"orders", [](FreshnessWorld& w) { return w.orders.build(); }},
        {"finance", [](FreshnessWorld& w) { return new FinanceArea(w.management); }},
        {"inventory", [](FreshnessWorld& w) { return new InventoryArea(w.management); }},
        {"fiscal", [](FreshnessWorld& w) { return new FiscalArea(w.management); }},
        {"reports", [](FreshnessWorld& w) { return new ReportsArea(w.management); }},
        {"settings", [](FreshnessWorld& w) { return new SettingsArea(w.management, {}); }},
        {"floor", [](FreshnessWorld& w) { return w.tables->build(); }},
        {"kitchen", [](FreshnessWorld& w) { return new KitchenPage(w.restaurant()); }},
        {"reception", [](FreshnessWorld& w) { return new RestaurantReceptionPage(w.restaurant(), {}); }},
        {"tabs", [](FreshnessWorld& w) { return new NumberedTabsPage(w.restaurant(), {}); }},
        {"outbound", [](FreshnessWorld& w) { return new OutboundPage(w.restaurant(), {}, {}, {}, {}); }},
        {"availability", [](FreshnessWorld& w) { return new MenuAvailabilityPage(w.restaurant(), {}); }},
        {"summary", [](FreshnessWorld& w) { return new RestaurantSummaryPage(w.restaurant(), {}); }},
        {"restaurant-reports", [](FreshnessWorld& w) { return new RestaurantReports(w.restaurant(), {}); }},
        {"stock-counts", [](FreshnessWorld& w) { return new RestaurantInventoryPage(w.restaurant()); }},
        {"stations",
         [](FreshnessWorld& w) {
             return new RestaurantSettingsPage(w.restaurant(), RestaurantSettingsArea::prep, {});
         }},
    };
    return kinds;
}

// One instance of an area filling a window of a desktop size, which owns it.
struct OpenArea {
    std::unique_ptr<QWidget> window;
    QWidget* area;
};

inline OpenArea openArea(const AreaKind& kind, FreshnessWorld& world) {
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 900);
    QWidget* area = kind.build(world);
    area->setParent(window.get());
    area->setGeometry(window->rect());
    window->show();
    area->show();
    return {std::move(window), area};
}
