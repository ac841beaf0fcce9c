/*
 * Shows kitchen tickets as a scrolling grid of cards, filtered by station and status, with buttons
 * that advance an order, print its ticket, log an issue or record a stock loss. KitchenBoard
 * listens to the RestaurantController: notifications, filter clicks and changes of column count go
 * through request(), which defers to rebuild(), which replaces the chips and cards with new ones
 * made from controller_.tickets(). Card actions that open a form or a print run inside nested(),
 * which holds rebuilds back until they finish and tells the caller whether the board still exists.
 * RestaurantLine, kitchenTone and printKitchenTicket work without the board, from their arguments
 * alone.
 */
#include "pos/management.h"
#include "ui/register/documents.h"
#include "ui/common/format.h"
#include "ui/management/management_parts.h"
#include "ui/common/operation_form.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/restaurant/paged_rows.h"
#include "ui/restaurant/kitchen_page.h"
#include "ui/restaurant/restaurant_line.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Used both between the cards of a row and between the rows, so the grid has equal gutters both
// ways.
constexpr int cardGap = 12;

QLabel* textLine(const QString& text, QWidget* parent, QRgb colour = PosColors::onSurface, int pixelSize = 14,
                 QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Notes, customer names and issue details are free text, so plain format keeps a typed "<b>"
    // on screen as written instead of letting the label read it as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel paints its text with the WindowText role, so the colour goes there; the palette is
    // copied, changed and set back because palette() returns a const reference.
    palette.setColor(QPalette::WindowText, QColor(colour));
    label->setPalette(palette);
    return label;
}

QLabel* mutedLine(const QString& text, QWidget* parent) {
    return textLine(text, parent, PosColors::muted, 13);
}

QStringList addonNames(const TableItem& item) {
    QStringList names;
    for (const MenuAddon& addon : item.addons) names.append(addon.name);
    return names;
}

// The stored quantity as typed in the kitchen: 450 g of a kilogram item reads 450.
QString quantityAndName(const TableItem& item) {
    // An item without a menu entry still gets its quantity: 2 with no menu reads "2 × " and
    // nothing after it.
    return QString::number(item.quantity) + QStringLiteral(" × ") + (item.menu ? item.menu->name : QString());
}

// The status a card shows: one station's step under a station filter, else the whole order's.
std::optional<KitchenStatus> shownStatus(const KitchenOrder& order, std::optional<qint64> station) {
    if (!station) return order.status();
    // Empty when the order has no step at that station; rebuild() takes this as the sign to leave
    // the ticket off the board.
    return order.routing.get(*station);
}

// The station a card's print and loss act on: the filter, else the order's only station.
std::optional<qint64> cardStation(const KitchenOrder& order, std::optional<qint64> filter) {
    if (filter) return filter;
    if (order.routing.size() == 1) return order.routing.begin()->first;
    // Several stations and no filter leave the choice open, so card() shows neither the print nor
    // the loss button.
    return std::nullopt;
}

// Picks the text of the card's main button, or nothing when the card should have no such button.
// The result depends on the shown status, but an unfiltered card also looks at each station's own
// step.
std::optional<QString> actionLabel(const RestaurantAccount& account, const KitchenOrder& order,
                                   std::optional<qint64> filter, KitchenStatus shown) {
    KitchenStatus status = shown;
    // Without a filter, one queued station is enough to offer the start of preparation. With
    // station 1 ready and station 2 queued the label is "Iniciar preparo", whatever status the
    // whole order reports.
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
            // The card then has no advance button, while its other tools stay available.
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// An absent value reads as an empty string, so comparisons such as those on print attempts simply
// fail to match and callers need no separate check.
QString jsonText(const json::object& object, std::string_view key) {
    return optionalString(object, key).value_or(QString());
}

}  // namespace

// Ready and served share the good tone, so the pill's text is what tells them apart. The switch
// lists the states without a default, which lets a compiler warn when a new state is added; the
// final return covers a value outside the list.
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
    return StatusTone::neutral;
}

