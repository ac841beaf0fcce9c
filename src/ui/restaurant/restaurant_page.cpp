/*
 * Shows the restaurant's main screen: either an overview, with chips above the chosen area, or the
 * view of one selected account. What appears follows from a few fields, mainly selected_ and
 * area_; actions set them and call invalidate(), and refresh() builds the content anew and settles
 * the keyboard focus. Engine notices arrive through listen(), and on the overview they matter only
 * when overviewKey() has changed. The table floor is an area with its own refresh, so a change at
 * a table redraws the tiles and leaves the chips alone.
 */
#include "ui/restaurant/restaurant_page.h"

#include "ui/common/catalog_quantity_control.h"
#include "ui/common/focus_spot.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/quantity_stepper.h"
#include "ui/common/status_pill.h"
#include "ui/common/paged_rows.h"
#include "ui/restaurant/kitchen_page.h"
#include "ui/restaurant/restaurant_reception_page.h"
#include "ui/restaurant/numbered_tabs_page.h"
#include "ui/restaurant/outbound_page.h"
#include "ui/restaurant/menu_availability_page.h"
#include "ui/restaurant/restaurant_summary_page.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"
#include "ui/restaurant/restaurant_account_actions.h"
#include "ui/common/user_text_label.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Sets the order of the chips and also the order of the digits in overviewKey(). An area missing
// here would get no chip, and a change in its availability would go unnoticed.
constexpr RestaurantArea allAreas[] = {
    RestaurantArea::tables,    RestaurantArea::kitchen, RestaurantArea::outbound, RestaurantArea::menu,
    RestaurantArea::reception, RestaurantArea::tabs,    RestaurantArea::summary};

// Keys for object names such as area-kitchen, kept apart from the translated labels. The chip and
// the focus request made in its click handler both build the name from here, so they have to
// agree.
QString areaKey(RestaurantArea area) {
    switch (area) {
        case RestaurantArea::tables:
            return QStringLiteral("tables");
        case RestaurantArea::kitchen:
            return QStringLiteral("kitchen");
        case RestaurantArea::outbound:
            return QStringLiteral("outbound");
        case RestaurantArea::menu:
            return QStringLiteral("menu");
        case RestaurantArea::reception:
            return QStringLiteral("reception");
        case RestaurantArea::tabs:
            return QStringLiteral("tabs");
        case RestaurantArea::summary:
            return QStringLiteral("summary");
    }
    return {};
}

// There is no default case, so a compiler can warn when a new status is not handled. The return at
// the end covers a value outside the enum.
StatusTone tableTone(TableStatus status) {
    switch (status) {
        case TableStatus::available:
            return StatusTone::neutral;
        case TableStatus::open:
            return StatusTone::good;
        case TableStatus::billing:
        case TableStatus::cleaning:
            return StatusTone::caution;
    }
    return StatusTone::neutral;
}

// A size of 0 keeps the inherited font size. The style sheet carries only the colour and a
// transparent background; size and weight go through QFont.
QLabel* textLabel(const QString& text, QWidget* parent, QRgb color = PosColors::onSurface, int size = 0,
                  bool bold = false) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap, parent);
    QFont font = label->font();
    if (size > 0) font.setPixelSize(size);
    if (bold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor(color).name()));
    return label;
}

