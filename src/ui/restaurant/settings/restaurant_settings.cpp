/*
 * Builds the restaurant's settings page and the modal window that hosts it. The widget tree is
 * thrown away and rebuilt whole from the controller: listeners, chip clicks, row selections and a
 * change between one and two columns queue a rebuild, and requests made before it runs end in a
 * single one. Menu choices and buttons of the floor area are deferred to the event loop too, then
 * open a form or call the floor engine. The state object carries the shown area, the selected
 * dining area and the column mode from one rebuild to the next. The modal window hands back the
 * account whose service was asked for, or null.
 */
#include "pos/management.h"
#include "ui/common/management_area_kit.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_viewport.h"
#include "ui/restaurant/settings/delivery_settings.h"
#include "ui/restaurant/settings/menu_settings.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"
#include "ui/restaurant/settings/restaurant_settings_areas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Least width inside the side margins at which areas and tables sit side by side. It is compared
// with the room left for content, not with the page's own width.
constexpr int twoColumnWidth = 720;
// Used twice and meant to agree: as the maximum width of the content widget and in fitMargins,
// which turns the surplus into side margins.
constexpr int contentWidth = 1120;

// Shared by the area menus and the table menus. Block and service are offered for tables alone,
// and areaAction ignores them.
enum class FloorAction { edit, up, down, block, archive, activate, service };

// The switch has no default, so a compiler that checks enum switches can point out an action added
// without a label. The empty string at the end is reached just by a value outside the enum.
QString actionLabel(FloorAction action) {
    switch (action) {
        case FloorAction::edit:
            return QStringLiteral("Editar");
        case FloorAction::up:
            return QStringLiteral("Mover para cima");
        case FloorAction::down:
            return QStringLiteral("Mover para baixo");
        case FloorAction::block:
            return QStringLiteral("Bloquear");
        case FloorAction::archive:
            return QStringLiteral("Arquivar");
        case FloorAction::activate:
            return QStringLiteral("Reativar");
        case FloorAction::service:
            return QStringLiteral("Ver atendimento");
    }
    return {};
}

// The order of the chips. An area added to the enum gets no chip until it is listed here.
const RestaurantSettingsArea allAreas[] = {RestaurantSettingsArea::floor, RestaurantSettingsArea::team,
                                           RestaurantSettingsArea::menu, RestaurantSettingsArea::prep,
                                           RestaurantSettingsArea::delivery};

// Keys for object names, kept apart from the visible labels: floor gives "settings-area-floor" for
// its chip and "settings-floor" for its content.
QString areaKey(RestaurantSettingsArea area) {
    switch (area) {
        case RestaurantSettingsArea::floor:
            return QStringLiteral("floor");
        case RestaurantSettingsArea::team:
            return QStringLiteral("team");
        case RestaurantSettingsArea::menu:
            return QStringLiteral("menu");
        case RestaurantSettingsArea::prep:
            return QStringLiteral("prep");
        case RestaurantSettingsArea::delivery:
            return QStringLiteral("delivery");
    }
    return {};
}

// Empty text, stray characters and values too large for 64 bits all come back as nullopt: "12"
// gives 12, while "" and "12a" give nothing. Callers choose what that means, either a refusal or a
// 0 through value_or.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Makes a field validator in which a returned message means refused and nullopt means accepted.
// Both bounds are inclusive: with 1 and 999, "1" and "999" pass, while "0", "1000" and text that
// is no number get the message.
std::function<std::optional<QString>(const QString&)> rangeCheck(qint64 low, qint64 high,
                                                                 const QString& message) {
    // Captures by copy because the closure outlives this call; a reference to message could dangle
    // by the time the form runs the check.
    return [=](const QString& text) -> std::optional<QString> {
        const auto value = wholeNumber(text);
        if (!value || *value < low || *value > high) return message;
        return std::nullopt;
    };
}

// States the bounds 1 and 999 that both table forms pass to rangeCheck. Change the text and those
// calls together.
const QString seatsMessage = QStringLiteral("Informe de 1 a 999 lugares.");

// Returns the button with an empty menu; the callers fill it through menu()->addAction. The key
// becomes the object name and has to tell rows apart, so callers put an id in it.
QToolButton* actionsButton(const QString& tooltip, const QString& key, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setToolTip(tooltip);
    // The button shows just an icon, so the tooltip text also serves as its name for assistive
    // technology.
    button->setAccessibleName(tooltip);
    button->setIcon(materialIconImage(u"more_vert", QColor(PosColors::muted)));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    // The three dots say there is a menu; the style's arrow would only crowd them.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // setMenu does not take ownership, so the menu is parented to the button and goes with it when
    // the row is deleted.
    button->setMenu(new QMenu(button));
    return button;
}

}  // namespace

QString settingsAreaLabel(RestaurantSettingsArea area) {
    switch (area) {
        case RestaurantSettingsArea::floor:
            return QStringLiteral("Salão e mesas");
        case RestaurantSettingsArea::team:
            return QStringLiteral("Equipe e operação");
        case RestaurantSettingsArea::menu:
            return QStringLiteral("Cardápio");
        case RestaurantSettingsArea::prep:
            return QStringLiteral("Praças de preparo");
        case RestaurantSettingsArea::delivery:
            return QStringLiteral("Áreas de entrega");
    }
    return {};
}

