/*
 * Covers pickup and delivery orders: a dialog that collects the details of a new one, a label for
 * how far an order has come, and a page that lists them. The dialog keeps its choice in origin_
 * and its texts in the fields; a change to either runs follow(), which redraws the dialog from
 * them, while ready() decides whether it may be accepted. showOutboundDetails() only returns the
 * details, so opening the order is left to the caller. OutboundPage fills its list through a build
 * function and reports clicks through the callbacks it was given.
 */
#include "ui/restaurant/outbound_page.h"

#include "common/text_limits.h"
#include "ui/common/design.h"
#include "ui/common/format.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/management_parts.h"
#include "ui/common/paged_rows.h"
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

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace restaurant_kit;

namespace {

// ---- the "Novo pedido" dialog ---------------------------------------------------------------------
class OutboundDialog : public PosDialog {
  public:
    OutboundDialog(QWidget* context, RestaurantController& controller)
        : PosDialog(context, QStringLiteral("Novo pedido"), 380), controller_(controller) {
        setObjectName(QStringLiteral("new-order"));
        auto* segments = new QWidget;
        auto* segmentRow = new QHBoxLayout(segments);
        segmentRow->setContentsMargins(0, 0, 0, 0);
        segmentRow->setSpacing(0);
        // A button group is exclusive by default, so checking one segment unchecks the other.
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
            // Comes after the clear: a changed address runs follow() while origin_ still has its
            // old value, and this second pass settles the dialog on pickup.
            setOrigin(SaleMode::pickup);
        });
        connect(delivery_, &QPushButton::clicked, this, [this] { setOrigin(SaleMode::delivery); });

        customer_ = textField(QStringLiteral("Nome do cliente"), QStringLiteral("order-customer"));
        customer_->setMaxLength(int(TextLimit::name));
        // The call also creates the line edit and stores it in address_. The returned box is kept
        // so that label and input can be hidden together.
        addressField_ =
            textFieldBox(QStringLiteral("Endereço de entrega"), QStringLiteral("order-address"), address_);
        coverageField_ =
            textFieldBox(QStringLiteral("Bairro ou CEP"), QStringLiteral("order-coverage"), coverage_);
        address_->setMaxLength(int(TextLimit::address));
        coverage_->setMaxLength(int(TextLimit::name));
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
        // Asks ready() again because follow() runs only on input, so the button may still be
        // enabled under channel or area settings that have since changed.
        connect(confirm_, &QPushButton::clicked, this, [this] {
            if (ready()) accept();
        });
        for (QLineEdit* edit : {customer_, address_, coverage_})
            connect(edit, &QLineEdit::textChanged, this, [this] { follow(); });
        // Runs last because follow() touches the widgets made above. It gives the dialog its first
        // state: pickup chosen, delivery fields hidden and, with no customer yet, the confirm
        // button disabled.
        follow();
    }

    // Hands the texts on as typed, without the trimming that ready() uses for its checks.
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
    // Appends the field to the dialog at once, so the order of the calls is the order on screen.
    // The line edit comes back through edit, the box around it as the result.
    QWidget* textFieldBox(const QString& label, const QString& key, QLineEdit*& edit) {
        edit = new QLineEdit;
        edit->setObjectName(key);
        auto* field = new PosField(label, edit);
        contentLayout()->addWidget(field);
        return field;
    }
    QLineEdit* textField(const QString& label, const QString& key) {
        QLineEdit* edit = nullptr;
        textFieldBox(label, key, edit);
        return edit;
    }

    // Changes of origin go through here so that the widgets are brought in step each time.
    void setOrigin(SaleMode origin) {
        origin_ = origin;
        follow();
    }

    bool delivering() const { return origin_ == SaleMode::delivery; }
    // With no areas configured, the coverage field stays hidden and delivery is not limited by
    // place.
    bool hasAreas() const { return !controller_.configuration().deliveryAreas().isEmpty(); }

    // Both kinds need a customer and a channel that accepts orders now. Delivery also needs an
    // address and, when areas are configured, a coverage text that matches one. Text made only of
    // spaces counts as empty.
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
        // Qt ignores unchecking the checked button of an exclusive group, so on a switch to
        // delivery the first call may do nothing and the second one moves the check. Neither emits
        // clicked, so the handlers do not run again.
        pickup_->setChecked(!delivering());
        delivery_->setChecked(delivering());
        setButtonStyle(pickup_, delivering() ? ActionStyle::outlined : ActionStyle::filled);
        setButtonStyle(delivery_, delivering() ? ActionStyle::filled : ActionStyle::outlined);
        addressField_->setVisible(delivering());
        const bool covering = delivering() && hasAreas();
        coverageField_->setVisible(covering);
        // Looked up only while the coverage field is in use, so text left in the hidden field
        // cannot bring up an area for a pickup order.
        const std::optional<DeliveryArea> area =
            covering ? config.findDeliveryArea(coverage_->text()) : std::nullopt;
        // Without a match the label keeps its former text, which does no harm because it is hidden
        // just below.
        if (area)
            area_->setText(area->name + QStringLiteral(" · ") + money(area->fee) + QStringLiteral(" · ") +
                           QString::number(area->minutes) + QStringLiteral(" min"));
        area_->setVisible(area.has_value());
        // Offered only once something has been typed that matches no area; an empty field is not
        // yet out of coverage.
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

}  // namespace

// Blocks until the dialog closes. An empty result means it was dismissed, and the details are read
// while the dialog still exists.
std::optional<OutboundDetails> showOutboundDetails(QWidget* context, RestaurantController& controller) {
    OutboundDialog dialog(context, controller);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.details();
}

