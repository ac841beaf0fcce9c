/*
 * Builds three restaurant pages (orders, menu availability, operation summary), the dialog that
 * collects a new pickup or delivery order, and the status text an order shows in lists. Each page
 * lays out its fixed parts once, hands a PageRebuild the closure that draws the changing part,
 * connects engine notices to it through an EngineWatch and ends with a first request(). set() has
 * to come before that request, since the initial closure draws nothing. A rebuild reads the
 * controller afresh and replaces the old content, so the pages hold no copy of the data that could
 * go stale.
 */
#include "pos/controller.h"
#include "ui/common/format.h"
#include "ui/management/management_parts.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/restaurant/paged_rows.h"
#include "ui/restaurant/menu_availability_page.h"
#include "ui/restaurant/outbound_page.h"
#include "ui/restaurant/restaurant_summary_page.h"
#include "ui/restaurant/settings/restaurant_reports.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Removes the listener when the page goes, so a notice never reaches a deleted page.
class EngineWatch : public QObject {
  public:
    // As a child of owner the watch is deleted by Qt together with the page, so nobody has to keep
    // the pointer that new returns. One watch follows one engine; a page that draws from two, as
    // the summary does, needs two.
    EngineWatch(QObject* owner, Observable& engine, std::function<void()> notice)
        : QObject(owner), engine_(engine), handle_(engine.addListener(std::move(notice))) {}
    ~EngineWatch() override { engine_.removeListener(handle_); }

  private:
    // Held by reference, so the engine has to outlive the page: the destructor still calls
    // removeListener() on it.
    Observable& engine_;
    Observable::Handle handle_;
};

// The page's rebuild, owned by the page so callbacks may hold it by pointer. Engine notices
// rebuild once per burst, and only while the page is shown.
class PageRebuild : public QObject {
  public:
    // shown_ stands between the engine and rebuild_: notice() asks shown_, whose callback then
    // calls rebuild_.request(). The callback captures this and not the present value of rebuild_,
    // so it reaches whatever closure set() has stored since.
    explicit PageRebuild(QWidget* page)
        : QObject(page), page_(page), shown_(new ShownRefresh(page, [this] { rebuild_.request(); })) {}
    // Separate from the constructor because a page's closure may capture the PageRebuild pointer
    // itself, for the handlers of its rows, and that pointer exists only once the object is built.
    void set(std::function<void()> rebuild) { rebuild_ = OfficeRebuild(std::move(rebuild)); }
    // Builds now (the first build).
    void request() { rebuild_.request(); }
    // Engine notices take this path through shown_, while the first build goes straight to
    // rebuild_.request(). A page constructed while still hidden therefore gets its first content
    // without waiting to be shown.
    void notice() { shown_->request(); }
    // Work that may open a dialog: the rows stay put until it returns.
    void run(const std::function<void()>& work) { rebuild_.nested(page_, work); }

  private:
    QWidget* page_;
    // Starts with a closure that does nothing, so a request made before set() draws nothing
    // instead of calling an empty std::function.
    OfficeRebuild rebuild_{[] {}};
    ShownRefresh* shown_;
};

