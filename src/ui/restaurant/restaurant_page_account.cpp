#include "ui/restaurant/restaurant_page.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "common/when_finished.h"
#include "ui/common/announce.h"
#include "ui/common/button_keys.h"
#include "ui/common/cash_opening.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/ui_logging.h"
#include "ui/common/catalog_quantity_control.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/restaurant/kitchen_page.h"
#include "ui/restaurant/restaurant_line.h"
#include "ui/restaurant/restaurant_account_actions.h"
#include "ui/common/user_text_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int noteLimit = 120;

QLabel* plain(const QString& text, QWidget* parent, QRgb color = PosColors::onSurface, bool bold = false,
              int size = 0) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap, parent);
    QFont font = label->font();
    if (bold) font.setWeight(QFont::DemiBold);
    if (size > 0) font.setPixelSize(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor(color).name()));
    return label;
}

QPushButton* actionButton(const QString& text, PosDialog::ActionStyle style, QWidget* parent,
                          std::function<void()> onClick) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    setButtonStyle(button, style);
    QObject::connect(button, &QPushButton::clicked, parent, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(PosColors::border).name()));
    return line;
}

QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own in the Tab order: the controls inside scroll themselves into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

// A menu row: tapping it adds the first unit while none is in the draft.
class MenuRow : public QFrame {
  public:
    MenuRow(const MenuItemPtr& item, qint64 quantity, const std::function<void()>& add,
            std::function<void()> remove, QWidget* parent)
        : QFrame(parent), tap_(quantity == 0 ? add : std::function<void()>()) {
        setObjectName(QStringLiteral("menu-row-") + item->code);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, 0, 8);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(plain(item->name, this, PosColors::onSurface, true));
        text->addWidget(new MoneyText(item->price, {}, this), 0, Qt::AlignLeft);
        if (!add) text->addWidget(plain(QStringLiteral("Indisponível"), this, PosColors::error));
        row->addLayout(text, 1);
        auto* control = new CatalogQuantityControl(item->name, quantity, std::move(remove), add, {}, this);
        control->setObjectName(QStringLiteral("menu-") + item->code);
        if (!add && control->addButton()) control->addButton()->setEnabled(false);
        if (!add && control->stepper()) control->stepper()->increaseButton()->setEnabled(false);
        row->addWidget(control);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && tap_) tap_();
    }

  private:
    std::function<void()> tap_;
};

std::optional<RestaurantAccountPtr> chooseTransferTarget(QWidget* context,
                                                         const QList<RestaurantAccountPtr>& targets) {
    PosDialog dialog(context, QStringLiteral("Transferir para"), 320);
    RestaurantAccountPtr chosen;
    for (const RestaurantAccountPtr& target : targets) {
        auto* button = new QPushButton(target->label(), dialog.content());
        button->setAutoDefault(false);
        setButtonStyle(button, PosDialog::ActionStyle::outlined);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosen, target] {
            chosen = target;
            dialog.accept();
        });
        dialog.contentLayout()->addWidget(button);
    }
    if (dialog.exec() != QDialog::Accepted || !chosen) return std::nullopt;
    return chosen;
}

}  // namespace

// ---- layout of the account view ----------------------------------------------------------------------

bool RestaurantPage::wideLayout() const {
    if (!selected_ || selected_->status != TableStatus::open || selected_->closed) return false;
    const QMargins margins = layout_->contentsMargins();
    return width() - margins.left() - margins.right() >= wideWidth;
}