// One item as a small column: quantity and name first, then a muted or red line for each detail
// that is present. With priced set, the first line is a SummaryRow carrying the subtotal;
// otherwise it is larger text with 8 pixels below it to separate the items on a kitchen card.
RestaurantLine::RestaurantLine(const TableItemPtr& item, bool priced, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, priced ? 0 : 8);
    column->setSpacing(2);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // A null item leaves an empty widget with its layout in place, so callers may add it like any
    // other line.
    if (!item) return;
    if (priced)
        column->addWidget(new SummaryRow(quantityAndName(*item), item->subtotalCents(), false, this));
    else
        column->addWidget(textLine(quantityAndName(*item), this, PosColors::onSurface, 16, QFont::Medium));
    if (const QStringList names = addonNames(*item); !names.isEmpty())
        column->addWidget(mutedLine(names.join(QStringLiteral(", ")), this));
    if (!item->note.isEmpty()) column->addWidget(mutedLine(item->note, this));
    if (item->seat) column->addWidget(mutedLine(QStringLiteral("Pessoa %1").arg(*item->seat), this));
    // The reason is dereferenced directly, so this relies on canceled() being true only when a
    // reason is set; printKitchenTicket relies on the same rule.
    if (item->canceled())
        column->addWidget(
            textLine(QStringLiteral("Cancelado · ") + *item->reason, this, PosColors::error, 13));
}

// Builds the ticket as lines of text and hands it to showDocument. A ticket lacking its order or
// account prints nothing. Without a station, or with one that is no longer configured, the title
// falls back to "Produção" and no paper width is passed.
void printKitchenTicket(QWidget* context, RestaurantController& controller,
                        const RestaurantController::KitchenTicket& ticket, std::optional<qint64> station) {
    if (!ticket.order || !ticket.account) return;
    const KitchenOrder& order = *ticket.order;
    const qint64 stationId = station.value_or(0);
    const std::optional<PrepStation> prep =
        station ? controller.configuration().station(*station) : std::optional<PrepStation>();

    PrintableDocument document;
    // The name doubles as the key for finding earlier prints below, so its format must stay
    // stable. Order 12 at station 3 gives "comanda-12-praca-3", and the same order at station 4
    // counts as a different document.
    document.fileName = QStringLiteral("comanda-%1-praca-%2").arg(order.sequence).arg(stationId);
    document.title = (prep ? prep->name : QStringLiteral("Produção")) + QStringLiteral(" · Pedido ") +
                     orderNumber(order.sequence);

    // Looks for an earlier attempt with the same document name that was sent to the printer.
    // Attempts with another status do not count, so after a failed one the next print is still not
    // marked "Segunda via".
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
        if (item->canceled()) document.lines.append(QStringLiteral("Cancelado · ") + *item->reason);
    }
    showDocument(context, document, controller.management(),
                 prep ? std::optional<int>(int(prep->width)) : std::nullopt);
}

// ---- the board -------------------------------------------------------------------------------------

namespace {

// Rebuilds the board once per burst of notifications, and never while a flow started from one
// of its cards waits for a dialog: the card and its handler must outlive the dialog.
class KitchenBoard : public QObject {
  public:
    KitchenBoard(KitchenPage* page, RestaurantController& controller);
    ~KitchenBoard() override;

    // Asks for a rebuild soon. Safe to call from a chip's or card's own click handler, since the
    // widgets are replaced on a later turn of the event loop.
    void request();
    // Replaces chips and cards at once. Apart from the constructor, the board reaches it through
    // request(), which checks visibility and open dialogs first.
    void rebuild();
    // Runs work with rebuilds held back; false when the page went away meanwhile.
    bool nested(const std::function<void()>& work);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* chipRow(const QList<QWidget*>& chips);
    QWidget* card(const RestaurantController::KitchenTicket& ticket, KitchenStatus shown);
    void issue(qint64 sequence);
    void waste(qint64 sequence, qint64 station);
    // The order as the engine holds it now; a step replaces the record a card was built from.
    KitchenOrderPtr currentOrder(qint64 sequence) const;
    // Thresholds are in pixels of the scroll viewport: 1050 gives three columns, 1049 and 660 give
    // two, 659 gives one.
    int columnsFor(int width) const { return width >= 1050 ? 3 : width >= 660 ? 2 : 1; }

