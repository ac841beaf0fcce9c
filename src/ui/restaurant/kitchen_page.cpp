/*
 * Shows kitchen orders as a filtered grid of cards, from which orders are advanced, printed and
 * annotated and losses recorded. Controller notices, filter choices and column changes go to
 * request(), which folds a burst into one refresh(). That syncs the tickets, reads them through a
 * cursor, keeps the cards whose key is unchanged, lays out the grid and only then moves the
 * keyboard. The cursor stays in more_, and fill() reads on from it as the list is scrolled. Flows
 * that open dialogs run inside nested(), which holds refreshes back until they return.
 */
#include "pos/management.h"
#include "common/text_limits.h"
#include "ui/common/documents.h"
#include "ui/common/focus_spot.h"
#include "ui/common/format.h"
#include "ui/common/management_parts.h"
#include "ui/common/operation_form.h"
#include "ui/common/design.h"
#include "ui/restaurant/item_text.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/restaurant/kitchen_page.h"
#include "ui/restaurant/kitchen_tickets.h"
#include "ui/restaurant/restaurant_line.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

using namespace item_text;

namespace {

constexpr int cardGap = 12;

// The status a card shows: one station's step under a station filter, else the whole order's.
std::optional<KitchenStatus> shownStatus(const KitchenOrder& order, std::optional<qint64> station) {
    if (!station) return order.status();
    // Empty when the order has no step at this station; shownTickets() then leaves the ticket out.
    return order.routing.get(*station);
}

// The station a card's print and loss act on: the filter, else the order's only station.
std::optional<qint64> cardStation(const KitchenOrder& order, std::optional<qint64> filter) {
    if (filter) return filter;
    if (order.routing.size() == 1) return order.routing.begin()->first;
    // An order split over several stations has no single one to act on, so its card gets neither a
    // print nor a loss button until a station filter is chosen.
    return std::nullopt;
}

std::optional<QString> actionLabel(const RestaurantAccount& account, const KitchenOrder& order,
                                   std::optional<qint64> filter, KitchenStatus shown) {
    // Without a filter, one station still queued decides the label, whatever the order's overall
    // status is. With one station ready and another queued, the button reads "Iniciar preparo",
    // because there is still work to start.
    KitchenStatus status = shown;
    if (!filter)
        for (const auto& [id, step] : order.routing)
            if (step == KitchenStatus::queued) status = KitchenStatus::queued;
    switch (status) {
        case KitchenStatus::queued:
            return QStringLiteral("Iniciar preparo");
        case KitchenStatus::preparing:
            return QStringLiteral("Marcar pronto");
        case KitchenStatus::ready:
            // Pickup, delivery and counter orders are handed over from their account's pane.
            if (account.origin == SaleMode::table) return QStringLiteral("Marcar entregue");
            return std::nullopt;
        // Served and cancelled orders have no next step, and without a label card() makes no
        // advance button.
        default:
            return std::nullopt;
    }
}

QString jsonText(const json::object& object, std::string_view key) {
    // An absent value reads as empty text, so callers can compare and join the result without
    // checking first.
    return optionalString(object, key).value_or(QString());
}

}  // namespace

StatusTone kitchenTone(KitchenStatus status) {
    switch (status) {
        case KitchenStatus::queued:
            return StatusTone::neutral;
        case KitchenStatus::preparing:
            return StatusTone::caution;
        case KitchenStatus::ready:
        case KitchenStatus::served:
            return StatusTone::good;
        case KitchenStatus::canceled:
            return StatusTone::bad;
    }
    // The switch has no default, which lets a compiler warn when a new status has no tone; a value
    // outside the enum ends up here as neutral.
    return StatusTone::neutral;
}

// Builds the ticket as lines of text and hands it to showDocument(), which is also given the
// management object whose print attempts are searched below. A ticket lacking its order or its
// account prints nothing.
void printKitchenTicket(QWidget* context, RestaurantController& controller,
                        const RestaurantController::KitchenTicket& ticket, std::optional<qint64> station) {
    if (!ticket.order || !ticket.account) return;
    const KitchenOrder& order = *ticket.order;
    // Without a station, 0 stands in for the id both in the document name and in the item lookup
    // below.
    const qint64 stationId = station.value_or(0);
    const std::optional<PrepStation> prep =
        station ? controller.configuration().station(*station) : std::optional<PrepStation>();

    PrintableDocument document;
    // This name identifies the ticket as well as naming it: order 12 at station 3 gives
    // "comanda-12-praca-3", and the search below compares it with earlier attempts. Changing the
    // pattern would stop older prints from being recognised.
    document.fileName = QStringLiteral("comanda-%1-praca-%2").arg(order.sequence).arg(stationId);
    document.title = (prep ? prep->name : QStringLiteral("Produção")) + QStringLiteral(" · Pedido ") +
                     orderNumber(order.sequence);

    // Only an attempt for this same order and station that was recorded as sent to the printer
    // makes this a second copy. Attempts with another status do not count.
    bool secondCopy = false;
    for (const json::object& attempt : controller.management().printAttempts())
        if (jsonText(attempt, "document") == document.fileName &&
            jsonText(attempt, "status") == QStringLiteral("Enviado para impressão"))
            secondCopy = true;

    document.lines.append(ticket.account->label());
    if (secondCopy) document.lines.append(QStringLiteral("Segunda via"));
    if (prep && !prep->printer.isEmpty()) document.lines.append(prep->printer);
    for (const TableItemPtr& item : order.forStation(stationId)) {
        document.lines.append(quantityAndName(*item));
        if (!item->note.isEmpty()) document.lines.append(item->note);
        if (const QStringList names = addonNames(*item); !names.isEmpty())
            document.lines.append(names.join(QStringLiteral(", ")));
        // A cancelled item stays on the ticket, marked with its reason. canceled() has to imply
        // that the reason is set, because it is dereferenced here.
        if (item->canceled()) document.lines.append(QStringLiteral("Cancelado · ") + *item->reason);
    }
    // The width is passed only for a station found in the configuration; otherwise the choice is
    // left to showDocument().
    showDocument(context, document, controller.management(),
                 prep ? std::optional<int>(int(prep->width)) : std::nullopt);
}