// The constructor fills the first four members by position, so their order must stay as it is.
// Timers and listeners capture a pointer to this object: the timers are tied to the page, and the
// listeners are removed in the page's destructor.
struct RestaurantSettingsPage::State {
    RestaurantSettingsPage* page;
    RestaurantController& controller;
    // The area asked for, which is not always the one displayed: without the right to manage,
    // rebuild and shownArea() use the team area and leave this value alone.
    RestaurantSettingsArea area;
    // May be empty; tableAction tests it before calling.
    std::function<void(const RestaurantAccountPtr&)> service;
    // Id of the dining area the user picked or last saved into. It can refer to an area that no
    // longer exists, so read it through currentArea().
    std::optional<qint64> selectedArea;
    Observable::Handle listener = 0;
    Observable::Handle managementListener = 0;
    // True from the first request until the timer fires; further requests in between are dropped.
    bool rebuildQueued = false;
    // The column mode last worked out by fitMargins. buildFloor reads it, so fitMargins has to run
    // first.
    bool wide = false;
    // Carries the margins that fitMargins sets; column, inside it, receives the body that rebuild
    // swaps.
    QHBoxLayout* outer = nullptr;
    QVBoxLayout* column = nullptr;
    // The tree built last. A QPointer, so it reads as null if that widget has been deleted in the
    // meantime.
    QPointer<QWidget> body;

    RestaurantFloor& floor() { return controller.floor(); }
    std::optional<qint64> currentArea();
    void queueRebuild();
    void rebuild();
    // The margins follow the window; the floor's columns follow the width left inside them.
    bool fitMargins();
    QWidget* buildFloor();
    QWidget* areasSection(const QList<DiningArea>& areas, std::optional<DiningArea> selected);
    QWidget* tablesSection(const QList<DiningArea>& areas, std::optional<DiningArea> selected);
    // Runs an operation from the event loop, never inside the handler of a widget a rebuild may delete.
    void later(const std::function<void(State&)>& operation);
    void areaAction(qint64 area, FloorAction action);
    void tableAction(qint64 table, FloorAction action);
    void areaForm(std::optional<DiningArea> area);
    void tableForm(std::optional<DiningTable> table);
    void createRange(qint64 area);
    void showIssue(const std::optional<QString>& message);
};

// The picked area wins as long as it exists, even when archived, then the first one not archived,
// then the first of all; nullopt means there are none. With areas 1 (archived), 2 and 3 and a
// stale selection of 9, the result is 2.
std::optional<qint64> RestaurantSettingsPage::State::currentArea() {
    const QList<DiningArea> areas = floor().areas();
    for (const DiningArea& each : areas)
        if (selectedArea && each.id == *selectedArea) return each.id;
    for (const DiningArea& each : areas)
        if (!each.archived) return each.id;
    if (!areas.isEmpty()) return areas.first().id;
    return std::nullopt;
}

// The zero timer runs once control is back in the event loop, so three requests from one handler
// cost one rebuild. With the page as its context, the timer is dropped if the page is destroyed
// first.
void RestaurantSettingsPage::State::queueRebuild() {
    if (rebuildQueued) return;
    rebuildQueued = true;
    QTimer::singleShot(0, page, [this] {
        // Cleared before building, so that a request made while rebuild runs queues another pass
        // instead of being lost.
        rebuildQueued = false;
        rebuild();
    });
}

// The operation is copied into the timer, so the lambdas passed here should capture ids and
// values, not references to rows or loop variables. They get the state as an argument, and nothing
// runs if the page is gone by then.
void RestaurantSettingsPage::State::later(const std::function<void(State&)>& operation) {
    QTimer::singleShot(0, page, [this, operation] { operation(*this); });
}

// Takes the engine's answer as it comes: nullopt means the change was accepted and shows nothing.
void RestaurantSettingsPage::State::showIssue(const std::optional<QString>& message) {
    if (message) posMessage(page, *message);
}

// Sets the margins on each call but returns true just when the column mode flips, which is the one
// case that needs new widgets. A page 1400 wide gets sides of (1400 - 1120) / 2 = 140. At 760 that
// sum is negative, so the plain margin applies.
bool RestaurantSettingsPage::State::fitMargins() {
    const int margin = PosViewport::of(page).compactChrome() ? 12 : 24;
    // Wider than the content column: the sides take the rest, which centres it.
    const int side = std::max(margin, (page->width() - contentWidth) / 2);
    outer->setContentsMargins(side, margin, side, margin);
    // With a margin of 24 the switch comes at a page width of 768, with 12 at 744. A page of 760
    // is therefore one column in normal chrome (712 left) and two in compact chrome (736 left).
    const bool fits = page->width() - 2 * side >= twoColumnWidth;
    const bool changed = fits != wide;
    wide = fits;
    return changed;
}