// A page's content is rebuilt whole; the old one is only hidden here and deleted later, since a
// switch or row of it may be the sender of the change that asked for the rebuild.
QVBoxLayout* freshBody(QWidget*& body, QVBoxLayout* host) {
    // body goes in as the old content, null on the first build, and comes out as the new one.
    // Callers keep a QPointer between builds, which cannot bind to this reference, so they pass a
    // plain pointer and store it back afterwards.
    if (body) {
        // Hidden at once because deleteLater() acts only when control is back in the event loop.
        // Until then both bodies sit in the host layout, and a visible old one would take room
        // beside the new one.
        body->hide();
        body->deleteLater();
    }
    body = new QWidget;
    host->addWidget(body, 1);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

// The scroll area takes ownership of content through setWidget(). With widgetResizable on, the
// content follows the width of the viewport, so wrapped labels reflow, and it fills spare height,
// which the stretch at the end of each list then absorbs.
QScrollArea* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// Wraps, so a long text grows downward instead of widening the page. It is transparent to the
// mouse because listRow lays it over a button, which then receives the press and the hover itself.
QLabel* mutedLine(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #5f6368;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A tappable list row: icon, title over subtitle, and an element at the end.
QPushButton* listRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing) {
    // The row is a real button with labels laid out inside it, so clicks and keyboard focus come
    // from QPushButton. It has no text of its own, which is why the title is also set as the
    // accessible name.
    auto* row = new QPushButton;
    row->setProperty("variant", QStringLiteral("text"));
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // trigger a row.
    row->setAutoDefault(false);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    // An empty icon leaves out the glyph and its spacing, so the title starts at the left margin.
    // Account rows use this; digital orders pass an icon.
    if (!icon.isEmpty()) {
        auto* glyph = new QLabel;
        glyph->setPixmap(materialIconPixmap(icon, QColor(0x5f, 0x63, 0x68), 22));
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(glyph);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("row-title"));
    QFont bold = titleLabel->font();
    bold.setWeight(QFont::DemiBold);
    titleLabel->setFont(bold);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    QLabel* sub = mutedLine(subtitle);
    sub->setObjectName(QStringLiteral("row-subtitle"));
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    // trailing may be null. Otherwise the layout makes it a child of the row, and it lets the
    // mouse through so that a tap on the amount or the pill counts as a tap on the row.
    if (trailing) {
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // QPushButton takes its size hint from its own text and icon, both absent here, and not from a
    // layout inside it. Using the layout's hint as the minimum keeps the two text lines from being
    // squeezed into the height of an empty button.
    row->setMinimumHeight(layout->sizeHint().height());
    return row;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #e0e3e1;"));
    return line;
}

QLabel* sectionHeading(const QString& text) {
    auto* heading = new PosHeadingLabel(text);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(16);
    heading->setFont(font);
    return heading;
}

// ---- the "Novo pedido" dialog ---------------------------------------------------------------------
class OutboundDialog : public PosDialog {
  public:
    // Parts are created in the order they appear, since the field helpers append to
    // contentLayout(). Handlers connected early use widgets made further down; that works because
    // they fire only once the dialog is in use. follow() runs last because it needs those widgets
    // to exist.
    OutboundDialog(QWidget* context, RestaurantController& controller)
        : PosDialog(context, QStringLiteral("Novo pedido"), 380), controller_(controller) {
        setObjectName(QStringLiteral("new-order"));
        auto* segments = new QWidget;
        auto* segmentRow = new QHBoxLayout(segments);
        segmentRow->setContentsMargins(0, 0, 0, 0);
        segmentRow->setSpacing(0);
        // A button group is exclusive by default, so clicking the segment already chosen leaves it
        // checked and the dialog does not end up without a mode.
        auto* group = new QButtonGroup(this);
        pickup_ = segmentButton(QStringLiteral("Retirada"), QStringLiteral("order-pickup"));
        delivery_ = segmentButton(QStringLiteral("Entrega"), QStringLiteral("order-delivery"));
        group->addButton(pickup_);
        group->addButton(delivery_);
        segmentRow->addWidget(pickup_, 1);
        segmentRow->addWidget(delivery_, 1);
        contentLayout()->addWidget(segments);
        connect(pickup_, &QPushButton::clicked, this, [this] {
            // The engine keeps no address for pickup, so coming back to delivery starts blank.
            address_->clear();
            setOrigin(SaleMode::pickup);
        });
        connect(delivery_, &QPushButton::clicked, this, [this] { setOrigin(SaleMode::delivery); });

        customer_ = textField(QStringLiteral("Nome do cliente"), QStringLiteral("order-customer"));
        // Two results come back: the framed field, kept so that label and input can be hidden
        // together, and the edit inside it, stored in address_ through the reference argument and
        // used to read the text.
        addressField_ =
            textFieldBox(QStringLiteral("Endereço de entrega"), QStringLiteral("order-address"), address_);
        coverageField_ =
            textFieldBox(QStringLiteral("Bairro ou CEP"), QStringLiteral("order-coverage"), coverage_);
        area_ = mutedLine({});
        area_->setObjectName(QStringLiteral("order-area"));
        contentLayout()->addWidget(area_);
        offerPickup_ = new QPushButton(QStringLiteral("Fora da cobertura · oferecer retirada"));
        offerPickup_->setObjectName(QStringLiteral("offer-pickup"));
        setButtonStyle(offerPickup_, ActionStyle::text);
        connect(offerPickup_, &QPushButton::clicked, this, [this] { setOrigin(SaleMode::pickup); });
        contentLayout()->addWidget(offerPickup_, 0, Qt::AlignLeft);
        channel_ = new QLabel(QStringLiteral("Canal pausado ou fora do horário."));
        channel_->setObjectName(QStringLiteral("order-channel"));
        channel_->setWordWrap(true);
        channel_->setStyleSheet(QStringLiteral("color: #b3261e;"));
        contentLayout()->addWidget(channel_);

        QPushButton* back = addAction(QStringLiteral("Voltar"), ActionStyle::text);
        connect(back, &QPushButton::clicked, this, &QDialog::reject);
        confirm_ = addAction(QStringLiteral("Abrir cardápio"), ActionStyle::filled);
        // ready() is asked again although the button is disabled while it is false. follow() last
        // ran on a keystroke or a change of mode, and what the configuration says about the
        // channel may have changed since then.
        connect(confirm_, &QPushButton::clicked, this, [this] {
            if (ready()) accept();
        });
        // These three texts are what the user can type; the mode arrives through setOrigin(). Any
        // change recomputes the whole state, so no handler has to know which parts depend on it.
        for (QLineEdit* edit : {customer_, address_, coverage_})
            connect(edit, &QLineEdit::textChanged, this, [this] { follow(); });
        follow();
    }

    // The texts go out as typed, since ready() trims only for its tests of emptiness. Call it
    // while the dialog still exists: it reads the widgets.
    OutboundDetails details() const {
        return {origin_, customer_->text(), address_->text(), coverage_->text()};
    }

  private:
    QPushButton* segmentButton(const QString& label, const QString& key) {
        auto* button = new QPushButton(label);
        button->setObjectName(key);
        button->setCheckable(true);
        button->setAutoDefault(false);
        return button;
    }
    QWidget* textFieldBox(const QString& label, const QString& key, QLineEdit*& edit) {
        edit = new QLineEdit;
        edit->setObjectName(key);
        auto* field = new PosField(label, edit);
        contentLayout()->addWidget(field);
        return field;
    }
    // For a field that stays visible in both modes. The box is not returned, as nobody needs to
    // hide it; it remains in the dialog through contentLayout().
    QLineEdit* textField(const QString& label, const QString& key) {
        QLineEdit* edit = nullptr;
        textFieldBox(label, key, edit);
        return edit;
    }

    // Both segments and the pickup offer change the mode through here, so origin_ is not changed
    // without follow() bringing the widgets in line.
    void setOrigin(SaleMode origin) {
        origin_ = origin;
        follow();
    }

    bool delivering() const { return origin_ == SaleMode::delivery; }
    // With no delivery areas configured, coverage is not asked for: the field stays hidden and
    // ready() does not look an area up.
    bool hasAreas() const { return !controller_.configuration().deliveryAreas().isEmpty(); }

    // Both modes need a name that is more than spaces and a channel that accepts the mode; pickup
    // needs nothing else. Delivery also needs an address and, where areas exist, a coverage text
    // that findDeliveryArea() matches. With two areas set up and no match, the last line becomes
    // false || false, so the dialog cannot be confirmed; with no areas it is true || …, and the
    // lookup is skipped.
    bool ready() const {
        const RestaurantConfiguration& config = controller_.configuration();
        if (customer_->text().trimmed().isEmpty() || !config.channelAccepts(origin_)) return false;
        if (!delivering()) return true;
        if (address_->text().trimmed().isEmpty()) return false;
        return !hasAreas() || config.findDeliveryArea(coverage_->text()).has_value();
    }

    // Keeps the fields, the area line and the confirm button in step with what is typed.
    void follow() {
        const RestaurantConfiguration& config = controller_.configuration();
        // In an exclusive group Qt ignores unchecking the checked button, but checking the other
        // one unchecks it, so the pair ends up right whichever mode is new. setChecked() does not
        // emit clicked, so the handlers that called follow() are not run again from here.
        pickup_->setChecked(!delivering());
        delivery_->setChecked(delivering());
        setButtonStyle(pickup_, delivering() ? ActionStyle::outlined : ActionStyle::filled);
        setButtonStyle(delivery_, delivering() ? ActionStyle::filled : ActionStyle::outlined);
        addressField_->setVisible(delivering());
        const bool covering = delivering() && hasAreas();
        coverageField_->setVisible(covering);
        // nullopt stands for two cases, no lookup wanted and no match found. The lines below
        // therefore use covering to tell whether a match was expected. Text left in the coverage
        // field after a change to pickup is not looked up.
        const std::optional<DeliveryArea> area =
            covering ? config.findDeliveryArea(coverage_->text()) : std::nullopt;
        // An area named Centro with 40 minutes reads as Centro, its fee and 40 min, parted by
        // dots. Without a match the previous text stays in the label, which does not show because
        // the label is hidden just below.
        if (area)
            area_->setText(area->name + QStringLiteral(" · ") + money(area->fee) + QStringLiteral(" · ") +
                           QString::number(area->minutes) + QStringLiteral(" min"));
        area_->setVisible(area.has_value());
        // Offered only when the typed text matches no area. An empty field means that nothing has
        // been entered yet, not that the address is out of reach.
        offerPickup_->setVisible(covering && !area && !coverage_->text().trimmed().isEmpty());
        channel_->setVisible(!config.channelAccepts(origin_));
        confirm_->setEnabled(ready());
    }

    RestaurantController& controller_;
    SaleMode origin_ = SaleMode::pickup;
    QPushButton* pickup_;
    QPushButton* delivery_;
    QLineEdit* customer_;
    QLineEdit* address_ = nullptr;
    QLineEdit* coverage_ = nullptr;
    QWidget* addressField_;
    QWidget* coverageField_;
    QLabel* area_;
    QPushButton* offerPickup_;
    QLabel* channel_;
    QPushButton* confirm_;
};

// Installs the layout on page as well as returning it, so use it once per widget: Qt refuses a
// second layout on the same one.
QVBoxLayout* pageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    return layout;
}

}  // namespace