// One table of the floor; the whole tile answers a tap. A floor holds hundreds of tiles and is
// rebuilt on every change, so a tile paints its lines itself rather than hold styled labels.
class TableTile : public QWidget {
  public:
    // The texts are fixed at construction. A tile does not follow its account afterwards; the
    // floor builds new tiles when something changes. reserved affects only a table that is
    // available: once guests are seated, the real status is shown.
    TableTile(const RestaurantAccountPtr& account, const DiningTable& table, bool reserved,
              std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("table-%1").arg(account->number));
        setCursor(Qt::PointingHandCursor);
        // Tab and the arrows reach the tiles; Space and Enter open them, as a tap does.
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        const bool available = account->status == TableStatus::available;
        statusColour_ = QColor(
            toneStyle(reserved && available ? StatusTone::neutral : tableTone(account->status)).foreground);
        // The position in lines_ carries meaning: lineFont() and paintEvent() treat index 0 as the
        // name, 1 as the status and the rest as details. A new line has to go after these two.
        lines_.append(account->label());
        lines_.append(reserved && available ? QStringLiteral("Reservada") : displayLabel(account->status));
        if (available) lines_.append(QStringLiteral("%1 lugares").arg(table.seats));
        // A draft hides the amount: with two orders and one draft item the tile reads Pedido em
        // edição. With neither drafts nor orders the line is left out.
        if (account->draftCount() > 0)
            lines_.append(QStringLiteral("Pedido em edição"));
        else if (!account->orders.isEmpty())
            lines_.append(money(account->tabCents()));
        // Painted text cannot be seen by a screen reader, so the same lines are offered as the
        // accessible name. Commas make them read as separate phrases.
        setAccessibleName(lines_.join(QStringLiteral(", ")));
        // Needs lines_ to be complete, since sizeHint() measures them; hence its place at the end.
        // The floor of 69 keeps tiles with few lines from becoming lower than that.
        setMinimumHeight(std::max(69, sizeHint().height()));
    }

    // Has to agree with paintEvent(): 10 px above and below, and 2 px between lines. Three lines
    // of 19, 16 and 16 px give 20 + 19 + 18 + 18 = 75. If one method changes without the other,
    // the last line is cut or floats.
    QSize sizeHint() const override {
        int height = 20;
        for (int i = 0; i < lines_.size(); ++i)
            height += QFontMetrics(lineFont(i)).height() + (i > 0 ? 2 : 0);
        return {140, height};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(PosColors::border), 1));
        painter.setBrush(QColor(PosColors::surface));
        // Moving the edges in by half a pixel centres the 1 px pen on whole pixels, so the border
        // is sharp and is not clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (hasFocus()) paintFocusRing(painter, rect(), 12);
        int y = 10;
        // Leaves 12 px on either side: a tile 160 px wide has 136 px for text. Longer lines end in
        // an ellipsis and do not wrap, which is why the height can be known without the width.
        const int width = this->width() - 24;
        for (int i = 0; i < lines_.size(); ++i) {
            const QFont font = lineFont(i);
            painter.setFont(font);
            painter.setPen(i == 0   ? QColor(PosColors::onSurface)
                           : i == 1 ? statusColour_
                                    : QColor(PosColors::muted));
            const QFontMetrics metrics(font);
            painter.drawText(QRect(12, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(lines_.at(i), Qt::ElideRight, width));
            y += metrics.height() + 2;
        }
    }

    // Counts as a tap only if the button is released inside the tile, so sliding off cancels it.
    // onTap_ comes last because it can lead to this tile being replaced; nothing here uses the
    // tile afterwards.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

    void keyPressEvent(QKeyEvent* event) override {
        // The keypad flag is masked out so that the keypad's Enter and arrows work like the main
        // ones. With Ctrl, Alt or Shift held, the key goes on to the base class.
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (event->key()) {
                case Qt::Key_Space:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // A held key repeats; only the first press opens the table. The repeats are
                    // still consumed by the return, so they do not reach a parent.
                    if (!event->isAutoRepeat() && onTap_) onTap_();
                    return;
                case Qt::Key_Left:
                case Qt::Key_Right:
                case Qt::Key_Up:
                case Qt::Key_Down:
                    // The key is consumed even when there is no neighbour, so an arrow at the edge
                    // of the floor does not start scrolling the area around it.
                    if (QWidget* next = neighbour(Qt::Key(event->key()))) next->setFocus(Qt::TabFocusReason);
                    return;
                default:
                    break;
            }
        }
        QWidget::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        // Tiles are painted without regard to the scroll position, so a tile reached by keyboard
        // may be out of view. Only the nearest scroll area is moved, with 8 px kept free above and
        // below. The final update() draws the focus ring.
        for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(above)) {
                scroll->ensureWidgetVisible(this, 0, 8);
                break;
            }
        }
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

  private:
    // The tile the arrow leads to on the floor: the one before or after in reading order, or the
    // nearest in the row above or below, across the dining areas.
    QWidget* neighbour(Qt::Key key) {
        // Relies on the nesting tile, TableSection, container of all sections. The grandparent is
        // needed because arrows cross from one dining area to the next; putting another widget in
        // between would limit the search to one section.
        QWidget* floor = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        if (!floor) return nullptr;
        QList<QWidget*> tiles;
        // TableTile has no Q_OBJECT, so findChildren() cannot select it by type and a dynamic_cast
        // does. Children come in the order they were added, section by section, and that gives the
        // reading order for left and right.
        for (QWidget* widget : floor->findChildren<QWidget*>())
            if (dynamic_cast<const TableTile*>(widget) && widget->isVisible()) tiles.append(widget);
        const qsizetype at = tiles.indexOf(static_cast<QWidget*>(this));
        if (at < 0) return nullptr;
        QWidget* found = nullptr;
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const qsizetype next = key == Qt::Key_Left ? at - 1 : at + 1;
            if (next >= 0 && next < tiles.size()) found = tiles[next];
        } else {
            // The nearest row in that direction, then the nearest column in it.
            const QPoint here = mapTo(floor, rect().center());
            // Half a tile's height decides what counts as the same row. With tiles 70 px high the
            // slack is 35: a centre 0 px away is this row and is skipped, one 78 px away is the
            // next row.
            const int slack = height() / 2;
            int bestRow = 0, bestColumn = 0;
            for (QWidget* tile : tiles) {
                const QPoint there = tile->mapTo(floor, tile->rect().center());
                const int row = key == Qt::Key_Down ? there.y() - here.y() : here.y() - there.y();
                if (row < slack) continue;
                const int column = std::abs(there.x() - here.x());
                // A clearly nearer row wins; within the same row the smaller sideways distance
                // does. Going down, a first tile at row 78, column 168 is taken, then one at 78
                // and 0 replaces it, while one at 156 and 0 does not: 156 is not below 78 − 35,
                // and the rows differ by more than 35.
                if (!found || row < bestRow - slack || (std::abs(row - bestRow) <= slack && column < bestColumn)) {
                    found = tile;
                    bestRow = row;
                    bestColumn = column;
                }
            }
        }
        return found;
    }

    // The table's name, its status, then muted details.
    QFont lineFont(int index) const {
        QFont font = this->font();
        font.setPixelSize(index == 0 ? 16 : 13);
        if (index < 2) font.setWeight(QFont::DemiBold);
        return font;
    }

    // May be empty; both the mouse and the key handler test it before the call.
    std::function<void()> onTap_;
    QStringList lines_;
    QColor statusColour_;
};