void RestaurantSettingsPage::State::rebuild() {
    // Read afresh on each rebuild, so a change of rights takes effect at the next one. The
    // requested area is kept and shows again once the right is back.
    const bool manager = controller.configuration().canManage();
    const RestaurantSettingsArea shown = manager ? area : RestaurantSettingsArea::team;
    // The result is dropped because a rebuild is already under way; the call is needed to bring
    // wide up to date before buildFloor reads it.
    fitMargins();
    if (body) {
        // deleteLater leaves the old tree in the layout until the event loop gets to it. Hiding it
        // gives up its space at once, so old and new content do not share the column.
        body->hide();
        body->deleteLater();
    }
    auto* holder = new QWidget(page);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Without the right to manage there is a single area to show, so the row of chips is left out.
    if (manager) {
        auto* chips = new QWidget(holder);
        auto* chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(8);
        for (RestaurantSettingsArea each : allAreas) {
            chipRow->addWidget(office::chip(settingsAreaLabel(each), each == shown,
                                            QStringLiteral("settings-area-") + areaKey(each), chips,
                                            [this, each] {
                                                // Just records the choice. The chip being clicked
                                                // belongs to the tree that the queued rebuild
                                                // replaces.
                                                area = each;
                                                queueRebuild();
                                            }));
        }
        chipRow->addStretch(1);
        auto* scroller = new QScrollArea(holder);
        scroller->setObjectName(QStringLiteral("settings-areas"));
        scroller->setWidget(chips);
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Room for the scroll bar a narrow window shows, so it never covers the chips.
        scroller->setFixedHeight(chips->sizeHint().height() +
                                 scroller->horizontalScrollBar()->sizeHint().height() + 4);
        layout->addWidget(scroller);
    }
    // Each case has to set this, since it is dereferenced right after the switch; an area added to
    // the enum needs a case here as well as an entry in allAreas.
    QWidget* content = nullptr;
    switch (shown) {
        case RestaurantSettingsArea::floor:
            content = buildFloor();
            break;
        case RestaurantSettingsArea::team:
            content = buildTeamSettings(controller, holder);
            break;
        case RestaurantSettingsArea::menu:
            content = new MenuSettings(controller, holder);
            break;
        case RestaurantSettingsArea::prep:
            content = buildPrepSettings(controller, holder);
            break;
        case RestaurantSettingsArea::delivery:
            content = new DeliverySettings(controller, holder);
            break;
    }
    // Replaces any object name the builder gave its own widget, so the content is found by area
    // whichever builder made it.
    content->setObjectName(QStringLiteral("settings-") + areaKey(shown));
    layout->addWidget(content, 1);
    body = holder;
    column->addWidget(holder, 1);
}

