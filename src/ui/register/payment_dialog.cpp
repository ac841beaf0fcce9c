/*
 * Runs the modal payment of a sale: the operator picks a method, perhaps for a part of the
 * balance, and pays until the sale is complete or the dialog is left. The dialog keeps little
 * state of its own: refresh reads the controller's payment attempt and balance and the typed
 * fields, and derives from them what is shown and enabled. Approving a payment or resolving an
 * unknown one goes through commit, which blocks the dialog, runs the step and asks for a save.
 * When the save answers, finish either prepares the next part or closes with the record.
 */
#include "ui/register/payment_dialog.h"

#include "common/text_limits.h"
#include "common/when_finished.h"

#include "pos/controller.h"
#include "common/format_error.h"
#include "pos/management.h"
#include "ui/common/announce.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_field.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/register/history_page.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/sale_widgets.h"
#include "ui/common/ui_logging.h"

#include <QApplication>
#include <QComboBox>
#include <QFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

using namespace sale_ui;

namespace {

// chips_ runs parallel to this array, index for index, so both must change together. The first
// entry, cash, is the chip that takes the focus.
constexpr std::array<PaymentMethod, 5> methods{PaymentMethod::cash, PaymentMethod::pix, PaymentMethod::card,
                                               PaymentMethod::debit, PaymentMethod::voucher};

QString methodIcon(PaymentMethod method) {
    switch (method) {
        case PaymentMethod::cash:
            return QStringLiteral("payments");
        case PaymentMethod::pix:
            return QStringLiteral("qr_code");
        case PaymentMethod::card:
            return QStringLiteral("credit_card");
        case PaymentMethod::debit:
            return QStringLiteral("payment");
        case PaymentMethod::voucher:
            return QStringLiteral("confirmation_number");
    }
    return {};
}

// An empty method equals none of the three, so without an attempt this is false.
bool isDigital(std::optional<PaymentMethod> method) {
    return method == PaymentMethod::pix || method == PaymentMethod::card || method == PaymentMethod::debit;
}

// A slot that holds one replaceable summary row; rows carry no handlers, so replacing is safe at any time.
class RowSlot : public QWidget {
  public:
    explicit RowSlot(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    // Refreshes come at every keystroke, so a row with unchanged label, amount and emphasis is
    // kept and only made visible again. Hiding the slot keeps its row and values for the next
    // call. This overload hides QWidget::show by name.
    void show(const QString& label, qint64 cents, bool emphasised) {
        if (row_ && label == label_ && cents == cents_ && emphasised == emphasised_) {
            setVisible(true);
            return;
        }
        // Destroying the row also takes it out of the layout, so the slot never holds two. On the
        // first call row_ is null and the delete does nothing.
        delete row_;
        label_ = label;
        cents_ = cents;
        emphasised_ = emphasised;
        row_ = new SummaryRow(label, cents, emphasised, this);
        layout_->addWidget(row_);
        row_->show();
        setVisible(true);
    }
    SummaryRow* row() const { return row_; }

  private:
    QVBoxLayout* layout_;
    SummaryRow* row_ = nullptr;
    QString label_;
    qint64 cents_ = 0;
    bool emphasised_ = false;
};

// Both controllers are held by reference and must outlive the dialog. The widgets are created once
// and then shown or hidden; only the pill and the summary rows are replaced.
class PaymentDialog : public PosDialog {
  public:
    PaymentDialog(QWidget* context, CheckoutPtr checkout, ManagementController& management,
                  PosController& pos);
    ~PaymentDialog() override {
        // Until this body has run, the listeners' QPointer still reports a living dialog, so the
        // handles are removed first: no notification can then reach refresh while members are
        // being destroyed.
        pos_.removeListener(posListener_);
        management_.removeListener(managementListener_);
    }