// One dining area: its tiles flow in as many columns as 160 px fit, 2 to 6.
class TableSection : public QWidget {
  public:
    // Takes the tiles over: they are created without a parent, and setParent() below makes the
    // section their owner. Their order in the list is their order on the floor. Two columns are
    // used until the first resize tells the real width.
    TableSection(const QString& title, QList<QWidget*> tiles, QWidget* parent)
        : QWidget(parent), tiles_(std::move(tiles)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(textLabel(title, this, PosColors::muted, 14, true));
        grid_ = new QGridLayout;
        grid_->setSpacing(8);
        column->addLayout(grid_);
        for (QWidget* tile : tiles_) tile->setParent(this);
        // Extra height goes below the sections, not into the tiles.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        arrange(2);
    }
    // 500 px gives 500 / 160 = 3 columns. 200 px would give 1 and is raised to 2; 1200 px would
    // give 7 and is held at 6. arrange() counts on the upper bound of 6.
    static int columnsFor(int width) { return std::clamp(width / 160, 2, 6); }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int columns = columnsFor(event->size().width());
        // A resize arrives for each small step of the window, but the grid is laid out anew only
        // when the number of columns changes.
        if (columns != columns_) arrange(columns);
    }

  private:
    void arrange(int columns) {
        // Tiles have to leave the grid before they are placed again, or they would be held by two
        // cells. removeWidget() does not delete them.
        for (QWidget* tile : tiles_) grid_->removeWidget(tile);
        // Goes through all six possible columns, not just those in use. After a change from 5 to
        // 3, columns 3 and 4 would otherwise keep their stretch and claim empty width.
        for (int c = 0; c < 6; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
        // Fills row by row: with 3 columns, tile 7 goes to row 7 / 3 = 2 and column 7 % 3 = 1.
        for (int i = 0; i < tiles_.size(); ++i) grid_->addWidget(tiles_[i], i / columns, i % columns);
        columns_ = columns;
        setProperty("columns", columns);
    }
    QList<QWidget*> tiles_;
    QGridLayout* grid_;
    int columns_ = 0;
};