// Finds the selected area once and passes the same copy to both sections, so the highlighted row
// and the tables shown agree. Widgets made here without a parent get one from the layout or scroll
// area they are put into.
QWidget* RestaurantSettingsPage::State::buildFloor() {
    const QList<DiningArea> areas = floor().areas();
    std::optional<DiningArea> selected;
    if (const auto id = currentArea())
        for (const DiningArea& each : areas)
            if (each.id == *id) selected = each;

    auto* floorWidget = new QWidget;
    QWidget* left = areasSection(areas, selected);
    QWidget* right = tablesSection(areas, selected);
    // The scroll area takes ownership of the inner widget and fits it to its own width, which is
    // why the horizontal bar can be off.
    auto scrolled = [](QWidget* inner) {
        auto* scroll = new QScrollArea;
        scroll->setWidget(inner);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return scroll;
    };
    // Two columns scroll independently. Otherwise the areas stand above the tables inside one
    // scroll area, so the narrow layout has no nested scrolling.
    if (wide) {
        auto* row = new QHBoxLayout(floorWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        QScrollArea* areasScroll = scrolled(left);
        areasScroll->setObjectName(QStringLiteral("floor-areas-column"));
        // At the threshold of 720 this leaves 720 - 288 - 24 = 408 for the tables.
        areasScroll->setFixedWidth(288);
        row->addWidget(areasScroll);
        QScrollArea* tablesScroll = scrolled(right);
        tablesScroll->setObjectName(QStringLiteral("floor-tables-column"));
        row->addWidget(tablesScroll, 1);
    } else {
        auto* inner = new QWidget;
        auto* list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(16);
        list->addWidget(left);
        list->addWidget(right);
        list->addStretch(1);
        auto* outer = new QVBoxLayout(floorWidget);
        outer->setContentsMargins(0, 0, 0, 0);
        QScrollArea* scroll = scrolled(inner);
        scroll->setObjectName(QStringLiteral("floor-list"));
        outer->addWidget(scroll);
    }
    return floorWidget;
}

// Lists the areas with their table counts and menus. Clicking a row selects the area; the menu
// acts on it without selecting it first.
QWidget* RestaurantSettingsPage::State::areasSection(const QList<DiningArea>& areas,
                                                     std::optional<DiningArea> selected) {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* add = office::button(QStringLiteral("Novo ambiente"), PosDialog::ActionStyle::outlined, section,
                               [this] { later([](State& s) { s.areaForm(std::nullopt); }); });
    add->setObjectName(QStringLiteral("new-area"));
    add->setIcon(materialIconImage(u"add", QColor(PosColors::primary)));
    // A section heading: the page heading's size does not leave the button room in 288.
    auto* heading = new QHBoxLayout;
    heading->addWidget(settingsSectionHeading(QStringLiteral("Ambientes")), 1);
    heading->addWidget(add);
    column->addLayout(heading);
    // The heading and its button are already in place, so the first area can still be created from
    // here.
    if (areas.isEmpty()) {
        column->addStretch(1);
        return section;
    }
    QVBoxLayout* rowList = settingsPanelRows(column, QStringLiteral("area-list"));
    QWidget* rows = rowList->parentWidget();
    const QList<DiningTable> tables = floor().definitions();
    for (const DiningArea& each : areas) {
        // Blocked tables count and archived ones do not: three active, one blocked and two
        // archived give "4 mesas".
        qint64 count = 0;
        for (const DiningTable& table : tables)
            if (table.area == each.id && table.state != DiningTableState::archived) ++count;
        const QString subtitle =
            each.archived ? QStringLiteral("Arquivado") : QString::number(count) + QStringLiteral(" mesas");
        QToolButton* menuButton = actionsButton(QStringLiteral("Ações do ambiente ") + each.name,
                                                QStringLiteral("area-actions-%1").arg(each.id), rows);
        // Exactly one of archive and reactivate is offered, depending on the area's state. Both
        // moves are listed even for the first and last rows.
        QList<FloorAction> actions{FloorAction::edit, FloorAction::up, FloorAction::down,
                                   each.archived ? FloorAction::activate : FloorAction::archive};
        // Copied out because the handlers run long after the loop variable and the list behind it
        // are gone.
        const qint64 id = each.id;
        for (FloorAction action : actions) {
            QObject::connect(menuButton->menu()->addAction(actionLabel(action)), &QAction::triggered, page,
                             [this, id, action] { later([=](State& s) { s.areaAction(id, action); }); });
        }
        QAbstractButton* row = office::tapRow(each.name, subtitle, menuButton, rows);
        row->setObjectName(QStringLiteral("area-%1").arg(id));
        const bool isSelected = selected && selected->id == id;
        keepClickable(menuButton);
        row->setProperty("selected", isSelected);
        if (isSelected) highlightSettingsRow(row);
        // Needs no later(): it changes one field, and queueRebuild defers the rest by itself.
        QObject::connect(row, &QAbstractButton::clicked, page, [this, id] {
            selectedArea = id;
            queueRebuild();
        });
        rowList->addWidget(padSettingsRow(row));
    }
    column->addStretch(1);
    return section;
}

// Shows the selected area's tables with the buttons to create more. An archived area still lists
// its tables but offers no creation.
QWidget* RestaurantSettingsPage::State::tablesSection(const QList<DiningArea>& areas,
                                                      std::optional<DiningArea> selected) {
    // As buildFloor calls it the two conditions go together, because currentArea finds an area
    // unless the list is empty. The test on selected also guards the dereferences below.
    if (areas.isEmpty() || !selected) {
        auto* empty = new EmptyState(QStringLiteral("table_restaurant"), QStringLiteral("Nenhum ambiente"),
                                     QStringLiteral("Crie um ambiente para adicionar mesas."));
        empty->setObjectName(QStringLiteral("floor-empty"));
        empty->setMinimumHeight(240);
        return empty;
    }
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new PageHeading(selected->name, nullptr, section));
    const qint64 areaId = selected->id;
    if (!selected->archived) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto* create = office::button(QStringLiteral("Criar mesa"), PosDialog::ActionStyle::filled, section,
                                      [this] { later([](State& s) { s.tableForm(std::nullopt); }); });
        create->setObjectName(QStringLiteral("create-table"));
        create->setIcon(materialIconImage(u"add", QColor(Qt::white)));
        // The range is tied to the area displayed when the button was built, whereas the single
        // table form asks currentArea() when it opens.
        auto* range =
            office::button(QStringLiteral("Criar várias mesas"), PosDialog::ActionStyle::outlined, section,
                           [this, areaId] { later([areaId](State& s) { s.createRange(areaId); }); });
        range->setObjectName(QStringLiteral("create-tables"));
        buttons->addWidget(create);
        buttons->addWidget(range);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    const QList<DiningTable> tables = floor().tablesIn(areaId);
    if (tables.isEmpty()) {
        auto* empty = new EmptyState(QStringLiteral("table_bar"),
                                     QStringLiteral("Nenhuma mesa neste ambiente"), {}, section);
        empty->setMinimumHeight(200);
        column->addWidget(empty);
    } else {
        QVBoxLayout* rowList = settingsPanelRows(column, QStringLiteral("table-list"));
        QWidget* rows = rowList->parentWidget();
        for (const DiningTable& table : tables) {
            QString status;
            // An active table shows the status of its account, or "Livre" without one. In any
            // other state the table's own state is shown and the account is not looked up.
            if (table.state == DiningTableState::active) {
                const RestaurantAccountPtr account = floor().tableAccount(table.id);
                status = account ? displayLabel(account->status) : QStringLiteral("Livre");
            } else {
                status = displayLabel(table.state);
            }
            QString subtitle;
            // The number is added just for a table with a name of its own. Number 7 with four
            // seats and no account reads "Nº 7 · 4 lugares · Livre" when named and "4 lugares ·
            // Livre" when not.
            if (!table.name.isEmpty()) subtitle = QStringLiteral("Nº %1 · ").arg(table.number);
            subtitle += QStringLiteral("%1 lugares · ").arg(table.seats) + status;
            const QString label = table.label();
            QToolButton* menuButton = actionsButton(QStringLiteral("Ações de ") + label,
                                                    QStringLiteral("table-actions-%1").arg(table.id), rows);
            // The menu depends on the state: an active table can be blocked or archived, a blocked
            // one reactivated or archived, an archived one just reactivated. The way to the
            // current service comes first when there is one.
            QList<FloorAction> actions;
            if (floor().hasActiveService(table.id)) actions << FloorAction::service;
            actions << FloorAction::edit << FloorAction::up << FloorAction::down;
            actions << (table.state == DiningTableState::active ? FloorAction::block : FloorAction::activate);
            if (table.state != DiningTableState::archived) actions << FloorAction::archive;
            const qint64 id = table.id;
            for (FloorAction action : actions) {
                QObject::connect(menuButton->menu()->addAction(actionLabel(action)), &QAction::triggered,
                                 page,
                                 [this, id, action] { later([=](State& s) { s.tableAction(id, action); }); });
            }
            QAbstractButton* row = office::tapRow(label, subtitle, menuButton, rows);
            row->setObjectName(QStringLiteral("edit-table-%1").arg(id));
            keepClickable(menuButton);
            // Takes the same route as the menu's edit entry, so the checks in tableForm apply to
            // both.
            QObject::connect(row, &QAbstractButton::clicked, page,
                             [this, id] { later([id](State& s) { s.tableAction(id, FloorAction::edit); }); });
            rowList->addWidget(padSettingsRow(row));
        }
    }
    auto* cleaning = new QCheckBox(QStringLiteral("Aguardar limpeza após o atendimento"), section);
    cleaning->setObjectName(QStringLiteral("require-cleaning"));
    // Set before the signal is connected; the other way round, building the page would write the
    // setting back to the floor.
    cleaning->setChecked(floor().requireCleaning());
    QObject::connect(cleaning, &QCheckBox::toggled, page,
                     [this](bool on) { later([on](State& s) { s.floor().setRequireCleaning(on); }); });
    column->addWidget(cleaning);
    column->addStretch(1);
    return section;
}