QWidget* RestaurantPage::buildAccountBody(const RestaurantAccountPtr& account) {
    const bool editable = account->status == TableStatus::open && !account->closed;
    const bool wide = wideLayout();
    const bool showTab = showTab_ || !editable;
    builtWide_ = wide;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("account-workspace"));
    body->setProperty("wide", wide);
    if (wide) {
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(buildMenuPane(account), 6);
        row->addWidget(buildTabPane(account), 5);
        return body;
    }
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(showTab ? buildTabPane(account) : buildMenuPane(account), 1);
    if (!editable) return body;
    QPushButton* toggle = nullptr;
    if (showTab) {
        toggle = actionButton(QStringLiteral("Voltar ao cardápio"), PosDialog::ActionStyle::outlined, body,
                              [this] {
                                  showTab_ = false;
                                  invalidate();
                              });
        toggle->setIcon(materialIconImage(u"restaurant_menu", QColor(PosColors::primary)));
    } else {
        const QString text = account->draftCount() > 0
                                 ? QStringLiteral("Revisar pedido · ") + money(account->draftCents())
                                 : QStringLiteral("Ver comanda");
        toggle = actionButton(text, PosDialog::ActionStyle::filled, body, [this] {
            showTab_ = true;
            invalidate();
        });
        toggle->setObjectName(QStringLiteral("review-order"));
        toggle->setIcon(materialIconImage(u"receipt_long", Qt::white));
    }
    column->addWidget(toggle);
    return body;
}

// ---- menu pane --------------------------------------------------------------------------------------

