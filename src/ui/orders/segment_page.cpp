/*
 * Draws the counter orders screen and runs the flows on an order: creating it, adding items,
 * taking payments, moving it through its stages, cancelling and printing. OrdersPage lists the
 * orders inside a SegmentPage; a tap opens an OrderDialog on one of them. The flows are free
 * functions that get the three engines as an OrdersContext, ask through forms, hand the answers to
 * an engine and show a message when it refuses. New state comes back through the listeners that
 * the page and the dialog keep on the orders engine, which make them build their contents again.
 */
#include "ui/orders/segment_page.h"

#include "common/text_limits.h"
#include "ui/common/paged_rows.h"

#include "ui/common/sale_labels.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/cash_opening.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/restaurant_payment.h"
#include "ui/common/flow_layout.h"
#include "ui/common/user_text_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

// The result is also the test of whether an order can still move: OrderDialog offers the advance
// and cancel buttons just when there is a label. Delivered and canceled are the two ends and give
// none.
std::optional<QString> nextStageAction(OrderStage stage) {
    // There is no default case, so compilers that check enum switches can warn when a stage is
    // added and not handled here.
    switch (stage) {
        case OrderStage::proposal:
            return QStringLiteral("Converter em pedido");
        case OrderStage::confirmed:
            return QStringLiteral("Iniciar preparo");
        case OrderStage::picking:
            return QStringLiteral("Marcar pronto");
        case OrderStage::ready:
            return QStringLiteral("Confirmar entrega");
        case OrderStage::delivered:
        case OrderStage::canceled:
            break;
    }
    return std::nullopt;
}

// Reads the order at the moment of printing: customer, stage and due date, then one line for each
// payable item, and the balance last. Order 12 gives the file name pedido-12 and the title Pedido
// #12.
PrintableDocument orderTicket(const CounterOrder& order) {
    QStringList lines{order.customer(), orderStageLabel(order.stage()), dateLabel(order.due())};
    for (const SaleLine& line : order.payableLines()) lines.append(PrintableDocument::lineText(line));
    lines.append(QStringLiteral("Saldo ") + money(order.balance()));
    return {.fileName = QStringLiteral("pedido-%1").arg(order.id()),
            .title = QStringLiteral("Pedido #%1").arg(order.id()),
            .lines = lines,
            .fullPage = true};
}

// ---- SegmentPage ------------------------------------------------------------------------

SegmentPage::SegmentPage(const QString& title, const QList<QWidget*>& actions, const QList<QWidget*>& rows,
                         QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport. With the horizontal bar off, contents have to
    // wrap or shrink, as there is no way to scroll sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(new PageHeading(title, nullptr, body));
    // Without actions the strip is left out altogether, since an empty one would still add the
    // layout's spacing under the heading.
    if (!actions.isEmpty()) {
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("segment-actions"));
        auto* wrap = new FlowLayout(row, 8);
        for (QWidget* action : actions) wrap->addWidget(action);
        layout->addWidget(row);
    }
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("segment-rows"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    // Adding a row to the layout makes it a child of list, so callers may pass widgets without a
    // parent and the page owns them from here on.
    for (QWidget* row : rows) listLayout->addWidget(row);
    layout->addWidget(new SurfacePanel(list, body));
    layout->addStretch(1);
    // The scroll area takes ownership of body, which was created without a parent.
    setWidget(body);
}

// ---- Orders screen ----------------------------------------------------------------------

namespace {

const QString noStockMessage = QStringLiteral("Estoque insuficiente para reservar o pedido.");

// Flows that open further dialogs start from the event loop, never from inside a widget that the
// next refresh replaces.
void later(QObject* context, std::function<void()> step) {
    // The context argument ties the step to that object: if it is destroyed before the event loop
    // gets there, the step is dropped. That is why steps may capture the widget they are posted
    // on.
    QTimer::singleShot(0, context, std::move(step));
}

// Being alive is not enough. A dialog that was closed while a form was up can still exist, and a
// flow must not go on opening windows over it.
bool shown(const QPointer<QWidget>& widget) {
    return widget && widget->isVisible();
}

QString orderLabel(const CounterOrder& order) {
    return QStringLiteral("Pedido #%1").arg(order.id());
}

QLabel* textLabel(const QString& text, QWidget* parent, bool muted = false) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap, parent);
    if (muted) label->setStyleSheet(QStringLiteral("color: #4D6258;"));
    return label;
}