// Looks the area up again by id, because the action runs after the menu was built and the area may
// have changed or gone since; a missing one is ignored. The form thus starts from current values.
void RestaurantSettingsPage::State::areaAction(qint64 area, FloorAction action) {
    std::optional<DiningArea> found;
    for (const DiningArea& each : floor().areas())
        if (each.id == area) found = each;
    if (!found) return;
    switch (action) {
        case FloorAction::edit:
            areaForm(found);
            break;
        case FloorAction::up:
            // The second argument is the direction: -1 moves the area up the list, 1 moves it
            // down.
            floor().reorderArea(area, -1);
            break;
        case FloorAction::down:
            floor().reorderArea(area, 1);
            break;
        case FloorAction::archive:
            showIssue(floor().setAreaArchived(area, true));
            break;
        case FloorAction::activate:
            showIssue(floor().setAreaArchived(area, false));
            break;
        // Block and service end up here; areasSection does not offer them.
        default:
            break;
    }
}

// Fetches the current definition first, for the same reason as areaAction, and does nothing if the
// table no longer exists.
void RestaurantSettingsPage::State::tableAction(qint64 table, FloorAction action) {
    const std::optional<DiningTable> found = floor().definition(table);
    if (!found) return;
    switch (action) {
        case FloorAction::edit:
            tableForm(found);
            break;
        case FloorAction::up:
            floor().reorderTable(*found, -1);
            break;
        case FloorAction::down:
            floor().reorderTable(*found, 1);
            break;
        case FloorAction::block:
            showIssue(floor().setTableState(table, DiningTableState::blocked));
            break;
        case FloorAction::activate:
            showIssue(floor().setTableState(table, DiningTableState::active));
            break;
        case FloorAction::archive: {
            // Asked before the confirmation, so the user does not confirm something already known
            // to be refused. setTableState can still refuse afterwards, and its answer is shown
            // too.
            if (const auto issue = floor().tableEditIssue(table)) {
                posMessage(page, *issue);
                return;
            }
            // The confirmation runs an event loop in which the page can be destroyed, and this
            // state with it. The guard is a local for that reason and has to be tested before
            // floor() or page is used again.
            QPointer<RestaurantSettingsPage> guard = page;
            const QString label = found->label();
            const bool confirmed =
                confirmPosAction(page, QStringLiteral("Arquivar mesa"),
                                 QStringLiteral("A mesa sairá da operação. O histórico continuará "
                                                "disponível."),
                                 QStringLiteral("Arquivar ") + label + QStringLiteral("?"));
            if (!confirmed || !guard) return;
            showIssue(floor().setTableState(table, DiningTableState::archived));
            break;
        }
        case FloorAction::service: {
            // Looked up now, since the account may have ended after the menu was built; then
            // nothing happens. The callback may close the window, so nothing is done after it.
            const RestaurantAccountPtr account = floor().tableAccount(table);
            if (account && service) service(account);
            break;
        }
    }
}