QWidget* RestaurantPage::buildMenuPane(const RestaurantAccountPtr& account) {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("menu-pane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new PosHeadingLabel(QStringLiteral("Cardápio"), pane));

    const QList<MenuItemPtr> menu = controller_.menu();
    QStringList sections;
    for (MenuCategory category :
         {MenuCategory::starters, MenuCategory::mains, MenuCategory::drinks, MenuCategory::desserts})
        sections.append(displayLabel(category));
    for (const MenuItemPtr& item : menu)
        if (!sections.contains(item->sectionName())) sections.append(item->sectionName());
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (const QString& section : sections) {
        auto* chip = actionButton(
            section, section == section_ ? PosDialog::ActionStyle::tonal : PosDialog::ActionStyle::outlined,
            chips, [this, section] {
                section_ = section;
                invalidate();
            });
        chip->setObjectName(QStringLiteral("section-") + section);
        chip->setCheckable(true);
        chip->setChecked(section == section_);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    auto* chipScroll = scrolling(chips, pane);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(chips->sizeHint().height() + 12);
    column->addWidget(chipScroll);

    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 8, 0);
    rowColumn->setSpacing(0);
    const QList<TableItemPtr> draft = account->draftLines();
    for (const MenuItemPtr& item : menu) {
        if (item->sectionName() != section_ || !item->channels.contains(account->origin)) continue;
        qint64 quantity = 0;
        for (const TableItemPtr& line : draft)
            if (line->menu->code == item->code) quantity += line->quantity;
        std::function<void()> add;
        if (controller_.isAvailable(item->code, account->origin))
            add = [this, account, item] { controller_.adjust(account, item, 1); };
        rowColumn->addWidget(divider(rows));
        rowColumn->addWidget(new MenuRow(
            item, quantity, add, [this, account, item] { controller_.adjust(account, item, -1); }, rows));
    }
    rowColumn->addStretch();
    column->addWidget(scrolling(rows, pane), 1);
    return pane;
}

// ---- tab pane ---------------------------------------------------------------------------------------

QWidget* RestaurantPage::buildTabPane(const RestaurantAccountPtr& account) {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("tab-pane"));
    auto* outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 8);
    column->setSpacing(6);

    const bool hasDraft = account->draftCount() > 0;
    const bool billing = account->status == TableStatus::billing;
    const bool correctable = !account->closed && !account->counterCopy && !account->inTransit &&
                             account->paidCents() == 0 && !account->pending;
    QPointer<RestaurantPage> self(this);

    auto* header = new QHBoxLayout;
    header->addWidget(new PosHeadingLabel(QStringLiteral("Comanda"), content), 1);
    auto* actions = new QPushButton(content);
    actions->setObjectName(QStringLiteral("account-actions"));
    actions->setIcon(materialIconImage(u"more_vert", QColor(PosColors::onSurface)));
    actions->setToolTip(QStringLiteral("Ações da comanda"));
    actions->setAutoDefault(false);
    setButtonStyle(actions, PosDialog::ActionStyle::text);
    connect(actions, &QPushButton::clicked, this, [this, actions, account] {
        bool acted = false;
        // The keyboard goes on with the bill, not back to this menu's button.
        if (guarded([&] { acted = showAccountActions(actions, host(), account); }) && acted)
            continueWithAccount();
    });
    header->addWidget(actions);
    column->addLayout(header);

    if (!account->isTable()) {
        if (!account->customer.isEmpty())
            column->addWidget(plain(account->customer, content, PosColors::onSurface, true));
        if (!account->address.isEmpty())
            column->addWidget(plain(account->address, content, PosColors::muted));
        if (!account->deliveryLabel.isEmpty())
            column->addWidget(plain(account->deliveryLabel + QStringLiteral(" · ") +
                                        QString::number(account->eta.value_or(0)) + QStringLiteral(" min"),
                                    content, PosColors::muted));
        if (!account->driver.isEmpty()) column->addWidget(plain(account->driver, content, PosColors::muted));
        if (account->cancel) column->addWidget(plain(*account->cancel, content, PosColors::error));
        if (!account->closed) {
            if (account->origin == SaleMode::delivery && account->readyForDispatch())
                column->addWidget(actionButton(QStringLiteral("Saiu para entrega"),
                                               PosDialog::ActionStyle::outlined, content,
                                               [this, account] { controller_.dispatch(account); }));
            if (((account->origin == SaleMode::pickup || account->origin == SaleMode::counter) &&
                 account->readyForDispatch()) ||
                account->inTransit)
                column->addWidget(actionButton(account->origin == SaleMode::delivery
                                                   ? QStringLiteral("Confirmar entrega")
                                                   : QStringLiteral("Confirmar retirada"),
                                               PosDialog::ActionStyle::outlined, content,
                                               [this, account] { controller_.handOver(account); }));
        }
    }

    if (hasDraft) {
        column->addWidget(plain(QStringLiteral("Pedido em edição"), content, PosColors::muted, true));
        for (const TableItemPtr& line : account->draftLines()) {
            column->addWidget(new RestaurantLine(line, true, content));
            auto* row = new QHBoxLayout;
            const QString noteText = !line->menu->addons.isEmpty() ? QStringLiteral("Personalizar item")
                                     : !line->note.isEmpty()       ? QStringLiteral("Editar observação")
                                                                   : QStringLiteral("Adicionar observação");
            auto* note = actionButton(noteText, PosDialog::ActionStyle::text, content,
                                      [this, account, line] { guarded([&] { editNote(account, line); }); });
            note->setObjectName(QStringLiteral("note-") + line->menu->code);
            note->setIcon(materialIconImage(u"edit_note", QColor(PosColors::primary)));
            row->addWidget(note);
            row->addStretch();
            auto* minus = new QPushButton(content);
            minus->setIcon(materialIconImage(u"remove", QColor(PosColors::onSurface)));
            minus->setToolTip(QStringLiteral("Retirar uma unidade de ") + line->menu->name);
            minus->setAutoDefault(false);
            setButtonStyle(minus, PosDialog::ActionStyle::text);
            connect(minus, &QPushButton::clicked, this,
                    [this, account, line] { controller_.decreaseLine(account, line); });
            row->addWidget(minus);
            column->addLayout(row);
        }
        column->addWidget(
            new SummaryRow(QStringLiteral("Subtotal do pedido"), account->draftCents(), true, content));
    }
    if (!account->closed && account->orders.isEmpty() && !hasDraft)
        column->addWidget(plain(QStringLiteral("Adicione itens pelo cardápio."), content, PosColors::muted));
    if (account->canClose())
        column->addWidget(actionButton(
            account->isTable() ? QStringLiteral("Liberar mesa") : QStringLiteral("Encerrar pedido"),
            PosDialog::ActionStyle::outlined, content,
            [this, account] { guarded([&] { close(account); }); }));

    for (auto it = account->orders.crbegin(); it != account->orders.crend(); ++it) {
        const KitchenOrderPtr& order = *it;
        column->addWidget(divider(content));
        auto* title = new QHBoxLayout;
        QString text = (order->productionOnly && !account->counterCopy ? QStringLiteral("Refação ")
                                                                       : QStringLiteral("Pedido ")) +
                       QString::number(order->number);
        title->addWidget(plain(text, content, PosColors::onSurface, true));
        if (order->transferredFrom)
            title->addWidget(
                plain(QStringLiteral("Origem #%1").arg(*order->transferredFrom, 4, 10, QLatin1Char('0')),
                      content, PosColors::muted));
        title->addWidget(
            new StatusPill(displayLabel(order->status()), kitchenTone(order->status()), content));
        title->addStretch();
        auto* print = new QPushButton(content);
        print->setIcon(materialIconImage(u"print", QColor(PosColors::onSurface)));
        print->setToolTip(QStringLiteral("Imprimir comanda"));
        print->setAutoDefault(false);
        setButtonStyle(print, PosDialog::ActionStyle::text);
        connect(print, &QPushButton::clicked, this,
                [this, account, order] { guarded([&] { printOrder(account, order); }); });
        title->addWidget(print);
        column->addLayout(title);
        for (const TableItemPtr& item : order->items) {
            column->addWidget(new RestaurantLine(item, true, content));
            if (correctable && !item->canceled()) {
                auto* cancel = actionButton(
                    QStringLiteral("Cancelar item"), PosDialog::ActionStyle::text, content,
                    [this, account, order, item] { correctItem(this, host(), account, order, item); });
                cancel->setObjectName(
                    QStringLiteral("cancel-%1-%2").arg(order->number).arg(item->menu->code));
                column->addWidget(cancel, 0, Qt::AlignLeft);
            }
        }
    }

    if (account->origin == SaleMode::table && account->status == TableStatus::open) {
        auto* row = new QHBoxLayout;
        auto* guests = new QPushButton(
            QStringLiteral("%1 %2")
                .arg(account->guests)
                .arg(account->guests == 1 ? QStringLiteral("pessoa") : QStringLiteral("pessoas")),
            content);
        guests->setObjectName(QStringLiteral("guests"));
        guests->setToolTip(QStringLiteral("Número de pessoas"));
        guests->setAutoDefault(false);
        setButtonStyle(guests, PosDialog::ActionStyle::outlined);
        auto* menu = new QMenu(guests);
        for (int n = 1; n <= 12; ++n)
            menu->addAction(QString::number(n), this,
                            [this, account, n] { controller_.setGuests(account, n); });
        guests->setMenu(menu);
        arrowsStep(guests, [this, account](int step) { controller_.setGuests(account, account->guests + step); });
        row->addWidget(guests);
        const bool canTransfer = [&] {
            if (!account->isTable()) return false;
            for (const RestaurantAccountPtr& target : controller_.tables())
                if (controller_.floor().canSeat(target)) return true;
            return false;
        }();
        auto* move = actionButton(QStringLiteral("Transferir mesa"), PosDialog::ActionStyle::text, content,
                                  [this, account] { guarded([&] { transfer(account); }); });
        move->setIcon(materialIconImage(u"swap_horiz", QColor(PosColors::primary)));
        move->setEnabled(canTransfer);
        row->addWidget(move);
        if (!account->orders.isEmpty()) {
            const QString fee = account->servicePercent != 0
                                    ? QStringLiteral("Taxa de serviço · %1%").arg(account->servicePercent)
                                    : QStringLiteral("Taxa de serviço");
            row->addWidget(actionButton(fee, PosDialog::ActionStyle::text, content,
                                        [this, account] { guarded([&] { serviceFee(account); }); }));
        }
        row->addStretch();
        column->addLayout(row);
    }

    if (!account->receipts.isEmpty()) {
        column->addWidget(divider(content));
        column->addWidget(plain(QStringLiteral("Pagamentos"), content, PosColors::onSurface, true));
        for (const PaymentReceipt& receipt : account->receipts) {
            column->addWidget(
                new SummaryRow(paymentMethodLabel(receipt.method), receipt.amount, false, content));
            if (receipt.change > 0)
                column->addWidget(new SummaryRow(QStringLiteral("Troco"), receipt.change, false, content));
        }
    }
    const QList<qint64> split = account->splitBalances();
    for (int i = 0; i < split.size(); ++i) {
        if (split[i] != 0)
            column->addWidget(
                new SummaryRow(QStringLiteral("Pessoa %1 · Saldo").arg(i + 1), split[i], false, content));
        else
            column->addWidget(
                plain(QStringLiteral("Pessoa %1 · Paga").arg(i + 1), content, PosColors::muted));
    }
    if (account->pending)
        column->addWidget(
            new StatusPill(QStringLiteral("Pagamento aguardando consulta"), StatusTone::caution, content), 0,
            Qt::AlignLeft);
    column->addStretch();
    outer->addWidget(scrolling(content, pane), 1);

    if (!hasDraft && account->orders.isEmpty()) return pane;
    auto* bar = new QFrame(pane);
    bar->setObjectName(QStringLiteral("tab-bar"));
    bar->setStyleSheet(QStringLiteral("QFrame#tab-bar { background: %1; border-radius: 12px; }")
                           .arg(QColor(PosColors::softTint).name()));
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(12, 10, 12, 10);
    barColumn->setSpacing(6);
    if (!account->orders.isEmpty())
        barColumn->addWidget(new SummaryRow(
            account->isTable() ? QStringLiteral("Total da mesa") : QStringLiteral("Total do pedido"),
            account->tabCents(), true, bar));
    if (account->serviceFeeCents() > 0)
        barColumn->addWidget(
            new SummaryRow(QStringLiteral("Taxa de serviço"), account->serviceFeeCents(), false, bar));
    if (account->paidCents() > 0 && !account->cancel) {
        auto* balance = new SummaryRow(QStringLiteral("Saldo a receber"), account->balanceCents(), true, bar);
        balance->setObjectName(QStringLiteral("balance"));
        announceChange(this, balance, QStringLiteral("Saldo a receber ") + money(account->balanceCents()));
        barColumn->addWidget(balance);
    }
    const qint64 balance = account->balanceCents();
    if (hasDraft) {
        auto* send = actionButton(QStringLiteral("Enviar à cozinha"), PosDialog::ActionStyle::filled, bar,
                                  [this, account] { this->send(account); });
        send->setObjectName(QStringLiteral("send-order"));
        barColumn->addWidget(send);
    } else if (billing && balance > 0) {
        auto* row = new QHBoxLayout;
        if (correctable && (account->isTable() || !account->fulfilled()))
            row->addWidget(actionButton(QStringLiteral("Continuar atendimento"),
                                        PosDialog::ActionStyle::outlined, bar,
                                        [this, account] { controller_.resume(account); }));
        auto* receive = actionButton(
            account->pending ? QStringLiteral("Consultar pagamento") : QStringLiteral("Receber conta"),
            PosDialog::ActionStyle::filled, bar,
            [this, account] { guarded([&] { this->receive(account); }); });
        receive->setObjectName(QStringLiteral("receive-bill"));
        row->addWidget(receive, 1);
        barColumn->addLayout(row);
    } else if (!account->closed && !billing && balance > 0) {
        auto* request = actionButton(QStringLiteral("Solicitar conta"), PosDialog::ActionStyle::filled, bar,
                                     [this, account] { requestBill(account); });
        request->setObjectName(QStringLiteral("request-bill"));
        barColumn->addWidget(request);
    }
    outer->addWidget(bar);
    return pane;
}

