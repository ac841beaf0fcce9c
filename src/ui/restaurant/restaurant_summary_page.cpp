/*
 * Builds a page with a receipts panel, a panel of live counts and the reports below them. The
 * constructor lays out the fixed parts once and hands setBuild a function that refills the bodies
 * of the first two panels. That function reads the current state afresh: receipts come from the
 * PosController, counts from the RestaurantController. The select callback goes to the reports, as
 * neither panel built here opens an account.
 */
#include "ui/restaurant/restaurant_summary_page.h"

#include "pos/controller.h"
#include "ui/common/design.h"
#include "ui/common/format.h"
#include "ui/restaurant/restaurant_page_kit.h"
#include "ui/restaurant/settings/restaurant_reports.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

using namespace restaurant_kit;

// The controller is held by reference in the build function, so it has to outlive the page.
RestaurantSummaryPage::RestaurantSummaryPage(RestaurantController& controller, SelectAccount select,
                                             QWidget* parent)
    : BuiltPage(parent) {
    setObjectName(QStringLiteral("summary-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    QVBoxLayout* layout = pageLayout(content);
    outer->addWidget(scrolling(content));
    layout->addWidget(new PageHeading(QStringLiteral("Resumo da operação")));

    // The host, its heading and its panel are made once; a build adds its rows to a body inside
    // this layout, which is why the layout pointer is captured below.
    auto* receiptsHost = new QWidget;
    auto* receiptsLayout = new QVBoxLayout(receiptsHost);
    receiptsLayout->setContentsMargins(16, 12, 16, 12);
    receiptsLayout->addWidget(sectionHeading(QStringLiteral("Recebimentos do turno")));
    layout->addWidget(new SurfacePanel(receiptsHost));

    auto* nowHost = new QWidget;
    auto* nowLayout = new QVBoxLayout(nowHost);
    nowLayout->setContentsMargins(16, 12, 16, 12);
    nowLayout->addWidget(sectionHeading(QStringLiteral("Atendimento agora")));
    layout->addWidget(new SurfacePanel(nowHost));

    // The reports keep their own filter and refresh themselves, so they stay across rebuilds.
    layout->addWidget(new RestaurantReports(controller, std::move(select)));
    layout->addStretch(1);

    // Both sources are followed because the page mixes them: a sale changes the receipts, while
    // tables, orders and kitchen tickets belong to the restaurant controller.
    follow(controller);
    follow(controller.pos());
    // The two QPointers live in the closure from one build to the next, so the function must be
    // mutable for freshBody to work on them.
    setBuild([this, &controller, receiptsLayout, nowLayout, receiptsBody = QPointer<QWidget>(),
              nowBody = QPointer<QWidget>()]() mutable {
        QVBoxLayout* receipts = freshBody(receiptsBody, receiptsLayout);
        receipts->setSpacing(8);
        PosController& pos = controller.pos();
        // Without an open session there is no shift to add up, so one muted line replaces the rows
        // and the total.
        if (!pos.session()) {
            QLabel* closed = mutedLine(QStringLiteral("Caixa fechado"));
            closed->setObjectName(QStringLiteral("cash-closed"));
            receipts->addWidget(closed);
        } else {
            const OrderedMap<SaleMode, qint64> byOrigin = pos.currentSalesByOrigin();
            // This array fixes the order and labels of the rows, independent of the order in the
            // map.
            const std::pair<SaleMode, QString> origins[] = {
                {SaleMode::counter, QStringLiteral("Balcão")},
                {SaleMode::table, QStringLiteral("Mesa")},
                {SaleMode::pickup, QStringLiteral("Retirada")},
                {SaleMode::delivery, QStringLiteral("Entrega")},
                {SaleMode::service, QStringLiteral("Serviços")},
            };
            for (const auto& [origin, label] : origins)
                receipts->addWidget(new SummaryRow(label, byOrigin.value(origin)));
            receipts->addWidget(divider());
            qint64 total = 0;
            // The total runs over the map and not over the rows above, so it covers whatever
            // origins the map holds. Entries of 1000 and 2500 give 3500. addSaturated stands in
            // for plain addition, whose signed overflow would be undefined.
            for (const auto& entry : byOrigin) total = addSaturated(total, entry.second);
            auto* totalRow = new SummaryRow(QStringLiteral("Total recebido"), total, true);
            totalRow->setObjectName(QStringLiteral("total-received"));
            receipts->addWidget(totalRow);
        }

        QVBoxLayout* now = freshBody(nowBody, nowLayout);
        now->setSpacing(6);
        const QList<RestaurantAccountPtr> tables = controller.tables();
        // A table asking for its bill is still being served: one open, one billing and one in
        // another status count as 2.
        const auto serving =
            std::count_if(tables.begin(), tables.end(), [](const RestaurantAccountPtr& account) {
                return account->status == TableStatus::open || account->status == TableStatus::billing;
            });
        const QList<RestaurantAccountPtr> outbound = controller.outbound();
        // Pickup and delivery orders count until they are closed, whatever their kitchen status.
        const auto openOrders =
            std::count_if(outbound.begin(), outbound.end(),
                          [](const RestaurantAccountPtr& account) { return !account->closed; });
        const QList<RestaurantController::KitchenTicket> tickets = controller.tickets();
        // Counts tickets, not items, and leaves out those whose order is past preparation.
        const auto cooking = std::count_if(tickets.begin(), tickets.end(), [](const auto& ticket) {
            const KitchenStatus status = ticket.order->status();
            return status == KitchenStatus::queued || status == KitchenStatus::preparing;
        });
        now->addWidget(new QLabel(QStringLiteral("Mesas em atendimento · ") + QString::number(serving)));
        now->addWidget(new QLabel(QStringLiteral("Pedidos de retirada e entrega abertos · ") +
                                  QString::number(openOrders)));
        now->addWidget(
            new QLabel(QStringLiteral("Pedidos na fila ou em preparo · ") + QString::number(cooking)));
    });
}