// Without an area the form creates one; with an area it edits that one, whose id goes to both the
// name check and the save.
void RestaurantSettingsPage::State::areaForm(std::optional<DiningArea> area) {
    const std::optional<qint64> id = area ? std::optional<qint64>(area->id) : std::nullopt;
    OperationField name{.label = QStringLiteral("Nome do ambiente"),
                        .initial = area ? area->name : QString(),
                        .required = true};
    // Fetched up front for the validator, which runs while the form is open and must not reach
    // through this state to find the engine.
    RestaurantFloor* engine = &floor();
    name.validator = [engine, id](const QString& text) { return engine->validateAreaName(text, id); };
    QPointer<RestaurantSettingsPage> guard = page;
    const auto answer =
        showOperationForm(page, area ? QStringLiteral("Editar ambiente") : QStringLiteral("Novo ambiente"),
                          {name}, area ? QStringLiteral("Salvar") : QStringLiteral("Criar ambiente"));
    // Covers a dismissed form and a page that went away meanwhile; the guard has to be tested
    // before any member is touched.
    if (!answer || !guard) return;
    if (const auto saved = floor().saveArea(answer->at(0), id)) {
        // Selects the saved area, so a new one opens at once with its still empty table list. If
        // nothing was saved, the selection stays as it was.
        selectedArea = *saved;
        queueRebuild();
    }
}

// Creates a table, or edits the one given. Fields are checked one by one while typing values that
// stand alone, then together against the engine, and saveTable has the last word.
void RestaurantSettingsPage::State::tableForm(std::optional<DiningTable> table) {
    if (table) {
        // Refuses before the form opens, so no input is lost on a table that cannot be edited now.
        if (const auto issue = floor().tableEditIssue(table->id)) {
            posMessage(page, *issue);
            return;
        }
    }
    const QList<DiningArea> active = floor().activeAreas();
    if (active.isEmpty()) {
        // Only rows of an archived area lead here; a table needs an active area to be saved in.
        posMessage(page, QStringLiteral("Reative um ambiente para editar mesas."));
        return;
    }
    // The area shown: the table's own, else the selected one.
    std::optional<qint64> shownArea = table ? std::optional<qint64>(table->area) : currentArea();
    QStringList names;
    // The fallback matters for a table in an archived area, which is not among the options: the
    // first active area is preselected, and saving the form as it stands moves the table there.
    QString start = active.first().name;
    for (const DiningArea& each : active) {
        names << each.name;
        if (shownArea && each.id == *shownArea) start = each.name;
    }
    // Identifies the table being edited to the engine's checks and to saveTable; nullopt stands
    // for a new table.
    const std::optional<qint64> except = table ? std::optional<qint64>(table->id) : std::nullopt;
    RestaurantFloor* engine = &floor();
    OperationField number{.label = QStringLiteral("Número da mesa"),
                          .initial = table ? QString::number(table->number) : QString(),
                          .required = true,
                          .numeric = true};
    // Text that is no whole number reaches the engine as nullopt, so the engine also words the
    // refusal for that case.
    number.validator = [engine, except](const QString& text) {
        return engine->validateTableNumber(wholeNumber(text), except);
    };
    OperationField areaField{.label = QStringLiteral("Ambiente"), .initial = start, .options = names};
    OperationField seats{.label = QStringLiteral("Lugares"),
                         .initial = table ? QString::number(table->seats) : QStringLiteral("4"),
                         .required = true,
                         .numeric = true,
                         .validator = rangeCheck(1, 999, seatsMessage)};
    OperationField display{.label = QStringLiteral("Nome de exibição"),
                           .initial = table ? table->name : QString()};
    // The check holds the engine, not this page, which may go while the form is open.
    const auto areaOf = [engine](const QString& name) -> std::optional<qint64> {
        for (const DiningArea& each : engine->activeAreas())
            if (each.name == name) return each.id;
        return std::nullopt;
    };
    QPointer<RestaurantSettingsPage> guard = page;
    const auto answer = showOperationForm(
        page, table ? QStringLiteral("Editar mesa") : QStringLiteral("Criar mesa"),
        {number, areaField, seats, display}, table ? QStringLiteral("Salvar") : QStringLiteral("Criar mesa"),
        [&](const QStringList& answer) -> std::optional<FormRefusal> {
            // The answers follow the order of the field list: 0 number, 1 area, 2 seats, 3 display
            // name. Reordering the fields means changing these indexes and those after the form.
            const std::optional<qint64> area = areaOf(answer.at(1));
            const auto issue = area ? engine->tableIssue(*area, except, wholeNumber(answer.at(0)),
                                                          wholeNumber(answer.at(2)).value_or(0))
                                    : std::optional<QString>(QStringLiteral("Escolha um ambiente ativo."));
            if (!issue) return std::nullopt;
            return FormRefusal{.message = *issue};
        });
    if (!answer || !guard) return;
    // Resolved once more because the check's result was not kept. If the area has ceased to be
    // active by now, nothing is saved.
    const std::optional<qint64> chosen = areaOf(answer->at(1));
    if (!chosen) return;
    const auto issue = floor().saveTable(*chosen, except, answer->at(3), wholeNumber(answer->at(0)),
                                         wholeNumber(answer->at(2)).value_or(0));
    if (issue) {
        posMessage(page, *issue);
        return;
    }
    // The selection follows the table, so one moved to another area is still in view after the
    // rebuild.
    selectedArea = *chosen;
    queueRebuild();
}