// ---- the board -------------------------------------------------------------------------------------

namespace {

using Ticket = RestaurantController::KitchenTicket;
using kitchen_board::finishedStep;
using kitchen_board::KitchenTickets;
using kitchen_board::TicketCard;

// Follows the engine once per burst of notifications, and never while a flow started from one of its
// cards waits for a dialog: the card and its handler must outlive the dialog. A refresh remakes only
// the cards whose ticket shows something else; the others stay as they are, keyboard included, so a
// kitchen step costs the card it changes.
class KitchenBoard : public QObject {
  public:
    KitchenBoard(KitchenPage* page, RestaurantController& controller);
    ~KitchenBoard() override;

    // Schedules a refresh for the next turn of the event loop, or notes that one is owed. Handlers
    // and notices use this rather than refresh(), which would replace cards while their own code
    // is still running.
    void request();
    void refresh();
    // Runs work with refreshes held back; false when the page went away meanwhile.
    bool nested(const std::function<void()>& work);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Shown = std::pair<Ticket, KitchenStatus>;
    using Cursor = std::function<std::optional<Shown>()>;
    // Everything a card shows: a card whose key is unchanged is kept.
    struct CardKey {
        RestaurantAccountPtr account;
        KitchenOrderPtr order;
        KitchenStatus shown = KitchenStatus::queued;
        std::optional<qint64> filter;
        // Held as text of its own, so the comparison is with what the card was drawn with, not
        // with what the account says now.
        QString label;
        QString customer;
        bool counterCopy = false;
        // Filled only when the card lists its stations, that is, without a filter and with more
        // than one of them. A renamed station then remakes just the cards that name it.
        QStringList stations;
        // The number of issues is enough to notice a new one: going from 1 to 2 changes the key
        // and the card is remade with both.
        qsizetype issues = 0;
        // Compares every field, so anything new that card() draws from outside the order must also
        // be added to this struct and to keyOf(). Otherwise a kept card goes on showing the old
        // value.
        bool operator==(const CardKey&) const = default;
    };
    struct Card {
        // The order's number identifies a ticket across refreshes, while the pointers in the key
        // may change.
        qint64 sequence = 0;
        CardKey key;
        // Owned by the grid's parent widget, not by this struct; placeFocus() deletes it once its
        // card has been replaced or has left the board.
        QWidget* widget = nullptr;
    };
    // Cards are made a few rows at a time, as the list is scrolled.
    static constexpr int pageRows = 3;

    // Makes the chips again when the stations or the filters changed; true when the keyboard was on
    // one of those it replaced.
    bool refreshChips();
    QWidget* chipRow(const QList<QWidget*>& chips);
    QPushButton* chip(const QString& label, bool selected, const QString& name, std::function<void()> choose);
    // The tickets passing both filters, in ticket order.
    Cursor shownTickets();
    CardKey keyOf(const Shown& shown) const;
    Card makeCard(const Shown& shown);
    QWidget* card(const RestaurantController::KitchenTicket& ticket, KitchenStatus shown);
    QWidget* cardOf(qint64 sequence) const;
    // Lays the cards in the grid, moving only those whose cell changed.
    void place();
    // The next rows, once less than a screenful is left below the view.
    void fill();
    // Tab goes through the chips, then the cards in board order, wherever a card was made.
    void orderTabs();
    // Gives the keyboard to where the work goes on, and drops the cards no longer shown.
    void placeFocus(const FocusSpot& spot, const QList<QWidget*>& gone, bool chipLost);
    void issue(qint64 sequence);
    void waste(qint64 sequence, qint64 station);
    // A width of 1050 gives three columns, 1049 gives two and 659 gives one. The result is at
    // least 1, which place() needs because it divides by the column count.
    int columnsFor(int width) const { return width >= 1050 ? 3 : width >= 660 ? 2 : 1; }