// exec() runs its own event loop, so the caller's page may be gone by the time this returns, and
// the caller has to check that before using it. Nothing is created here: cancelling gives nullopt,
// accepting gives the entries, read before the dialog is destroyed.
std::optional<OutboundDetails> showOutboundDetails(QWidget* context, RestaurantController& controller) {
    OutboundDialog dialog(context, controller);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.details();
}

// The first line that matches wins, so the order is the rule. A cancelled account reads Cancelado
// whatever else is set. A closed and fulfilled account with a value reads Entregue, while the same
// account with tabCents() at 0 passes that line and reads Encerrado. Moving a line changes what
// the lists show.
QString dispatchLabel(const RestaurantAccount& account) {
    if (account.cancel) return QStringLiteral("Cancelado");
    if (account.inTransit) return QStringLiteral("Em rota");
    if (account.fulfilled() && account.tabCents() > 0) return QStringLiteral("Entregue");
    if (account.closed) return QStringLiteral("Encerrado");
    if (account.readyForDispatch()) return QStringLiteral("Pronto");
    const auto any = [&](KitchenStatus status) {
        return std::any_of(account.orders.begin(), account.orders.end(),
                           [status](const KitchenOrderPtr& order) { return order->status() == status; });
    };
    // Preparing is asked before queued. With one order in each state the account reads Em preparo,
    // since work on part of it has begun.
    if (any(KitchenStatus::preparing)) return QStringLiteral("Em preparo");
    if (any(KitchenStatus::queued)) return QStringLiteral("Na fila");
    // Reached when no kitchen order is queued or being prepared. A draft count of 0 gives Sem
    // itens ativos, 1 or more gives Em edição.
    if (account.draftCount() < 1) return QStringLiteral("Sem itens ativos");
    return QStringLiteral("Em edição");
}