QPushButton* pageButton(const QString& label, PosDialog::ActionStyle style, QWidget* parent = nullptr) {
    auto* button = new QPushButton(label, parent);
    setButtonStyle(button, style);
    return button;
}

// A list row that opens something when tapped (mouse, Enter or Space).
class TapRow : public QFrame {
  public:
    // onTap must hold a function, as it is called without a test. It runs inside the row's own
    // event handlers, so it must not delete the row directly; the page passes one that posts its
    // work through later().
    TapRow(std::function<void()> onTap, QWidget* parent = nullptr)
        : QFrame(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        // StrongFocus lets the row take focus by Tab as well as by click; without focus it would
        // get no key presses.
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which the :hover rule below
        // depends on.
        setAttribute(Qt::WA_Hover);
        // The row's own rules, by a property: its labels are frames too.
        setProperty("tapRow", true);
        // The 2px border is present in the plain state too, but transparent, so focus colours it
        // without shifting the contents.
        setStyleSheet(QStringLiteral("QFrame[tapRow=\"true\"] { border: 2px solid transparent; border-radius: 8px; }"
                                     "QFrame[tapRow=\"true\"]:hover { background: #F1F6F3; }"
                                     "QFrame[tapRow=\"true\"]:focus { border-color: #145D49; }"));
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the row calls the tap off, as with an ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Key_Return is the main key and Key_Enter the one on the keypad, so both are needed.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            onTap_();
            return;
        }
        // Other keys go to the base class, which leaves them to the parent widgets.
        QFrame::keyPressEvent(event);
    }

  private:
    std::function<void()> onTap_;
};

struct OrdersContext {
    // These are references, so copying the struct into a lambda copies no engine. The engines must
    // outlive the page, its dialogs and any posted step.
    OrdersController& orders;
    PosController& pos;
    ManagementController& management;
};

// Declared ahead because the calls form a circle: createOrder opens the dialog of a new order, and
// that dialog's button calls createOrder to add an item.
void showOrder(QWidget* context, OrdersContext engines, const CounterOrderPtr& order);