// ---- handlers ---------------------------------------------------------------------------------------

void RestaurantPage::send(const RestaurantAccountPtr& account) {
    if (const std::optional<QString> issue = controller_.configuration().draftIssue(*account)) {
        notify(*issue);
        return;
    }
    showTab_ = true;
    controller_.send(account);
    invalidate();
}

void RestaurantPage::requestBill(const RestaurantAccountPtr& account) {
    if (account->isTable() && !controller_.reception().linkedTabs(account->tableId).isEmpty()) {
        notify(QStringLiteral("Encerre ou desvincule as comandas desta mesa."));
        return;
    }
    controller_.requestBill(account);
    continueWithAccount();
}

void RestaurantPage::close(const RestaurantAccountPtr& account) {
    const bool table = account->isTable();
    QPointer<RestaurantPage> self(this);
    const bool confirmed =
        confirmPosAction(this, table ? QStringLiteral("Encerrar mesa") : QStringLiteral("Encerrar pedido"),
                         table ? QStringLiteral("A mesa ficará livre para o próximo atendimento.")
                               : QStringLiteral("O pedido ficará disponível na lista de pedidos encerrados."),
                         QStringLiteral("Encerrar atendimento?"));
    if (!self || !confirmed) return;
    controller_.close(account);
    // A table with linked numbered tabs stays open; say so rather than look like a success.
    if (!account->closed) notify(QStringLiteral("Encerre ou desvincule as comandas desta mesa."));
    selectOverview();
}

