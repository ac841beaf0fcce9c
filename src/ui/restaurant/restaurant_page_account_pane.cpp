/*
 * Builds the tab pane: a scrolling column with the account's details, draft, kitchen orders and
 * payments, and below it a fixed bar with the totals and the next step. The widgets are a picture
 * of the account at the moment of building; their buttons call the controller or the page's
 * handlers. buildTabPane decides which sections appear and whether sent items may still be
 * corrected, and passes that decision on to the order list and the bar.
 */
#include "ui/restaurant/restaurant_page.h"
#include "ui/restaurant/restaurant_page_account_parts.h"

#include "pos/controller.h"
#include "ui/common/announce.h"
#include "ui/common/button_keys.h"
#include "ui/common/format.h"
#include "ui/common/material_icons.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/restaurant/kitchen_page.h"
#include "ui/restaurant/restaurant_account_actions.h"
#include "ui/restaurant/restaurant_line.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using account_parts::actionButton;
using account_parts::divider;
using account_parts::plain;
using account_parts::scrolling;

// ---- tab pane ---------------------------------------------------------------------------------------

QWidget* RestaurantPage::buildTabPane(const RestaurantAccountPtr& account) {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("tab-pane"));
    auto* outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Created without a parent, because scrolling() hands it over to the scroll area at the end.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 8);
    column->setSpacing(6);

    const bool hasDraft = account->draftCount() > 0;
    // Items already sent can be canceled only until money comes into play: a receipt or a pending
    // payment refers to a sum that a correction would change. An account that is closed, in
    // transit or marked counterCopy is ruled out too. The bar uses the same value for its way back
    // from billing.
    const bool correctable = !account->closed && !account->counterCopy && !account->inTransit &&
                             account->paidCents() == 0 && !account->pending;

    addTabHeader(column, content, account);
    if (!account->isTable()) addOutboundDetails(column, content, account);
    if (hasDraft) addDraftLines(column, content, account);
    // The hint is for an account that is still open and has neither a draft nor an order.
    if (!account->closed && account->orders.isEmpty() && !hasDraft)
        column->addWidget(plain(QStringLiteral("Adicione itens pelo cardápio."), content, PosColors::muted));
    if (account->canClose())
        column->addWidget(actionButton(
            account->isTable() ? QStringLiteral("Liberar mesa") : QStringLiteral("Encerrar pedido"),
            PosDialog::ActionStyle::outlined, content,
            [this, account] { guarded([&] { close(account); }); }));
    addKitchenOrders(column, content, account, correctable);
    // Tested by origin and not by isTable(), so an account opened in table mode gets these
    // controls even if it is not a table itself.
    if (account->origin == SaleMode::table && account->status == TableStatus::open)
        addTableControls(column, content, account);
    addPaymentsMade(column, content, account);
    // Takes up the spare height, so a short tab stays at the top instead of spreading out.
    column->addStretch();
    outer->addWidget(scrolling(content, pane), 1);

    // With neither a draft nor an order there is no total to show and no next step to offer, so
    // the bar is left out.
    if (!hasDraft && account->orders.isEmpty()) return pane;
    outer->addWidget(buildTabBar(account, pane, correctable));
    return pane;
}

void RestaurantPage::addTabHeader(QVBoxLayout* column, QWidget* content,
                                  const RestaurantAccountPtr& account) {
    auto* header = new QHBoxLayout;
    header->addWidget(new PosHeadingLabel(QStringLiteral("Comanda"), content), 1);
    auto* actions = new QPushButton(content);
    actions->setObjectName(QStringLiteral("account-actions"));
    actions->setIcon(materialIconImage(u"more_vert", QColor(PosColors::onSurface)));
    actions->setToolTip(QStringLiteral("Ações da comanda"));
    actions->setAutoDefault(false);
    setButtonStyle(actions, PosDialog::ActionStyle::text);
    connect(actions, &QPushButton::clicked, this, [this, actions, account] {
        // The view moves on only if guarded() reports success and the menu reports that an action
        // was carried out. Dismissing the menu changes nothing.
        bool acted = false;
        // The keyboard goes on with the bill, not back to this menu's button.
        if (guarded([&] { acted = showAccountActions(actions, host(), account); }) && acted)
            continueWithAccount();
    });
    header->addWidget(actions);
    column->addLayout(header);
}