// Builds the floor from the current state and keeps no link to it; DiningRoom calls it again for
// each refresh. An empty configureFloor leaves the configure button out. The handlers copy the
// functions they need, so they do not depend on these reference parameters.
QWidget* diningRoomBody(RestaurantController& controller, const SelectAccount& select,
                        const std::function<void()>& configureFloor, QWidget* parent) {
    auto* room = new QWidget(parent);
    auto* column = new QVBoxLayout(room);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new PosHeadingLabel(QStringLiteral("Mesas"), room));
    header->addStretch();
    if (configureFloor) {
        auto* configure = new QPushButton(QStringLiteral("Configurar salão"), room);
        configure->setAutoDefault(false);
        setButtonStyle(configure, PosDialog::ActionStyle::outlined);
        QObject::connect(configure, &QPushButton::clicked, room, [configureFloor] { configureFloor(); });
        header->addWidget(configure);
    }
    column->addLayout(header);

    RestaurantFloor& floor = controller.floor();
    int total = 0, free = 0;
    for (const RestaurantAccountPtr& account : controller.tables()) {
        // Accounts without a table, without a definition or with a table that is not active are
        // left out of both numbers, in line with the tiles below. With 12 active tables and 5 that
        // can be seated, the label reads 5 de 12 livres.
        if (!account->tableId) continue;
        const std::optional<DiningTable> table = floor.definition(*account->tableId);
        if (!table || table->state != DiningTableState::active) continue;
        ++total;
        if (floor.canSeat(account)) ++free;
    }
    // Returns without a scroll area, so DiningRoom has to cope with a body that has none.
    if (total == 0) {
        column->addWidget(
            new EmptyState(QStringLiteral("table_restaurant"), QStringLiteral("Nenhuma mesa ativa"),
                           QStringLiteral("Crie um ambiente e cadastre as mesas em Configurar salão."), room),
            1);
        return room;
    }
    auto* count = textLabel(QStringLiteral("%1 de %2 livres").arg(free).arg(total), room, PosColors::muted);
    count->setObjectName(QStringLiteral("free-count"));
    column->addWidget(count);

    auto* scroll = new QScrollArea(room);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from the header straight to the tiles, which scroll themselves into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* sections = new QWidget(scroll);
    auto* sectionColumn = new QVBoxLayout(sections);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(20);
    // Opening the area puts the keyboard on the first table.
    bool entryMarked = false;
    for (const DiningArea& area : floor.activeAreas()) {
        QList<QWidget*> tiles;
        for (const DiningTable& table : floor.tablesIn(area.id)) {
            if (table.state != DiningTableState::active) continue;
            const RestaurantAccountPtr account = floor.tableAccount(table.id);
            if (!account) continue;
            const bool reserved = controller.reception().reservationFor(table.id) != nullptr;
            // The tile gets its own copies of select and account. It has no parent yet; the
            // TableSection created below adopts it. The checks above come first, so no tile is
            // made that would then be dropped.
            tiles.append(new TableTile(
                account, table, reserved, [select, account] { select(account); }, nullptr));
        }
        // An area without active tables shows no heading, and the entry mark waits for the first
        // area that has a tile.
        if (tiles.isEmpty()) continue;
        if (!entryMarked) markEntry(tiles.first());
        entryMarked = true;
        sectionColumn->addWidget(new TableSection(area.name, tiles, sections));
    }
    sectionColumn->addStretch();
    scroll->setWidget(sections);
    column->addWidget(scroll, 1);
    return room;
}

// The floor of the overview: it follows the engine itself, so the overview around it is only
// rebuilt when its chips change, and it waits while hidden.
class DiningRoom : public ScreenArea {
  public:
    // Listening starts before the first refresh(). Called from the constructor, refresh() resolves
    // to the version in this class, which needs layout_ to be set already.
    DiningRoom(RestaurantController& controller, SelectAccount select, std::function<void()> configureFloor,
               QWidget* parent)
        : ScreenArea(parent),
          controller_(controller),
          select_(std::move(select)),
          configureFloor_(std::move(configureFloor)) {
        setObjectName(QStringLiteral("dining-room"));
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        listen(controller_);
        refresh();
    }