// Serves two forms. With a null order it asks for customer, delivery and a first item and creates
// an order; with an order it asks for the item alone and adds it. The same item() lambda reads the
// answer for the check and again after the form closes, so both see the same values.
void createOrder(QWidget* context, OrdersContext engines, const CounterOrderPtr& order) {
    QPointer<QWidget> guard(context);
    QList<Product> offered;
    QStringList options;
    for (const Product& product : engines.management.products()) {
        if (product.unit == ProductUnit::service) continue;
        // The two lists grow together, so the position of a label in options finds its product in
        // offered. The lookup takes the first match, so labels have to differ. Services are in
        // neither list.
        offered.append(product);
        options.append(product.code + QStringLiteral(" · ") + product.name);
    }
    // options.first() further down needs at least one entry.
    if (offered.isEmpty()) {
        posMessage(context, QStringLiteral("Cadastre um produto para incluir no pedido."));
        return;
    }
    const QString quantityMessage = QStringLiteral("Confira a quantidade na unidade do produto.");
    const QString freightMessage = QStringLiteral("Confira o valor do frete.");
    const QString refusedMessage = QStringLiteral("Confira o endereço e o saldo em estoque.");
    // Position of the product among the answers. A new order has five fields before it, so product
    // and quantity are answers 5 and 6; for an added item they are 0 and 1. A field added to the
    // block below means changing this 5 too.
    const qsizetype base = order ? 0 : 5;
    const qsizetype quantityField = base + 1;
    QList<OperationField> fields;
    if (!order) {
        fields = {
            {.label = QStringLiteral("Cliente de teste"), .required = true},
            {.label = QStringLiteral("Entrega"),
             .initial = QStringLiteral("Retirada"),
             .options = {QStringLiteral("Retirada"), QStringLiteral("Entrega")}},
            {.label = QStringLiteral("Data (AAAA-MM-DD)"),
             .initial = QDate::currentDate().toString(Qt::ISODate),
             .required = true,
             .validator = [](const QString& text) -> std::optional<QString> {
                 // Moment::parse refuses impossible dates rather than rolling them over.
                 if (Moment::parse(text)) return std::nullopt;
                 return QStringLiteral("Informe uma data válida.");
             },
             .maxLength = TextLimit::shortText},
            {.label = QStringLiteral("Endereço de teste"), .maxLength = TextLimit::address},
            {.label = QStringLiteral("Frete em reais (entrega)"),
             .initial = QStringLiteral("0,00"),
             .required = true,
             .numeric = true,
             .validator = [freightMessage](const QString& text) -> std::optional<QString> {
                 if (parseMoney(text)) return std::nullopt;
                 return freightMessage;
             },
             .maxLength = TextLimit::shortText},
        };
    }
    // These two fields come last in both forms, at base and base + 1.
    fields.append({.label = QStringLiteral("Produto"), .initial = options.first(), .options = options});
    fields.append({.label = QStringLiteral("Quantidade na unidade do produto"),
                   .initial = QStringLiteral("1"),
                   .required = true,
                   .numeric = true,
                   .maxLength = TextLimit::shortText});
    // The product and its quantity, or nothing when the quantity cannot be read in its unit.
    const auto item = [&offered, &options, base](const QStringList& answer) -> std::optional<SaleLine> {
        const Product& product = offered[options.indexOf(answer.at(base))];
        // The text is read in the chosen product's unit, so the same quantity may be accepted for
        // one product and refused for another. Zero and negative amounts count as unreadable.
        const auto quantity = parseQuantity(answer.at(base + 1), product.unit);
        if (!quantity || *quantity <= 0) return std::nullopt;
        return SaleLine{product, *quantity, 0};
    };
    // Reads the five leading fields by position, so it may be called for a new order only. The
    // initialisers follow the order of the struct's members, as C++ requires, and not that of the
    // form. The date and freight validators turn down the texts for which value_or would fall
    // back.
    const auto request = [](const QStringList& answer, const SaleLine& line) {
        return NewCounterOrder{
            .address = answer.at(3),
            .customer = answer.at(0),
            .due = Moment::parse(answer.at(2)).value_or(Moment()),
            .freight = parseMoney(answer.at(4)).value_or(0),
            .origin = answer.at(1) == QStringLiteral("Retirada") ? SaleMode::pickup : SaleMode::delivery,
            .product = line.product,
            .quantity = line.quantity};
    };
    // Returning nothing accepts the form. The captures are references to locals of createOrder,
    // which is fine while the form runs inside this call but rules out keeping the check any
    // longer.
    const FormCheck check = [&](const QStringList& answer) -> std::optional<FormRefusal> {
        const std::optional<SaleLine> line = item(answer);
        // Naming the field ties the message to the quantity. The refusal for a new order names
        // none, because the address or the stock may be the cause.
        if (!line) return FormRefusal{.message = quantityMessage, .field = quantityField};
        if (order) {
            if (engines.orders.canAddLine(order, line->product, line->quantity)) return std::nullopt;
            return FormRefusal{.message = quantityMessage, .field = quantityField};
        }
        if (engines.orders.canCreate(request(answer, *line))) return std::nullopt;
        return FormRefusal{.message = refusedMessage};
    };
    const auto answer =
        showOperationForm(context, order ? QStringLiteral("Adicionar item") : QStringLiteral("Nova encomenda"),
                          fields, QStringLiteral("Salvar"), check);
    // When called from OrderDialog, order is a reference to that dialog's member, so it must not
    // be read once the dialog is gone.
    if (!answer || !shown(guard)) return;

    // The form asked the engine before closing; a refusal now means the stock moved meanwhile.
    const std::optional<SaleLine> line = item(*answer);
    if (!line) return;
    if (order) {
        if (!engines.orders.addLine(order, line->product, line->quantity)) posMessage(context, quantityMessage);
        return;
    }
    // A null result is the engine's refusal; nothing was created and just the message follows.
    const CounterOrderPtr created = engines.orders.create(request(*answer, *line));
    if (!created) {
        posMessage(context, refusedMessage);
        return;
    }
    // Opens the new order at once, so it can be confirmed or given more items. The call returns
    // when that dialog is closed.
    showOrder(context, engines, created);
}