void RestaurantPage::addOutboundDetails(QVBoxLayout* column, QWidget* content,
                                        const RestaurantAccountPtr& account) {
    if (!account->customer.isEmpty())
        column->addWidget(plain(account->customer, content, PosColors::onSurface, true));
    if (!account->address.isEmpty()) column->addWidget(plain(account->address, content, PosColors::muted));
    // A label "Moto" with an eta of 30 reads "Moto · 30 min"; an absent eta is written as 0.
    if (!account->deliveryLabel.isEmpty())
        column->addWidget(plain(account->deliveryLabel + QStringLiteral(" · ") +
                                    QString::number(account->eta.value_or(0)) + QStringLiteral(" min"),
                                content, PosColors::muted));
    if (!account->driver.isEmpty()) column->addWidget(plain(account->driver, content, PosColors::muted));
    if (account->cancel) column->addWidget(plain(*account->cancel, content, PosColors::error));
    // A closed account keeps its details above but gets no more buttons for dispatch or handover.
    if (account->closed) return;
    if (account->origin == SaleMode::delivery && account->readyForDispatch())
        column->addWidget(actionButton(QStringLiteral("Saiu para entrega"), PosDialog::ActionStyle::outlined,
                                       content, [this, account] { controller_.dispatch(account); }));
    // A delivery takes two steps: it is dispatched when ready, and confirmed once it is in
    // transit. Pickup and counter orders skip the first step and are handed over as soon as they
    // are ready. Both kinds end in handOver(); only the caption differs.
    if (((account->origin == SaleMode::pickup || account->origin == SaleMode::counter) &&
         account->readyForDispatch()) ||
        account->inTransit)
        column->addWidget(actionButton(
            account->origin == SaleMode::delivery ? QStringLiteral("Confirmar entrega")
                                                  : QStringLiteral("Confirmar retirada"),
            PosDialog::ActionStyle::outlined, content, [this, account] { controller_.handOver(account); }));
}

void RestaurantPage::addDraftLines(QVBoxLayout* column, QWidget* content,
                                   const RestaurantAccountPtr& account) {
    column->addWidget(plain(QStringLiteral("Pedido em edição"), content, PosColors::muted, true));
    for (const TableItemPtr& line : account->draftLines()) {
        column->addWidget(new RestaurantLine(line, true, content));
        auto* row = new QHBoxLayout;
        // Add-ons on the menu item take precedence: the button then offers to customize, whether
        // or not there is a note. The wording for editing or adding a note is for items without
        // add-ons. All three open the same dialog.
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
        // Reduces exactly this line. The minus in the menu passes the item instead, which may
        // stand on several draft lines.
        connect(minus, &QPushButton::clicked, this,
                [this, account, line] { controller_.decreaseLine(account, line); });
        row->addWidget(minus);
        column->addLayout(row);
    }
    // Covers the draft alone; what has been sent to the kitchen is summed in the bar below.
    column->addWidget(
        new SummaryRow(QStringLiteral("Subtotal do pedido"), account->draftCents(), true, content));
}