    KitchenPage* page_;
    RestaurantController& controller_;
    Observable::Handle listener_;
    QScrollArea* scroll_;
    QVBoxLayout* chipsColumn_;
    QWidget* chips_ = nullptr;
    QWidget* content_ = nullptr;
    // Empty means orders in progress, that is everything except served and cancelled, rather than
    // every status.
    std::optional<KitchenStatus> statusFilter_;
    std::optional<qint64> stationFilter_;
    // The column count of the last rebuild; a resize asks for a new one only when columnsFor()
    // gives a different number.
    int columns_ = 0;
    // How many nested() calls are running. Above zero, no rebuild may start.
    int depth_ = 0;
    // A rebuild was asked for while it could not run. It is paid off when the page is shown or the
    // outermost nested() ends.
    bool dirty_ = false;
    // A zero-delay timer is already pending, so further requests before it fires are absorbed by
    // it.
    bool queued_ = false;
};

// The page is the QObject parent, so the board dies with it. The widgets and the event filters are
// set up before the first rebuild, which needs chipsColumn_ and scroll_.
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
    scroll_->viewport()->installEventFilter(this);
    page->installEventFilter(this);
    column->addWidget(scroll_, 1);
    listener_ = controller_.addListener([this] { request(); });
    // Called directly because the page is not visible yet, and request() would merely mark the
    // board dirty.
    rebuild();
}

KitchenBoard::~KitchenBoard() {
    // The listener captures this, so it has to go before the board does. It also means the
    // controller must outlive the page.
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
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        // Conditions are checked again because they can change before the timer fires. In waste(),
        // a rebuild queued after the first form closes can come due inside the second form's event
        // loop; it then becomes dirty_ instead of removing the card.
        if (depth_ > 0 || !page_->isVisible()) {
            dirty_ = true;
        } else {
            dirty_ = false;
            rebuild();
        }
    });
}

bool KitchenBoard::nested(const std::function<void()>& work) {
    // The work may run an event loop in which the page is destroyed, and this board with it. The
    // guarded pointer is a local, so it can still be tested then, whereas touching depth_ or
    // another member would not be valid.
    QPointer<KitchenPage> alive = page_;
    ++depth_;
    work();
    if (!alive) return false;
    --depth_;
    if (depth_ == 0 && dirty_) {
        // Cleared before asking again; if the page is hidden by now, request() sets it back and
        // the next show event picks it up.
        dirty_ = false;
        request();
    }
    return true;
}

// Watches the page for being shown and the viewport for width changes. It only reacts and passes
// the event on, so normal handling still takes place.
bool KitchenBoard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Show && dirty_ && depth_ == 0) request();
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        columnsFor(scroll_->viewport()->width()) != columns_)
        request();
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
    // Room for the scroll bar is added to the chips' own height, so its appearance does not cover
    // them: chips of 36 with a bar of 14 give a fixed height of 50.
    area->setFixedHeight(row->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
    return area;
}

