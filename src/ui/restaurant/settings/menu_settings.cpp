/*
 * Shows the menu grouped by section and opens the forms that extend or change it. fillMenu takes
 * the menu and the section names from the controller and draws one panel for each section. Item
 * rows and the create button lead to editMenuItem, while newSection handles its own small form.
 * Both forms run through SettingsColumn::run over the window.
 */
#include "ui/restaurant/settings/menu_settings.h"

#include "common/text_limits.h"
#include "ui/common/design.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/management_area_kit.h"
#include "ui/restaurant/settings/settings_column.h"
#include "ui/common/empty_state.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace restaurant_settings_kit;

namespace {

// Forms stand over the route's window, not this page: the route rebuilds its areas on every notice
// of the engine, and an answer given meanwhile still belongs to the screen the user sees.

void newSection(QWidget* context, RestaurantController& controller) {
    // The window can be destroyed while the form is open; the guard then stops the code below from
    // using it.
    QPointer<QWidget> guard = context;
    const QString refused = QStringLiteral("Use um nome de categoria disponível.");
    const auto answer = showOperationForm(
        context, QStringLiteral("Nova categoria"),
        {{.label = QStringLiteral("Nome"), .required = true, .maxLength = TextLimit::shortText}},
        QStringLiteral("Salvar"), [&](const QStringList& answer) -> std::optional<FormRefusal> {
            // Checked while the form is still open, so a refused name can be pointed out at field
            // 0, the only field.
            if (controller.configuration().canSaveSection(answer.at(0))) return std::nullopt;
            return FormRefusal{.message = refused, .field = 0};
        });
    if (!answer || !guard) return;
    // Sections may have changed since the form's check, so a save can still be refused and is then
    // reported.
    if (!controller.configuration().saveSection(answer->at(0))) posMessage(context, refused);
}

// The second line of a row: price, then the station the item goes to, then a mark when it is
// unavailable. The station comes from destination(), which takes the whole item, and not from the
// item's own station field. It is left out when no station has that id.
QString itemLine(RestaurantController& controller, const MenuItem& item) {
    QStringList parts{money(item.price)};
    const qint64 station = controller.configuration().destination(item);
    if (const auto found = controller.configuration().station(station)) parts.append(found->name);
    if (!controller.isAvailable(item.code)) parts.append(QStringLiteral("Indisponível"));
    return parts.join(QStringLiteral(" · "));
}

void fillMenu(SettingsColumn* page, QVBoxLayout* column) {
    RestaurantController& controller = page->controller();
    column->addWidget(new PageHeading(QStringLiteral("Cardápio")));
    // A null item makes editMenuItem open an empty editor.
    auto* create = office::button(
        QStringLiteral("Cadastrar item"), PosDialog::ActionStyle::filled, nullptr,
        [page] { page->run([&] { editMenuItem(page->window(), page->controller(), nullptr); }); });
    create->setObjectName(QStringLiteral("new-menu-item"));
    auto* section =
        office::button(QStringLiteral("Nova categoria"), PosDialog::ActionStyle::tonal, nullptr,
                       [page] { page->run([&] { newSection(page->window(), page->controller()); }); });
    section->setObjectName(QStringLiteral("new-menu-section"));
    column->addWidget(buttonRow({create, section}));

    // Read once and scanned again for each section, so the sections draw on the same list and
    // items keep the menu's order within them.
    const QList<MenuItemPtr> menu = controller.menu();
    for (const QString& name : controller.configuration().menuSections()) {
        auto* heading = new PosHeadingLabel(name);
        // Section names are typed by users; plain text keeps a name with markup characters from
        // being rendered as rich text.
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        column->addWidget(heading);
        QWidget* holder = nullptr;
        QVBoxLayout* rows = panelRows(holder);
        int listed = 0;
        for (const MenuItemPtr& item : menu) {
            // Items are matched to sections by name, so the text must be equal, including case.
            if (item->sectionName() != name) continue;
            ++listed;
            QAbstractButton* row =
                office::tapRow(item->name, itemLine(controller, *item), office::chevron(nullptr), holder);
            row->setObjectName(QStringLiteral("menu-item-") + item->code);
            // Capturing the shared pointer keeps the item alive for as long as the row can be
            // clicked.
            QObject::connect(row, &QAbstractButton::clicked, row, [page, item] {
                page->run([&] { editMenuItem(page->window(), page->controller(), item); });
            });
            rows->addWidget(row);
        }
        // A section without items still gets a panel with one line, so a newly added section is
        // visible.
        if (listed == 0)
            rows->addWidget(office::row(QStringLiteral("Nenhum item nesta categoria"), {}, nullptr, holder));
        column->addWidget(panelOf(holder));
    }
}

}  // namespace

MenuSettings::MenuSettings(RestaurantController& controller, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("restaurant-menu-settings"));
    // fillMenu is passed as the function that supplies the column's content; this widget adds only
    // the object name.
    fillPage(this, new SettingsColumn(controller, this, fillMenu));
}