void payOrder(QWidget* context, OrdersContext engines, const CounterOrderPtr& order) {
    QPointer<QWidget> guard(context);
    // Taking money needs an open cash session. Without one the opening form comes first, and
    // giving it up ends the payment as well.
    if (!engines.pos.session()) {
        if (!showCashOpening(context, engines.pos)) return;
    }
    // order is the calling dialog's own member, taken by reference, so the dialog must still be
    // there before the balance is read. The balance is read after the cash opening, not before it.
    if (!shown(guard)) return;
    const auto payment = showRestaurantPayment(context, order->balance(), orderLabel(*order));
    if (!payment || !shown(guard)) return;
    // Saving follows an accepted payment; a refused one leads to the message alone and persists
    // nothing.
    if (engines.orders.receive(order, payment->method, payment->amount, payment->tendered,
                               payment->installments)) {
        // A failed save is reported by the register shell.
        (void)engines.pos.persist();
    } else {
        posMessage(context, QStringLiteral("Confira o caixa e o saldo do pedido."));
    }
}

// The live dialog of one order, rebuilt on every notice of the orders engine.
class OrderDialog : public PosDialog {
  public:
    // The base class is initialised before order_, so title() still reads a valid order before the
    // pointer is moved into the member. The title is set once; a rebuild does not touch it.
    OrderDialog(QWidget* context, OrdersContext engines, CounterOrderPtr order)
        : PosDialog(context, title(*order)), engines_(engines), order_(std::move(order)) {
        setObjectName(QStringLiteral("order-dialog"));
        listener_ = engines_.orders.addListener([this] { rebuild(); });
        rebuild();
    }
    // The listener holds this, so it has to be gone before the dialog is.
    ~OrderDialog() override { engines_.orders.removeListener(listener_); }

  private:
    static QString title(const CounterOrder& order) {
        return QStringLiteral("Pedido #%1 · ").arg(order.id()) + order.customer();
    }