// The kitchen orders, newest first; correctable: each line still open can be canceled.
void RestaurantPage::addKitchenOrders(QVBoxLayout* column, QWidget* content,
                                      const RestaurantAccountPtr& account, bool correctable) {
    // Reads the list from its end, so newest first holds as long as new orders are appended.
    for (auto it = account->orders.crbegin(); it != account->orders.crend(); ++it) {
        const KitchenOrderPtr& order = *it;
        column->addWidget(divider(content));
        auto* title = new QHBoxLayout;
        // An order made for production only is titled as a remake, except on a counterCopy
        // account, where it keeps the ordinary title.
        QString text = (order->productionOnly && !account->counterCopy ? QStringLiteral("Refação ")
                                                                       : QStringLiteral("Pedido ")) +
                       QString::number(order->number);
        title->addWidget(plain(text, content, PosColors::onSurface, true));
        // The number is padded with zeros to four digits: 42 becomes #0042, while 12345 is written
        // in full.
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
        // The handler keeps its own copies of account and order, because the loop's reference is
        // gone by the time of a click.
        connect(print, &QPushButton::clicked, this,
                [this, account, order] { guarded([&] { printOrder(account, order); }); });
        title->addWidget(print);
        column->addLayout(title);
        for (const TableItemPtr& item : order->items) {
            column->addWidget(new RestaurantLine(item, true, content));
            // A line that is already canceled stays in the list but gets no second cancel button.
            if (correctable && !item->canceled()) {
                auto* cancel = actionButton(
                    QStringLiteral("Cancelar item"), PosDialog::ActionStyle::text, content,
                    [this, account, order, item] { correctItem(this, host(), account, order, item); });
                // Order 3 with item code A1 gives the name cancel-3-A1.
                cancel->setObjectName(
                    QStringLiteral("cancel-%1-%2").arg(order->number).arg(item->menu->code));
                column->addWidget(cancel, 0, Qt::AlignLeft);
            }
        }
    }
}

