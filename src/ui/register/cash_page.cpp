/*
 * Shows the register page: an opening prompt while no cash session exists, otherwise the session's
 * totals, its supplies and withdrawals, and in both states the list of past closings. CashPage
 * builds its widgets once; refresh() then reads everything from PosController and fills or hides
 * them. User actions go the other way, through forms and dialogs into the controller. Amounts are
 * whole cents, and a difference is counted minus expected. ClosingsModel shows the controller's
 * closings newest first, and ClosingsView draws them as cards and reports print requests.
 * refreshSummary() and refreshMovements() need an open session, which refresh() checks before
 * calling them.
 */
#include "ui/register/cash_page.h"

#include "common/text_limits.h"
#include "ui/common/cash_opening.h"

#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/announce.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_field.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "common/when_finished.h"
#include "ui/common/ui_logging.h"
#include "ui/register/list_rows.h"
#include "ui/common/user_text_label.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Shown in two places in CashPage::moveCash(): beside the amount while the form is open, and as a
// message when the movement is refused after the form was accepted.
const QString refusedMovement = QStringLiteral("Confira o saldo de dinheiro no caixa.");

// Deletes the widgets placed directly in the layout, with their children, and the spacers. A
// nested layout would go without the widgets inside it, so the callers put only widgets and
// spacing into the layouts they clear.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The widget goes first because it is reached through the item. For a spacer widget() is
        // null, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
}

// Fields left out of the style keep what the label already has, so a call that sets only the
// weight leaves the size and color as they were.
QLabel* textLabel(const QString& text, QWidget* parent, const PosTextStyle& style = {}) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap, parent);
    if (style.pixelSize || style.weight) {
        QFont font = label->font();
        if (style.pixelSize) font.setPixelSize(*style.pixelSize);
        if (style.weight) font.setWeight(*style.weight);
        label->setFont(font);
    }
    if (style.color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *style.color);
        label->setPalette(palette);
    }
    return label;
}

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    return textLabel(text, parent, {.color = QColor(PosColors::muted)});
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #DCE4E0;"));
    return line;
}

// A panel whose content is laid out in the returned column.
std::pair<SurfacePanel*, QVBoxLayout*> panel(QWidget* parent, int spacing = 8) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(spacing);
    return {new SurfacePanel(body, parent), column};
}

QPushButton* pageButton(const QString& text, PosDialog::ActionStyle style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    setButtonStyle(button, style);
    return button;
}

// ---- the closing dialog ----------------------------------------------------------------------

class CashClosingDialog : public PosDialog {
  public:
    // expected_ is fixed from the totals passed in, so the difference is measured against the
    // amount shown at the top for as long as the dialog is open.
    CashClosingDialog(QWidget* context, PosController& pos, const CashTotals& totals)
        : PosDialog(context, QStringLiteral("Fechar caixa"), 388),
          pos_(pos),
          expected_(totals.expectedCashCents()) {
        setObjectName(QStringLiteral("cash-closing"));
        contentLayout()->addWidget(
            new SummaryRow(QStringLiteral("Dinheiro esperado"), expected_, true, content()));

        counted_ = new MoneyField(QStringLiteral("Dinheiro contado"), {}, true, {}, nullptr, content());
        counted_->setObjectName(QStringLiteral("counted-cash"));
        // refresh() uses the reason field, the confirming button and the difference row, which are
        // created further down. The connection is made after the field has its starting text, so
        // refresh() first runs at the end of the constructor, when all of them exist.
        connect(counted_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        contentLayout()->addWidget(counted_);

        difference_ = new QWidget(content());
        difference_->setObjectName(QStringLiteral("closing-difference"));
        auto* row = new QHBoxLayout(difference_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        contentLayout()->addWidget(difference_);

        // The reason starts with a usable text, so a count that differs can be confirmed without
        // typing one. Only clearing it blocks the confirmation.
        auto* reasonEdit = new QLineEdit(QStringLiteral("Diferença na contagem"));
        reasonEdit->setMaxLength(int(TextLimit::reason));
        reason_ = new PosField(QStringLiteral("Motivo da diferença"), reasonEdit, content());
        reason_->setObjectName(QStringLiteral("closing-reason"));
        connect(reasonEdit, &QLineEdit::textChanged, this, [this] { refresh(); });
        contentLayout()->addWidget(reason_);

        auto* back = addAction(QStringLiteral("Voltar"), ActionStyle::text);
        back->setObjectName(QStringLiteral("closing-back"));
        connect(back, &QPushButton::clicked, this, [this] { leave(); });
        confirm_ = addAction(QStringLiteral("Confirmar fechamento"), ActionStyle::filled);
        confirm_->setObjectName(QStringLiteral("closing-confirm"));
        connect(confirm_, &QPushButton::clicked, this, [this] { closeTill(); });
        // Tab follows the row as it reads: "Voltar", then the confirming button at the end.
        setTabOrder(counted_->lineEdit(), reasonEdit);
        setTabOrder(reasonEdit, back);
        setTabOrder(back, confirm_);
        // Enter in the count goes on to the confirmation (to the reason when one is missing).
        enterMovesTo(counted_->lineEdit(), {confirm_, reasonEdit});
        enterMovesTo(reasonEdit, {confirm_});

        // Sized once as with a difference (its pill and reason shown), so that typing the count
        // moves nothing.
        setSteadySize(true);
        // One cent short is enough to get a pill for measuring. It takes index 0, before the
        // stretch, the same place refresh() later gives the real one.
        auto* sample = new StatusPill(cashDifference(-1), StatusTone::caution, difference_);
        row->insertWidget(0, sample);
        for (QWidget* section : {static_cast<QWidget*>(sample), difference_, static_cast<QWidget*>(reason_)})
            section->show();
        confirm_->setText(QStringLiteral("Fechar com diferença"));
        fitContent();
        // The sample must go before refresh() runs: pill_ does not know of it, so it would stay in
        // the row beside the real pill. With the count still empty, refresh() then hides the row
        // and the reason and puts the button's usual label back. The dialog is not visible yet, so
        // that does not call fitContent() and the measured size stays.
        delete sample;
        refresh();
    }

  protected:
    // Plain Escape is taken before the base class can act on it, so that it asks about a typed
    // count just as "Voltar" does. Escape with a modifier goes on to the base class.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            leave();
            return;
        }
        PosDialog::keyPressEvent(event);
    }
    // Ignoring the event keeps the window open; the base class gets it only once leaving is
    // allowed.
    void closeEvent(QCloseEvent* event) override {
        if (!mayLeave()) {
            event->ignore();
            return;
        }
        PosDialog::closeEvent(event);
    }

