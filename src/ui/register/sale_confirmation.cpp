/*
 * Builds a dimmed overlay with a card on top of a sale screen, showing a finished sale's number,
 * total and, for cash, the change. Event filters on the typing field, the buttons and the covered
 * widget decide where each key goes, so the next customer's input reaches the field while the card
 * is up. Closing by button, Escape, Enter or an edit in the field, a click beside the card, or the
 * hiding of the covered widget all runs through one dismiss step, which a flag limits to a single
 * run. The buttons that open dialogs check that the overlay still exists before handing the
 * keyboard back.
 */
#include "ui/register/sale_confirmation.h"

#include "common/format_error.h"
#include "pos/management.h"
#include "ui/common/announce.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/sale_widgets.h"
#include "ui/common/summary_row.h"
#include "ui/register/history_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace sale_ui;

namespace {

// Width of the card's content in pixels. The side margins come on top, so the widest card is 360 +
// 2 * 24 = 408.
constexpr int contentWidth = 360;
constexpr int cardMargin = 24;

// A key that types the next customer's search; Space still presses the focused button, and
// shortcuts stay shortcuts.
bool printable(const QKeyEvent& key) {
    // Shift and the keypad modifier are left out of the test, so capitals and keypad digits count
    // as typing.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key.text();
    // Arrow and function keys carry no text, so emptiness is tested before the first character is
    // read.
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}

// Qt gives the main Enter key and the keypad's one different codes, and both have to count.
bool isEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

// The widget under the overlay must not be null: its window is asked for the focused widget here,
// before the overlay can take the keyboard and change the answer.
SaleConfirmation::SaleConfirmation(const SaleRecordPtr& record, ManagementController& management,
                                   QLineEdit* typing, QWidget* over, bool saved)
    : QWidget(over), record_(record), typing_(typing), before_(over->window()->focusWidget()) {
    setObjectName(QStringLiteral("sale-confirmation"));
    // Clicks that the overlay's own widgets ignore stop here instead of travelling on to the sale
    // screen underneath.
    setAttribute(Qt::WA_NoMousePropagation);
    const PosViewport viewport = PosViewport::of(over);

    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("sale-confirmation-card"));
    card_->setStyleSheet(QStringLiteral("#sale-confirmation-card{background:#FFFFFF;border-radius:16px;}"));
    // A quarter of the spare width goes to each side, kept between 12 and 24. Over a 420-pixel
    // widget that is (420 - 360) / 4 = 15, so the card is 390 wide; over 400 pixels the 10 is
    // raised to 12.
    const int side = qMin(cardMargin, qMax(12, (over->width() - contentWidth) / 4));
    cardWidth_ = contentWidth + 2 * side;
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(side, cardMargin, side, cardMargin - 4);
    column->setSpacing(16);
    column->addWidget(iconLabel(QStringLiteral("check_circle"), PosColors::primary, 48, card_));
    auto* title = new PosHeadingLabel(QStringLiteral("Venda concluída"), card_);
    title->setObjectName(QStringLiteral("confirmation-title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(viewport.compactChrome() ? 19 : 21);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* content = new QVBoxLayout;
    content->setSpacing(8);
    auto* number = textLabel(QStringLiteral("Venda ") + orderNumber(record->sale.number), 14, QFont::Normal,
                             PosColors::muted, card_);
    number->setObjectName(QStringLiteral("sale-number"));
    content->addWidget(number);
    // A record without a payment attempt has no method to name, so the row falls back to a plain
    // total.
    const QString label =
        record->attempt ? paymentMethodLabel(record->attempt->method) : QStringLiteral("Total");
    auto* total = new SummaryRow(label, record->sale.totalCents(), true, card_);
    total->setObjectName(QStringLiteral("sale-total"));
    content->addWidget(total);
    // Collects the same facts as the card in one sentence for screen readers; each optional row
    // below adds its own part.
    QString spoken = QStringLiteral("Venda concluída. ") + label + QStringLiteral(" ") +
                     money(record->sale.totalCents());
    if (record->attempt && record->attempt->method == PaymentMethod::cash) {
        auto* change = new SummaryRow(QStringLiteral("Troco"), record->attempt->change, false, card_);
        change->setObjectName(QStringLiteral("sale-change"));
        content->addWidget(change);
        spoken += QStringLiteral(". Troco ") + money(record->attempt->change);
    }
    if (!saved) {
        auto* unsaved = textLabel(QStringLiteral("Venda ainda não salva. Confira o armazenamento."), 14,
                                  QFont::DemiBold, PosColors::error, card_);
        unsaved->setObjectName(QStringLiteral("sale-unsaved"));
        unsaved->setWordWrap(true);
        content->addWidget(unsaved);
        spoken += QStringLiteral(". Venda ainda não salva");
    }
    column->addLayout(content);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    details_ = new QPushButton(QStringLiteral("Ver venda"), card_);
    setButtonStyle(details_, PosDialog::ActionStyle::text);
    connect(details_, &QPushButton::clicked, this, [this, &management] {
        // The pointer turns null if the overlay is destroyed before the details close, and then no
        // member may be touched.
        QPointer<SaleConfirmation> self(this);
        showSaleDetails(this, record_, management);
        if (self) afterDialog();
    });
    actions->addWidget(details_);
    print_ = iconButton(
        QStringLiteral("print"), QStringLiteral("Imprimir comprovante"),
        [this, &management] {
            QPointer<SaleConfirmation> self(this);
            // A FormatError raised while the receipt is made or shown ends as a message instead of
            // leaving the click handler. The overlay is checked again afterwards, since it may be
            // gone by then.
            try {
                showDocument(this, PrintableDocument::receipt(*record_, management.issuer()), management);
            } catch (const FormatError& error) {
                if (self) posMessage(this, error.message());
            }
            if (self) afterDialog();
        },
        card_, PosColors::primary);
    print_->setObjectName(QStringLiteral("print-receipt"));
    actions->addWidget(print_);
    next_ = new QPushButton(QStringLiteral("Nova venda"), card_);
    setButtonStyle(next_, PosDialog::ActionStyle::filled);
    connect(next_, &QPushButton::clicked, this, &SaleConfirmation::dismiss);
    actions->addWidget(next_);
    column->addLayout(actions);

    // The card takes the middle cell of a three by three grid whose outer rows and columns
    // stretch, which keeps it centred at any size.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->addWidget(card_, 1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    // The filter sees keys before the buttons do, so Tab stays within the confirmation and typed
    // text can be redirected.
    for (QWidget* stop : {static_cast<QWidget*>(details_), static_cast<QWidget*>(print_),
                          static_cast<QWidget*>(next_)})
        stop->installEventFilter(this);
    if (typing_) {
        typing_->installEventFilter(this);
        // The next customer's first key starts the next sale; the keys go on into the field.
        connect(typing_, &QLineEdit::textEdited, this, &SaleConfirmation::dismiss);
    }
    // Watches the covered widget for resizing, new children and hiding. It is installed after the
    // overlay became a child, so the overlay's own arrival is not reported.
    over->installEventFilter(this);
    place();
    raise();
    show();
    // With no field to type in, the keyboard goes to the closing button; the widget that had it
    // before was remembered at construction.
    if (!typing_) next_->setFocus(Qt::OtherFocusReason);
    announce(this, spoken, QAccessible::Alert);
}

// Runs once however many triggers arrive. The keyboard is moved before hiding, because Qt would
// otherwise choose a new focus widget itself when a focused one disappears.
void SaleConfirmation::dismiss() {
    if (closing_) return;
    closing_ = true;
    // The window's own: it may not be the active one (a message box of another program).
    const QWidget* focus = window()->focusWidget();
    // Focus is moved only if it sits inside the overlay; a cursor already in the field or
    // elsewhere in the window stays put.
    const bool held = focus && isAncestorOf(focus);
    // The object lives until the event loop deletes it, so it stops listening to the field right
    // away.
    if (typing_) typing_->removeEventFilter(this);
    if (held && typing_ && typing_->isVisible()) typing_->setFocus(Qt::OtherFocusReason);
    else if (held && !typing_ && before_ && before_->isVisible()) before_->setFocus(Qt::OtherFocusReason);
    hide();
    // Deletion has to wait, since this runs from the overlay's own event filter and from signals
    // of its buttons.
    deleteLater();
}

// Covers the parent completely, then caps the card at the overlay's width less the grid's two
// 16-pixel margins. On a 360-pixel parent the wanted 384 becomes 328.
void SaleConfirmation::place() {
    setGeometry(parentWidget()->rect());
    // Never wider than the screen under it.
    card_->setFixedWidth(qMax(0, qMin(cardWidth_, width() - 32)));
}

// The Tab order: field, details, print, next sale. It is worked out afresh for each Tab, so a
// hidden or disabled stop drops out.
QList<QWidget*> SaleConfirmation::stops() const {
    QList<QWidget*> stops;
    if (typing_ && typing_->isVisible() && typing_->isEnabled()) stops.append(typing_);
    for (QWidget* button : {static_cast<QWidget*>(details_), static_cast<QWidget*>(print_),
                            static_cast<QWidget*>(next_)})
        if (button->isEnabled()) stops.append(button);
    return stops;
}

// Called when a dialog opened from the card has closed. It does nothing if the confirmation was
// dismissed meanwhile or has no visible field.
void SaleConfirmation::afterDialog() {
    // As after any dialog of the sale screen, the search takes the keyboard back.
    if (closing_ || !typing_ || !typing_->isVisible()) return;
    typing_->setFocus(Qt::OtherFocusReason);
    typing_->selectAll();
}

// Returning true consumes the event; returning false lets the watched widget handle it as usual.
bool SaleConfirmation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) place();
        // Content the screen puts on itself later stays under the confirmation.
        if (event->type() == QEvent::ChildAdded && !closing_) raise();
        // The operator went to another area: the sale is behind them.
        if (event->type() == QEvent::Hide && !event->spontaneous()) dismiss();
        return false;
    }
    // After dismissal the overlay still exists for a moment, and keys in that time pass through
    // untouched.
    if (event->type() != QEvent::KeyPress || closing_) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out, so the keypad's Enter counts as a key without modifiers.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key->key() == Qt::Key_Escape && plain) {
        dismiss();
        return true;
    }
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        const QList<QWidget*> chain = stops();
        const qsizetype at = chain.indexOf(qobject_cast<QWidget*>(watched));
        // A widget that is not a current stop leaves Tab to Qt's normal handling.
        if (at < 0 || chain.isEmpty()) return false;
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        // Adding size - 1 steps back without going negative. With four stops, back from 0 gives (0
        // + 3) % 4 = 3, and forward from 3 gives 0.
        const qsizetype next = (at + (back ? chain.size() - 1 : 1)) % chain.size();
        chain[next]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    if (watched == typing_) {
        // The field's own Enter follows: it searches what was typed, or does nothing when empty.
        if (isEnter(*key) && plain) dismiss();
        // Printable keys also pass through here; the edit they cause emits textEdited, which
        // closes the confirmation.
        return false;
    }
    // Typed on one of the buttons: the keys belong to the next customer's search.
    if (printable(*key) && typing_ && typing_->isVisible()) {
        typing_->setFocus(Qt::OtherFocusReason);
        // The copy comes through this filter again with the field as its target and is let on, so
        // the resulting edit dismisses the overlay. The original is consumed and never reaches the
        // button.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       key->count());
        QApplication::sendEvent(typing_, &copy);
        return true;
    }
    return false;
}

void SaleConfirmation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x17, 0x21, 0x1D, 110));
}

void SaleConfirmation::mousePressEvent(QMouseEvent* event) {
    // A press on the card's own background also arrives here, so its position has to be tested;
    // both rectangles use the overlay's coordinates.
    if (!card_->geometry().contains(event->position().toPoint())) dismiss();
    event->accept();
}

// Returns null without a parent or a record. The parent owns the result, which also deletes itself
// on dismissal, so a caller that keeps the pointer needs one that notices.
SaleConfirmation* showSaleConfirmation(QWidget* over, const SaleRecordPtr& record,
                                       ManagementController& management, QLineEdit* typing, bool saved) {
    if (!over || !record) return nullptr;
    return new SaleConfirmation(record, management, typing, over, saved);
}