// Goes from form to review and, when the user wants to correct the range, back to the form with
// the same answers. Other ways out of the loop end the operation.
void RestaurantSettingsPage::State::createRange(qint64 area) {
    QPointer<RestaurantSettingsPage> guard = page;
    // First number, last number and seats, in the order of the fields below; it is overwritten
    // with each accepted answer.
    QStringList previous{QString(), QString(), QStringLiteral("4")};
    const QString numberMessage = QStringLiteral("Informe um número entre 1 e 9999.");
    while (guard) {
        QList<OperationField> fields{{.label = QStringLiteral("Primeiro número"),
                                      .initial = previous[0],
                                      .required = true,
                                      .numeric = true,
                                      .validator = rangeCheck(1, 9999, numberMessage)},
                                     {.label = QStringLiteral("Último número"),
                                      .initial = previous[1],
                                      .required = true,
                                      .numeric = true,
                                      .validator = rangeCheck(1, 9999, numberMessage)},
                                     {.label = QStringLiteral("Lugares por mesa"),
                                      .initial = previous[2],
                                      .required = true,
                                      .numeric = true,
                                      .validator = rangeCheck(1, 999, seatsMessage)}};
        // An unreadable answer counts as 0, which lies below the lower bound of all three fields.
        const auto numberAt = [](const QStringList& answer, int index) {
            return wholeNumber(answer.at(index)).value_or(0);
        };
        RestaurantFloor& tables = floor();  // this page may go while the form is open
        const auto answer = showOperationForm(
            page, QStringLiteral("Criar várias mesas"), fields, QStringLiteral("Revisar mesas"),
            [&](const QStringList& answer) -> std::optional<FormRefusal> {
                // The fields are checked singly, so 10 as first and 5 as last pass there. This is
                // where the numbers are judged together and against the area.
                if (tables.canCreateTableRange(area, numberAt(answer, 0), numberAt(answer, 1), numberAt(answer, 2)))
                    return std::nullopt;
                return FormRefusal{.message = QStringLiteral("Confira a ordem da faixa e selecione até 100 mesas.")};
            });
        if (!answer || !guard) return;
        // Stored before the review opens, so that correcting the range starts from what was typed.
        previous = *answer;
        const qint64 first = numberAt(*answer, 0);
        const qint64 last = numberAt(*answer, 1);
        const qint64 seats = numberAt(*answer, 2);
        QStringList inUse, fresh;
        // Both ends are included. From 1 to 5 with 2 and 4 taken, inUse holds 2 and 4 and fresh
        // holds 1, 3 and 5. The question is asked without an area, so a number counts as taken
        // wherever the table stands.
        for (qint64 n = first; n <= last; ++n) (floor().numberInUse(n) ? inUse : fresh) << QString::number(n);
        QString areaName;
        for (const DiningArea& each : floor().areas())
            if (each.id == area) areaName = each.name;

        PosDialog review(page, QStringLiteral("Mesas em ") + areaName);
        review.setObjectName(QStringLiteral("table-range-review"));
        auto addLine = [&](const QString& text) {
            auto* label = new QLabel(text, review.content());
            label->setWordWrap(true);
            review.contentLayout()->addWidget(label);
        };
        if (!inUse.isEmpty()) addLine(QStringLiteral("Em uso: ") + inUse.join(QStringLiteral(", ")));
        if (!fresh.isEmpty()) addLine(QStringLiteral("Novas: ") + fresh.join(QStringLiteral(", ")));
        addLine(answer->at(2) + QStringLiteral(" lugares por mesa"));
        // "Corrigir faixa" answers no; dismissing the review answers nothing.
        enum { dismissed = 0, correct = 2, create = 3 };
        QPushButton* fix = review.addAction(QStringLiteral("Corrigir faixa"), PosDialog::ActionStyle::text);
        QObject::connect(fix, &QPushButton::clicked, &review, [&review] { review.done(correct); });
        QPushButton* go = review.addAction(
            inUse.isEmpty() ? QStringLiteral("Criar mesas") : QStringLiteral("Criar apenas as livres"),
            PosDialog::ActionStyle::filled);
        // With all numbers taken there is nothing to create, which leaves correcting the range or
        // closing.
        go->setEnabled(!fresh.isEmpty());
        QObject::connect(go, &QPushButton::clicked, &review, [&review] { review.done(create); });
        const int result = review.exec();
        if (!guard) return;
        if (result == correct) continue;
        // Closing the review in any other way creates nothing.
        if (result != create) return;
        // The last argument tells the engine that some numbers were taken at the review and the
        // user agreed to create just the free ones. It is false when none were taken. A result of
        // 0 shows no message.
        const int created = floor().createTableRange(area, first, last, seats, !inUse.isEmpty());
        if (created > 0) posMessage(page, QString::number(created) + QStringLiteral(" mesas criadas."));
        return;
    }
}