void KitchenBoard::rebuild() {
    // Chips: station filter (with two or more stations), then status.
    if (chips_) chips_->deleteLater();
    chips_ = new QWidget(page_);
    auto* chipsLayout = new QVBoxLayout(chips_);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->setSpacing(8);
    const QList<PrepStation> stations = controller_.configuration().stations();
    // A station removed from the configuration would otherwise stay as a filter with no chip of
    // its own to show it.
    if (stationFilter_ && !controller_.configuration().station(*stationFilter_)) stationFilter_.reset();
    if (stations.size() > 1) {
        QList<QWidget*> row;
        auto* all = officeChip(QStringLiteral("Todas as praças"), !stationFilter_);
        all->setObjectName(QStringLiteral("kitchen-station-all"));
        connect(all, &QPushButton::clicked, this, [this] {
            stationFilter_.reset();
            request();
        });
        row.append(all);
        for (const PrepStation& station : stations) {
            auto* chip = officeChip(station.name, stationFilter_ == station.id);
            chip->setObjectName(QStringLiteral("kitchen-station-%1").arg(station.id));
            const qint64 id = station.id;
            connect(chip, &QPushButton::clicked, this, [this, id] {
                stationFilter_ = id;
                request();
            });
            row.append(chip);
        }
        chipsLayout->addWidget(chipRow(row));
    }
    {
        QList<QWidget*> row;
        auto* progress = officeChip(QStringLiteral("Em andamento"), !statusFilter_);
        progress->setObjectName(QStringLiteral("kitchen-status-all"));
        connect(progress, &QPushButton::clicked, this, [this] {
            statusFilter_.reset();
            request();
        });
        row.append(progress);
        for (KitchenStatus status : enumValues<KitchenStatus>()) {
            auto* chip = officeChip(displayLabel(status), statusFilter_ == status);
            chip->setObjectName(
                QStringLiteral("kitchen-status-") +
                QString::fromLatin1(enumName(status).data(), qsizetype(enumName(status).size())));
            connect(chip, &QPushButton::clicked, this, [this, status] {
                statusFilter_ = status;
                request();
            });
            row.append(chip);
        }
        chipsLayout->addWidget(chipRow(row));
    }
    chipsColumn_->addWidget(chips_);

    // Tickets passing both filters, in ticket order. Served and cancelled tickets pile up with the
    // history, so cards are made a row of the grid at a time as the list is scrolled.
    QList<std::pair<RestaurantController::KitchenTicket, KitchenStatus>> shownTickets;
    for (const RestaurantController::KitchenTicket& ticket : controller_.tickets()) {
        const std::optional<KitchenStatus> shown = shownStatus(*ticket.order, stationFilter_);
        if (!shown) continue;
        // A chosen status must match exactly; without one, served and cancelled tickets are
        // dropped. Under a station filter the comparison uses that station's step, so an order can
        // be ready here while another station still prepares it.
        if (statusFilter_ ? *shown != *statusFilter_
                          : (*shown == KitchenStatus::served || *shown == KitchenStatus::canceled))
            continue;
        shownTickets.append({ticket, *shown});
    }

    const int width = scroll_->viewport()->width();
    columns_ = columnsFor(width);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    if (shownTickets.isEmpty()) {
        auto* empty =
            new EmptyState(QStringLiteral("restaurant"), QStringLiteral("Nenhum pedido nesta etapa"));
        empty->setObjectName(QStringLiteral("kitchen-empty"));
        auto* panel = new SurfacePanel(empty);
        panel->setMinimumHeight(220);
        layout->addWidget(panel);
    } else {
        // Equal stretch splits the width as (width - gaps) / columns; a card's own minimum must
        // not push its column wider.
        auto next = std::make_shared<qsizetype>(0);
        const int columns = columns_;
        PagedRows::Next gridRow = [this, shownTickets, next, columns]() -> QWidget* {
            if (*next >= shownTickets.size()) return nullptr;
            auto* row = new QWidget;
            auto* cells = new QHBoxLayout(row);
            cells->setContentsMargins(0, 0, 0, 0);
            cells->setSpacing(cardGap);
            for (int c = 0; c < columns; ++c) {
                QWidget* cell = nullptr;
                if (*next < shownTickets.size()) {
                    const auto& [ticket, shown] = shownTickets.at((*next)++);
                    cell = card(ticket, shown);
                } else {
                    // Blank cells fill the last row so that its cards keep the same width as those
                    // above.
                    cell = new QWidget;
                }
                cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                cells->addWidget(cell, 1, Qt::AlignTop);
            }
            return row;
        };
        layout->addWidget(new PagedRows(std::move(gridRow), nullptr, cardGap, 3));
    }
    layout->addStretch(1);
    const int scrolled = scroll_->verticalScrollBar()->value();
    if (content_) content_->deleteLater();
    content_ = content;
    // setWidget() deletes the widget it replaces immediately. Taking the old content out first
    // leaves its removal to deleteLater().
    scroll_->takeWidget();
    scroll_->setWidget(content);
    // The scroll range is not settled until the new content has been laid out, so the old position
    // is restored one turn later. The bar limits it to the new range if the list got shorter.
    QTimer::singleShot(0, scroll_, [bar = scroll_->verticalScrollBar(), scrolled] { bar->setValue(scrolled); });
}