// The guests, the transfer and the service fee of an open table.
void RestaurantPage::addTableControls(QVBoxLayout* column, QWidget* content,
                                      const RestaurantAccountPtr& account) {
    auto* row = new QHBoxLayout;
    // The noun follows the number: 1 gives "1 pessoa", 4 gives "4 pessoas".
    auto* guests =
        new QPushButton(QStringLiteral("%1 %2")
                            .arg(account->guests)
                            .arg(account->guests == 1 ? QStringLiteral("pessoa") : QStringLiteral("pessoas")),
                        content);
    guests->setObjectName(QStringLiteral("guests"));
    guests->setToolTip(QStringLiteral("Número de pessoas"));
    guests->setAutoDefault(false);
    setButtonStyle(guests, PosDialog::ActionStyle::outlined);
    auto* menu = new QMenu(guests);
    // Offers 1 to 12 guests. Each action captures its own n by value, as the loop variable does
    // not live until the click.
    for (int n = 1; n <= 12; ++n)
        menu->addAction(QString::number(n), this, [this, account, n] { controller_.setGuests(account, n); });
    guests->setMenu(menu);
    // The count is read when the step arrives, not when the button is built: from 4 guests, a step
    // of -1 asks for 3.
    arrowsStep(guests, [this, account](int step) { controller_.setGuests(account, account->guests + step); });
    row->addWidget(guests);
    // Applies the same test that transfer() uses to fill its dialog, so the button is enabled only
    // if at least one target existed at build time. An account that is not a table sees it
    // disabled.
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
    // The fee can be set once something has been ordered. A percentage other than 0 shows in the
    // caption, so 10 reads "Taxa de serviço · 10%".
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

// What was received, each person's share of a split, and a payment still unknown.
void RestaurantPage::addPaymentsMade(QVBoxLayout* column, QWidget* content,
                                     const RestaurantAccountPtr& account) {
    if (!account->receipts.isEmpty()) {
        column->addWidget(divider(content));
        column->addWidget(plain(QStringLiteral("Pagamentos"), content, PosColors::onSurface, true));
        for (const PaymentReceipt& receipt : account->receipts) {
            column->addWidget(
                new SummaryRow(paymentMethodLabel(receipt.method), receipt.amount, false, content));
            // Change gets a row of its own, right under the payment it belongs to, and only if
            // some was given.
            if (receipt.change > 0)
                column->addWidget(new SummaryRow(QStringLiteral("Troco"), receipt.change, false, content));
        }
    }
    // Position i belongs to person i + 1, and a balance of 0 counts as paid. Balances of 2500 and
    // 0 cents give a row with 25.00 for person 1 and the paid text for person 2. Without a split
    // the list is empty and adds nothing.
    const QList<qint64> split = account->splitBalances();
    for (int i = 0; i < split.size(); ++i) {
        if (split[i] != 0)
            column->addWidget(
                new SummaryRow(QStringLiteral("Pessoa %1 · Saldo").arg(i + 1), split[i], false, content));
        else
            column->addWidget(
                plain(QStringLiteral("Pessoa %1 · Paga").arg(i + 1), content, PosColors::muted));
    }
    // While this shows, the button in the bar asks for a look at the payment instead of a new
    // charge.
    if (account->pending)
        column->addWidget(
            new StatusPill(QStringLiteral("Pagamento aguardando consulta"), StatusTone::caution, content), 0,
            Qt::AlignLeft);
}

// The totals and the bill's next step, kept below the scrolling lines.
QWidget* RestaurantPage::buildTabBar(const RestaurantAccountPtr& account, QWidget* pane, bool correctable) {
    const bool hasDraft = account->draftCount() > 0;
    const bool billing = account->status == TableStatus::billing;
    auto* bar = new QFrame(pane);
    bar->setObjectName(QStringLiteral("tab-bar"));
    // The id selector keeps the background on this frame. A bare QFrame rule would also reach the
    // labels inside, because QLabel is a QFrame.
    bar->setStyleSheet(QStringLiteral("QFrame#tab-bar { background: %1; border-radius: 12px; }")
                           .arg(QColor(PosColors::softTint).name()));
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(12, 10, 12, 10);
    barColumn->setSpacing(6);
    // The sum of the orders is left out while there is only a draft, whose own subtotal stands in
    // the scrolling part.
    if (!account->orders.isEmpty())
        barColumn->addWidget(new SummaryRow(
            account->isTable() ? QStringLiteral("Total da mesa") : QStringLiteral("Total do pedido"),
            account->tabCents(), true, bar));
    if (account->serviceFeeCents() > 0)
        barColumn->addWidget(
            new SummaryRow(QStringLiteral("Taxa de serviço"), account->serviceFeeCents(), false, bar));
    // The balance appears once something has been paid. A canceled account does not show it,
    // whatever was received.
    if (account->paidCents() > 0 && !account->cancel) {
        auto* balance = new SummaryRow(QStringLiteral("Saldo a receber"), account->balanceCents(), true, bar);
        balance->setObjectName(QStringLiteral("balance"));
        announceChange(this, balance, QStringLiteral("Saldo a receber ") + money(account->balanceCents()));
        barColumn->addWidget(balance);
    }
    const qint64 balance = account->balanceCents();
    // At most one next step is offered, and the order of the tests decides which. A draft comes
    // first, so it has to be sent or emptied before the bill can be requested or received here.
    // Then comes receiving while the account is billing, and last asking for the bill. If none
    // applies, the bar shows the totals only.
    if (hasDraft) {
        // The local variable hides the method of the same name, so the handler has to write
        // this->send(); the receive button below needs the same.
        auto* send = actionButton(QStringLiteral("Enviar à cozinha"), PosDialog::ActionStyle::filled, bar,
                                  [this, account] { this->send(account); });
        send->setObjectName(QStringLiteral("send-order"));
        barColumn->addWidget(send);
    } else if (billing && balance > 0) {
        auto* row = new QHBoxLayout;
        // Going back to ordering is possible only while the tab is correctable, so not after a
        // payment or during a pending one. A table may then return at any point, another account
        // only until it has been fulfilled.
        if (correctable && (account->isTable() || !account->fulfilled()))
            row->addWidget(actionButton(QStringLiteral("Continuar atendimento"),
                                        PosDialog::ActionStyle::outlined, bar,
                                        [this, account] { controller_.resume(account); }));
        // Both captions lead to the same handler: receive() looks at pending first and turns to
        // the consultation by itself.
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
    return bar;
}