  private:
    void leave() {
        if (mayLeave()) reject();
    }
    // A count typed is not lost to one stray key: "Voltar", Escape and the window's close ask first.
    bool mayLeave() {
        // Leaving needs no question when nothing was typed, or when busy_ is set: the till is
        // closed by then and only the save is still running, so there is no count to lose.
        if (busy_ || counted_->text().trimmed().isEmpty()) return true;
        // The question runs while this dialog still exists beneath it, so a second attempt to
        // leave can arrive before the first is answered. It is refused instead of opening another
        // question.
        if (asking_) return false;
        asking_ = true;
        // The dialog may be destroyed while the question is open. The pointer then turns null, and
        // the function returns without touching asking_ or any other member.
        QPointer<CashClosingDialog> self(this);
        const bool discard = confirmPosAction(this, QStringLiteral("Descartar contagem"),
                                              QStringLiteral("O dinheiro contado não será guardado."),
                                              QStringLiteral("Sair sem fechar o caixa?"), true);
        if (!self) return false;
        asking_ = false;
        return discard;
    }

    // Counted minus expected, in cents: 14800 counted against 15000 expected gives -200, a
    // shortage, and a surplus is positive. A text that does not parse gives no value, which is
    // different from a difference of 0.
    std::optional<qint64> difference() const {
        const std::optional<qint64> counted = parseMoney(counted_->text());
        if (!counted) return std::nullopt;
        return *counted - expected_;
    }

    QString reasonText() const { return reason_->lineEdit()->text(); }

    // Brings the pill, the reason field and the button in line with the two texts and busy_. It
    // runs on each change of either field, so the parts that are costly or audible are guarded by
    // comparisons with what is already shown.
    void refresh() {
        const std::optional<qint64> diff = difference();
        const QString label = diff ? cashDifference(*diff) : QString();
        // Typing in the reason also lands here. Comparing the label keeps the pill from being
        // rebuilt and the same difference from being announced again.
        if (label != shownDifference_) {
            shownDifference_ = label;
            // pill_ is null until the first difference appears and after the count becomes
            // unreadable; deleting null is harmless. It is reset at once because a new pill
            // follows only when there is a difference to show.
            delete pill_;
            pill_ = nullptr;
            if (diff) {
                pill_ =
                    new StatusPill(label, *diff == 0 ? StatusTone::good : StatusTone::caution, difference_);
                static_cast<QHBoxLayout*>(difference_->layout())->insertWidget(0, pill_);
                pill_->show();
            }
            if (label.isEmpty())
                difference_->setAccessibleName(label);
            else
                announce(difference_, label);
        }
        difference_->setVisible(diff.has_value());
        const bool differs = diff && *diff != 0;
        // isVisibleTo() tells whether the field would show if the dialog did, so the comparison
        // also works in the constructor, before the dialog is on screen. isVisible() would be
        // false there whatever the field's own state.
        if (reason_->isVisibleTo(this) != differs) {
            reason_->setVisible(differs);
            if (isVisible()) fitContent();
        }
        confirm_->setText(differs ? QStringLiteral("Fechar com diferença")
                                  : QStringLiteral("Confirmar fechamento"));
        // Confirming needs a count that parses and either no difference or a reason that is more
        // than spaces. With 15000 expected, a count of 15000 is enough alone; 14800 needs the
        // reason; an empty count keeps the button disabled.
        confirm_->setEnabled(!busy_ && diff && (*diff == 0 || !reasonText().trimmed().isEmpty()));
    }