    KitchenPage* page_;
    RestaurantController& controller_;
    // Given back in the destructor, since the registered callback captures this board.
    Observable::Handle listener_;
    QScrollArea* scroll_;
    QVBoxLayout* chipsColumn_;
    QWidget* chips_ = nullptr;
    QString chipsKey_;      // the stations and filters the chips were made for
    QString shownFilters_;  // the filters the cards were made for
    QVBoxLayout* contentLayout_;
    QGridLayout* grid_;
    // A guarded pointer, so it turns null by itself once the panel's deferred deletion has run.
    QPointer<QWidget> empty_;
    QList<Card> cards_;        // board order
    QList<QWidget*> placed_;   // the grid's cells in order, cards then fillers
    QList<QWidget*> fillers_;  // blank cells keeping the last row's columns
    Cursor more_;              // the tickets after the last card; null once read to the end
    std::optional<KitchenStatus> statusFilter_;
    std::optional<qint64> stationFilter_;
    KitchenTickets tickets_;
    // After a step on a ticket: the tickets that were around it, nearest first, one of which
    // takes the keyboard once the board follows.
    QList<qint64> nextTickets_;
    QString chipAfter_;  // the chip just chosen, which keeps the keyboard
    // The column count of the latest refresh; a resize asks for another refresh only when the
    // width now calls for a different count.
    int columns_ = 0;
    // The column count the grid was last laid out with. Starting at 0, it makes the first place()
    // set up every column.
    int placedColumns_ = 0;
    // How many nested() flows are open; above zero, no refresh may run.
    int depth_ = 0;
    // A refresh is owed from a time when the page was hidden or a flow was open. Showing the page
    // or leaving the outermost flow makes it good.
    bool dirty_ = false;
    // A refresh is already waiting in the event loop, so further requests have nothing to add.
    bool queued_ = false;
};

KitchenBoard::KitchenBoard(KitchenPage* page, RestaurantController& controller)
    : QObject(page), page_(page), controller_(controller) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new PageHeading(QStringLiteral("Cozinha"), nullptr, page));
    chipsColumn_ = new QVBoxLayout;
    chipsColumn_->setSpacing(8);
    column->addLayout(chipsColumn_);
    scroll_ = new QScrollArea(page);
    scroll_->setObjectName(QStringLiteral("kitchen-tickets"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is watched rather than the page because its width is what decides the number of
    // columns.
    scroll_->viewport()->installEventFilter(this);
    auto* content = new QWidget;
    contentLayout_ = new QVBoxLayout(content);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    auto* cells = new QWidget(content);
    grid_ = new QGridLayout(cells);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(cardGap);
    contentLayout_->addWidget(cells);
    contentLayout_->addStretch(1);
    scroll_->setWidget(content);
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &KitchenBoard::fill);
    // The range changes when cards are added or the window grows, without any scrolling. Listening
    // to it lets fill() repeat until more than a screenful lies below the view or the tickets run
    // out.
    connect(bar, &QScrollBar::rangeChanged, this, &KitchenBoard::fill);
    page->installEventFilter(this);
    column->addWidget(scroll_, 1);
    listener_ = controller_.addListener([this] { request(); });
    // The first build runs at once instead of through request(), which would put it off while the
    // page is not visible yet.
    refresh();
}

KitchenBoard::~KitchenBoard() {
    // The callback holds a plain pointer to this board, so it must be gone before the board is.
    // The controller therefore has to outlive the board.
    controller_.removeListener(listener_);
}

void KitchenBoard::request() {
    // A hidden board waits to be shown; a flow from a card waits for its dialog.
    if (depth_ > 0 || !page_->isVisible()) {
        dirty_ = true;
        return;
    }
    if (queued_) return;
    queued_ = true;
    // The zero timer fires after the current code has returned to the event loop, so ten notices
    // in a row cost one refresh. With this as its context object, it does not fire after the board
    // is destroyed.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a notice arriving while it runs can schedule
        // another.
        queued_ = false;
        // Checked again because a dialog may have opened, or the page been hidden, since the timer
        // was set. Noting the debt in dirty_ keeps the update from being lost.
        if (depth_ > 0 || !page_->isVisible()) {
            dirty_ = true;
        } else {
            dirty_ = false;
            refresh();
        }
    });
}

bool KitchenBoard::nested(const std::function<void()>& work) {
    // A dialog runs its own event loop, in which the page can be destroyed and this board, its
    // child, with it. The guard is a local variable so that it can still be read afterwards.
    QPointer<KitchenPage> alive = page_;
    ++depth_;
    work();
    // No member may be touched before this check, not even the depth counter.
    if (!alive) return false;
    --depth_;
    // Only the outermost flow releases the refresh that was held back. If the page is hidden by
    // now, request() marks it as owed again and it waits for the page to be shown.
    if (depth_ == 0 && dirty_) {
        dirty_ = false;
        request();
    }
    return true;
}

bool KitchenBoard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Show) {
        if (dirty_ && depth_ == 0) request();
        // Put off to the next turn so that the show has been dealt with first; fill() does nothing
        // while the page is hidden and needs the scroll bar's range.
        QTimer::singleShot(0, this, &KitchenBoard::fill);
    }
    // Within one column count the grid stretches by itself. Only crossing a limit, such as going
    // from 1000 to 1100 wide and so from two columns to three, needs the cards laid out again.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        columnsFor(scroll_->viewport()->width()) != columns_)
        request();
    // The filter only observes; events go on to their widgets.
    return QObject::eventFilter(watched, event);
}