QWidget* KitchenBoard::card(const RestaurantController::KitchenTicket& ticket, KitchenStatus shown) {
    const RestaurantAccountPtr account = ticket.account;
    const KitchenOrderPtr order = ticket.order;
    // Copied so that the advance button acts on the station this card was built for, even if the
    // filter changes before the board is rebuilt.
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

    // A production-only order counts as a remake unless its account is a counter copy, which is
    // labelled as an ordinary order.
    const bool remake = order->productionOnly && !account->counterCopy;
    column->addWidget(mutedLine((remake ? QStringLiteral("Refação") : QStringLiteral("Pedido")) +
                                    QLatin1Char(' ') + orderNumber(order->sequence) + QStringLiteral(" · ") +
                                    timeLabel(order->at),
                                body));
    if (!account->customer.isEmpty()) column->addWidget(textLine(account->customer, body));
    // The pill shows one status for the whole order, so an unfiltered order with several stations
    // also lists each station's step.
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
    for (const TableItemPtr& item : filter ? order->forStation(*filter) : order->items)
        column->addWidget(new RestaurantLine(item, false, body));

    if (const std::optional<QString> action = actionLabel(*account, *order, filter, shown)) {
        auto* advance = officeButton(*action, "filled", body);
        advance->setObjectName(QStringLiteral("kitchen-%1").arg(order->sequence));
        // Runs outside nested(); a notification raised by the step reaches request(), so this
        // button is not deleted during its own click.
        connect(advance, &QPushButton::clicked, this,
                [this, account, order, filter] { controller_.advance(account, order, filter); });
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
        const RestaurantController::KitchenTicket held = ticket;
        const qint64 id = *station;
        // The ticket and station id are held by value for the life of the button. Capturing them
        // by reference in the inner lambda is fine because nested() runs it before returning.
        connect(print, &QToolButton::clicked, this,
                [this, held, id] { nested([&] { printKitchenTicket(page_, controller_, held, id); }); });
        tools->addWidget(print);
    }
    auto* issueButton = officeButton(QStringLiteral("Registrar ocorrência"), "text", body);
    issueButton->setObjectName(QStringLiteral("kitchen-issue-%1").arg(order->sequence));
    const qint64 sequence = order->sequence;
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

    auto* panel = new SurfacePanel(body);
    panel->setObjectName(QStringLiteral("kitchen-card-%1").arg(order->sequence));
    return panel;
}

// Null when no ticket has that sequence any more, so callers must check the result.
KitchenOrderPtr KitchenBoard::currentOrder(qint64 sequence) const {
    for (const RestaurantController::KitchenTicket& ticket : controller_.tickets())
        if (ticket.order->sequence == sequence) return ticket.order;
    return nullptr;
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
    // The result of nested() comes first: if it is false the board is gone, and controller_ may
    // not be used. An empty answer after that means the form was closed without confirming.
    if (!nested([&] { answer = showOperationForm(page_, QStringLiteral("Registrar ocorrência"), fields); }))
        return;
    if (!answer) return;
    // Answers come in the order of the fields: the kind of issue, then its details.
    controller_.recordKitchenIssue(sequence, answer->at(0), answer->at(1));
}

// Records a stock loss against the order in two forms: first the product, then the quantity and
// reason, since the quantity label needs the chosen product's unit. Leaving either form records
// nothing.
void KitchenBoard::waste(qint64 sequence, qint64 station) {
    QList<Product> candidates;
    // Runs parallel to candidates, so an entry's index in one finds its product in the other. The
    // code in each label keeps products with the same name apart.
    QStringList keys;
    for (const Product& product : controller_.management().products())
        if (product.tracksStock && product.unit != ProductUnit::service) {
            candidates.append(product);
            keys.append(product.name + QStringLiteral(" · ") + product.code);
        }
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
    if (index < 0) return;
    // Copied, so the choice stays the same even if the product list changes while the second form
    // is open.
    const Product product = candidates.at(index);

    std::optional<QStringList> loss;
    const QList<OperationField> fields{
        {.label = QStringLiteral("Quantidade perdida (") + unitLabel(product.unit) + QLatin1Char(')'),
         .required = true,
         .numeric = true},
        {.label = QStringLiteral("Motivo"), .required = true}};
    if (!nested([&] {
            loss = showOperationForm(page_, product.name, fields, QStringLiteral("Baixar do estoque"));
        }))
        return;
    if (!loss) return;
    // Text that cannot be read as a quantity in this unit becomes 0 and is passed on to
    // recordWaste().
    const qint64 quantity = parseQuantity(loss->at(0), product.unit).value_or(0);
    // Fetched after both forms, because the order may have moved on or left the tickets while they
    // were open. A missing order and a refused loss end in the same message.
    const KitchenOrderPtr order = currentOrder(sequence);
    if (!order || !controller_.reporting().recordWaste(order, station, product.code, quantity, loss->at(1)))
        posMessage(page_, QStringLiteral("Confira a quantidade e o saldo em estoque."));
}

}  // namespace

KitchenPage::KitchenPage(RestaurantController& controller, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kitchen"));
    // No pointer is kept: the board makes itself a child of the page, fills it with widgets and is
    // deleted along with it.
    new KitchenBoard(this, controller);
}