// The first match wins, so the order of the tests is the rule: a canceled order reads as canceled
// even if it is also in transit or closed. The kitchen states are looked at only when none of the
// account's own states applies.
QString dispatchLabel(const RestaurantAccount& account) {
    if (account.cancel) return QStringLiteral("Cancelado");
    if (account.inTransit) return QStringLiteral("Em rota");
    // A fulfilled account with a total of 0 is not called delivered; it falls through to the tests
    // below and, if closed, reads as closed.
    if (account.fulfilled() && account.tabCents() > 0) return QStringLiteral("Entregue");
    if (account.closed) return QStringLiteral("Encerrado");
    if (account.readyForDispatch()) return QStringLiteral("Pronto");
    // One order in the given state is enough. With one order preparing and another queued, the
    // account reads as in preparation, because that state is asked first.
    const auto any = [&](KitchenStatus status) {
        return std::any_of(account.orders.begin(), account.orders.end(),
                           [status](const KitchenOrderPtr& order) { return order->status() == status; });
    };
    if (any(KitchenStatus::preparing)) return QStringLiteral("Em preparo");
    if (any(KitchenStatus::queued)) return QStringLiteral("Na fila");
    // Reached when no order is preparing or queued: without draft items there is nothing active,
    // otherwise the order is still being edited.
    if (account.draftCount() < 1) return QStringLiteral("Sem itens ativos");
    return QStringLiteral("Em edição");
}

// ---- "Pedidos" ----------------------------------------------------------------------------------------
OutboundPage::OutboundPage(RestaurantController& controller, SelectAccount select,
                           std::function<void()> create,
                           std::function<void(const IncomingRestaurantOrderPtr&)> review,
                           std::function<void()> simulate, QWidget* parent)
    : BuiltPage(parent) {
    setObjectName(QStringLiteral("outbound-page"));
    QVBoxLayout* layout = pageLayout(this);
    layout->addWidget(new PageHeading(QStringLiteral("Pedidos")));

    auto* newOrder = officeButton(QStringLiteral("Novo pedido"), "filled");
    newOrder->setObjectName(QStringLiteral("new-order"));
    newOrder->setIcon(materialIconImage(u"add", Qt::white));
    QList<QWidget*> buttons{newOrder};
    // Stays null when simulate is empty; the connection at the end depends on that.
    QPushButton* simulateButton = nullptr;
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

    follow(controller);
    // select and review are copied, not moved, because each rebuild hands them to new rows. body
    // carries the current content widget from one build to the next, which is why the function is
    // mutable.
    setBuild([this, &controller, hostLayout, select, review, body = QPointer<QWidget>()]() mutable {
        QVBoxLayout* list = freshBody(body, hostLayout);
        // Digital orders newest first, open orders without a tab number newest first, then the
        // closed ones that are not table visits, newest first; built a page at a time.
        auto incomingRow = [this, review](const IncomingRestaurantOrderPtr& order) -> QWidget* {
            QPushButton* row = listRow(
                QStringLiteral("smartphone"), order->provider + QStringLiteral(" · ") + order->reference,
                order->customer + QStringLiteral(" · ") + displayLabel(order->status), nullptr);
            row->setObjectName(QStringLiteral("incoming-") + order->key());
            // The handler keeps its own hold on the order it was built for, so it does not depend
            // on the list being read again. Without a review callback the click does nothing.
            QObject::connect(row, &QPushButton::clicked, this, [this, review, order] {
                if (review) run([&] { review(order); });
            });
            return row;
        };
        auto accountRow = [this, select](const RestaurantAccountPtr& account) -> QWidget* {
            // A counter copy shows a pill saying it was paid at the counter in place of its total.
            // The cast gives both branches of the choice one common type.
            QWidget* trailing = account->counterCopy
                                    ? static_cast<QWidget*>(
                                          new StatusPill(QStringLiteral("Pago no balcão"), StatusTone::good))
                                    : new MoneyText(account->tabCents());
            QPushButton* row =
                listRow({}, account->label(),
                        account->customer + QStringLiteral(" · ") + dispatchLabel(*account), trailing);
            row->setObjectName(QStringLiteral("order-") + QString::number(account->number));
            QObject::connect(row, &QPushButton::clicked, this, [this, select, account] {
                if (select) run([&] { select(account); });
            });
            return row;
        };
        // The cursors are chained, so one source is used up before the next begins. The same
        // accountRow serves open and closed accounts, and dispatchLabel() tells them apart.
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
        // rows has no parent yet, so it is deleted by hand before the empty state takes its place.
        if (rows->rowCount() == 0) {
            delete rows;
            list->addWidget(new EmptyState(QStringLiteral("delivery_dining"),
                                           QStringLiteral("Nenhum pedido de retirada ou entrega")));
            return;
        }
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->setSpacing(0);
        holderLayout->addWidget(rows);
        // Takes up the spare height, so a short list stays at the top.
        holderLayout->addStretch(1);
        list->addWidget(scrolling(holder));
    });
    // create is checked on the click, so the button is there even without a callback and then does
    // nothing.
    connect(newOrder, &QPushButton::clicked, this, [this, create = std::move(create)] {
        if (create) run(create);
    });
    // The button exists only if simulate was given, so this handler needs no check of its own.
    if (simulateButton)
        connect(simulateButton, &QPushButton::clicked, this,
                [this, simulate = std::move(simulate)] { run(simulate); });
}