    SaleRecordPtr result() const { return result_; }
    bool saved() const { return saved_; }
    // Moves the held keys out, so it is meant to be called once, after the dialog has closed.
    TypedAhead takeTypedAhead() { return std::move(typedAhead_); }
    void done(int code) override {
        // A step in flight may complete the sale, whose change must then be shown: it closes the dialog.
        if (busy_) return;
        closed_ = true;
        PosDialog::done(code);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The constructor's sections, in the order they stand and take the focus.
    void buildTotal(const PosViewport& viewport);
    void buildPartial();
    void buildMethods(const PosViewport& viewport);
    void buildMethodFields();
    QWidget* buildDigitalSection();
    void buildActions();
    // Lays out every section once at its widest, so that the dialog keeps that size.
    void fitFullestArrangement();
    void refresh();
    void select(PaymentMethod method);
    void approve(qint64 amount, std::optional<qint64> tendered);
    void commit(const std::function<SaleRecordPtr()>& step);
    void finish(const SaleRecordPtr& record, bool saved);
    // Empty when a part is being received and its text is no valid amount. The range is not
    // checked here but in refresh.
    std::optional<qint64> amount() const;

    PosController& pos_;
    CheckoutPtr checkout_;
    ManagementController& management_;
    Observable::Handle posListener_ = 0;
    Observable::Handle managementListener_ = 0;

    // True while only a part of the balance is being received: amount() then reads the part field.
    bool partial_ = false;
    // Set once the operator has consulted an unknown payment; the two outcome buttons then replace
    // the consult button.
    bool consulted_ = false;
    // True from the start of commit until finish; done refuses to close meanwhile.
    bool busy_ = false;
    bool closed_ = false;
    // Starts true, so leaving without any payment does not report a failed save.
    bool saved_ = true;
    SaleRecordPtr result_;
    TypedAhead typedAhead_;
    // The method at the previous refresh, by which refresh tells a switch to cash from a mere
    // repaint.
    std::optional<PaymentMethod> shownMethod_;
    // The arrangement last fitted: a 0 or 1 for the visibility of each direct child of the
    // content, followed by the pill's text.
    QString layoutKey_;
    QString pillText_;

    QLabel* balance_ = nullptr;
    RowSlot* paid_ = nullptr;
    QPushButton* partialButton_ = nullptr;
    MoneyField* part_ = nullptr;
    QLabel* methodHeading_ = nullptr;
    std::array<QPushButton*, 5> chips_{};
    PosField* voucher_ = nullptr;
    RowSlot* voucherBalance_ = nullptr;
    PosField* installmentsField_ = nullptr;
    QComboBox* installments_ = nullptr;
    MoneyField* cash_ = nullptr;
    QPushButton* exact_ = nullptr;
    RowSlot* cashRow_ = nullptr;
    QWidget* digital_ = nullptr;
    QVBoxLayout* pillSlot_ = nullptr;
    StatusPill* pill_ = nullptr;
    QPushButton* decline_ = nullptr;
    QPushButton* expire_ = nullptr;
    QPushButton* timeout_ = nullptr;
    QPushButton* notReceived_ = nullptr;

    QPushButton* back_ = nullptr;
    QPushButton* confirmCash_ = nullptr;
    QPushButton* useVoucher_ = nullptr;
    QPushButton* consult_ = nullptr;
    QPushButton* received_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* approve_ = nullptr;
};

PaymentDialog::PaymentDialog(QWidget* context, CheckoutPtr checkout, ManagementController& management,
                             PosController& pos)
    : PosDialog(context, QStringLiteral("Pagamento"), 424),
      pos_(pos),
      checkout_(std::move(checkout)),
      management_(management) {
    setObjectName(QStringLiteral("payment-dialog"));
    const PosViewport viewport = PosViewport::of(context);
    QVBoxLayout* content = contentLayout();
    content->setSpacing(10);

    buildTotal(viewport);
    buildPartial();
    buildMethods(viewport);
    buildMethodFields();
    content->addWidget(buildDigitalSection());
    content->addStretch(1);

    buildActions();

    // Enter in the cash field confirms nothing: it goes on to the confirmation, as Tab does.
    setTabOrder(cash_->lineEdit(), confirmCash_);
    enterMovesTo(cash_->lineEdit(), {confirmCash_});
    // Which of these is on screen depends on the method, so the list names a target for cash,
    // voucher and digital payments, and the first chip for when no method is chosen.
    enterMovesTo(part_->lineEdit(), {cash_->lineEdit(), voucher_->lineEdit(), approve_, useVoucher_, chips_[0]});

    // Measures with the sections shown, so it must come after they are built and before the
    // closing refresh, which hides whatever the sale's state does not call for.
    fitFullestArrangement();

    if (!viewport.isPhone()) chips_[0]->setFocus(Qt::OtherFocusReason);

    QPointer<PaymentDialog> self(this);
    // Registered only now because refresh touches widgets from every section and none of them may
    // be null.
    posListener_ = pos_.addListener([self] {
        if (self) self->refresh();
    });
    managementListener_ = management_.addListener([self] {
        if (self) self->refresh();
    });
    refresh();
}

void PaymentDialog::buildTotal(const PosViewport& viewport) {
    QVBoxLayout* content = contentLayout();
    auto* box = new QFrame(this->content());
    // The style below selects by this name, so the fill and the rounded corners stay off the
    // labels inside the frame.
    box->setObjectName(QStringLiteral("payment-total"));
    box->setStyleSheet(QStringLiteral("#payment-total{background:#E7F3EC;border-radius:12px;}"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 12, 16, 12);
    boxLayout->setSpacing(2);
    boxLayout->addWidget(
        textLabel(QStringLiteral("Total a receber"), 13, QFont::DemiBold, PosColors::primary, box));
    balance_ = textLabel(QString(), viewport.compactChrome() ? 22 : 27, QFont::Bold, PosColors::primary, box);
    balance_->setObjectName(QStringLiteral("payment-balance"));
    boxLayout->addWidget(balance_);
    content->addWidget(box);
}

void PaymentDialog::buildPartial() {
    QVBoxLayout* content = contentLayout();
    paid_ = new RowSlot(this->content());
    paid_->setObjectName(QStringLiteral("paid"));
    content->addWidget(paid_);

    partialButton_ = plainButton(QString(), "text", this->content());
    partialButton_->setObjectName(QStringLiteral("partial"));
    connect(partialButton_, &QPushButton::clicked, this, [this] {
        partial_ = !partial_;
        // The part starts at the whole balance, so the operator only has to lower it.
        part_->setText(moneyInput(pos_.balanceCents()));
        // textChanged fires only when the text really changes, so toggling with the same amount
        // already in the field needs its own refresh.
        refresh();
    });
    content->addWidget(partialButton_, 0, Qt::AlignLeft);

    part_ = new MoneyField(QStringLiteral("Valor desta parte"), {}, false, {}, nullptr, this->content());
    part_->lineEdit()->setObjectName(QStringLiteral("part-amount"));
    // The cash and voucher fields do not exist yet at this point and refresh uses them, so no text
    // may be set here before the constructor has built the remaining sections.
    connect(part_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    content->addWidget(part_);
}

void PaymentDialog::buildMethods(const PosViewport& viewport) {
    QVBoxLayout* content = contentLayout();
    methodHeading_ = textLabel(QStringLiteral("Meio de pagamento"), 14, QFont::DemiBold, PosColors::onSurface,
                               this->content());
    content->addWidget(methodHeading_);

    // A plain chip has 1 + 8 pixels of border and padding on each side and a focused one 2 + 7,
    // both 9, so the label does not shift when the focus arrives. The focus rule stands after the
    // checked one to win over it, and the checked and focused pair then sets its own background.
    static const QString chipStyle = QStringLiteral(
        "QPushButton{border:1px solid #A9B9B1;border-radius:8px;padding:0 8px;min-height:38px;"
        "background:#FFFFFF;color:#17211D;font-size:13px;}"
        "QPushButton:checked{background:#E7F3EC;border:2px solid #145D49;color:#145D49;font-weight:600;}"
        // The chip's own sheet hides the theme's focus ring: the keyboard's aim is drawn here.
        "QPushButton:focus{border:2px solid #145D49;padding:0 7px;background:#EEF5F1;}"
        "QPushButton:checked:focus{background:#CFE5D8;}"
        "QPushButton:disabled{color:#A7B5AE;border-color:#DCE4E0;}");
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const PaymentMethod method = methods[i];
        auto* chip = plainButton(paymentMethodLabel(method), "outlined", this->content());
        const std::string_view name = enumName(method);
        chip->setObjectName(QStringLiteral("pay-") +
                            QString::fromLatin1(name.data(), qsizetype(name.size())));
        // A click toggles the chip by itself and no button group makes the chips exclusive:
        // refresh sets each one from the controller's attempt.
        chip->setCheckable(true);
        chip->setStyleSheet(chipStyle);
        // On a narrower viewport the chips show their text alone.
        if (viewport.size().width() >= PosViewport::phoneWidth)
            chip->setIcon(materialIconImage(methodIcon(method), QColor(PosColors::primary), 18));
        connect(chip, &QPushButton::clicked, this, [this, method] { select(method); });
        chips->addWidget(chip);
        chips_[i] = chip;
    }
    chips->addStretch(1);
    content->addLayout(chips);
}

void PaymentDialog::buildMethodFields() {
    QVBoxLayout* content = contentLayout();
    auto* voucherEdit = new QLineEdit;
    voucherEdit->setObjectName(QStringLiteral("voucher-code"));
    voucherEdit->setMaxLength(int(TextLimit::code));
    voucher_ = new PosField(QStringLiteral("Código do vale-troca"), voucherEdit, this->content());
    connect(voucherEdit, &QLineEdit::textChanged, this, [this] { refresh(); });
    content->addWidget(voucher_);
    voucherBalance_ = new RowSlot(this->content());
    content->addWidget(voucherBalance_);

    installments_ = new QComboBox;
    installments_->setObjectName(QStringLiteral("installments"));
    // The entry at index i stands for i + 1 instalments, hence the + 1 wherever the index is read:
    // the third entry, index 2, gives 3.
    for (int count = 1; count <= 12; ++count) installments_->addItem(QString::number(count) + QChar(0x00D7));
    installmentsField_ = new PosField(QStringLiteral("Parcelas"), installments_, this->content());
    content->addWidget(installmentsField_);

    // Created before the cash field, which takes the button in its constructor.
    exact_ = plainButton(QStringLiteral("Valor exato"), "text");
    exact_->setObjectName(QStringLiteral("exact-amount"));
    connect(exact_, &QPushButton::clicked, this, [this] {
        if (const auto value = amount()) cash_->setText(moneyInput(*value));
    });
    cash_ = new MoneyField(QStringLiteral("Valor recebido"), {}, false, {}, exact_, this->content());
    cash_->lineEdit()->setObjectName(QStringLiteral("cash-tendered"));
    connect(cash_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    content->addWidget(cash_);
    cashRow_ = new RowSlot(this->content());
    content->addWidget(cashRow_);
}

QWidget* PaymentDialog::buildDigitalSection() {
    digital_ = new QWidget(this->content());
    auto* layout = new QVBoxLayout(digital_);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stays empty until fitFullestArrangement adds the first pill; refresh then replaces the pill
    // inside this slot, above the row of buttons.
    pillSlot_ = new QVBoxLayout;
    layout->addLayout(pillSlot_);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    decline_ = plainButton(QStringLiteral("Simular recusa"), "text", digital_);
    // Declining and expiring complete no payment and skip commit. The new status reaches the
    // dialog through the listener on the controller.
    connect(decline_, &QPushButton::clicked, this, [this] { pos_.declinePayment(checkout_); });
    expire_ = plainButton(QStringLiteral("Simular expiração"), "text", digital_);
    connect(expire_, &QPushButton::clicked, this, [this] { pos_.expirePayment(checkout_); });
    timeout_ = plainButton(QStringLiteral("Simular timeout"), "text", digital_);
    connect(timeout_, &QPushButton::clicked, this, [this] {
        // The amount and the instalments are handed over now, because resolvePayment later gets
        // nothing but the outcome.
        if (const auto value = amount())
            pos_.markUnknown(checkout_, *value, installments_->currentIndex() + 1);
    });
    notReceived_ = plainButton(QStringLiteral("Simular não recebido"), "text", digital_);
    // Goes through commit although nothing was received, so that the outcome is saved too. Without
    // a record finish then clears the way for another attempt.
    connect(notReceived_, &QPushButton::clicked, this,
            [this] { commit([this] { return pos_.resolvePayment(checkout_, false); }); });
    for (QPushButton* button : {decline_, expire_, timeout_, notReceived_}) row->addWidget(button);
    row->addStretch(1);
    layout->addLayout(row);
    return digital_;
}

void PaymentDialog::buildActions() {
    back_ = addAction(QStringLiteral("Voltar à venda"), ActionStyle::text);
    // At the start of the row, so that it stays put whichever action stands at the end.
    actionLayout()->insertWidget(0, back_);
    // While a step is in flight done ignores this, as it does any other way of closing.
    connect(back_, &QPushButton::clicked, this, [this] { done(Rejected); });
    confirmCash_ = addAction(QStringLiteral("Confirmar recebimento"), ActionStyle::filled);
    connect(confirmCash_, &QPushButton::clicked, this, [this] {
        const auto value = amount();
        const auto tendered = parseMoney(cash_->text());
        // The tendered cash may exceed the amount. refresh enables this button only when it covers
        // the amount, and shows the difference as change.
        if (value && tendered) approve(*value, tendered);
    });
    useVoucher_ = addAction(QStringLiteral("Usar vale"), ActionStyle::filled);
    connect(useVoucher_, &QPushButton::clicked, this, [this] {
        if (const auto value = amount()) approve(*value, std::nullopt);
    });
    consult_ = addAction(QStringLiteral("Consultar pagamento"), ActionStyle::filled);
    connect(consult_, &QPushButton::clicked, this, [this] {
        // Nothing is asked of the controller here: the flag alone makes refresh offer the two
        // outcomes in place of this button.
        consulted_ = true;
        refresh();
    });
    received_ = addAction(QStringLiteral("Simular pagamento recebido"), ActionStyle::filled);
    connect(received_, &QPushButton::clicked, this,
            [this] { commit([this] { return pos_.resolvePayment(checkout_, true); }); });
    retry_ = addAction(QStringLiteral("Tentar novamente"), ActionStyle::filled);
    connect(retry_, &QPushButton::clicked, this, [this] {
        // Retrying means choosing the refused method again. It is passed by value, so it stays
        // valid even if the controller replaces the attempt it was read from.
        if (const auto& attempt = pos_.payment()) select(attempt->method);
    });
    approve_ = addAction(QStringLiteral("Simular aprovação"), ActionStyle::filled);
    connect(approve_, &QPushButton::clicked, this, [this] {
        if (const auto value = amount()) approve(*value, std::nullopt);
    });
}

void PaymentDialog::fitFullestArrangement() {
    // The dialog opens at the size of its fullest arrangement and keeps it, so that no button moves
    // under the operator's hand as sections come and go.
    setSteadySize(true);
    // The zero amounts only lend the rows their height; the refresh at the end of the constructor
    // hides or refills them.
    paid_->show(QStringLiteral("Já recebido"), 0, false);
    voucherBalance_->show(QStringLiteral("Saldo do vale"), 0, false);
    cashRow_->show(QStringLiteral("Falta receber"), 0, false);
    pill_ = new StatusPill(QStringLiteral("Confirmação pendente"), StatusTone::caution, digital_);
    pill_->setObjectName(QStringLiteral("payment-status"));
    pillSlot_->addWidget(pill_);
    // Must match the pill just created, since refresh compares against it. If the dialog opens on
    // an unknown payment this pill is kept as it is; another digital status replaces it.
    pillText_ = QStringLiteral("Confirmação pendente");
    for (QWidget* section : std::initializer_list<QWidget*>{partialButton_, part_, voucher_,
                                                            installmentsField_, cash_, digital_})
        section->show();
    // Of the buttons, those of the widest state.
    for (QPushButton* button : {notReceived_, confirmCash_, useVoucher_, consult_, retry_, approve_})
        button->hide();
    // Must follow the shows and hides above, whose combined result it measures.
    fitContent();
}

std::optional<qint64> PaymentDialog::amount() const {
    // With 5000 cents open this is 5000, or 1200 once a part of 12,00 is typed, or empty while the
    // part does not parse.
    return partial_ ? parseMoney(part_->text()) : std::optional<qint64>(pos_.balanceCents());
}

// Derives the whole dialog from the current state and takes no step in the sale, so it may run at
// any time and as often as needed: from the listeners, at each keystroke and around each step.
void PaymentDialog::refresh() {
    const PosViewport viewport = PosViewport::of(parentWidget());
    const std::optional<PaymentAttempt>& attempt = pos_.payment();
    const std::optional<PaymentMethod> method =
        attempt ? std::optional<PaymentMethod>(attempt->method) : std::nullopt;
    // Without an attempt the status reads as pending, so the tests that follow also ask whether
    // there is an attempt.
    const PaymentStatus status = attempt ? attempt->status : PaymentStatus::pending;
    const bool unknown = attempt && status == PaymentStatus::unknown;
    const bool refused = attempt && (status == PaymentStatus::declined || status == PaymentStatus::expired);
    const qint64 balance = pos_.balanceCents();
    const qint64 paid = pos_.paidCents();
    const std::optional<qint64> value = amount();
    // With 5000 cents open, amounts from 1 to 5000 pass while 0 and 5001 do not. Zero is accepted
    // when nothing is left to pay, so that such a sale can still be completed.
    const bool amountOk = value && *value <= balance && (*value >= 1 || balance == 0);
    const std::optional<qint64> tendered = parseMoney(cash_->text());
    const bool shortCash = tendered && value && *tendered < *value;
    const bool cashOk = amountOk && tendered && *tendered >= *value;
    // Zero or too small a balance keeps the voucher button disabled further down.
    const qint64 voucherBalance = management_.voucherBalance(voucher_->lineEdit()->text());
    const bool digital = isDigital(method);

    balance_->setText(money(balance));
    if (paid > 0)
        paid_->show(QStringLiteral("Já recebido"), paid, false);
    else
        paid_->hide();

    // While the outcome is unknown its amount has already been handed over, so the controls that
    // would change the amount, the method or the instalments are hidden or disabled.
    partialButton_->setVisible(!unknown && balance > 0);
    partialButton_->setText(partial_ ? QStringLiteral("Receber saldo total")
                                     : QStringLiteral("Receber em partes"));
    partialButton_->setEnabled(!busy_);
    part_->setVisible(partial_ && !unknown);
    methodHeading_->setVisible(!viewport.isPhone());

    for (std::size_t i = 0; i < methods.size(); ++i) {
        chips_[i]->setChecked(method == methods[i]);
        chips_[i]->setEnabled(!busy_ && !unknown);
    }

    const bool voucher = method == PaymentMethod::voucher;
    voucher_->setVisible(voucher);
    if (voucher && !voucher_->lineEdit()->text().isEmpty())
        voucherBalance_->show(QStringLiteral("Saldo do vale"), voucherBalance, false);
    else
        voucherBalance_->hide();

    installmentsField_->setVisible(method == PaymentMethod::card && !unknown);
    installments_->setEnabled(!busy_);

    const bool cash = method == PaymentMethod::cash;
    cash_->setVisible(cash);
    // Optionals compare here: an empty cash field differs from the amount and shows the button, an
    // equal sum hides it, and without a valid amount there is nothing to fill in.
    exact_->setVisible(value && tendered != value);
    // For 3750 cents due, 3000 typed shows 750 still missing and 5000 shows 1250 of change. An
    // empty field shows neither.
    if (cash && shortCash)
        cashRow_->show(QStringLiteral("Falta receber"), *value - *tendered, false);
    else if (cash && cashOk)
        cashRow_->show(QStringLiteral("Troco"), *tendered - *value, true);
    else
        cashRow_->hide();
    // Only the switch to cash moves the focus. Refreshes also come from typing in the part field,
    // and focusing each time would pull the operator out of it. shownMethod_ must therefore be
    // updated after this test.
    if (cash && shownMethod_ != PaymentMethod::cash && !viewport.isPhone()) cash_->lineEdit()->setFocus();
    shownMethod_ = method;

    digital_->setVisible(digital);
    if (digital) {
        // A fresh attempt falls through to the last, neutral text.
        const auto [text, tone] = unknown
                                      ? std::pair{QStringLiteral("Confirmação pendente"), StatusTone::caution}
                                  : status == PaymentStatus::declined
                                      ? std::pair{QStringLiteral("Pagamento recusado"), StatusTone::bad}
                                  : status == PaymentStatus::expired
                                      ? std::pair{QStringLiteral("Cobrança expirada"), StatusTone::bad}
                                      : std::pair{QStringLiteral("Pagamento de teste"), StatusTone::neutral};
        // Replaced only when the text differs, so a status is announced once and not again at
        // every keystroke.
        if (!pill_ || pillText_ != text) {
            delete pill_;
            pill_ = new StatusPill(text, tone, digital_);
            pill_->setObjectName(QStringLiteral("payment-status"));
            pillSlot_->addWidget(pill_);
            pill_->show();
            pillText_ = text;
            announce(pill_, text);
        }
    }
    const bool pending = digital && !unknown && !refused;
    decline_->setVisible(pending);
    expire_->setVisible(pending);
    timeout_->setVisible(pending);
    // Stricter than approval: a zero amount can be approved when nothing is open, but it cannot be
    // left unknown. amountOk comes first because it guarantees that value holds something.
    timeout_->setEnabled(amountOk && *value > 0);
    notReceived_->setVisible(digital && unknown && consulted_);
    notReceived_->setEnabled(!busy_);

    back_->setEnabled(!busy_);
    confirmCash_->setVisible(cash);
    confirmCash_->setEnabled(cashOk && !busy_);
    useVoucher_->setVisible(voucher);
    // The voucher must cover the whole amount: one of 3000 cents cannot pay 5000, but it can pay a
    // part of 3000 once the operator receives in parts.
    useVoucher_->setEnabled(!busy_ && amountOk && *value >= 1 && voucherBalance >= *value);
    consult_->setVisible(digital && unknown && !consulted_);
    consult_->setEnabled(!busy_);
    received_->setVisible(digital && unknown && consulted_);
    received_->setEnabled(!busy_);
    retry_->setVisible(digital && refused);
    approve_->setVisible(pending);
    approve_->setEnabled(amountOk && !busy_);

    // Resize only when sections come or go, not at every keystroke.
    QString key;
    // isVisibleTo ignores whether the dialog itself is on screen, so the key is already right
    // during construction, when isVisible would be false for every child.
    for (QWidget* widget : content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        key += widget->isVisibleTo(content()) ? QLatin1Char('1') : QLatin1Char('0');
    // Changes inside the digital section do not show among the direct children; the pill's text
    // stands for them.
    key += pillText_;
    if (key != layoutKey_) {
        layoutKey_ = key;
        // Before the dialog is shown its size is the one fitFullestArrangement has set, so only
        // the key is recorded.
        if (isVisible()) fitContent();
    }
}

void PaymentDialog::select(PaymentMethod method) {
    const auto& attempt = pos_.payment();
    // Cash typed for an earlier choice must not count for a new one. Choosing the same method
    // again keeps it. This stands before the choice because afterwards the attempt already carries
    // the new method.
    if (!attempt || attempt->method != method) cash_->setText(QString());
    pos_.choosePaymentMethod(checkout_, method);
    refresh();  // a refused choice notifies nothing, but the chip was toggled
}

// The checks run inside the step, after commit has blocked the dialog. A null result means either
// that nothing was approved or that a balance remains; commit and finish treat both alike. The
// instalment count goes along with every method, not only card.
void PaymentDialog::approve(qint64 amount, std::optional<qint64> tendered) {
    commit([this, amount, tendered]() -> SaleRecordPtr {
        const auto& attempt = pos_.payment();
        if (!attempt) return nullptr;
        // Copied because the attempt is the controller's own, which approving may replace or
        // clear, and the method is needed again afterwards.
        const PaymentMethod method = attempt->method;
        const QString code = voucher_->lineEdit()->text();
        // The voucher may have been spent elsewhere since its balance was shown.
        if (method == PaymentMethod::voucher && management_.voucherBalance(code) < amount) return nullptr;
        // A null record does not tell a refusal from an accepted part, so a growing number of
        // receipts is the sign that the payment was taken. Only then is the voucher charged, with
        // this part's amount rather than its full balance.
        const qsizetype before = pos_.receipts().size();
        SaleRecordPtr record =
            pos_.approvePayment(checkout_, amount, installments_->currentIndex() + 1, tendered);
        if (method == PaymentMethod::voucher && pos_.receipts().size() > before)
            management_.useVoucher(code, amount);
        return record;
    });
}

void PaymentDialog::commit(const std::function<SaleRecordPtr()>& step) {
    if (busy_) return;
    busy_ = true;
    // Disables the controls before the step starts. Notifications sent during the step refresh
    // again with busy_ still set, so nothing is enabled too early.
    refresh();
    const SaleRecordPtr record = step();
    // The sale is complete: what is typed until the save answers is the next customer's.
    if (record) qApp->installEventFilter(this);
    // Asked for even without a record, since an accepted part has to be saved as well.
    QFuture<bool> saved = pos_.persist();
    QPointer<PaymentDialog> self(this);
    // The application as context: the dialog may be gone when the save answers.
    whenFinished(saved, qApp, [self, record](QFuture<bool> future) {
        bool ok = false;
        try {
            // Throws what the save threw; a failure by exception then counts the same as an answer
            // of false.
            ok = takeFinished(future);
        } catch (...) {
            qCWarning(lcUiRegister) << "saving the payment failed:" << caughtError();
            ok = false;
        }
        if (self) self->finish(record, ok);
    });
}

// Installed on the application, so it sees the events of every object and must pass on whatever is
// not a key for this dialog. It is active from a completed sale until finish.
bool PaymentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The application filter also sees the key on its way to the window object, which is no
    // widget. Passing that one on keeps a key from being stored twice.
    if (!widget || widget->window() != this) return false;
    // What types a search (a scan, a code, its Enter); Escape and the rest are the dialog's.
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Shift alone has no text and Escape and Tab have an unprintable one, so they pass. A space is
    // printable and is held, so it cannot press the focused button.
    if (!enter && (key->text().isEmpty() || !key->text().at(0).isPrint())) return false;
    // Held back from the dialog's buttons, for the next sale's search.
    typedAhead_.emplace_back(static_cast<QKeyEvent*>(event->clone()));
    return true;
}

void PaymentDialog::finish(const SaleRecordPtr& record, bool saved) {
    // Harmless when no filter was installed, as after a part payment.
    qApp->removeEventFilter(this);
    if (closed_) return;
    // Must be cleared before done is called below, which would otherwise refuse to close.
    busy_ = false;
    // No record and a good save means the sale goes on. No record and a failed save closes the
    // dialog as rejected, with saved() telling the caller why.
    if (!record && saved) {
        partial_ = false;
        consulted_ = false;
        cash_->setText(QString());
        refresh();
        // The next part starts from the methods.
        if (!PosViewport::of(parentWidget()).isPhone()) chips_[0]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A completed sale is answered even when its save failed: the change is still to be handed back.
    result_ = record;
    saved_ = saved;
    done(result_ ? Accepted : Rejected);
}

}  // namespace

// Blocks until the dialog closes and returns the completed sale, or null when it was left open.
// Either output pointer may be null. Without a checkout neither is written.
SaleRecordPtr showPaymentDialog(QWidget* context, const CheckoutPtr& checkout,
                                ManagementController& management, PosController& pos, bool* saved,
                                TypedAhead* typedAhead) {
    if (!checkout) return nullptr;
    PaymentDialog dialog(context, checkout, management, pos);
    dialog.exec();
    if (saved) *saved = dialog.saved();
    // The keys are handed over only with a completed sale, and before the dialog is destroyed
    // along with whatever it still holds.
    if (typedAhead && dialog.result()) *typedAhead = dialog.takeTypedAhead();
    return dialog.result();
}