  protected:
    void refresh() override {
        int scrolled = 0;
        // Focus and scroll position are taken from the old body before it is retired; afterwards
        // there would be nothing left to ask.
        const FocusSpot focus = FocusSpot::inside(body_);
        if (body_) {
            if (auto* scroll = body_->findChild<QScrollArea*>())
                scrolled = scroll->verticalScrollBar()->value();
            // A tile may be the sender of the change that got us here.
            retire(body_);
        }
        body_ = diningRoomBody(controller_, select_, configureFloor_, this);
        layout_->addWidget(body_);
        if (focus.held()) {
            // A widget added to the layout of a visible parent is shown only later, from the event
            // loop. Showing it now makes the tiles visible in time to take the focus. If the
            // former control has no counterpart, the first focusable one takes over.
            body_->show();
            if (!focus.restoreIn(body_))
                if (QWidget* first = firstFocusable(body_)) first->setFocus(Qt::OtherFocusReason);
        }
        // The new content has no scroll range until it is laid out, and a value set now would be
        // clamped to 0. The zero timer waits for the event loop. With scroll as its context the
        // call is dropped if another refresh deletes the area first.
        if (auto* scroll = body_->findChild<QScrollArea*>())
            QTimer::singleShot(0, scroll,
                               [bar = scroll->verticalScrollBar(), scrolled] { bar->setValue(scrolled); });
    }

  private:
    RestaurantController& controller_;
    SelectAccount select_;
    std::function<void()> configureFloor_;
    QVBoxLayout* layout_;
    // Null until the first refresh, and null again by itself if the body is deleted.
    QPointer<QWidget> body_;
};

}  // namespace

QString displayLabel(RestaurantArea area) {
    switch (area) {
        case RestaurantArea::tables:
            return QStringLiteral("Mesas");
        case RestaurantArea::kitchen:
            return QStringLiteral("Cozinha");
        case RestaurantArea::outbound:
            return QStringLiteral("Pedidos");
        case RestaurantArea::menu:
            return QStringLiteral("Cardápio");
        case RestaurantArea::reception:
            return QStringLiteral("Recepção");
        case RestaurantArea::tabs:
            return QStringLiteral("Comandas");
        case RestaurantArea::summary:
            return QStringLiteral("Resumo");
    }
    return {};
}

