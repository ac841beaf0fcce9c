/*
 * Lists the menu by section and lets whoever may manage the restaurant switch each item's
 * availability. The constructor sets up the fixed parts, a heading, an optional button and a
 * panel, and hands BuiltPage a function that fills the panel with rows. That function reads
 * sections, items and availability from the controller, and each checkbox writes back through
 * setAvailable(). The controller is held by reference and has to outlive the page.
 */
#include "ui/restaurant/menu_availability_page.h"

#include "ui/common/design.h"
#include "ui/common/format.h"
#include "ui/common/management_parts.h"
#include "ui/restaurant/restaurant_page_kit.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/common/user_text_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace restaurant_kit;

MenuAvailabilityPage::MenuAvailabilityPage(RestaurantController& controller, std::function<void()> configure,
                                           QWidget* parent)
    : BuiltPage(parent) {
    setObjectName(QStringLiteral("availability-page"));
    QVBoxLayout* layout = pageLayout(this);
    layout->addWidget(new PageHeading(QStringLiteral("Cardápio")));
    // An empty configure leaves the button out. The test comes before the move into the click
    // handler, after which the parameter can no longer be relied on.
    if (configure) {
        auto* button = officeButton(QStringLiteral("Configurar cardápio"), "outlined");
        button->setObjectName(QStringLiteral("configure-menu"));
        connect(button, &QPushButton::clicked, this,
                [this, configure = std::move(configure)] { run(configure); });
        layout->addWidget(officeButtonRow({button}));
    }
    auto* host = new QWidget;
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SurfacePanel(host), 1);

    follow(controller);
    // body is kept inside the function from one build to the next, hence mutable. As a QPointer it
    // turns null if the widget is deleted elsewhere.
    setBuild([this, &controller, hostLayout, body = QPointer<QWidget>()]() mutable {
        QVBoxLayout* outer = freshBody(body, hostLayout);
        auto* rows = new QWidget;
        auto* list = new QVBoxLayout(rows);
        list->setContentsMargins(12, 8, 12, 8);
        list->setSpacing(4);
        const bool mayTurn = controller.configuration().canManage();
        const QList<MenuItemPtr> menu = controller.menu();
        for (const QString& section : controller.configuration().menuSections()) {
            QLabel* heading = sectionHeading(section);
            // Puts the gap between sections only, not above the first one.
            if (list->count() > 0) list->addSpacing(8);
            list->addWidget(heading);
            for (const MenuItemPtr& item : menu) {
                // The whole menu is walked for each section, so rows keep the menu's order within
                // it. An item whose section is not in menuSections() gets no row, and a section
                // without items still shows its heading.
                if (item->sectionName() != section) continue;
                const bool available = controller.isAvailable(item->code);
                auto* row = new QWidget;
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(0, 4, 0, 4);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(2);
                texts->addWidget(new UserTextLabel(item->name, UserTextLabel::Fit::elide));
                texts->addWidget(
                    mutedLine(money(item->price) + QStringLiteral(" · ") +
                              (available ? QStringLiteral("Disponível") : QStringLiteral("Indisponível"))));
                rowLayout->addLayout(texts, 1);
                auto* toggle = new QCheckBox;
                toggle->setObjectName(QStringLiteral("available-") + item->code);
                toggle->setAccessibleName(item->name);
                // Set before toggled is connected; otherwise building the row of an available item
                // would itself call setAvailable().
                toggle->setChecked(available);
                toggle->setEnabled(mayTurn);
                QObject::connect(toggle, &QCheckBox::toggled, this, [&controller, item](bool on) {
                    // The menu may have changed behind a stale row; turn the item as it is now.
                    if (MenuItemPtr current = controller.menuItem(item->code))
                        controller.setAvailable(*current, on);
                });
                rowLayout->addWidget(toggle);
                list->addWidget(row);
            }
        }
        list->addStretch(1);
        outer->addWidget(scrolling(rows));
    });
}