    // Closes the till first and saves afterwards. When closeCash() refuses, nothing in the dialog
    // has changed yet and the user can correct the count and try again.
    void closeTill() {
        if (busy_ || !confirm_->isEnabled()) return;
        // The count has a value here, because refresh() enables the button only when it parses.
        // The check of isEnabled() above must therefore stay ahead of this line.
        const qint64 counted = *parseMoney(counted_->text());
        // force and the reason go together: an exact count passes false and no reason, even if the
        // hidden reason field still holds text.
        const bool force = counted != expected_;
        const std::optional<QString> reason = force ? std::optional<QString>(reasonText()) : std::nullopt;
        if (!pos_.closeCash(counted, force, reason)) return;
        // Set before refresh() so that the button is disabled while the save runs and a second
        // press cannot close the till again.
        busy_ = true;
        refresh();
        // A failed save is reported by the shell; the till is closed either way.
        whenFinished(pos_.persist(), this, [this](const QFuture<bool>&) {
            // The user may leave during the save, since mayLeave() allows it while busy_ is set. A
            // dialog already hidden must not be accepted on top of that.
            if (isVisible()) accept();
        });
    }

    PosController& pos_;
    qint64 expected_;
    MoneyField* counted_;
    QWidget* difference_;
    // The pill now in the difference row, or null when the count does not parse. refresh()
    // replaces it instead of changing it.
    StatusPill* pill_ = nullptr;
    // The text last shown for the difference, empty when there is none. It is what refresh()
    // compares with to notice a change.
    QString shownDifference_;
    PosField* reason_;
    QPushButton* confirm_;
    // Set once the till has been closed and never cleared, because the dialog has nothing left to
    // do but end.
    bool busy_ = false;
    // True while the question about discarding the count is open.
    bool asking_ = false;
};

// exec() returns only when the dialog is finished, so the dialog can live on the stack and the
// references it holds outlast it.
void showCashClosing(QWidget* context, PosController& pos, const CashTotals& totals) {
    CashClosingDialog dialog(context, pos, totals);
    dialog.exec();
}

}  // namespace

// The difference is worked out again from the stored totals and count: 14800 counted against 15000
// expected prints the label for -200. A missing or empty reason adds no line, leaving four.
PrintableDocument closingDocument(const CashClosing& closing) {
    const qint64 expected = closing.totals.expectedCashCents();
    QStringList lines{timeLabel(closing.at), QStringLiteral("Esperado ") + money(expected),
                      QStringLiteral("Contado ") + money(closing.counted),
                      cashDifference(closing.counted - expected)};
    if (closing.reason && !closing.reason->isEmpty()) lines.append(*closing.reason);
    return {.fileName = QStringLiteral("caixa-") + QString::number(closing.session.number),
            .title = QStringLiteral("Fechamento ") + orderNumber(closing.session.number),
            .lines = lines,
            .fullPage = false};
}

// ---- CashPage -----------------------------------------------------------------------------------