QWidget* KitchenBoard::chipRow(const QList<QWidget*>& chips) {
    // Chips scroll sideways rather than squeeze on a narrow window.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* chip : chips) layout->addWidget(chip);
    layout->addStretch(1);
    auto* area = new QScrollArea;
    area->setWidget(row);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height has room for the horizontal scroll bar from the start, so the bar does not cover
    // the chips when a narrow window makes it appear.
    area->setFixedHeight(row->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
    return area;
}

// choose only sets the filter field. The refresh follows later through request(), since it may
// replace this very button while its click is still being handled.
QPushButton* KitchenBoard::chip(const QString& label, bool selected, const QString& name,
                                std::function<void()> choose) {
    auto* button = officeChip(label, selected);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, [this, button, name, choose = std::move(choose)] {
        choose();
        // Chosen again, the filter stays; the chips are only made again when the filters change.
        button->setChecked(true);
        // Remembered by name and not by pointer, because the refresh may put a new button with the
        // same name in its place.
        chipAfter_ = name;
        request();
    });
    return button;
}

bool KitchenBoard::refreshChips() {
    // Station filter (with two or more stations), then status.
    const QList<PrepStation> stations = controller_.configuration().stations();
    // A filter on a station that is no longer configured is dropped here, before shownTickets()
    // reads it; otherwise the filter would go on naming a station that has no chip.
    if (stationFilter_ && !controller_.configuration().station(*stationFilter_)) stationFilter_.reset();
    // Two numbers, with -1 for no filter, then the stations: station 3 with no status gives
    // "3/-1", followed by "/3:" and its name and likewise for the others. A single station is left
    // out, as its row is not shown.
    QString key = QString::number(stationFilter_.value_or(-1)) + QLatin1Char('/') +
                  QString::number(statusFilter_ ? int(*statusFilter_) : -1);
    if (stations.size() > 1)
        for (const PrepStation& station : stations)
            key += QLatin1Char('/') + QString::number(station.id) + QLatin1Char(':') + station.name;
    // Same key, same chips: leaving them alone also leaves the keyboard where it is.
    if (chips_ && key == chipsKey_) return false;
    chipsKey_ = key;
    const QWidget* focus = page_->window()->focusWidget();
    // Has to be worked out while the old chips still exist; refresh() passes it on to
    // placeFocus(), which finds the keyboard a new place.
    const bool lost = chips_ && focus && chips_->isAncestorOf(focus);
    if (chips_) {
        chips_->hide();
        chips_->deleteLater();
    }
    chips_ = new QWidget(page_);
    auto* chipsLayout = new QVBoxLayout(chips_);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->setSpacing(8);
    if (stations.size() > 1) {
        QList<QWidget*> row{chip(QStringLiteral("Todas as praças"), !stationFilter_,
                                 QStringLiteral("kitchen-station-all"), [this] { stationFilter_.reset(); })};
        for (const PrepStation& station : stations) {
            // Copied out of the loop variable because the handler runs long after the loop has
            // ended.
            const qint64 id = station.id;
            row.append(chip(station.name, stationFilter_ == id, QStringLiteral("kitchen-station-%1").arg(id),
                            [this, id] { stationFilter_ = id; }));
        }
        chipsLayout->addWidget(chipRow(row));
    }
    {
        // No status filter means work in progress, not every ticket: shownTickets() then leaves
        // out finished steps.
        QList<QWidget*> row{chip(QStringLiteral("Em andamento"), !statusFilter_,
                                 QStringLiteral("kitchen-status-all"), [this] { statusFilter_.reset(); })};
        // One chip for each value of the enum, named after it. placeFocus() relies on the shared
        // "kitchen-status-" prefix to find this row.
        for (KitchenStatus status : enumValues<KitchenStatus>())
            row.append(chip(displayLabel(status), statusFilter_ == status,
                            QStringLiteral("kitchen-status-") +
                                QString::fromLatin1(enumName(status).data(), qsizetype(enumName(status).size())),
                            [this, status] { statusFilter_ = status; }));
        chipsLayout->addWidget(chipRow(row));
    }
    chipsColumn_->addWidget(chips_);
    // Shown right away, because placeFocus() may give the keyboard to one of these chips within
    // the same refresh.
    chips_->show();
    return lost;
}

KitchenBoard::Cursor KitchenBoard::shownTickets() {
    // Served and cancelled tickets pile up with the history, so they are read only under their own
    // filter.
    const std::optional<qint64> station = stationFilter_;
    // Both filters are copied into the cursor, which lives on in more_ and is read by later fill()
    // calls. It must keep to the choice it was started with.
    const std::optional<KitchenStatus> status = statusFilter_;
    const std::function<std::optional<Ticket>()> source =
        tickets_.cursor(controller_, status && finishedStep(*status));
    return [source, station, status]() -> std::optional<Shown> {
        // Reads on until a ticket passes, so an empty answer means the source has ended, not that
        // one ticket was skipped.
        while (const std::optional<Ticket> ticket = source()) {
            const std::optional<KitchenStatus> shown = shownStatus(*ticket->order, station);
            // A status filter asks for an exact match; without one, any unfinished step passes.
            // Under a station filter it is that station's step that counts, so a ticket served
            // there is left out even if another station is still working on it.
            if (!shown || (status ? *shown != *status : finishedStep(*shown))) continue;
            return Shown(*ticket, *shown);
        }
        return std::nullopt;
    };
}

