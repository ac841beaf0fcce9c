/*
 * Builds the body of the account view and carries out the actions that its buttons start. The menu
 * and the tab stand side by side on a wide page, or one at a time behind a toggle button; a tap
 * either changes the page's own fields and calls invalidate(), or hands the account to the
 * controller. Handlers that act on a dialog's answer give up when the dialog was dismissed or the
 * page went away meanwhile. Receiving a bill has a further stage: once the controller has taken
 * the payment, the data is persisted, and the closing message waits for that save to succeed.
 */
#include "ui/restaurant/restaurant_page.h"
#include "ui/restaurant/restaurant_page_account_parts.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "common/when_finished.h"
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
#include "ui/common/user_text_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace account_parts {

// A size of 0 or less keeps the label's own font size, and without bold its weight stays as it
// was. The colour is written into the style sheet as #rrggbb, so an alpha value in it has no
// effect.
QLabel* plain(const QString& text, QWidget* parent, QRgb color, bool bold, int size) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap, parent);
    QFont font = label->font();
    if (bold) font.setWeight(QFont::DemiBold);
    if (size > 0) font.setPixelSize(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor(color).name()));
    return label;
}

// The parent is also the context of the connection, so it must not be null, and the click handler
// is dropped along with it. onClick must hold a callable, because calling an empty std::function
// throws.
QPushButton* actionButton(const QString& text, PosDialog::ActionStyle style, QWidget* parent,
                          std::function<void()> onClick) {
    auto* button = new QPushButton(text, parent);
    // Push buttons inside a QDialog are auto-default, which would let Enter press whichever of
    // them has the focus or comes first.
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

// The scroll area takes ownership of content, so callers may create it without a parent.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    // Lets the content follow the width of the viewport. With the horizontal bar switched off
    // below, wrapping labels then break their lines instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own in the Tab order: the controls inside scroll themselves into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

}  // namespace account_parts

using account_parts::actionButton;
using account_parts::divider;
using account_parts::plain;
using account_parts::scrolling;

namespace {

// Counted in QString's UTF-16 units, so a character outside the Basic Multilingual Plane uses two
// of the 120.
constexpr int noteLimit = 120;

// A menu row: tapping it adds the first unit while none is in the draft.
class MenuRow : public QFrame {
  public:
    // An empty add is the sign that the item cannot be ordered now: the row then shows the notice
    // and blocks increases. With a quantity of 0 the whole row takes the tap; from 1 on tap_ is
    // empty and the quantity changes only through the control at the right. add is passed by
    // reference and copied, not moved, because it is still tested after the control has been
    // built.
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
        // Either pointer may be null, so both are tested. The decrease side is left alone: units
        // already in the draft can still be taken out after the item has become unavailable.
        if (!add && control->addButton()) control->addButton()->setEnabled(false);
        if (!add && control->stepper()) control->stepper()->increaseButton()->setEnabled(false);
        row->addWidget(control);
    }

  protected:
    // An empty tap_ makes the row inert; without the test the call would throw.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && tap_) tap_();
    }

  private:
    std::function<void()> tap_;
};