// ---- "Pedidos" ----------------------------------------------------------------------------------------
OutboundPage::OutboundPage(RestaurantController& controller, SelectAccount select,
                           std::function<void()> create,
                           std::function<void(const IncomingRestaurantOrderPtr&)> review,
                           std::function<void()> simulate, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("outbound-page"));
    QVBoxLayout* layout = pageLayout(this);
    layout->addWidget(new PageHeading(QStringLiteral("Pedidos")));

    auto* newOrder = officeButton(QStringLiteral("Novo pedido"), "filled");
    newOrder->setObjectName(QStringLiteral("new-order"));
    newOrder->setIcon(materialIconImage(u"add", Qt::white));
    QList<QWidget*> buttons{newOrder};
    QPushButton* simulateButton = nullptr;
    // An empty simulate means the action is not on offer, so no button is made and simulateButton
    // stays null for the check further down.
    if (simulate) {
        simulateButton = officeButton(QStringLiteral("Simular pedido digital"), "outlined");
        simulateButton->setObjectName(QStringLiteral("simulate-order"));
        buttons.append(simulateButton);
    }
    layout->addWidget(officeButtonRow(buttons));

    auto* host = new QWidget;
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SurfacePanel(host), 1);

    // A child of the page, so the raw pointer held by the closure, the row handlers and the
    // buttons stays valid for as long as the page does.
    auto* rebuild = new PageRebuild(this);
    rebuild->set(
        [this, &controller, hostLayout, rebuild, select, review, body = QPointer<QWidget>()]() mutable {
            // body lives in the mutable closure from one build to the next. As a QPointer it turns
            // null by itself if the widget is deleted by other means, so freshBody is not handed a
            // dangling pointer.
            QWidget* old = body.data();
            QVBoxLayout* list = freshBody(old, hostLayout);
            body = old;
            // Digital orders newest first, open orders without a tab number newest first, then the
            // closed ones that are not table visits, newest first; built a page at a time.
            auto incomingRow = [this, rebuild, review](const IncomingRestaurantOrderPtr& order) -> QWidget* {
                QPushButton* row = listRow(
                    QStringLiteral("smartphone"), order->provider + QStringLiteral(" · ") + order->reference,
                    order->customer + QStringLiteral(" · ") + displayLabel(order->status), nullptr);
                row->setObjectName(QStringLiteral("incoming-") + order->key());
                // The handler holds its own copy of the order pointer, so the row still refers to
                // its order after the engine's list has changed. An empty review leaves the row
                // visible but without effect.
                QObject::connect(row, &QPushButton::clicked, this, [rebuild, review, order] {
                    if (review) rebuild->run([&] { review(order); });
                });
                return row;
            };
            auto accountRow = [this, rebuild, select](const RestaurantAccountPtr& account) -> QWidget* {
                // The pill takes the place of the amount when counterCopy is set. The cast is
                // needed because the two arms of the conditional have different pointer types and
                // one of them has to be the common base.
                QWidget* trailing = account->counterCopy
                                        ? static_cast<QWidget*>(new StatusPill(
                                              QStringLiteral("Pago no balcão"), StatusTone::good))
                                        : new MoneyText(account->tabCents());
                QPushButton* row =
                    listRow({}, account->label(),
                            account->customer + QStringLiteral(" · ") + dispatchLabel(*account), trailing);
                row->setObjectName(QStringLiteral("order-") + QString::number(account->number));
                QObject::connect(row, &QPushButton::clicked, this, [rebuild, select, account] {
                    if (select) rebuild->run([&] { select(account); });
                });
                return row;
            };
            // Three lists feed one sequence of rows. The filters sort out what does not belong
            // here: open orders with a tab number and closed accounts that began at a table. A
            // closed account with a tab number still passes the third filter as long as its origin
            // is not a table.
            auto* rows = new PagedRows(chainCursors(
                {listCursor<IncomingRestaurantOrderPtr>(controller.reception().incomingOrders(), false, {},
                                                        incomingRow),
                 listCursor<RestaurantAccountPtr>(
                     controller.openOutbound(), true,
                     [](const RestaurantAccountPtr& account) { return !account->tabNumber; }, accountRow),
                 listCursor<RestaurantAccountPtr>(
                     controller.closedAccounts(), true,
                     [](const RestaurantAccountPtr& account) { return account->origin != SaleMode::table; },
                     accountRow)}));
            // At this point rows has no parent and no place in a layout, so nothing else would
            // free it, and it can be deleted directly instead of through the event loop.
            if (rows->rowCount() == 0) {
                delete rows;
                list->addWidget(new EmptyState(QStringLiteral("delivery_dining"),
                                               QStringLiteral("Nenhum pedido de retirada ou entrega")));
                return;
            }
            // The stretch under the rows takes the spare height. Without it a short list would be
            // pulled apart to fill the panel.
            auto* holder = new QWidget;
            auto* holderLayout = new QVBoxLayout(holder);
            holderLayout->setContentsMargins(0, 0, 0, 0);
            holderLayout->setSpacing(0);
            holderLayout->addWidget(rows);
            holderLayout->addStretch(1);
            list->addWidget(scrolling(holder));
        });
    // Unlike simulate, an empty create does not remove its button; the click then does nothing.
    connect(newOrder, &QPushButton::clicked, this, [rebuild, create = std::move(create)] {
        if (create) rebuild->run(create);
    });
    if (simulateButton)
        connect(simulateButton, &QPushButton::clicked, this, [rebuild, simulate = std::move(simulate)] { rebuild->run(simulate); });
    new EngineWatch(this, controller, [rebuild] { rebuild->notice(); });
    rebuild->request();
}