KitchenBoard::CardKey KitchenBoard::keyOf(const Shown& shown) const {
    const auto& [ticket, status] = shown;
    CardKey key{.account = ticket.account,
                .order = ticket.order,
                .shown = status,
                .filter = stationFilter_,
                .label = ticket.account->label(),
                .customer = ticket.account->customer,
                .counterCopy = ticket.account->counterCopy};
    // The same condition under which card() lists the stations; the two must change together.
    if (!stationFilter_ && ticket.order->routing.size() > 1)
        for (const auto& [id, step] : ticket.order->routing) {
            const std::optional<PrepStation> station = controller_.configuration().station(id);
            // A station missing from the configuration leaves an empty entry, so removing or
            // renaming one changes the key.
            key.stations.append(station ? station->name : QString());
        }
    key.issues = controller_.kitchenIssues(ticket.order->sequence).size();
    return key;
}

KitchenBoard::Card KitchenBoard::makeCard(const Shown& shown) {
    // Key and widget are made from the same ticket under the same filter, which is what lets a
    // later refresh trust the key as a description of the widget.
    return Card{shown.first.order->sequence, keyOf(shown), card(shown.first, shown.second)};
}

QWidget* KitchenBoard::cardOf(qint64 sequence) const {
    for (const Card& card : cards_)
        if (card.sequence == sequence) return card.widget;
    // Null means the ticket has no card now: it was filtered out, or the list has not been read
    // that far.
    return nullptr;
}

void KitchenBoard::refresh() {
    // Where the keyboard is must be noted before chips and cards are replaced.
    const FocusSpot spot = FocusSpot::inside(page_);
    const QString filters = QString::number(stationFilter_.value_or(-1)) + QLatin1Char('/') +
                            QString::number(statusFilter_ ? int(*statusFilter_) : -1);
    const bool chipLost = refreshChips();
    // The ticket store catches up with the controller before a cursor is taken from it below.
    tickets_.sync(controller_);
    columns_ = columnsFor(scroll_->viewport()->width());

    // The tickets as far as the board had cards (its first rows after a new filter), each keeping
    // its card when it shows the same.
    QList<Card> old = std::exchange(cards_, {});
    QHash<qint64, qsizetype> before;
    for (qsizetype i = 0; i < old.size(); ++i) before.insert(old[i].sequence, i);
    QList<bool> kept(old.size(), false);
    const qsizetype firstPage = qsizetype(pageRows) * columns_;
    // With unchanged filters, a board already scrolled out to 18 cards gets up to 18 again, so the
    // view does not jump back. New filters start over with the first page, which is 9 cards in
    // three columns.
    const qsizetype wanted = filters == shownFilters_ ? std::max(old.size(), firstPage) : firstPage;
    shownFilters_ = filters;
    // A new cursor starts from the first ticket; the old one was following the list as it stood
    // before the sync.
    more_ = shownTickets();
    while (cards_.size() < wanted) {
        const std::optional<Shown> next = more_();
        if (!next) {
            // A null cursor tells fill() that nothing is left to read.
            more_ = nullptr;
            break;
        }
        const qsizetype at = before.value(next->first.order->sequence, -1);
        // A card is reused only once, because one widget cannot stand in two cells, and only if
        // the key says it would be drawn the same.
        if (at >= 0 && !kept[at] && old[at].key == keyOf(*next)) {
            kept[at] = true;
            cards_.append(old[at]);
        } else {
            cards_.append(makeCard(*next));
        }
    }

    if (cards_.isEmpty() && !empty_) {
        auto* empty =
            new EmptyState(QStringLiteral("restaurant"), QStringLiteral("Nenhum pedido nesta etapa"));
        empty->setObjectName(QStringLiteral("kitchen-empty"));
        auto* panel = new SurfacePanel(empty);
        panel->setMinimumHeight(220);
        contentLayout_->insertWidget(0, panel);
        panel->show();
        empty_ = panel;
    } else if (!cards_.isEmpty() && empty_) {
        empty_->hide();
        empty_->deleteLater();
    }
    // The new cards must be in the grid and visible before placeFocus() can give one of them the
    // keyboard.
    place();

    QList<QWidget*> gone;
    for (qsizetype i = 0; i < old.size(); ++i)
        if (!kept[i]) gone.append(old[i].widget);
    placeFocus(spot, gone, chipLost);
    // Deferred so that the layout can first work out the new scroll range from which fill() judges
    // how much is left below.
    QTimer::singleShot(0, this, &KitchenBoard::fill);
}