void RestaurantPage::serviceFee(const RestaurantAccountPtr& account) {
    QPointer<RestaurantPage> self(this);
    OperationField field{.label = QStringLiteral("Percentual"),
                         .initial = QString::number(account->servicePercent),
                         .required = true,
                         .numeric = true,
                         .validator = [](const QString& text) -> std::optional<QString> {
                             bool ok = false;
                             const qint64 value = text.toLongLong(&ok);
                             if (!ok || !validServicePercent(value))
                                 return QStringLiteral("Informe um percentual de 0 a %1.")
                                     .arg(kMaxServicePercent);
                             return std::nullopt;
                         }};
    const std::optional<QStringList> answer =
        showOperationForm(this, QStringLiteral("Taxa de serviço"), {field});
    if (!self || !answer) return;
    controller_.setServiceFee(account, answer->value(0).toInt());
}

void RestaurantPage::transfer(const RestaurantAccountPtr& account) {
    QList<RestaurantAccountPtr> targets;
    for (const RestaurantAccountPtr& target : controller_.tables())
        if (controller_.floor().canSeat(target)) targets.append(target);
    QPointer<RestaurantPage> self(this);
    const std::optional<RestaurantAccountPtr> target = chooseTransferTarget(this, targets);
    if (!self || !target) return;
    if (!controller_.transfer(account, *target))
        notify(QStringLiteral("Confira a disponibilidade e desvincule as comandas da mesa."));
}