// ---- "Cardápio" ---------------------------------------------------------------------------------------
MenuAvailabilityPage::MenuAvailabilityPage(RestaurantController& controller, std::function<void()> configure,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("availability-page"));
    QVBoxLayout* layout = pageLayout(this);
    layout->addWidget(new PageHeading(QStringLiteral("Cardápio")));
    auto* rebuild = new PageRebuild(this);
    // An empty configure leaves the button out altogether, and with it the row it would sit in.
    if (configure) {
        auto* button = officeButton(QStringLiteral("Configurar cardápio"), "outlined");
        button->setObjectName(QStringLiteral("configure-menu"));
        connect(button, &QPushButton::clicked, this, [rebuild, configure = std::move(configure)] { rebuild->run(configure); });
        layout->addWidget(officeButtonRow({button}));
    }
    auto* host = new QWidget;
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SurfacePanel(host), 1);

    rebuild->set([this, &controller, hostLayout, body = QPointer<QWidget>()]() mutable {
        QWidget* old = body.data();
        QVBoxLayout* outer = freshBody(old, hostLayout);
        body = old;
        auto* rows = new QWidget;
        auto* list = new QVBoxLayout(rows);
        list->setContentsMargins(12, 8, 12, 8);
        list->setSpacing(4);
        // Read once per build and applied to every switch. Without the permission the switches
        // still show the state but cannot be turned.
        const bool mayTurn = controller.configuration().canManage();
        // One copy of the list serves all sections, so they show the same state of the menu. The
        // inner loop goes through it again for each section: 6 sections and 80 items make 480
        // comparisons. An item whose section is not in menuSections() gets no row.
        const QList<MenuItemPtr> menu = controller.menu();
        for (const QString& section : controller.configuration().menuSections()) {
            QLabel* heading = sectionHeading(section);
            // The gap goes between sections only: the list is still empty when the first heading
            // is placed.
            if (list->count() > 0) list->addSpacing(8);
            list->addWidget(heading);
            for (const MenuItemPtr& item : menu) {
                if (item->sectionName() != section) continue;
                const bool available = controller.isAvailable(item->code);
                auto* row = new QWidget;
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(0, 4, 0, 4);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(2);
                texts->addWidget(new QLabel(item->name));
                texts->addWidget(
                    mutedLine(money(item->price) + QStringLiteral(" · ") +
                              (available ? QStringLiteral("Disponível") : QStringLiteral("Indisponível"))));
                rowLayout->addLayout(texts, 1);
                auto* toggle = new QCheckBox;
                toggle->setObjectName(QStringLiteral("available-") + item->code);
                toggle->setAccessibleName(item->name);
                // Set before the connection below. In the other order, drawing an available item
                // would emit toggled and write the state back to the engine in the middle of the
                // build.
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
    new EngineWatch(this, controller, [rebuild] { rebuild->notice(); });
    rebuild->request();
}

// ---- "Resumo da operação" -----------------------------------------------------------------------------
RestaurantSummaryPage::RestaurantSummaryPage(RestaurantController& controller, SelectAccount select,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("summary-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    QVBoxLayout* layout = pageLayout(content);
    outer->addWidget(scrolling(content));
    layout->addWidget(new PageHeading(QStringLiteral("Resumo da operação")));

    // Panel and heading are made once. A rebuild replaces only the body that freshBody adds below
    // the heading in this same layout; the second panel works the same way.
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

    auto* rebuild = new PageRebuild(this);
    // Both panels are redrawn in one pass, each with its own remembered body. If they shared one,
    // building the second would hide and delete the first.
    rebuild->set([&controller, receiptsLayout, nowLayout, receiptsBody = QPointer<QWidget>(),
                  nowBody = QPointer<QWidget>()]() mutable {
        QWidget* old = receiptsBody.data();
        QVBoxLayout* receipts = freshBody(old, receiptsLayout);
        receiptsBody = old;
        receipts->setSpacing(8);
        PosController& pos = controller.pos();
        // Without a session there is no shift to add up. Saying so avoids a list of zeros that
        // would look like an open shift without sales.
        if (!pos.session()) {
            QLabel* closed = mutedLine(QStringLiteral("Caixa fechado"));
            closed->setObjectName(QStringLiteral("cash-closed"));
            receipts->addWidget(closed);
        } else {
            const OrderedMap<SaleMode, qint64> byOrigin = pos.currentSalesByOrigin();
            // The rows follow this table and not the map, so each origin keeps its place and
            // wording whether or not it has sales.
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
            // Adds up the map itself, not the rows above, so an origin that the table does not
            // list would still count. The sum goes through addSaturated() because overflow of a
            // plain signed addition is undefined.
            for (const auto& entry : byOrigin) total = addSaturated(total, entry.second);
            auto* totalRow = new SummaryRow(QStringLiteral("Total recebido"), total, true);
            totalRow->setObjectName(QStringLiteral("total-received"));
            receipts->addWidget(totalRow);
        }

        old = nowBody.data();
        QVBoxLayout* now = freshBody(old, nowLayout);
        nowBody = old;
        now->setSpacing(6);
        const QList<RestaurantAccountPtr> tables = controller.tables();
        // Open and billing count as being served; available and cleaning do not. Of five tables
        // with two open, one billing and two available, the line shows 3.
        const auto serving =
            std::count_if(tables.begin(), tables.end(), [](const RestaurantAccountPtr& account) {
                return account->status == TableStatus::open || account->status == TableStatus::billing;
            });
        const QList<RestaurantAccountPtr> outbound = controller.outbound();
        // Counts accounts, not kitchen orders: a delivery with three kitchen orders is 1 here and
        // can add up to 3 to the ticket count below.
        const auto openOrders =
            std::count_if(outbound.begin(), outbound.end(),
                          [](const RestaurantAccountPtr& account) { return !account->closed; });
        const QList<RestaurantController::KitchenTicket> tickets = controller.tickets();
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
    new EngineWatch(this, controller, [rebuild] { rebuild->notice(); });
    // The receipts come from the PosController, which has listeners of its own. Both watches ask
    // the same PageRebuild, so a change that both engines announce in one burst does not redraw
    // the page twice.
    new EngineWatch(this, controller.pos(), [rebuild] { rebuild->notice(); });
    rebuild->request();
}