// Returns nothing when the dialog is dismissed. A button stores its account before it accepts the
// dialog, so an accepted dialog comes with a target.
std::optional<RestaurantAccountPtr> chooseTransferTarget(QWidget* context,
                                                         const QList<RestaurantAccountPtr>& targets) {
    PosDialog dialog(context, QStringLiteral("Transferir para"), 320);
    RestaurantAccountPtr chosen;
    for (const RestaurantAccountPtr& target : targets) {
        auto* button = new QPushButton(target->label(), dialog.content());
        button->setAutoDefault(false);
        setButtonStyle(button, PosDialog::ActionStyle::outlined);
        // dialog and chosen can be captured by reference because exec() returns before they go out
        // of scope. target is copied, so the handler does not depend on the loop variable.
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
    // Two panes are for an account that can still take items; one that is billing or closed gets
    // the single column at any width. The page's side margins are taken off first: a page 900 wide
    // with margins of 16 on both sides has 868 to compare with wideWidth.
    if (!selected_ || selected_->status != TableStatus::open || selected_->closed) return false;
    const QMargins margins = layout_->contentsMargins();
    return width() - margins.left() - margins.right() >= wideWidth;
}

QWidget* RestaurantPage::buildAccountBody(const RestaurantAccountPtr& account) {
    const bool editable = account->status == TableStatus::open && !account->closed;
    const bool wide = wideLayout();
    // An account that can no longer be edited shows the tab whatever showTab_ says, and further
    // down it gets no toggle back to the menu.
    const bool showTab = showTab_ || !editable;
    // Records which layout these widgets were made for, since wideLayout() can give another answer
    // after a resize.
    builtWide_ = wide;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("account-workspace"));
    body->setProperty("wide", wide);
    if (wide) {
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // The last arguments are stretch factors: of 1100 pixels to share, about 600 go to the
        // menu and 500 to the tab, as far as their minimum sizes allow.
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
        // With the tab out of sight, this button is where the sum of the draft shows. An empty
        // draft leaves just the invitation to open the tab.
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
    // The four built-in categories come first in a fixed order, even if no item uses them. Section
    // names found only on items follow in menu order, once each. Items are matched by text, so a
    // built-in section is filled by items whose sectionName() equals its label.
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
        // A click flips the checked state by itself, but section_ is what counts: the next build
        // sets both the style and the check mark from it.
        chip->setCheckable(true);
        chip->setChecked(section == section_);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    auto* chipScroll = scrolling(chips, pane);
    // Replaces the policy set in scrolling(): this strip moves sideways when the sections do not
    // fit, and not up and down.
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height can be fixed only now, after the chips have been added and count in the size
    // hint. Chips that ask for 40 pixels give a strip of 52, and the remaining height goes to the
    // item list.
    chipScroll->setFixedHeight(chips->sizeHint().height() + 12);
    column->addWidget(chipScroll);

    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 8, 0);
    rowColumn->setSpacing(0);
    const QList<TableItemPtr> draft = account->draftLines();
    for (const MenuItemPtr& item : menu) {
        // An item needs both the chosen section and the account's own sales channel; if none has
        // both, the list stays empty.
        if (item->sectionName() != section_ || !item->channels.contains(account->origin)) continue;
        // One item can stand on more than one draft line, so the row shows the sum: lines of 2 and
        // 1 appear as 3.
        qint64 quantity = 0;
        for (const TableItemPtr& line : draft)
            if (line->menu->code == item->code) quantity += line->quantity;
        std::function<void()> add;
        // Without this assignment add stays empty, which is how MenuRow learns that the item is
        // unavailable. The decrease handler is passed in either case.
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

// ---- handlers ---------------------------------------------------------------------------------------

void RestaurantPage::send(const RestaurantAccountPtr& account) {
    // An issue is a text for the user; with one, the draft stays as it is and nothing reaches the
    // kitchen.
    if (const std::optional<QString> issue = controller_.configuration().draftIssue(*account)) {
        notify(*issue);
        return;
    }
    // Set ahead of the controller call, so a rebuild during that call would already show the tab
    // instead of the menu.
    showTab_ = true;
    controller_.send(account);
    invalidate();
}

void RestaurantPage::requestBill(const RestaurantAccountPtr& account) {
    // A table cannot ask for its bill while numbered tabs are still linked to it. Accounts that
    // are not tables skip the lookup by tableId.
    if (account->isTable() && !controller_.reception().linkedTabs(account->tableId).isEmpty()) {
        notify(QStringLiteral("Encerre ou desvincule as comandas desta mesa."));
        return;
    }
    controller_.requestBill(account);
    continueWithAccount();
}

void RestaurantPage::close(const RestaurantAccountPtr& account) {
    const bool table = account->isTable();
    // The confirmation runs its own event loop, in which the page can be destroyed. The pointer
    // then reads null, and neither controller_ nor another member may be used after that; the same
    // holds for the other handlers that keep a self pointer.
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
    // The page goes back to the overview in both cases, also when the table has stayed open.
    selectOverview();
}

void RestaurantPage::serviceFee(const RestaurantAccountPtr& account) {
    QPointer<RestaurantPage> self(this);
    OperationField field{.label = QStringLiteral("Percentual"),
                         .initial = QString::number(account->servicePercent),
                         .required = true,
                         .numeric = true,
                         .validator = [](const QString& text) -> std::optional<QString> {
                             // Whole numbers only: an empty text or "12.5" fails to parse, and a
                             // number that parses must still pass validServicePercent().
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
    // Relies on the form having applied the validator, because toInt() turns text it cannot parse
    // into 0. value(0) is the answer to the single field passed in.
    controller_.setServiceFee(account, answer->value(0).toInt());
}

void RestaurantPage::transfer(const RestaurantAccountPtr& account) {
    // The choice is drawn up before the dialog opens and tests the targets alone, not the account
    // that moves. The controller therefore decides again below, and a refusal is reported to the
    // user.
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
    // The validator runs while the dialog is open, when the page may already be gone. It therefore
    // holds the controller and the menu item rather than this; the controller must outlive the
    // dialog.
    RestaurantController* controller = &controller_;
    const MenuItemPtr item = line->menu;
    const std::optional<ItemNoteAnswer> answer =
        showItemNoteDialog(this, line, account->guests, [controller, item](const QList<MenuAddon>& addons) {
            return controller->configuration().modifierIssue(*item, addons);
        });
    if (!self || !answer) return;
    controller_.customizeLine(account, line, answer->note, answer->addons, answer->oneUnit, answer->seat);
}

// An item takes up to four lines: quantity and name, then its note, its add-ons joined by commas,
// and the reason if it was canceled. Canceled items stay on the ticket. An order with sequence 7
// gets the file name comanda-7.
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
    // Gives one payment item per bill line, in the order of the bill. With a scale of 1 the
    // quantity is kept and shows in the label when above 1, as in "3 × Suco". With another scale
    // the line counts as a single piece: a quantity of 350 at scale 1000 becomes 1, under the bare
    // product name.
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
        // amount is what the line has due, while total is its full subtotal.
        item.amount = line.dueCents();
        item.total = line.saleLine.subtotalCents();
        item.seat = line.seat;
        items.append(item);
    }
    return items;
}

void RestaurantPage::receive(const RestaurantAccountPtr& account) {
    // A payment whose outcome is unknown has to be settled first, since charging again could take
    // the money twice.
    if (account->pending) {
        consultPayment(this, host(), account);
        return;
    }
    QPointer<RestaurantPage> self(this);
    PosController& pos = controller_.pos();
    // Money is received within a cash session. Without one the user is offered to open it, and
    // declining ends the whole action.
    if (!pos.session()) {
        const bool opened = showCashOpening(this, pos);
        if (!self || !opened) return;
    }
    // A balance of zero or below leaves nothing to charge, so the payment dialog is not opened.
    if (account->balanceCents() <= 0) return;
    // Stock is checked only ahead of the first payment. On a bill of 100.00 with 40.00 already
    // paid, the other 60.00 can be received without this test.
    if (account->paidCents() == 0) {
        QList<SaleLine> lines;
        for (const RestaurantBillLine& line : account->billLines()) lines.append(line.saleLine);
        if (!controller_.management().canSupply(lines)) {
            notify(QStringLiteral("Estoque insuficiente para fechar a conta."));
            return;
        }
    }
    // allowUnknown lets the dialog come back with a payment that nobody could confirm; that case
    // takes its own branch below.
    RestaurantPaymentOptions options{
        .shares = account->splitBalances(), .allowUnknown = true, .items = paymentItems(*account)};
    const std::optional<RestaurantPayment> payment =
        showRestaurantPayment(this, account->balanceCents(), account->label(), options);
    if (!self || !payment) return;

    // Wraps a follow-up step so that it runs only if the save succeeded and the page still exists.
    // takeFinished() may throw; the failure is logged and counts as not saved, so no exception
    // leaves the handler.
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
        // If the attempt cannot be recorded there is nothing new to save, and the action ends
        // here.
        if (!controller_.billing().markUnconfirmed(account, attempt)) return;
        // Uses qApp rather than the page as context, so a save that fails after the page has gone
        // still reaches the log.
        whenFinished(pos.persist(), qApp, afterSave([self] {
                         self->notify(QStringLiteral("Consulte o pagamento antes de cobrar novamente."));
                     }));
        return;
    }
    // On refusal neither the view nor the stored data moves on; the user gets a hint and can try
    // again.
    if (!controller_.receive(account, payment->method, payment->amount, payment->installments, payment->items,
                             payment->person, payment->tendered)) {
        notify(QStringLiteral("Confira a conta e o caixa antes de receber."));
        return;
    }
    // The view continues at once, without waiting for the save. Only the message and the return to
    // the overview hang on its result.
    continueWithAccount();
    whenFinished(pos.persist(), qApp, afterSave([self, account] {
                     // The account is read when the save is done, not when the payment was taken.
                     // A table that has closed leads back to the overview. After a part payment,
                     // say 60.00 of 100.00, the balance is not 0 and no message appears. A settled
                     // table with orders still unfulfilled gets the text that points to the
                     // kitchen.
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
    // The check boxes edit this copy, and the line itself is not written to. Dismissing the dialog
    // therefore needs no undo; applying the answer is up to the caller.
    QList<MenuAddon> addons = line->addons;

    column->addWidget(plain(QStringLiteral("Observação"), dialog.content(), PosColors::muted));
    auto* note = new QPlainTextEdit(dialog.content());
    note->setObjectName(QStringLiteral("item-note"));
    note->setPlainText(line->note.left(noteLimit));
    // Tab moves on to the next control instead of typing a tab character into the note.
    note->setTabChangesFocus(true);
    // Room for two lines of text plus 20 pixels: a line spacing of 18 gives 56.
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
            // Writing the text back would emit textChanged and enter this function again. The
            // cursor is then moved because setPlainText() leaves it at the start, which would
            // break off the typing.
            const QSignalBlocker block(note);
            note->setPlainText(text);
            note->moveCursor(QTextCursor::End);
        }
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(noteLimit));
    };
    QObject::connect(note, &QPlainTextEdit::textChanged, &dialog, updateCounter);
    // The note was filled in before the signal was connected, so the first count has to be set by
    // hand; an empty note shows 0/120.
    updateCounter();
    // On a phone, focus can bring up the on-screen keyboard, so there the field waits for a tap.
    if (!PosViewport::of(context).isPhone()) note->setFocus();

    // Seat 0 stands for a shared item, which is also what a line without a seat counts as.
    const qint64 currentSeat = line->seat.value_or(0);
    QComboBox* seat = nullptr;
    if (guests > 1) {
        column->addWidget(plain(QStringLiteral("Consumo"), dialog.content(), PosColors::muted));
        seat = new QComboBox(dialog.content());
        seat->setObjectName(QStringLiteral("item-seat"));
        seat->addItem(QStringLiteral("Compartilhado"), 0);
        // The list reaches up to the line's own seat even if there are fewer guests. With 3 guests
        // and a line on seat 5 it runs from 1 to 5; otherwise findData() would give -1 and the box
        // would show no choice.
        for (qint64 n = 1; n <= std::max(guests, currentSeat); ++n)
            seat->addItem(QStringLiteral("Pessoa %1").arg(n), n);
        seat->setCurrentIndex(seat->findData(currentSeat));
        column->addWidget(seat);
    }
    // These headings only state the limits. The boxes can be ticked freely, and the chosen set
    // goes to validate() on saving.
    for (const ModifierGroup& group : line->menu->groups)
        column->addWidget(
            plain(QStringLiteral("%1 · %2 a %3 escolhas").arg(group.name).arg(group.min).arg(group.max),
                  dialog.content(), PosColors::onSurface, true));
    for (const MenuAddon& addon : line->menu->addons) {
        auto* row = new QHBoxLayout;
        // The boxes follow in one list after all the headings, so an add-on with a group names it
        // on a second line.
        auto* check =
            new QCheckBox(addon.group.isEmpty() ? addon.name : addon.name + QLatin1Char('\n') + addon.group,
                          dialog.content());
        // An add-on of the line that equals none on the menu gets no box, and so stays in the
        // answer.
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
    // Limiting the change to one unit makes sense only for two or more units of an item counted in
    // whole pieces.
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
    // An issue keeps the dialog open with the entries intact. fitContent() follows show() because
    // the error line, hidden until then, needs room. An empty validate accepts any choice.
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
    // A control that was not created falls back to a fixed answer: no single unit, and the seat
    // the line had before. The note is within the limit already, since updateCounter cuts it on
    // each change.
    return ItemNoteAnswer{.addons = addons,
                          .note = note->toPlainText(),
                          .oneUnit = oneUnit && oneUnit->isChecked(),
                          .seat = seat ? seat->currentData().toLongLong() : currentSeat};
}