void RestaurantPage::editNote(const RestaurantAccountPtr& account, const TableItemPtr& line) {
    QPointer<RestaurantPage> self(this);
    RestaurantController* controller = &controller_;
    const MenuItemPtr item = line->menu;
    const std::optional<ItemNoteAnswer> answer =
        showItemNoteDialog(this, line, account->guests, [controller, item](const QList<MenuAddon>& addons) {
            return controller->configuration().modifierIssue(*item, addons);
        });
    if (!self || !answer) return;
    controller_.customizeLine(account, line, answer->note, answer->addons, answer->oneUnit, answer->seat);
}

PrintableDocument orderTicket(const RestaurantAccount& account, const KitchenOrder& order) {
    PrintableDocument document;
    document.fileName = QStringLiteral("comanda-%1").arg(order.sequence);
    document.title = QStringLiteral("Comanda ") + orderNumber(order.sequence);
    document.lines << account.label() << timeLabel(order.at);
    for (const TableItemPtr& item : order.items) {
        document.lines << QStringLiteral("%1 × %2").arg(item->quantity).arg(item->menu->name);
        if (!item->note.isEmpty()) document.lines << item->note;
        if (!item->addons.isEmpty()) {
            QStringList names;
            for (const MenuAddon& addon : item->addons) names << addon.name;
            document.lines << names.join(QStringLiteral(", "));
        }
        if (item->reason) document.lines << QStringLiteral("Cancelado · ") + *item->reason;
    }
    return document;
}