void KitchenBoard::place() {
    QList<QWidget*> cells;
    cells.reserve(cards_.size() + columns_);
    for (const Card& card : cards_) cells.append(card.widget);
    // Blank cells keep the last row's cards at their column's width.
    for (qsizetype blank = 0; cells.size() % columns_ != 0; ++blank) {
        // Blanks are made once and used again on later calls, so there are never more than the
        // fullest need so far.
        if (blank == fillers_.size()) {
            fillers_.append(new QWidget(grid_->parentWidget()));
            // Ignoring the width hint keeps a blank from influencing the width of its column.
            fillers_.last()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        cells.append(fillers_[blank]);
    }
    // Only the cells whose widget changed are taken out and put back, all of them when the columns did.
    const bool all = columns_ != placedColumns_;
    if (all) {
        // Runs over the larger of the two counts so that a column no longer used loses its
        // stretch. Going from three columns to two, column 2 is set to 0 and stops taking a share
        // of the width.
        for (int c = 0; c < std::max(columns_, placedColumns_); ++c)
            grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
        placedColumns_ = columns_;
    }
    const auto moved = [&](qsizetype i) {
        return all || i >= placed_.size() || i >= cells.size() || placed_[i] != cells[i];
    };
    // All removals come before any insertion. When A, B, C becomes B, C, adding B to the first
    // cell and only then clearing the second would take B out again.
    for (qsizetype i = 0; i < placed_.size(); ++i)
        if (moved(i)) grid_->removeWidget(placed_[i]);
    for (QWidget* filler : fillers_)
        if (!cells.contains(filler)) filler->hide();
    // Equal stretch splits the width as (width - gaps) / columns; a card's own minimum must not push
    // its column wider (cards and blanks ignore their width hint).
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (moved(i)) {
            // Index 4 in three columns lands in row 1, column 1, both counted from 0.
            grid_->addWidget(cells[i], int(i / columns_), int(i % columns_), Qt::AlignTop);
            cells[i]->show();
        }
    // Recorded for the next call, which compares against it cell by cell.
    placed_ = std::move(cells);
    orderTabs();
}

void KitchenBoard::orderTabs() {
    // A widget made later joins the end of the window's focus chain, and a remade card would be
    // reached last; the chain is set again from the first chip on.
    QWidget* last = nullptr;
    const auto follow = [&last](QWidget* control) {
        // Controls that Tab does not stop at are left out of the chain.
        if (!(control->focusPolicy() & Qt::TabFocus)) return;
        // Each call links one pair, so the whole order comes from going through the controls from
        // first to last.
        if (last) QWidget::setTabOrder(last, control);
        last = control;
    };
    for (QAbstractButton* chip : chips_->findChildren<QAbstractButton*>()) follow(chip);
    for (const Card& card : cards_)
        for (QAbstractButton* control : card.widget->findChildren<QAbstractButton*>()) follow(control);
}

void KitchenBoard::fill() {
    // Nothing is read for a hidden page; the show event calls this again.
    if (!more_ || !page_->isVisible()) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Maximum minus value is the distance left below the view. With a maximum of 2000 and a view
    // 800 high, position 900 leaves 1100 and nothing happens, while position 1300 leaves 700 and
    // the next rows are made.
    if (bar->maximum() - bar->value() > scroll_->viewport()->height()) return;
    for (int i = 0; i < pageRows * columns_; ++i) {
        const std::optional<Shown> next = more_();
        if (!next) {
            more_ = nullptr;
            break;
        }
        cards_.append(makeCard(*next));
    }
    // Blanks that ended the previous last row give their cells to the new cards here. The taller
    // content then changes the scroll range, which calls fill() again.
    place();
}

// Tries the places in order: a ticket near the one just stepped, the chip just chosen, the same
// control in a remade card, the earlier spot on the page, and last the checked status chip.
// Replaced cards are removed only after the first three have been tried.
void KitchenBoard::placeFocus(const FocusSpot& spot, const QList<QWidget*>& gone, bool chipLost) {
    // Both hints are taken and cleared together, so they cannot pull the keyboard away in a later,
    // unrelated refresh.
    const QList<qint64> next = std::exchange(nextTickets_, {});
    const QString chosen = std::exchange(chipAfter_, {});
    QWidget* target = nullptr;
    for (qint64 sequence : next) {
        QWidget* card = cardOf(sequence);
        if (!card) continue;
        // The advance button carries the bare ticket number in its name. A card without one, such
        // as a ready pickup order, offers its first focusable control instead.
        auto* step = card->findChild<QWidget*>(QStringLiteral("kitchen-%1").arg(sequence));
        if ((target = step ? step : firstFocusable(card))) break;
    }
    if (!target && !chosen.isEmpty()) target = chips_->findChild<QWidget*>(chosen);
    // The keyboard in a card made again goes to the same control of the new card, before the old one
    // goes and could hand it elsewhere.
    const QWidget* focus = page_->window()->focusWidget();
    const auto lost = std::find_if(gone.begin(), gone.end(), [focus](const QWidget* card) {
        return focus && card->isAncestorOf(focus);
    });
    // Only when no step and no chip choice has asked for the keyboard, since those say where the
    // work goes on.
    if (!target && lost != gone.end() && next.isEmpty() && chosen.isEmpty()) {
        static const QString prefix = QStringLiteral("kitchen-card-");
        // The old card's name holds its ticket number: "kitchen-card-12" without the prefix gives
        // 12, by which the new card is found.
        if (QWidget* again = cardOf((*lost)->objectName().mid(prefix.size()).toLongLong());
            again && FocusSpot::inside(*lost).restoreIn(again))
            target = QApplication::focusWidget();
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
    // Hidden at once so that they vanish together with the change, and deleted later so that
    // events still under way for them can finish.
    for (QWidget* card : gone) {
        card->hide();
        card->deleteLater();
    }
    if (target) return;
    const bool moved = chipLost || lost != gone.end();
    // Done if the keyboard was not on anything replaced, or if its earlier spot could be restored.
    // After a step or a chip choice whose targets are all missing, the fallback below is used
    // instead.
    if (next.isEmpty() && chosen.isEmpty() && (!moved || spot.restoreIn(page_))) return;
    // The ticket left the board, and none is around it: the filter in use.
    for (QPushButton* chip : chips_->findChildren<QPushButton*>())
        if (chip->isChecked() && chip->objectName().startsWith(QLatin1String("kitchen-status-"))) {
            chip->setFocus(Qt::OtherFocusReason);
            return;
        }
}

QWidget* KitchenBoard::card(const RestaurantController::KitchenTicket& ticket, KitchenStatus shown) {
    // Account, order and filter are copied because the button handlers use them after this call
    // has returned, as the card showed them.
    const RestaurantAccountPtr account = ticket.account;
    const KitchenOrderPtr order = ticket.order;
    const std::optional<qint64> filter = stationFilter_;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(textLine(account->label(), body, PosColors::onSurface, 20, QFont::DemiBold), 1);
    head->addWidget(new StatusPill(displayLabel(shown), kitchenTone(shown), body), 0, Qt::AlignTop);
    column->addLayout(head);

    // The heading says "Refação" for a production-only order, except on a counter copy, where it
    // stays "Pedido".
    const bool remake = order->productionOnly && !account->counterCopy;
    column->addWidget(mutedLine((remake ? QStringLiteral("Refação") : QStringLiteral("Pedido")) +
                                    QLatin1Char(' ') + orderNumber(order->sequence) + QStringLiteral(" · ") +
                                    timeLabel(order->at),
                                body));
    if (!account->customer.isEmpty()) column->addWidget(textLine(account->customer, body));
    // One row for each station, since the pill above has room for a single status only. Under a
    // station filter the pill already shows that station's step.
    if (!filter && order->routing.size() > 1)
        for (const auto& [id, step] : order->routing) {
            const std::optional<PrepStation> station = controller_.configuration().station(id);
            column->addWidget(textLine((station ? station->name : QStringLiteral("Produção")) +
                                           QStringLiteral(" · ") + displayLabel(step),
                                       body, PosColors::onSurface, 13));
        }
    for (const json::object& entry : controller_.kitchenIssues(order->sequence))
        column->addWidget(
            textLine(jsonText(entry, "type") + QStringLiteral(" · ") + jsonText(entry, "detail"), body,
                     PosColors::caution, 13, QFont::Medium));

    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #DCE4E0; border: none;"));
    column->addWidget(divider);
    // Under a station filter the card lists only the items that station prepares.
    for (const TableItemPtr& item : filter ? order->forStation(*filter) : order->items)
        column->addWidget(new RestaurantLine(item, false, body));

    if (const std::optional<QString> action = actionLabel(*account, *order, filter, shown)) {
        auto* advance = officeButton(*action, "filled", body);
        advance->setObjectName(QStringLiteral("kitchen-%1").arg(order->sequence));
        const qint64 sequence = order->sequence;
        connect(advance, &QPushButton::clicked, this, [this, account, order, filter, sequence] {
            // The keyboard goes on to the next ticket: those after this one, then those before.
            const auto at = std::find_if(cards_.begin(), cards_.end(),
                                         [sequence](const Card& card) { return card.sequence == sequence; });
            // Nearest first on each side: with cards 10, 11, 12, 13 and a click on 12, the list
            // becomes 13, 11, 10, 12. The ticket itself comes last, for when it is the only one
            // left on the board.
            nextTickets_.clear();
            // The checks on at cover a ticket that is no longer among the cards; both loops then
            // add nothing.
            for (auto it = at; at != cards_.end() && ++it != cards_.end();) nextTickets_.append(it->sequence);
            for (auto it = at; it != cards_.begin() && at != cards_.end();)
                nextTickets_.append((--it)->sequence);
            nextTickets_.append(sequence);
            // The list above has to be complete before this call, which may lead to a request()
            // through the listener.
            controller_.advance(account, order, filter);
            // A step refused changes nothing: no later rebuild may take the keyboard for it.
            if (!queued_ && !dirty_) nextTickets_.clear();
        });
        column->addWidget(advance);
    }

    auto* tools = new QHBoxLayout;
    tools->setSpacing(8);
    const std::optional<qint64> station = cardStation(*order, filter);
    if (station) {
        auto* print = new QToolButton(body);
        print->setObjectName(QStringLiteral("kitchen-print-%1").arg(order->sequence));
        print->setIcon(materialIconImage(u"print", QColor(PosColors::primary), 22));
        print->setIconSize(QSize(22, 22));
        print->setToolTip(QStringLiteral("Imprimir pedido da praça"));
        print->setAccessibleName(print->toolTip());
        print->setAutoRaise(true);
        print->setFixedSize(40, 40);
        // The whole ticket is copied into the handler, so it prints what this card showed.
        const RestaurantController::KitchenTicket held = ticket;
        const qint64 id = *station;
        // Goes through nested() because printing may open a dialog, during which neither this
        // button nor its card may be replaced.
        connect(print, &QToolButton::clicked, this,
                [this, held, id] { nested([&] { printKitchenTicket(page_, controller_, held, id); }); });
        tools->addWidget(print);
    }
    auto* issueButton = officeButton(QStringLiteral("Registrar ocorrência"), "text", body);
    issueButton->setObjectName(QStringLiteral("kitchen-issue-%1").arg(order->sequence));
    const qint64 sequence = order->sequence;
    // The number is enough here, as the issue is recorded against the ticket's sequence and not
    // against one state of the order.
    connect(issueButton, &QPushButton::clicked, this, [this, sequence] { issue(sequence); });
    tools->addWidget(issueButton);
    if (station) {
        auto* loss = officeButton(QStringLiteral("Registrar perda"), "text", body);
        loss->setObjectName(QStringLiteral("kitchen-waste-%1").arg(order->sequence));
        const qint64 id = *station;
        connect(loss, &QPushButton::clicked, this, [this, sequence, id] { waste(sequence, id); });
        tools->addWidget(loss);
    }
    tools->addStretch(1);
    column->addLayout(tools);

    auto* card = new TicketCard(new SurfacePanel(body));
    // placeFocus() reads the ticket number back from this name, so the prefix must match the one
    // it removes.
    card->setObjectName(QStringLiteral("kitchen-card-%1").arg(order->sequence));
    return card;
}

void KitchenBoard::issue(qint64 sequence) {
    std::optional<QStringList> answer;
    const QList<OperationField> fields{
        {.label = QStringLiteral("Ocorrência"),
         .initial = QStringLiteral("Atraso"),
         .options = {QStringLiteral("Atraso"), QStringLiteral("Item indisponível"),
                     QStringLiteral("Substituição confirmada")},
         .required = true},
        {.label = QStringLiteral("Detalhes"), .required = true}};
    // False means that the page, and this board with it, is gone: return without touching any
    // member.
    if (!nested([&] { answer = showOperationForm(page_, QStringLiteral("Registrar ocorrência"), fields); }))
        return;
    if (!answer) return;
    // Answers come in the order of the fields, type first and details second. Recording happens
    // after nested() has returned, so the resulting notice can schedule a refresh in the usual
    // way.
    controller_.recordKitchenIssue(sequence, answer->at(0), answer->at(1));
}

// Asks in two steps, first the product and then the amount, because the second form's title and
// unit depend on the product chosen.
void KitchenBoard::waste(qint64 sequence, qint64 station) {
    QList<Product> candidates;
    QStringList keys;
    // Only products whose stock is tracked can be written off, and services are left out.
    for (const Product& product : controller_.management().products())
        if (product.tracksStock && product.unit != ProductUnit::service) {
            candidates.append(product);
            // Entry i of keys describes entry i of candidates; the choice is turned back into a
            // product by that position. The code tells apart products with the same name.
            keys.append(product.name + QStringLiteral(" · ") + product.code);
        }
    // Also guarantees that keys.first() below has an entry to return.
    if (candidates.isEmpty()) {
        posMessage(page_, QStringLiteral("Cadastre um produto para registrar a perda."));
        return;
    }
    std::optional<QStringList> choice;
    const QList<OperationField> pick{{.label = QStringLiteral("Insumo ou produto"),
                                      .initial = keys.first(),
                                      .options = keys,
                                      .required = true}};
    if (!nested([&] {
            choice = showOperationForm(page_, QStringLiteral("Registrar perda de preparo"), pick,
                                       QStringLiteral("Informar perda"));
        }))
        return;
    if (!choice) return;
    const qsizetype index = keys.indexOf(choice->at(0));
    // A choice that matches none of the offered keys ends the flow without recording anything.
    if (index < 0) return;
    const Product product = candidates.at(index);

    std::optional<QStringList> loss;
    const QList<OperationField> fields{
        {.label = QStringLiteral("Quantidade perdida (") + unitLabel(product.unit) + QLatin1Char(')'),
         .required = true,
         .numeric = true},
        {.label = QStringLiteral("Motivo"), .required = true, .maxLength = TextLimit::reason}};
    if (!nested([&] {
            loss = showOperationForm(page_, product.name, fields, QStringLiteral("Baixar do estoque"));
        }))
        return;
    if (!loss) return;
    // Text that cannot be read as a quantity in the product's unit is passed on as 0.
    const qint64 quantity = parseQuantity(loss->at(0), product.unit).value_or(0);
    // Looked up again by number, because the order may have changed or gone while the two forms
    // were open. A missing order and a refused loss both end in the same message.
    const KitchenOrderPtr order = tickets_.find(controller_, sequence);
    if (!order || !controller_.reporting().recordWaste(order, station, product.code, quantity, loss->at(1)))
        posMessage(page_, QStringLiteral("Confira a quantidade e o saldo em estoque."));
}

}  // namespace

KitchenPage::KitchenPage(RestaurantController& controller, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kitchen"));
    // The board makes itself a child of the page, so it is deleted along with it and no pointer
    // needs to be kept.
    new KitchenBoard(this, controller);
}