RestaurantPage::RestaurantPage(RestaurantController& controller, const RestaurantAccountPtr& first,
                               QWidget* parent)
    : ScreenArea(parent), controller_(controller), section_(QStringLiteral("Pratos")) {
    setObjectName(QStringLiteral("restaurant-page"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 16, 16, 16);
    // Given an account, the page opens on it directly; with null it opens on the overview.
    // showTab_ becomes true only when there are orders and no drafts: two orders and no draft give
    // true, while one more draft item or no order at all gives false.
    if (first) {
        selected_ = first;
        showTab_ = !first->orders.isEmpty() && first->draftCount() == 0;
    }
    // The overview's area follows the engine itself; the overview is rebuilt only when its chips
    // or the actions that depend on the profile on duty change.
    listen(controller_, [this] { return selected_ || !content_ || overviewKey() != builtKey_; });
    refresh();
}

// Sums up everything the overview's frame depends on. With reception and tabs off, a manager on
// duty and no external option, the key is 1111001m-. Anything new that buildOverview() reads from
// the configuration has to be added here, or the overview will not follow it.
QString RestaurantPage::overviewKey() const {
    QString key;
    for (RestaurantArea area : allAreas) key += areaEnabled(area) ? QLatin1Char('1') : QLatin1Char('0');
    key += controller_.configuration().canManage() ? QLatin1Char('m') : QLatin1Char('-');
    key += controller_.configuration().externalOption() ? QLatin1Char('x') : QLatin1Char('-');
    return key;
}

// Reception and tabs are optional, but stay reachable while they hold unfinished work: turning the
// option off does not hide a party still waiting or a tab still open. The chip goes when the last
// of them is done. The other areas are always there.
bool RestaurantPage::areaEnabled(RestaurantArea area) const {
    if (area == RestaurantArea::reception) {
        if (controller_.configuration().receptionOption()) return true;
        const QList<ReceptionPartyPtr> parties = controller_.reception().reception();
        return std::any_of(parties.begin(), parties.end(), [](const ReceptionPartyPtr& party) {
            return party->status == PartyStatus::requested || party->status == PartyStatus::confirmed ||
                   party->status == PartyStatus::arrived || party->status == PartyStatus::waiting ||
                   party->status == PartyStatus::called;
        });
    }
    if (area == RestaurantArea::tabs) {
        if (controller_.configuration().tabsOption()) return true;
        // Open tabs are in the outbound list; the archived ones never count.
        const QList<RestaurantAccountPtr> open = controller_.openOutbound();
        return std::any_of(open.begin(), open.end(), [](const RestaurantAccountPtr& account) {
            return account->tabNumber && !account->closed;
        });
    }
    return true;
}

// Starts each account on the same menu section and chooses between menu and bill by the rule the
// constructor uses. A null account amounts to going back to the overview.
void RestaurantPage::select(const RestaurantAccountPtr& account) {
    selected_ = account;
    showTab_ = account && !account->orders.isEmpty() && account->draftCount() == 0;
    section_ = QStringLiteral("Pratos");
    invalidate();
}

// area_ is left as it was, so the user returns to the area the account was opened from.
void RestaurantPage::selectOverview() {
    selected_.reset();
    invalidate();
}

void RestaurantPage::selectArea(RestaurantArea area) {
    area_ = area;
    invalidate();
}

void RestaurantPage::notify(const QString& text) {
    posMessage(this, text);
}

// The callbacks can be called after a dialog has closed, when the page may no longer exist. They
// hold a QPointer and do nothing in that case.
AccountActionsHost RestaurantPage::host() {
    QPointer<RestaurantPage> self(this);
    return AccountActionsHost{controller_,
                              [self](const RestaurantAccountPtr& account) {
                                  if (self) self->select(account);
                              },
                              [self] {
                                  if (self) self->selectOverview();
                              }};
}

void RestaurantPage::refresh() {
    // Stored before building, so the filter given to listen() compares later notices with the
    // state this content was built from.
    builtKey_ = overviewKey();
    const FocusSpot focus = FocusSpot::inside(content_);
    // The account shown until now, null for the overview. It has to be read before builtFor_ is
    // overwritten below, because the choice of focus depends on where the user comes from.
    const RestaurantAccountPtr left = builtFor_;
    // The old content may hold the button whose signal got us here.
    retire(content_);
    content_ = selected_ ? buildAccountView() : buildOverview();
    builtFor_ = selected_;
    layout_->addWidget(content_);
    // The keyboard stays in the page: where an action said the work goes on, else on the same
    // control when the new content has it, else on the first thing to do there, never on the
    // window's first control nor on the way out.
    const QStringList after = std::exchange(focusAfter_, {});
    // If the focus was outside the page and no action asked for it, it is left where it is; a
    // rebuild caused by the engine must not steal it.
    if (!focus.held() && after.isEmpty()) return;
    content_->show();
    for (const QString& name : after)
        if (QWidget* next = content_->findChild<QWidget*>(name); next && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    // The same control is looked for only if the page still shows the same account, or still the
    // overview. Going from table 12 back to the floor, left is table 12 and selected_ is null, so
    // firstControl() decides and picks the tile table-12.
    if (left == selected_ && focus.restoreIn(content_)) return;
    if (QWidget* first = firstControl(left)) first->setFocus(Qt::OtherFocusReason);
}

// The names are tried in this order by refresh(), which skips those that are absent, hidden or
// disabled. If receiving is not possible yet but requesting the bill is, the focus lands on
// request-bill.
void RestaurantPage::continueWithAccount() {
    // The bill's next step, whichever the account is at.
    focusAfter_ = {QStringLiteral("receive-bill"), QStringLiteral("request-bill"), QStringLiteral("send-order")};
    invalidate();
}

QWidget* RestaurantPage::firstControl(const RestaurantAccountPtr& left) const {
    QWidget* found = nullptr;
    if (selected_) {
        // Opening the table, else the menu's first item, else the way back.
        found = content_->findChild<QWidget*>(QStringLiteral("open-table"));
        if (QWidget* menu = content_->findChild<QWidget*>(QStringLiteral("menu-pane")); !found && menu) {
            for (auto* control : menu->findChildren<CatalogQuantityControl*>()) {
                // An item has either an add button or, without one, a stepper, whose increase
                // button then serves the same purpose. The first enabled one ends the search, so
                // unavailable items are passed over.
                QAbstractButton* add = control->addButton() ? static_cast<QAbstractButton*>(control->addButton())
                                                            : control->stepper()->increaseButton();
                if (add && add->isEnabled()) {
                    found = add;
                    break;
                }
            }
        }
        // Else the bill's next step, else the account's first control: the way back comes last.
        for (const char* name : {"receive-bill", "request-bill", "send-order"}) {
            if (found) break;
            if (QWidget* step = content_->findChild<QWidget*>(QLatin1String(name)); step && step->isEnabled())
                found = step;
        }
        if (!found)
            if (QWidget* body = content_->findChild<QWidget*>(QStringLiteral("tab-pane")))
                found = firstFocusable(body);
    } else if (left && left->isTable()) {
        // Back on the floor, on the table just left.
        found = content_->findChild<QWidget*>(QStringLiteral("table-%1").arg(left->number));
    }
    return found ? found : firstFocusable(content_);
}

void RestaurantPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the account view depends on the width. Comparing with the layout it was built for
    // avoids a rebuild at every step of a resize.
    if (selected_ && wideLayout() != builtWide_) invalidate();
}

QWidget* RestaurantPage::buildOverview() {
    auto* overview = new QWidget(this);
    auto* column = new QVBoxLayout(overview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // If the chosen area is no longer enabled the tables are shown, but area_ keeps the choice, so
    // the area comes back by itself once it is enabled again.
    const RestaurantArea shown = areaEnabled(area_) ? area_ : RestaurantArea::tables;

    auto* chips = new QWidget(overview);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (RestaurantArea area : allAreas) {
        if (!areaEnabled(area)) continue;
        auto* chip = new QPushButton(displayLabel(area), chips);
        chip->setObjectName(QStringLiteral("area-") + areaKey(area));
        chip->setCheckable(true);
        chip->setChecked(area == shown);
        chip->setAutoDefault(false);
        setButtonStyle(chip,
                       area == shown ? PosDialog::ActionStyle::tonal : PosDialog::ActionStyle::outlined);
        connect(chip, &QPushButton::clicked, this, [this, area] {
            // Set before selectArea(), which asks for the rebuild. The clicked chip is replaced
            // along with the overview, and this name sends the focus to its successor.
            focusAfter_ = {QStringLiteral("area-") + areaKey(area)};
            selectArea(area);
        });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    auto* chipScroll = new QScrollArea(overview);
    chipScroll->setWidget(chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setFocusPolicy(Qt::NoFocus);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height comes from the chips and is fixed, so the row neither grows nor scrolls
    // vertically. On a narrow window it scrolls sideways.
    chipScroll->setFixedHeight(chips->sizeHint().height() + 4);
    column->addWidget(chipScroll);

    QPointer<RestaurantPage> self(this);
    SelectAccount select = [self](const RestaurantAccountPtr& account) {
        if (self) self->select(account);
    };
    // A profile without this right gets empty functions below, and the areas answer by leaving out
    // their configure buttons. That is why the key carries the m mark.
    const bool manager = controller_.configuration().canManage();
    QWidget* content = nullptr;
    switch (shown) {
        case RestaurantArea::tables:
            content = new DiningRoom(controller_, select,
                                     manager ? std::function<void()>([self] {
                                         if (self) self->guarded([&] { self->configureFloor(); });
                                     })
                                             : std::function<void()>(),
                                     overview);
            break;
        case RestaurantArea::kitchen:
            content = new KitchenPage(controller_, overview);
            break;
        case RestaurantArea::outbound: {
            RestaurantController* controller = &controller_;
            std::function<void()> simulate;
            // Without the external option simulate stays empty and the orders page shows no such
            // button; the x in the key makes a change of the option rebuild the overview.
            if (controller_.configuration().externalOption())
                simulate = [self, controller] {
                    if (self) self->guarded([&] { simulateIncomingOrder(self, *controller); });
                };
            content = new OutboundPage(
                controller_, select,
                [self] {
                    if (self) self->guarded([&] { self->createOutbound(); });
                },
                [self, controller, select](const IncomingRestaurantOrderPtr& order) {
                    if (self) self->guarded([&] { reviewIncomingOrder(self, *controller, order, select); });
                },
                simulate, overview);
            break;
        }
        case RestaurantArea::menu:
            content = new MenuAvailabilityPage(
                controller_,
                manager ? std::function<void()>([self] {
                    if (self) self->guarded([&] { self->configureFloor(RestaurantSettingsArea::menu); });
                })
                        : std::function<void()>(),
                overview);
            break;
        case RestaurantArea::reception:
            content = new RestaurantReceptionPage(controller_, select, overview);
            break;
        case RestaurantArea::tabs:
            content = new NumberedTabsPage(controller_, select, overview);
            break;
        case RestaurantArea::summary:
            content = new RestaurantSummaryPage(controller_, select, overview);
            break;
    }
    column->addWidget(content, 1);
    return overview;
}

// The settings may run for a long time, and the page can be gone when they return, so self is
// tested before the member call. A returned account is opened; null leaves the page as it is.
void RestaurantPage::configureFloor(RestaurantSettingsArea area) {
    QPointer<RestaurantPage> self(this);
    const RestaurantAccountPtr account = showRestaurantSettings(this, controller_, area);
    if (self && account) select(account);
}

void RestaurantPage::createOutbound() {
    QPointer<RestaurantPage> self(this);
    const std::optional<OutboundDetails> details = showOutboundDetails(this, controller_);
    // self is tested first because the lines after it use members. A cancelled dialog ends here
    // without creating anything.
    if (!self || !details) return;
    const RestaurantAccountPtr account =
        controller_.createOutbound(details->origin, details->customer, details->address, details->coverage);
    // The controller decides in the end and can refuse with null even after the dialog accepted
    // the entries. The user is then told what to check and the page stays where it is.
    if (!account) {
        notify(QStringLiteral("Confira a cobertura ou o horário do canal."));
        return;
    }
    select(account);
}

QWidget* RestaurantPage::buildAccountView() {
    // A copy, captured by the buttons below, so they act on the account they were drawn for even
    // if selected_ changes before the click.
    const RestaurantAccountPtr account = selected_;
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    QString back;
    // The label names the place the user returns to: tabs for an account with a number, orders for
    // other accounts without a table, and for tables the reception when that area is chosen.
    if (!account->isTable())
        back =
            account->tabNumber ? QStringLiteral("Voltar às comandas") : QStringLiteral("Voltar aos pedidos");
    else
        back = area_ == RestaurantArea::reception ? QStringLiteral("Voltar à recepção")
                                                  : QStringLiteral("Voltar às mesas");
    auto* backButton = new QPushButton(back, view);
    backButton->setObjectName(QStringLiteral("back"));
    backButton->setIcon(materialIconImage(u"arrow_back", QColor(PosColors::primary)));
    backButton->setAutoDefault(false);
    setButtonStyle(backButton, PosDialog::ActionStyle::text);
    connect(backButton, &QPushButton::clicked, this, [this] { selectOverview(); });
    auto* backRow = new QHBoxLayout;
    backRow->addWidget(backButton);
    backRow->addStretch();
    column->addLayout(backRow);

    QWidget* pill = account->isTable()
                        ? new StatusPill(displayLabel(account->status), tableTone(account->status))
                        : new StatusPill(dispatchLabel(*account), StatusTone::neutral);
    column->addWidget(new PageHeading(account->label(), pill, view));

    builtWide_ = false;
    // A table in one of these two states has nothing to order or pay yet, so a single button
    // replaces the whole body. Only the opening button is named open-table, the name
    // firstControl() looks for.
    if (account->status == TableStatus::cleaning || account->status == TableStatus::available) {
        const bool cleaning = account->status == TableStatus::cleaning;
        auto* button =
            new QPushButton(cleaning ? QStringLiteral("Liberar mesa") : QStringLiteral("Abrir mesa"), view);
        button->setAutoDefault(false);
        setButtonStyle(button, PosDialog::ActionStyle::filled);
        if (!cleaning) {
            button->setObjectName(QStringLiteral("open-table"));
            button->setIcon(materialIconImage(u"table_restaurant", Qt::white));
        }
        connect(button, &QPushButton::clicked, this,
                [this, account, cleaning] { cleaning ? releaseCleaning(account) : openTable(account); });
        column->addStretch();
        column->addWidget(button, 0, Qt::AlignCenter);
        column->addStretch();
        return view;
    }
    column->addWidget(buildAccountBody(account), 1);
    return view;
}

// The channel is tested at the click and not when the button is drawn, so a pause that began in
// between is respected. No rebuild is requested here: with an account selected, the filter given
// to listen() lets every engine notice through.
void RestaurantPage::openTable(const RestaurantAccountPtr& account) {
    if (!controller_.configuration().channelAccepts(SaleMode::table)) {
        notify(QStringLiteral("Atendimento em mesas pausado ou fora do horário."));
        return;
    }
    controller_.open(account);
}

void RestaurantPage::releaseCleaning(const RestaurantAccountPtr& account) {
    // A reserved table is not released from here; the message sends the user to the reception, and
    // the table stays in cleaning.
    if (controller_.reception().reservationFor(account->tableId)) {
        notify(QStringLiteral("Acomode a reserva pela Recepção."));
        return;
    }
    controller_.floor().finishCleaning(account);
    // The account view has nothing more to offer once the table is free, so the page returns to
    // the overview, with the focus on that table's tile if the floor is showing.
    selectOverview();
}