void RestaurantPage::printOrder(const RestaurantAccountPtr& account, const KitchenOrderPtr& order) {
    showDocument(this, orderTicket(*account, *order), controller_.management());
}

// ---- receiving a bill -------------------------------------------------------------------------------

QList<RestaurantPaymentItem> paymentItems(const RestaurantAccount& account) {
    QList<RestaurantPaymentItem> items;
    for (const RestaurantBillLine& line : account.billLines()) {
        const Product& product = line.saleLine.product;
        const bool perUnit = product.scale() == 1;
        RestaurantPaymentItem item;
        item.id = line.line;
        item.quantity = perUnit ? line.saleLine.quantity : 1;
        item.label = perUnit && line.saleLine.quantity > 1
                         ? QStringLiteral("%1 × %2").arg(line.saleLine.quantity).arg(product.name)
                         : product.name;
        item.amount = line.dueCents();
        item.total = line.saleLine.subtotalCents();
        item.seat = line.seat;
        items.append(item);
    }
    return items;
}

void RestaurantPage::receive(const RestaurantAccountPtr& account) {
    if (account->pending) {
        consultPayment(this, host(), account);
        return;
    }
    QPointer<RestaurantPage> self(this);
    PosController& pos = controller_.pos();
    if (!pos.session()) {
        const bool opened = showCashOpening(this, pos);
        if (!self || !opened) return;
    }
    if (account->balanceCents() <= 0) return;
    if (account->paidCents() == 0) {
        QList<SaleLine> lines;
        for (const RestaurantBillLine& line : account->billLines()) lines.append(line.saleLine);
        if (!controller_.management().canSupply(lines)) {
            notify(QStringLiteral("Estoque insuficiente para fechar a conta."));
            return;
        }
    }
    RestaurantPaymentOptions options{
        .shares = account->splitBalances(), .allowUnknown = true, .items = paymentItems(*account)};
    const std::optional<RestaurantPayment> payment =
        showRestaurantPayment(this, account->balanceCents(), account->label(), options);
    if (!self || !payment) return;

    auto afterSave = [self](std::function<void()> then) {
        return [self, then = std::move(then)](QFuture<bool> saving) {
            bool saved = false;
            try {
                saved = takeFinished(saving);
            } catch (...) {
                qCWarning(lcUiRestaurant) << "saving the restaurant failed:" << caughtError();
                saved = false;
            }
            if (saved && self) then();
        };
    };
    if (payment->unknown) {
        const RestaurantPaymentAttempt attempt{.method = payment->method,
                                               .amount = payment->amount,
                                               .installments = payment->installments,
                                               .items = payment->items,
                                               .person = payment->person};
        if (!controller_.billing().markUnconfirmed(account, attempt)) return;
        whenFinished(pos.persist(), qApp, afterSave([self] {
                         self->notify(QStringLiteral("Consulte o pagamento antes de cobrar novamente."));
                     }));
        return;
    }
    if (!controller_.receive(account, payment->method, payment->amount, payment->installments, payment->items,
                             payment->person, payment->tendered)) {
        notify(QStringLiteral("Confira a conta e o caixa antes de receber."));
        return;
    }
    continueWithAccount();
    whenFinished(pos.persist(), qApp, afterSave([self, account] {
                     const bool archived = account->isTable() && account->closed;
                     if (archived) self->selectOverview();
                     if (archived || account->balanceCents() == 0)
                         self->notify(account->isTable() && !account->fulfilled()
                                          ? QStringLiteral("Conta quitada · confira os pedidos na cozinha.")
                                          : QStringLiteral("Conta quitada"));
                 }));
}

// ---- item dialog ------------------------------------------------------------------------------------