    // Makes the body and the action buttons anew from the order's current state. The old ones are
    // hidden at once but deleted later, because a rebuild can come from inside the click of one of
    // them: the advance button calls advance(), and the engine may give notice before that
    // returns.
    void rebuild() {
        const CounterOrder& order = *order_;
        if (body_) {
            body_->hide();
            body_->deleteLater();
        }
        for (QPushButton* action : actions_) {
            action->hide();
            action->deleteLater();
        }
        // The list holds plain pointers. Left in place, the next rebuild would touch buttons that
        // have been deleted by then.
        actions_.clear();

        body_ = new QWidget(content());
        auto* layout = new QVBoxLayout(body_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* status = new QWidget(body_);
        auto* statusLayout = new QHBoxLayout(status);
        statusLayout->setContentsMargins(0, 0, 0, 0);
        statusLayout->setSpacing(8);
        auto* pill = new StatusPill(orderStageLabel(order.stage()), StatusTone::neutral, status);
        pill->setObjectName(QStringLiteral("order-stage"));
        statusLayout->addWidget(pill);
        auto* when = textLabel(saleChannelLabel(order.origin()) + QStringLiteral(" · ") + dateLabel(order.due()),
                               status, true);
        when->setObjectName(QStringLiteral("order-when"));
        statusLayout->addWidget(when, 1);
        layout->addWidget(status);
        if (!order.address().isEmpty()) {
            auto* address = textLabel(order.address(), body_);
            address->setObjectName(QStringLiteral("order-address"));
            layout->addWidget(address);
        }
        auto* line = new QFrame(body_);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #DCE4E0;"));
        layout->addWidget(line);
        for (const SaleLine& item : order.payableLines()) {
            const QString label = quantityLabel(item.quantity, item.product.unit) + QLatin1Char(' ') +
                                  unitLabel(item.product.unit) + QStringLiteral(" · ") + item.product.name;
            auto* row = new SummaryRow(label, item.subtotalCents(), false, body_);
            row->setObjectName(QStringLiteral("order-line"));
            layout->addWidget(row);
        }
        auto* total = new SummaryRow(QStringLiteral("Total"), order.total(), false, body_);
        total->setObjectName(QStringLiteral("order-total"));
        layout->addWidget(total);
        // The received row is left out until some money has come in.
        if (order.paid() > 0) {
            auto* paid = new SummaryRow(QStringLiteral("Recebido"), order.paid(), false, body_);
            paid->setObjectName(QStringLiteral("order-paid"));
            layout->addWidget(paid);
        }
        auto* balance = new SummaryRow(QStringLiteral("Saldo"), order.balance(), true, body_);
        balance->setObjectName(QStringLiteral("order-balance"));
        layout->addWidget(balance);

        const std::optional<QString> next = nextStageAction(order.stage());
        auto* tools = new QWidget(body_);
        auto* wrap = new FlowLayout(tools, 8);
        // Items can be added while the order is a proposal; from confirmed onwards the button is
        // gone.
        if (order.stage() == OrderStage::proposal) {
            wrap->addWidget(
                flowButton(QStringLiteral("Adicionar item"), tools,
                           [](QWidget* self, OrdersContext engines, const CounterOrderPtr& order) {
                               createOrder(self, engines, order);
                           }));
        }
        // Cancelling is offered while the order can still move and nothing has been received. A
        // ready order without payment shows the button; the same order after a deposit does not,
        // nor does a delivered one.
        if (next && order.paid() == 0) {
            wrap->addWidget(
                flowButton(QStringLiteral("Cancelar pedido"), tools,
                           [](QWidget* self, OrdersContext engines, const CounterOrderPtr& order) {
                               // The question may outlive the dialog, and order refers to the
                               // dialog's member, so both the answer and the guard are tested
                               // before cancel() reads it.
                               QPointer<QWidget> guard(self);
                               const bool confirmed =
                                   confirmPosAction(self, QStringLiteral("Cancelar pedido"),
                                                    QStringLiteral("A reserva dos itens será liberada."),
                                                    QStringLiteral("Cancelar pedido?"), true);
                               if (confirmed && shown(guard)) engines.orders.cancel(order);
                           }));
        }
        wrap->addWidget(flowButton(QStringLiteral("Imprimir pedido"), tools,
                                   [](QWidget* self, OrdersContext engines, const CounterOrderPtr& order) {
                                       showDocument(self, orderTicket(*order), engines.management);
                                   }));
        layout->addWidget(tools);
        contentLayout()->addWidget(body_);
        // On a rebuild the dialog is already visible, and a child added to it then stays hidden
        // until it is shown.
        body_->show();

        auto* close = addAction(QStringLiteral("Fechar"), ActionStyle::text);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        actions_.append(close);
        // A proposal has to become an order before it can be paid. Delivery does not end payment:
        // a delivered order with a balance still shows this button, though it has no advance
        // button any more.
        if (order.stage() != OrderStage::canceled && order.stage() != OrderStage::proposal &&
            order.balance() > 0) {
            auto* pay = addAction(order.paid() == 0 ? QStringLiteral("Receber sinal ou total")
                                                    : QStringLiteral("Receber saldo"),
                                  ActionStyle::outlined);
            pay->setObjectName(QStringLiteral("order-pay"));
            // The payment forms start after this click has been handled, since a rebuild while
            // they are open replaces the button.
            connect(pay, &QPushButton::clicked, this,
                    [this] { later(this, [this] { payOrder(this, engines_, order_); }); });
            actions_.append(pay);
        }
        if (next) {
            auto* advance = addAction(*next, ActionStyle::filled);
            advance->setObjectName(QStringLiteral("order-advance"));
            // Runs straight from the click, without later(). That works because rebuild() puts off
            // deleting the button.
            connect(advance, &QPushButton::clicked, this, [this] {
                // Any refusal by advance() is told as a lack of stock, whatever the stage.
                if (!engines_.orders.advance(order_)) posMessage(this, noStockMessage);
            });
            actions_.append(advance);
        }
        for (QPushButton* action : actions_) action->show();
        // The first rebuild comes from the constructor, before the dialog is shown; later ones may
        // change the height of the contents and need a new fit.
        if (isVisible()) fitContent();
    }

    using Flow = void (*)(QWidget*, OrdersContext, const CounterOrderPtr&);
    // Flow is a plain function pointer, so the lambdas passed in can capture nothing. They get the
    // dialog, the engines and the order as arguments when the posted step runs, and drop out if
    // the dialog is destroyed first.
    QPushButton* flowButton(const QString& label, QWidget* parent, Flow flow) {
        auto* button = pageButton(label, ActionStyle::text, parent);
        connect(button, &QPushButton::clicked, this,
                [this, flow] { later(this, [this, flow] { flow(this, engines_, order_); }); });
        return button;
    }

    OrdersContext engines_;
    // The dialog's own copy of the pointer; the flows borrow it by reference, which is why they
    // check that the dialog is still shown before reading it again.
    CounterOrderPtr order_;
    Observable::Handle listener_ = 0;
    // Null before the first rebuild, which then has no old body to hide.
    QPointer<QWidget> body_;
    QList<QPushButton*> actions_;
};

// Blocks until the dialog is closed; later changes reach it through its listener, not through this
// call.
void showOrder(QWidget* context, OrdersContext engines, const CounterOrderPtr& order) {
    OrderDialog dialog(context, engines, order);
    dialog.exec();
}

}  // namespace