CashPage::CashPage(PosController& pos, ManagementController& management, QWidget* parent)
    : ScreenArea(parent), pos_(pos), management_(management) {
    setObjectName(QStringLiteral("cash-page"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(new PageHeading(QStringLiteral("Caixa"), nullptr, this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("cash-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);
    // The four sections are always present in this column, and refresh() shows or hides them. They
    // have to exist before refreshNow() below, which reads their members.
    column->addWidget(closedPanel_ = buildClosedPanel());
    column->addWidget(overview_ = buildOverview());
    column->addWidget(movementsArea_ = buildMovements());
    column->addWidget(closingsArea_ = buildClosings());
    column->addStretch(1);
    scroll->setWidget(list);
    layout_->addWidget(scroll, 1);

    // The expected cash follows a sale, supply or withdrawal within its notice.
    listen(pos_, {}, Follow::atOnce);
    refreshNow();
}

CashPage::~CashPage() = default;

QWidget* CashPage::buildClosedPanel() {
    auto [frame, column] = panel(nullptr, 12);
    frame->setObjectName(QStringLiteral("cash-closed"));
    column->setContentsMargins(24, 32, 24, 32);
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(u"lock", QColor(PosColors::muted), 40, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* title =
        textLabel(QStringLiteral("Caixa fechado"), nullptr, {.pixelSize = 20, .weight = QFont::DemiBold});
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QPushButton* open = pageButton(QStringLiteral("Abrir caixa"), PosDialog::ActionStyle::filled, nullptr);
    open->setObjectName(QStringLiteral("cash-open"));
    connect(open, &QPushButton::clicked, this, [this] { openCash(); });
    column->addWidget(open, 0, Qt::AlignHCenter);
    return frame;
}

QWidget* CashPage::buildOverview() {
    auto* overview = new QWidget;
    overview->setObjectName(QStringLiteral("cash-overview"));
    // The choice between one and two columns depends on the width of this widget, not of the page,
    // so its own resize and show events are watched in eventFilter().
    overview->installEventFilter(this);
    overviewLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, overview);
    overviewLayout_->setContentsMargins(0, 0, 0, 0);
    overviewLayout_->setSpacing(16);

    auto [summary, summaryColumn] = panel(nullptr, 6);
    summary->setObjectName(QStringLiteral("cash-summary"));
    summaryRows_ = summaryColumn;
    summaryPanel_ = summary;

    auto [review, column] = panel(nullptr, 12);
    review->setObjectName(QStringLiteral("cash-review"));
    reviewPanel_ = review;
    auto* reviewTitle = new PosHeadingLabel(QStringLiteral("Conferência"));
    QFont titleFont = reviewTitle->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    reviewTitle->setFont(titleFont);
    column->addWidget(reviewTitle);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("cash-expected-box"));
    box->setStyleSheet(
        QStringLiteral("QFrame#cash-expected-box { background: #E7F3EC; border-radius: 10px; }"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(16, 14, 16, 14);
    boxColumn->setSpacing(2);
    boxColumn->addWidget(
        textLabel(QStringLiteral("Dinheiro esperado"), box, {.color = QColor(PosColors::primary)}));
    expected_ = textLabel(QString(), box,
                          {.pixelSize = 30, .weight = QFont::Bold, .color = QColor(PosColors::primary)});
    expected_->setObjectName(QStringLiteral("cash-expected"));
    boxColumn->addWidget(expected_);
    column->addWidget(box);
    draftNote_ = textLabel(QStringLiteral("Conclua ou cancele a venda em aberto."), nullptr,
                           {.color = QColor(PosColors::caution)});
    draftNote_->setObjectName(QStringLiteral("cash-draft-note"));
    column->addWidget(draftNote_);
    closeButton_ = pageButton(QStringLiteral("Fechar caixa"), PosDialog::ActionStyle::filled, nullptr);
    closeButton_->setObjectName(QStringLiteral("cash-close"));
    connect(closeButton_, &QPushButton::clicked, this, [this] { closeCash(); });
    column->addWidget(closeButton_);

    // Side by side, the stretch gives the summary all the width the review panel leaves. Aligning
    // both to the top keeps the shorter panel at its own height instead of stretching it to match
    // the other.
    overviewLayout_->addWidget(summaryPanel_, 1, Qt::AlignTop);
    overviewLayout_->addWidget(reviewPanel_, 0, Qt::AlignTop);
    return overview;
}

QWidget* CashPage::buildMovements() {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("cash-movements"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* supply = pageButton(QStringLiteral("Suprimento"), PosDialog::ActionStyle::outlined, area);
    supply->setObjectName(QStringLiteral("cash-supply"));
    supply->setIcon(materialIconImage(u"add", QColor(PosColors::primary)));
    connect(supply, &QPushButton::clicked, this, [this] { moveCash(true); });
    QPushButton* withdrawal = pageButton(QStringLiteral("Sangria"), PosDialog::ActionStyle::outlined, area);
    withdrawal->setObjectName(QStringLiteral("cash-withdrawal"));
    withdrawal->setIcon(materialIconImage(u"remove", QColor(PosColors::primary)));
    connect(withdrawal, &QPushButton::clicked, this, [this] { moveCash(false); });
    buttons->addWidget(supply);
    buttons->addWidget(withdrawal);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Left empty here; refreshMovements() fills it, so the two buttons above stay in place when
    // the list is rebuilt.
    movementRows_ = new QVBoxLayout;
    movementRows_->setSpacing(0);
    column->addLayout(movementRows_);
    return area;
}

QWidget* CashPage::buildClosings() {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("cash-closings"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    auto* heading = new PosHeadingLabel(QStringLiteral("Fechamentos"), area);
    QFont font = heading->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addWidget(heading);
    closingsList_ = new ClosingsView(area);
    closingsList_->setObjectName(QStringLiteral("cash-closings-list"));
    closingsModel_ = new ClosingsModel(pos_, closingsList_);
    closingsList_->setModel(closingsModel_);
    connect(closingsList_, &ClosingsView::printRequested, this, &CashPage::printClosing);
    column->addWidget(closingsList_);
    return area;
}

// The session decides which sections are visible. The summary and the movements are refreshed only
// while it is open, as both read the session without checking it; the closings are refreshed
// either way. arrange() comes last because the overview may only just have become visible, and it
// does nothing for a hidden one.
void CashPage::refresh() {
    const bool open = pos_.session().has_value();
    closedPanel_->setVisible(!open);
    overview_->setVisible(open);
    movementsArea_->setVisible(open);
    if (open) {
        refreshSummary();
        refreshMovements();
    }
    refreshClosings();
    layout_->setSpacing(PosViewport::of(this).compactChrome() ? 8 : 16);
    arrange();
}

void CashPage::refreshSummary() {
    const CashSession& session = *pos_.session();
    // Without totals the panel falls back to the session's opening amount, with the other fields
    // at their defaults.
    const CashTotals totals = pos_.totals().value_or(CashTotals{.opening = session.opening});
    // The rows are rebuilt from nothing on each refresh, as which of them exist depends on the
    // amounts. expected_, draftNote_ and closeButton_ belong to the other panel and are only
    // updated.
    clearLayout(summaryRows_);
    // Shown at once, not on the layout's next pass, so the panel never flashes empty.
    auto put = [this](QWidget* widget) {
        summaryRows_->addWidget(widget);
        widget->show();
    };
    QWidget* body = static_cast<SurfacePanel*>(summaryPanel_)->child();

    auto* heading = new QWidget(body);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(10);
    QLabel* title = textLabel(QStringLiteral("Sessão ") + orderNumber(session.number), heading,
                              {.pixelSize = 17, .weight = QFont::DemiBold});
    title->setObjectName(QStringLiteral("cash-session"));
    title->setWordWrap(false);
    headingRow->addWidget(title);
    headingRow->addWidget(new StatusPill(QStringLiteral("Aberto"), StatusTone::good, heading));
    headingRow->addStretch(1);
    put(heading);
    put(mutedLabel(QStringLiteral("Abertura · ") + timeLabel(session.at), body));
    summaryRows_->addSpacing(4);
    put(new SummaryRow(QStringLiteral("Saldo inicial"), totals.opening, false, body));
    put(divider(body));
    for (PaymentMethod method : {PaymentMethod::cash, PaymentMethod::pix, PaymentMethod::card,
                                 PaymentMethod::debit, PaymentMethod::voucher}) {
        const qint64 amount = totals.amountFor(method);
        // Cash keeps its row even at zero, because it is what gets counted. With cash 0, pix 4500
        // and the rest 0, the rows are cash and pix.
        if (method != PaymentMethod::cash && amount == 0) continue;
        auto* row = new SummaryRow(paymentMethodLabel(method), amount, false, body);
        // The name is passed with its length, so it does not have to end in a null character.
        row->setObjectName(QStringLiteral("cash-method-") +
                           QString::fromLatin1(enumName(method).data(), qsizetype(enumName(method).size())));
        put(row);
    }
    if (totals.movement != 0)
        put(new SummaryRow(QStringLiteral("Suprimentos e sangrias"), totals.movement, false, body));
    put(divider(body));
    auto* sales =
        new SummaryRow(QStringLiteral("Total das vendas concluídas"), totals.salesCents(), true, body);
    sales->setObjectName(QStringLiteral("cash-sales"));
    put(sales);

    expected_->setText(money(totals.expectedCashCents()));
    // An open sale blocks the closing: the note says why and the button is disabled. closeCash()
    // checks the same condition again before it opens the dialog.
    const bool selling = pos_.draft().has_value();
    draftNote_->setVisible(selling);
    closeButton_->setEnabled(!selling);
}

// Rebuilds the list with the movements whose session number matches the open one, in the order the
// controller gives them.
void CashPage::refreshMovements() {
    clearLayout(movementRows_);
    const qint64 session = pos_.session()->number;
    QWidget* area = movementsArea_;
    QList<CashMovement> shown;
    for (const CashMovement& movement : pos_.movements()) {
        if (movement.session == session) shown.append(movement);
    }
    // Returning before the panel is made avoids an empty frame under the buttons of a session
    // without movements.
    if (shown.isEmpty()) return;
    auto [frame, column] = panel(area, 0);
    frame->setObjectName(QStringLiteral("cash-movement-list"));
    column->setContentsMargins(20, 6, 20, 6);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const CashMovement& movement = shown[i];
        // A line goes before each row but the first, so three movements get two lines and none at
        // the edges.
        if (i > 0) column->addWidget(divider(frame));
        auto* row = new QWidget(frame);
        row->setObjectName(QStringLiteral("cash-movement"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(movement.reason, row, {.weight = QFont::Medium}));
        texts->addWidget(mutedLabel(timeLabel(movement.at), row));
        line->addLayout(texts, 1);
        line->addWidget(new MoneyText(movement.amount, {.weight = QFont::DemiBold}, row));
        column->addWidget(row);
    }
    movementRows_->addWidget(frame);
    frame->show();
}

void CashPage::refreshClosings() {
    // The order matters: sync() brings the row count up to date, then the section's visibility and
    // the list's height are taken from that count.
    closingsModel_->sync();
    closingsArea_->setVisible(closingsModel_->rowCount() > 0);
    closingsList_->fitHeight();
}

// The closing is turned into a document before showDocument() is called, so the pointer into the
// list is no longer used once something is on screen. A row without a closing is ignored.
void CashPage::printClosing(int row) {
    const CashClosing* closing = closingsModel_->closing(row);
    if (!closing) return;
    const PrintableDocument document = closingDocument(*closing);
    showDocument(this, document, management_);
}

// ---- the closings list --------------------------------------------------------------------------

namespace {

// Shared by sizeHint(), printRect() and paint(). The gap below a card is part of its row, so
// painting and hit testing both subtract cardGap from the row's rectangle.
constexpr int cardPadX = 20, cardPadY = 18, cardGap = 8, printHeight = 36;

// A closing card as the panels of the page draw it: the session and its moment with the difference
// pill, the expected and counted cash, the reason when there is one, and the print button.
class ClosingCardDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static int lineHeight(const QFont& base) { return QFontMetrics(list_rows::font(base, 14)).height() + 4; }

    // Adds up the same steps paint() takes; a change to one needs the same change in the other.
    // With a title 19 high and text 17 high: 18 + 19 + 2 + 17 + 10 = 66, two summary lines of 21 +
    // 6 make 120, and the button with its padding 174. The gap brings the row to 182, and a reason
    // adds 17 + 6 more.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics title(list_rows::font(option.font, 16, QFont::DemiBold));
        const QFontMetrics text(list_rows::font(option.font, 14));
        int height = cardPadY + title.height() + 2 + text.height() + 6 + 4;
        height += 2 * (lineHeight(option.font) + 6);
        if (!index.data(CashPage::closingReasonRole).toString().isEmpty()) height += text.height() + 6;
        height += printHeight + cardPadY;
        return {200, height + cardGap};
    }

    // Measured up from the bottom of the card, so a reason line does not matter here.
    // QRect::bottom() is the last pixel inside, hence the + 1: for a row 182 high at 0 the card
    // ends at 174 and the button starts at 174 - 18 - 36 = 120. The view uses this rectangle for
    // clicks, so what is drawn and what reacts agree.
    static QRect printRect(const QRect& row) {
        const QRect card = row.adjusted(0, 0, 0, -cardGap);
        return {card.left() + cardPadX - 8, card.bottom() + 1 - cardPadY - printHeight, 190, printHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(0, 0, 0, -cardGap);
        painter->setPen(QPen(QColor(PosColors::border), 1));
        painter->setBrush(QColor(PosColors::surface));
        // A pen one pixel wide is centered on its path; moving the path in by half a pixel keeps
        // the border whole and inside the card.
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const QRect body = card.adjusted(cardPadX, cardPadY, -cardPadX, -cardPadY);

        const QFont titleFont = list_rows::font(option.font, 16, QFont::DemiBold);
        const QFont textFont = list_rows::font(option.font, 14);
        const QFontMetrics title(titleFont);
        const QFontMetrics text(textFont);
        const QString difference = index.data(CashPage::closingDifferenceRole).toString();
        const QSize pill = list_rows::pillSize(difference, option.font);
        const QRect pillRect(body.right() + 1 - pill.width(), body.top(), pill.width(), pill.height());
        list_rows::drawPill(painter, pillRect, difference, StatusTone(index.data(CashPage::closingToneRole).toInt()),
                            option.font);
        // The title and time stop 10 pixels short of the pill. With the body from 20 to 380 and a
        // pill 120 wide, the pill starts at 260 and the texts get 230; a pill wider than the body
        // leaves 0 rather than a negative width.
        const int textWidth = qMax(0, pillRect.left() - 10 - body.left());
        int y = body.top();
        painter->setFont(titleFont);
        painter->setPen(QColor(PosColors::onSurface));
        painter->drawText(QRect(body.left(), y, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        y += title.height() + 2;
        painter->setFont(textFont);
        painter->setPen(QColor(PosColors::muted));
        painter->drawText(QRect(body.left(), y, textWidth, text.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(CashPage::closingTimeRole).toString());
        y += text.height() + 6 + 4;

        const int line = lineHeight(option.font);
        // Draws label and amount into the same rectangle, one to each side, then moves y on for
        // whatever follows, so the calls must stay in display order.
        const auto summary = [&](const QString& label, qint64 cents) {
            painter->setFont(textFont);
            painter->setPen(QColor(PosColors::muted));
            painter->drawText(QRect(body.left(), y, body.width(), line), Qt::AlignLeft | Qt::AlignVCenter, label);
            painter->setFont(list_rows::font(option.font, 14, QFont::Medium));
            painter->setPen(QColor(PosColors::onSurface));
            painter->drawText(QRect(body.left(), y, body.width(), line), Qt::AlignRight | Qt::AlignVCenter,
                              money(cents));
            y += line + 6;
        };
        summary(QStringLiteral("Dinheiro esperado"), index.data(CashPage::closingExpectedRole).toLongLong());
        summary(QStringLiteral("Dinheiro contado"), index.data(CashPage::closingCountedRole).toLongLong());
        const QString reason = index.data(CashPage::closingReasonRole).toString();
        if (!reason.isEmpty()) {
            painter->setFont(textFont);
            painter->setPen(QColor(PosColors::onSurface));
            // sizeHint() reserves a single line for the reason, so a longer one is cut with an
            // ellipsis instead of running into the button.
            painter->drawText(QRect(body.left(), y, body.width(), text.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              text.elidedText(reason, Qt::ElideRight, body.width()));
        }

        const QRect print = printRect(option.rect);
        // Both conditions are needed: the card must be the focused item and the list itself must
        // hold the focus. The tint marks the card that Enter or Space would print.
        const bool focused = (option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
        if (focused) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(PosColors::softTint));
            painter->drawRoundedRect(print, 8, 8);
        }
        list_rows::drawIcon(painter, QRect(print.left() + 8, print.center().y() - 10, 20, 20), u"print",
                            PosColors::primary, 20);
        painter->setFont(list_rows::font(option.font, 14, QFont::DemiBold));
        painter->setPen(QColor(PosColors::primary));
        painter->drawText(print.adjusted(34, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("Imprimir fechamento"));
        painter->restore();
    }
};

}  // namespace

ClosingsModel::ClosingsModel(PosController& pos, QObject* parent) : QAbstractListModel(parent), pos_(pos) {}

// Reports the count of the last sync(), not the controller's current one, so the view does not see
// rows appear before it has been told of them. The list is flat, so a valid parent has no rows.
int ClosingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(counted_);
}

// Turns a row, newest first, into an index of the list, oldest first: with three closings row 0 is
// index 2 and row 2 is index 0. The upper bound covers a list that has become shorter since the
// last sync(). Rows outside give null, and the callers use the pointer at once without keeping it.
const CashClosing* ClosingsModel::closing(int row) const {
    const QList<CashClosing>& closings = pos_.closingsView().oldestFirst();
    const qsizetype at = counted_ - 1 - row;
    return row >= 0 && at >= 0 && at < closings.size() ? &closings[at] : nullptr;
}

QVariant ClosingsModel::data(const QModelIndex& index, int role) const {
    const CashClosing* shown = closing(index.row());
    if (!shown) return {};
    const qint64 expected = shown->totals.expectedCashCents();
    const qint64 difference = shown->counted - expected;
    switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("Sessão ") + orderNumber(shown->session.number);
        case Qt::AccessibleTextRole:
            return QStringLiteral("Sessão ") + orderNumber(shown->session.number) + QStringLiteral(", ") +
                   cashDifference(difference);
        case CashPage::closingKeyRole:
            return QStringLiteral("closing-card-%1").arg(shown->session.number);
        case CashPage::closingTimeRole:
            return timeLabel(shown->at);
        case CashPage::closingDifferenceRole:
            return cashDifference(difference);
        case CashPage::closingToneRole:
            return int(difference == 0 ? StatusTone::good : StatusTone::caution);
        case CashPage::closingExpectedRole:
            return expected;
        case CashPage::closingCountedRole:
            return shown->counted;
        case CashPage::closingReasonRole:
            // A closing without a reason gives an empty string, which the delegate reads as no
            // reason line in both sizeHint() and paint().
            return shown->reason.value_or(QString());
        default:
            return {};
    }
}

// Must run after the closings change and before the rows are used again. It tells the view as
// little as needed: a reset, an insertion at the top, or nothing when the count is unchanged.
void ClosingsModel::sync() {
    const qsizetype count = pos_.closingsView().size();
    // A changed restore count forces a reset even when the number of closings is the same or
    // higher, since the count alone cannot show that the entries differ. A lower count resets too,
    // as an insertion cannot describe it.
    if (restores_ != pos_.restoreCount() || count < counted_) {
        beginResetModel();
        restores_ = pos_.restoreCount();
        counted_ = count;
        endResetModel();
        return;
    }
    if (count > counted_) {
        // New closings are the newest, so they enter at the top and push the others down. Going
        // from 3 to 5 inserts rows 0 to 1, and the old row 0 becomes row 2, still index 2 of the
        // list. counted_ has to change between the begin and end calls.
        beginInsertRows({}, 0, int(count - counted_) - 1);
        counted_ = count;
        endInsertRows();
    }
}

ClosingsView::ClosingsView(QWidget* parent) : QListView(parent) {
    setItemDelegate(new ClosingCardDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change when the pointer passes over a print button.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

// An invalid index gives an empty rectangle, which contains no point, so the mouse handlers need
// no separate check for the space outside the cards.
QRect ClosingsView::printRect(const QModelIndex& index) const {
    return index.isValid() ? ClosingCardDelegate::printRect(visualRect(index)) : QRect();
}

void ClosingsView::fitHeight() {
    // The page scrolls, not the list: it takes the height of all its cards.
    int height = 0;
    QStyleOptionViewItem option;
    // Fills in the view's own font, on which the card heights depend; the delegate paints with the
    // same one.
    initViewItemOption(&option);
    for (int row = 0; row < model()->rowCount(); ++row)
        height += itemDelegate()->sizeHint(option, model()->index(row, 0)).height();
    setFixedHeight(height);
}

// Prints on the release of the left button within a card's print area. Anything else is left to
// the list view.
void ClosingsView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (event->button() == Qt::LeftButton && printRect(index).contains(point)) {
        event->accept();
        emit printRequested(index.row());
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void ClosingsView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    viewport()->setCursor(printRect(indexAt(point)).contains(point) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

// Enter, Return and Space print the current card, so printing does not depend on the mouse.
// Without a current card the keys go to the list view.
void ClosingsView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    if (index.isValid() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        emit printRequested(index.row());
        return;
    }
    QListView::keyPressEvent(event);
}

void CashPage::arrange() {
    // A hidden overview may not have its final width yet. Its show event leads back here through
    // eventFilter().
    if (!overview_->isVisible()) return;
    const bool side = overview_->width() >= sideBySideWidth;
    overviewLayout_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (side) {
        reviewPanel_->setFixedWidth(340);
    } else {
        // setFixedWidth() sets both the minimum and the maximum, so both have to be lifted for the
        // stacked panel to take the full width again.
        reviewPanel_->setMinimumWidth(0);
        reviewPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Only listens: the event is passed on, so the overview still handles its own resize and show.
bool CashPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == overview_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) arrange();
    return ScreenArea::eventFilter(watched, event);
}

// Only the spacing is set here. The column layout follows from the overview's own resize event.
void CashPage::resizeEvent(QResizeEvent* event) {
    ScreenArea::resizeEvent(event);
    layout_->setSpacing(PosViewport::of(this).compactChrome() ? 8 : 16);
}

void CashPage::openCash() {
    if (guarded([this] { showCashOpening(this, pos_); })) refreshNow();
}

// Takes the totals at this moment for the dialog. Without totals or with an open sale it does
// nothing, and no member is used after the dialog ends.
void CashPage::closeCash() {
    const std::optional<CashTotals> totals = pos_.totals();
    if (!totals || pos_.draft()) return;
    showCashClosing(this, pos_, *totals);
}

// Serves both buttons with one form and differs only in title and sign. The answers come back in
// field order: the amount at 0, the reason at 1.
void CashPage::moveCash(bool supply) {
    QPointer<CashPage> self(this);
    // Gives the signed amount in cents: 5000 typed is +5000 for a supply and -5000 for a
    // withdrawal. A text that does not parse counts as 0.
    const auto amountOf = [supply](const QStringList& answer) {
        const qint64 amount = parseMoney(answer.at(0)).value_or(0);
        return supply ? amount : -amount;
    };
    // Captures the controller and the sign but not the page, so it does not depend on the page
    // while the form is open. A refusal points at field 0, the amount.
    const FormCheck check = [&pos = pos_, amountOf](const QStringList& answer) -> std::optional<FormRefusal> {
        if (pos.canMoveCash(amountOf(answer), answer.at(1))) return std::nullopt;
        return FormRefusal{.message = refusedMovement, .field = 0};
    };
    const std::optional<QStringList> answer =
        showOperationForm(this, supply ? QStringLiteral("Suprimento") : QStringLiteral("Sangria"),
                          {OperationField{.label = QStringLiteral("Valor em reais"),
                                          .required = true,
                                          .numeric = true,
                                          .validator = movementMoney,
                                          .maxLength = TextLimit::shortText},
                           OperationField{.label = QStringLiteral("Motivo"),
                                          .required = true,
                                          .maxLength = TextLimit::reason}},
                          QStringLiteral("Registrar"), check);
    // The page may have been destroyed or hidden while the form was open. self is tested before
    // its visibility, and in either case the answer is dropped without a movement.
    if (!answer || !self || !self->isVisible()) return;
    // The controller decides again here, as the cash may have changed since the form's check
    // accepted the amount.
    if (!pos_.moveCash(amountOf(*answer), answer->at(1))) posMessage(this, refusedMovement);
}