std::optional<ItemNoteAnswer> showItemNoteDialog(
    QWidget* context, const TableItemPtr& line, qint64 guests,
    std::function<std::optional<QString>(const QList<MenuAddon>&)> validate) {
    PosDialog dialog(context, line->menu->name, 380);
    dialog.setObjectName(QStringLiteral("item-dialog"));
    QVBoxLayout* column = dialog.contentLayout();
    QList<MenuAddon> addons = line->addons;

    column->addWidget(plain(QStringLiteral("Observação"), dialog.content(), PosColors::muted));
    auto* note = new QPlainTextEdit(dialog.content());
    note->setObjectName(QStringLiteral("item-note"));
    note->setPlainText(line->note.left(noteLimit));
    note->setTabChangesFocus(true);
    note->setFixedHeight(note->fontMetrics().lineSpacing() * 2 + 20);
    column->addWidget(note);
    auto* counter = plain({}, dialog.content(), PosColors::muted);
    counter->setObjectName(QStringLiteral("item-note-counter"));
    counter->setAlignment(Qt::AlignRight);
    column->addWidget(counter);
    auto updateCounter = [note, counter] {
        QString text = note->toPlainText();
        if (text.size() > noteLimit) {
            // Takes no more than the limit, also from a paste.
            text.truncate(noteLimit);
            const QSignalBlocker block(note);
            note->setPlainText(text);
            note->moveCursor(QTextCursor::End);
        }
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(noteLimit));
    };
    QObject::connect(note, &QPlainTextEdit::textChanged, &dialog, updateCounter);
    updateCounter();
    if (!PosViewport::of(context).isPhone()) note->setFocus();

    const qint64 currentSeat = line->seat.value_or(0);
    QComboBox* seat = nullptr;
    if (guests > 1) {
        column->addWidget(plain(QStringLiteral("Consumo"), dialog.content(), PosColors::muted));
        seat = new QComboBox(dialog.content());
        seat->setObjectName(QStringLiteral("item-seat"));
        seat->addItem(QStringLiteral("Compartilhado"), 0);
        for (qint64 n = 1; n <= std::max(guests, currentSeat); ++n)
            seat->addItem(QStringLiteral("Pessoa %1").arg(n), n);
        seat->setCurrentIndex(seat->findData(currentSeat));
        column->addWidget(seat);
    }
    for (const ModifierGroup& group : line->menu->groups)
        column->addWidget(
            plain(QStringLiteral("%1 · %2 a %3 escolhas").arg(group.name).arg(group.min).arg(group.max),
                  dialog.content(), PosColors::onSurface, true));
    for (const MenuAddon& addon : line->menu->addons) {
        auto* row = new QHBoxLayout;
        auto* check =
            new QCheckBox(addon.group.isEmpty() ? addon.name : addon.name + QLatin1Char('\n') + addon.group,
                          dialog.content());
        check->setChecked(addons.contains(addon));
        QObject::connect(check, &QCheckBox::toggled, &dialog, [&addons, addon](bool on) {
            if (on && !addons.contains(addon)) addons.append(addon);
            if (!on) addons.removeAll(addon);
        });
        row->addWidget(check, 1);
        row->addWidget(new MoneyText(addon.price, {}, dialog.content()));
        column->addLayout(row);
    }
    QCheckBox* oneUnit = nullptr;
    if (line->quantity > 1 && line->scale() == 1) {
        oneUnit = new QCheckBox(QStringLiteral("Apenas uma unidade"), dialog.content());
        oneUnit->setObjectName(QStringLiteral("item-one-unit"));
        column->addWidget(oneUnit);
    }
    auto* error = plain({}, dialog.content(), PosColors::error);
    error->setObjectName(QStringLiteral("item-error"));
    error->hide();
    column->addWidget(error);

    QPushButton* back = dialog.addAction(QStringLiteral("Voltar"), PosDialog::ActionStyle::text);
    QPushButton* save = dialog.addAction(QStringLiteral("Salvar observação"), PosDialog::ActionStyle::filled);
    QObject::connect(back, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
        if (const std::optional<QString> issue = validate ? validate(addons) : std::nullopt) {
            error->setText(*issue);
            error->show();
            dialog.fitContent();
            return;
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ItemNoteAnswer{.addons = addons,
                          .note = note->toPlainText(),
                          .oneUnit = oneUnit && oneUnit->isChecked(),
                          .seat = seat ? seat->currentData().toLongLong() : currentSeat};
}