RestaurantSettingsPage::RestaurantSettingsPage(RestaurantController& controller, RestaurantSettingsArea area,
                                               std::function<void(const RestaurantAccountPtr&)> service,
                                               QWidget* parent)
    : QWidget(parent), d_(new State{this, controller, area, std::move(service)}) {
    setObjectName(QStringLiteral("restaurant-settings-page"));
    // The outer layout and the column have to exist before the first rebuild: fitMargins writes to
    // the one, and the new body goes into the other.
    d_->outer = new QHBoxLayout(this);
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("settings-content"));
    centre->setMaximumWidth(contentWidth);
    d_->column = new QVBoxLayout(centre);
    d_->column->setContentsMargins(0, 0, 0, 0);
    d_->column->setSpacing(16);
    d_->outer->addWidget(centre, 1);
    // The listener holds a bare pointer to the state, so it must be removed before the state is
    // freed; the destructor does that.
    d_->listener = controller.addListener([state = d_.get()] { state->queueRebuild(); });
    // The stations' page lists the back office's print attempts (a test print made from it).
    d_->managementListener = controller.management().addListener([state = d_.get()] {
        // Tested at each notice rather than at registration, because the shown area changes with
        // the chips and with the user's rights. Other areas are not rebuilt for these notices.
        if (state->page->shownArea() == RestaurantSettingsArea::prep) state->queueRebuild();
    });
    // Built at once instead of queued, so the page has content when first shown. Its final width
    // is usually not known yet; the resize that follows queues a rebuild if two columns fit.
    d_->rebuild();
}

// Uses the controller and its management object, so both must outlive the page. The state is still
// alive here, as members are destroyed after this body.
RestaurantSettingsPage::~RestaurantSettingsPage() {
    d_->controller.removeListener(d_->listener);
    d_->controller.management().removeListener(d_->managementListener);
}

// The same rule as in rebuild; the two must stay in step, or the management listener would react
// for an area that is not on screen.
RestaurantSettingsArea RestaurantSettingsPage::shownArea() const {
    return d_->controller.configuration().canManage() ? d_->area : RestaurantSettingsArea::team;
}

void RestaurantSettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Margins follow each resize directly. A full rebuild, which loses scroll positions, is left
    // for the moment the column mode flips.
    if (d_->fitMargins()) d_->queueRebuild();
}

// Blocks until the window closes. Without a context there is no parent window, and a fixed size is
// used instead of covering that window.
RestaurantAccountPtr showRestaurantSettings(QWidget* context, RestaurantController& controller,
                                            RestaurantSettingsArea area) {
    QWidget* window = context ? context->window() : nullptr;
    QDialog route(window);
    route.setObjectName(QStringLiteral("restaurant-settings"));
    route.setWindowTitle(QStringLiteral("Configurações do restaurante"));
    route.setWindowFlag(Qt::FramelessWindowHint);
    route.setModal(true);
    // geometry() leaves out the window frame and this dialog has none, so it covers just the
    // inside of the window it was opened from.
    if (window)
        route.setGeometry(window->geometry());
    else
        route.resize(1280, 720);

    // Filled by the page's callback through a reference, which works because exec() below keeps
    // this function's frame alive while the page is in use.
    RestaurantAccountPtr answer;
    auto* layout = new QVBoxLayout(&route);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(&route);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("settings-back"));
    back->setToolTip(QStringLiteral("Voltar"));
    back->setAccessibleName(QStringLiteral("Voltar"));
    back->setIcon(materialIconImage(u"arrow_back", QColor(PosColors::onSurface), 24));
    back->setAutoRaise(true);
    // Going back rejects the dialog, which makes the function return null.
    QObject::connect(back, &QToolButton::clicked, &route, &QDialog::reject);
    barRow->addWidget(back);
    barRow->addWidget(new PageHeading(QStringLiteral("Configurações do restaurante"), nullptr, bar), 1);
    layout->addWidget(bar);
    QPointer<QDialog> guard = &route;
    layout->addWidget(new RestaurantSettingsPage(
                          controller, area,
                          [&answer, guard](const RestaurantAccountPtr& account) {
                              if (!guard) return;
                              // Stored before accept(), as the code after exec() reads it once the
                              // dialog is accepted.
                              answer = account;
                              guard->accept();
                          },
                          &route),
                      1);
    // Going back or closing the window gives null, so callers have to test the result before using
    // it.
    if (route.exec() != QDialog::Accepted) return nullptr;
    return answer;
}