OrdersPage::OrdersPage(OrdersController& orders, PosController& pos, ManagementController& management,
                       QWidget* parent)
    : ScreenArea(parent), orders_(orders), pos_(pos), management_(management) {
    setObjectName(QStringLiteral("orders-page"));
    // The layout has to exist before refreshNow(), because refresh() adds the page to it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A new order's row shows within the engine's notice.
    listen(orders_, {}, Follow::atOnce);
    refreshNow();
}

OrdersPage::~OrdersPage() = default;

// Builds a whole new page from the engine's orders, then puts it in place of the old one at the
// same scroll position.
void OrdersPage::refresh() {
    // Copied into the lambdas below, which run after this function has returned.
    const OrdersContext engines{orders_, pos_, management_};
    auto* create = pageButton(QStringLiteral("Nova encomenda"), PosDialog::ActionStyle::filled);
    create->setObjectName(QStringLiteral("orders-new"));
    create->setIcon(materialIconImage(u"add", QColor(Qt::white), 20));
    connect(create, &QPushButton::clicked, this,
            [this, engines] { later(this, [this, engines] { createOrder(this, engines, nullptr); }); });

    QList<QWidget*> rows;
    // Orders pile up with the history: rows are made a page at a time as the list is scrolled.
    auto makeRow = [this, engines](const CounterOrderPtr& order) -> QWidget* {
        // More rows are made as the list is scrolled, long after refresh() has returned, so
        // makeRow holds its captures by value. The row also keeps its own order pointer, so a tap
        // opens that order even if the list has changed since.
        auto* row = new TapRow([this, engines, order] {
            later(this, [this, engines, order] { showOrder(this, engines, order); });
        });
        row->setObjectName(QStringLiteral("order-%1").arg(order->id()));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(16, 12, 16, 12);
        rowLayout->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = textLabel(QStringLiteral("#%1 · ").arg(order->id()) + order->customer(), row);
        title->setObjectName(QStringLiteral("order-title"));
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        texts->addWidget(title);
        auto* subtitle = textLabel(QStringList{orderStageLabel(order->stage()), saleChannelLabel(order->origin()),
                                               order->due().date().toString(QStringLiteral("dd/MM/yyyy"))}
                                       .join(QStringLiteral(" · ")),
                                   row, true);
        subtitle->setObjectName(QStringLiteral("order-subtitle"));
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto* balance = new MoneyText(order->balance(), {.weight = QFont::DemiBold}, row);
        balance->setObjectName(QStringLiteral("order-row-balance"));
        rowLayout->addWidget(balance);
        return row;
    };
    auto* paged = new PagedRows(listCursor<CounterOrderPtr>(orders_.orders(), false, {}, makeRow));
    // The count is known as soon as the list is built, so an empty one is dropped here, before it
    // has a parent, and a line of text takes its place.
    if (paged->rowCount() == 0) {
        delete paged;
        auto* empty = textLabel(QStringLiteral("Nenhum pedido registrado."), nullptr, true);
        empty->setObjectName(QStringLiteral("orders-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(16, 24, 16, 24);
        rows.append(empty);
    } else {
        rows.append(paged);
    }

    // The old page may hold the button whose click is still being handled.
    const int scroll = page_ ? page_->verticalScrollBar()->value() : 0;
    retire(page_);
    page_ = new SegmentPage(QStringLiteral("Encomendas"), {create}, rows, this);
    layout()->addWidget(page_);
    page_->show();
    // Set after the new page is in the layout and shown, because the bar clamps the value to the
    // range it has at that moment: a position of 400 where the range ends at 250 becomes 250.
    page_->verticalScrollBar()->setValue(scroll);
}
