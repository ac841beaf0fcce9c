/*
 * Asks the operator for one payment against an open balance and returns it as data; nothing is
 * charged or stored here. RestaurantPaymentDialog holds the state (amount text, method, selection,
 * person, refusal), and its handlers change that state and then call refresh(), which derives what
 * is visible, enabled and labelled. ItemChooser is a nested dialog that edits a copy of the
 * per-item amounts and hands back a selection whose sum becomes the amount. Confirming goes
 * through submit(), which checks valid() once more before it fills the result. Amounts are whole
 * cents.
 */
#include "ui/common/restaurant_payment.h"

#include "pos/restaurant/restaurant_records.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_field.h"
#include "ui/common/pos_field.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/user_text_label.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/flow_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

using Selection = OrderedMap<qint64, qint64>;

// Maps a bill line to the units helper: left() caps how many units may be asked for, and value()
// turns a count into the amount to receive.
BillLineUnits unitsOf(const RestaurantPaymentItem& item) {
    return {.quantity = item.quantity, .total = item.total, .due = item.amount};
}

// The order here is the order of the chips, and refresh() pairs chips_[i] with entry i, so the
// chips must be built from this same array.
const PaymentMethod offeredMethods[] = {PaymentMethod::cash, PaymentMethod::pix, PaymentMethod::card,
                                        PaymentMethod::debit};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #DCE4E0;"));
    return line;
}

QPushButton* rowButton(const QString& label, PosDialog::ActionStyle style, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    setButtonStyle(button, style);
    return button;
}

// An empty selection sums to 0, which usable() rejects.
qint64 selectionTotal(const Selection& selection) {
    qint64 sum = 0;
    for (const qint64 id : selection.keys()) sum += selection.value(id);
    return sum;
}

// Accepts 1 up to what is still due: with 2500 due, 2500 passes and 2501 brings up the message.
// Going back gives nothing, and the caller then keeps the amount it had.
std::optional<qint64> askPartialItem(QWidget* context, const RestaurantPaymentItem& item, qint64 current) {
    const qint64 due = item.amount;
    const auto answer = showOperationForm(
        context, QStringLiteral("Parte do item"),
        {OperationField{.label = QStringLiteral("Valor em reais"),
                        .initial = moneyInput(current),
                        .required = true,
                        .numeric = true,
                        .validator = [due](const QString& text) -> std::optional<QString> {
                            const auto value = parseMoney(text);
                            if (value && *value >= 1 && *value <= due) return std::nullopt;
                            return QStringLiteral("Informe um valor dentro do saldo do item.");
                        }}},
        QStringLiteral("Usar valor"));
    if (!answer) return std::nullopt;
    return parseMoney(answer->first());
}

// The operator types a count but the result is an amount, so the caller can store it just like a
// typed value. The validator has already held the text to between 1 and the units left, so the
// second conversion needs no check of its own.
std::optional<qint64> askItemUnits(QWidget* context, const RestaurantPaymentItem& item) {
    const qint64 remaining = unitsOf(item).left();
    const auto answer = showOperationForm(
        context, item.label,
        {OperationField{.label = QStringLiteral("Unidades a receber"),
                        .initial = QStringLiteral("1"),
                        .required = true,
                        .numeric = true,
                        .validator = [remaining](const QString& text) -> std::optional<QString> {
                            bool ok = false;
                            const qint64 units = text.toLongLong(&ok);
                            if (ok && units >= 1 && units <= remaining) return std::nullopt;
                            return QStringLiteral("Informe de 1 a %1 unidades.").arg(remaining);
                        }}},
        QStringLiteral("Usar quantidade"));
    if (!answer) return std::nullopt;
    return unitsOf(item).value(answer->first().toLongLong());
}

// "Itens da conta": works on a copy of the selection; nothing when the operator goes back.
class ItemChooser : public PosDialog {
  public:
    ItemChooser(QWidget* context, const QList<RestaurantPaymentItem>& items, Selection selection,
                qint64 balance)
        : PosDialog(context, QStringLiteral("Itens da conta")),
          items_(items),
          selection_(std::move(selection)),
          balance_(balance) {
        setObjectName(QStringLiteral("service-items-chooser"));
        auto* back = addAction(QStringLiteral("Voltar"), ActionStyle::text);
        connect(back, &QPushButton::clicked, this, &QDialog::reject);
        // use_ has to exist before the first rebuild(), which enables or disables it.
        use_ = addAction(QStringLiteral("Usar subtotal"), ActionStyle::filled);
        use_->setObjectName(QStringLiteral("service-items-use"));
        connect(use_, &QPushButton::clicked, this, [this] {
            if (usable()) accept();
        });
        // Sized once with every item ticked (each then shows its actions), so that ticking one
        // neither moves nor resizes the dialog under the pointer.
        setSteadySize(true);
        // The full amounts inserted here overwrite partial ones, so the caller's selection is set
        // aside and put back before the second rebuild(). Without that the chooser would open with
        // all open items ticked.
        const Selection chosen = selection_;
        for (const RestaurantPaymentItem& item : items_)
            if (item.amount > 0) selection_.insert(item.id, item.amount);
        rebuild();
        fitContent();
        selection_ = chosen;
        rebuild();
    }

    const Selection& selection() const { return selection_; }

  private:
    // The subtotal may not exceed the balance even when the lines themselves are still due: 2000
    // and 1500 against a balance of 3000 give 3500 and keep the button disabled.
    bool usable() const {
        const qint64 subtotal = selectionTotal(selection_);
        return subtotal >= 1 && subtotal <= balance_;
    }

    // Replaces the body; the old one goes later, since its own button may be the caller.
    void rebuild() {
        if (body_) {
            body_->hide();
            body_->deleteLater();
        }
        body_ = new QWidget(content());
        auto* layout = new QVBoxLayout(body_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);

        // The set lists each seat once in ascending order, and a seat whose lines are all paid
        // gets no button.
        std::set<qint64> seats;
        for (const RestaurantPaymentItem& item : items_) {
            if (item.seat && item.amount >= 1) seats.insert(*item.seat);
        }
        if (!seats.empty()) {
            auto* row = new QWidget(body_);
            auto* wrap = new FlowLayout(row);
            for (const qint64 seat : seats) {
                auto* button =
                    rowButton(QStringLiteral("Itens da pessoa %1").arg(seat), ActionStyle::outlined, row);
                // Replaces the whole selection instead of adding to it, so pressing the buttons of
                // two people in turn leaves just the second one's items.
                connect(button, &QPushButton::clicked, this, [this, seat] {
                    selection_.clear();
                    for (const RestaurantPaymentItem& item : items_) {
                        if (item.seat == seat && item.amount > 0) selection_.insert(item.id, item.amount);
                    }
                    rebuild();
                });
                wrap->addWidget(button);
            }
            layout->addWidget(row);
        }

        for (const RestaurantPaymentItem& item : items_) {
            // A paid line shows as ticked but locked. It is not put into selection_, which is what
            // the subtotal reads, so the tick adds nothing.
            const bool settled = item.amount == 0;
            const bool selected = selection_.contains(item.id);
            auto* check = new QCheckBox(body_);
            check->setObjectName(QStringLiteral("service-item-%1").arg(item.id));
            elideButtonText(check, item.label, contentWidth());
            check->setChecked(selected || settled);
            check->setEnabled(!settled);
            const qint64 id = item.id;
            const qint64 amount = item.amount;
            // clicked reports presses and not setChecked(), so drawing the list does not change
            // the selection. Ticking takes the full amount due; unticking drops a partial value,
            // and ticking again starts from the full amount.
            connect(check, &QCheckBox::clicked, this, [this, id, amount](bool on) {
                if (on)
                    selection_.insert(id, amount);
                else
                    selection_.remove(id);
                rebuild();
            });
            layout->addWidget(check);
            auto* subtitle = new QLabel(settled ? QStringLiteral("Pago") : money(item.amount), body_);
            subtitle->setContentsMargins(28, 0, 0, 0);
            subtitle->setStyleSheet(QStringLiteral("color: #4D6258;"));
            layout->addWidget(subtitle);

            if (!selected) continue;
            auto* actions = new QWidget(body_);
            auto* wrap = new FlowLayout(actions);
            actions->setContentsMargins(28, 0, 0, 0);
            auto* part = rowButton(QStringLiteral("Valor deste item · ") + money(selection_.value(id)),
                                   ActionStyle::text, actions);
            part->setObjectName(QStringLiteral("service-item-part-%1").arg(id));
            connect(part, &QPushButton::clicked, this, [this, item] {
                // The form runs its own event loop, during which this dialog could be destroyed;
                // self turns null then and the answer is dropped.
                QPointer<ItemChooser> self(this);
                const auto value = askPartialItem(this, item, selection_.value(item.id));
                if (self && value) replaceValue(item.id, *value);
            });
            wrap->addWidget(part);
            // With a single unit there is nothing to count out, and the button above already
            // covers paying a part of it.
            if (item.quantity > 1) {
                auto* units = rowButton(QStringLiteral("Escolher unidades"), ActionStyle::text, actions);
                units->setObjectName(QStringLiteral("service-item-units-%1").arg(id));
                connect(units, &QPushButton::clicked, this, [this, item] {
                    QPointer<ItemChooser> self(this);
                    const auto value = askItemUnits(this, item);
                    if (self && value) replaceValue(item.id, *value);
                });
                wrap->addWidget(units);
            }
            layout->addWidget(actions);
        }

        auto* subtotal = new SummaryRow(QStringLiteral("Subtotal"), selectionTotal(selection_), true, body_);
        subtotal->setObjectName(QStringLiteral("service-items-subtotal"));
        layout->addWidget(subtotal);
        contentLayout()->addWidget(body_);
        // A widget added to a window that is already visible starts hidden, so the new body is
        // shown explicitly.
        body_->show();
        use_->setEnabled(usable());
        // While the dialog is still being built, the constructor calls fitContent() itself at the
        // right moment.
        if (isVisible()) fitContent();
    }

    // Ignores a line that is not selected, so an answer can change an amount but not tick a line.
    void replaceValue(qint64 id, qint64 value) {
        if (!selection_.contains(id)) return;
        selection_.insert(id, value);
        rebuild();
    }

    QList<RestaurantPaymentItem> items_;
    // Item id to the amount to receive for it, which may be less than the amount due.
    Selection selection_;
    qint64 balance_;
    QPointer<QWidget> body_;
    QPushButton* use_ = nullptr;
};

class RestaurantPaymentDialog : public PosDialog {
  public:
    RestaurantPaymentDialog(QWidget* context, qint64 balance, const QString& label,
                            const RestaurantPaymentOptions& options)
        : PosDialog(context, QStringLiteral("Receber · ") + label), balance_(balance), options_(options) {
        setObjectName(QStringLiteral("service-payment"));
        QVBoxLayout* layout = contentLayout();
        layout->addWidget(new SummaryRow(QStringLiteral("Saldo da conta"), balance_, true, content()));

        // A typed amount no longer matches the chosen lines or the person's share, so both are
        // dropped and the payment carries just the amount. The callback ends in refresh(), which
        // uses widgets created further down, so it must not fire before the constructor has built
        // them.
        amount_ = new MoneyField(QStringLiteral("Valor a receber"), [this](const QString&) {
            selection_.reset();
            person_.reset();
            refused_ = false;
            refresh();
        });
        amount_->setObjectName(QStringLiteral("service-amount"));
        amount_->setText(moneyInput(balance_));
        layout->addWidget(amount_);
        layout->addWidget(buildShortcuts());

        personText_ = new QLabel(content());
        personText_->setObjectName(QStringLiteral("service-person-text"));
        layout->addWidget(personText_);
        layout->addWidget(buildInstallments());

        overBalance_ = new QLabel(QStringLiteral("O valor ultrapassa o saldo."), content());
        overBalance_->setObjectName(QStringLiteral("service-over-balance"));
        overBalance_->setStyleSheet(QStringLiteral("color: #9D302D;"));
        layout->addWidget(overBalance_);

        layout->addWidget(divider(content()));
        layout->addWidget(buildMethodChips());
        addTendered(layout);
        refusedPill_ = new StatusPill(QStringLiteral("Pagamento recusado"), StatusTone::bad, content());
        refusedPill_->setObjectName(QStringLiteral("service-refused"));
        layout->addWidget(refusedPill_, 0, Qt::AlignLeft);
        layout->addStretch(1);

        // Has to come before enterMovesTo() and fitLargestArrangement(), which need confirm_ and
        // the other buttons.
        addActions();
        // Enter in an amount goes on towards the confirmation and presses nothing.
        enterMovesTo(amount_->lineEdit(), {tendered_->lineEdit(), confirm_});
        enterMovesTo(tendered_->lineEdit(), {confirm_});
        fitLargestArrangement();
    }

    // Hides QDialog::result(), so whether the dialog was accepted has to be taken from exec().
    // Empty until submit() has passed its checks.
    std::optional<RestaurantPayment> result() const { return result_; }

  private:
    // The quick amounts: the whole balance, a part of it, a person's share, chosen lines.
    QWidget* buildShortcuts() {
        auto* shortcuts = new QWidget(content());
        auto* wrap = new FlowLayout(shortcuts);
        auto* whole = rowButton(QStringLiteral("Saldo total"), ActionStyle::outlined, shortcuts);
        whole->setObjectName(QStringLiteral("service-whole"));
        connect(whole, &QPushButton::clicked, this, [this] { changeAmount(balance_); });
        wrap->addWidget(whole);
        if (!options_.allowUnknown) {
            auto* split = rowButton(QStringLiteral("Dividir saldo"), ActionStyle::outlined, shortcuts);
            split->setObjectName(QStringLiteral("service-split"));
            split->setToolTip(QStringLiteral("Dividir saldo"));
            auto* menu = new QMenu(split);
            for (const qint64 n : {2, 3, 4}) {
                // Rounds up so that n equal payments cover the balance: 1000 by 3 gives (1000 + 2)
                // / 3 = 334, while plain division would give 333 and leave 1 unpaid.
                menu->addAction(QStringLiteral("Dividir por %1").arg(n), this,
                                [this, n] { changeAmount((balance_ + n - 1) / n); });
            }
            split->setMenu(menu);
            wrap->addWidget(split);
        }
        if (!options_.shares.isEmpty()) {
            auto* people = rowButton(QStringLiteral("Cobrar pessoa"), ActionStyle::outlined, shortcuts);
            people->setObjectName(QStringLiteral("service-person"));
            people->setToolTip(QStringLiteral("Cobrar uma parte do rateio"));
            auto* menu = new QMenu(people);
            // People are numbered from 1 by their position in shares, so the order of that list
            // decides whose share is charged. A share of 0 stays in the menu as paid but cannot be
            // chosen, which keeps the other numbers in place.
            for (qsizetype i = 0; i < options_.shares.size(); ++i) {
                const qint64 share = options_.shares[i];
                const qint64 person = i + 1;
                QAction* entry = menu->addAction(
                    QStringLiteral("Pessoa %1 · ").arg(person) +
                        (share == 0 ? QStringLiteral("Paga") : money(share)),
                    this, [this, share, person] { changeAmount(share, std::nullopt, person); });
                entry->setEnabled(share > 0);
            }
            people->setMenu(menu);
            wrap->addWidget(people);
        }
        if (!options_.items.isEmpty()) {
            auto* choose = rowButton(QStringLiteral("Escolher itens"), ActionStyle::outlined, shortcuts);
            choose->setObjectName(QStringLiteral("service-choose-items"));
            connect(choose, &QPushButton::clicked, this, [this] { chooseItems(); });
            wrap->addWidget(choose);
        }
        return shortcuts;
    }

    // The list index is one less than the number of installments: index 0 is 1× and index 11 is
    // 12×. activated fires for the operator's choice and not for setCurrentIndex(), so refresh()
    // can set the index without being called again.
    QWidget* buildInstallments() {
        auto* installments = new QComboBox;
        for (int n = 1; n <= 12; ++n) installments->addItem(QStringLiteral("%1×").arg(n));
        connect(installments, &QComboBox::activated, this, [this](int index) {
            installments_ = index + 1;
            refresh();
        });
        installmentsBox_ = installments;
        installmentsField_ = new PosField(QStringLiteral("Parcelas"), installments, content());
        installmentsField_->setObjectName(QStringLiteral("service-installments"));
        return installmentsField_;
    }

    QWidget* buildMethodChips() {
        auto* chips = new QWidget(content());
        auto* chipRow = new FlowLayout(chips);
        for (const PaymentMethod method : offeredMethods) {
            auto* chip = rowButton(paymentMethodLabel(method), ActionStyle::outlined, chips);
            chip->setObjectName(
                QStringLiteral("service-pay-") +
                QString::fromLatin1(enumName(method).data(), qsizetype(enumName(method).size())));
            chip->setCheckable(true);
            // A click on the chosen chip unticks it, since the chips are checkable and not
            // exclusive; refresh() then sets the ticks again from method_. Choosing a method also
            // clears an earlier refusal.
            connect(chip, &QPushButton::clicked, this, [this, method] {
                method_ = method;
                refused_ = false;
                refresh();
            });
            chipRow->addWidget(chip);
            chips_.append(chip);
        }
        return chips;
    }

    // The cash received, with its "Valor exato" button, and the place of the change.
    void addTendered(QVBoxLayout* layout) {
        // Made without a parent because it is handed to the field below. Its handler looks up
        // tendered_ when clicked, so it does not matter that the field does not exist yet.
        exact_ = rowButton(QStringLiteral("Valor exato"), ActionStyle::text, nullptr);
        exact_->setObjectName(QStringLiteral("service-exact"));
        connect(exact_, &QPushButton::clicked, this, [this] {
            tendered_->setText(amount_->text());
            refresh();
        });
        tendered_ = new MoneyField(
            QStringLiteral("Valor entregue"), [this](const QString&) { refresh(); }, false, {}, exact_);
        tendered_->setObjectName(QStringLiteral("service-tendered"));
        layout->addWidget(tendered_);
        // Keeps the change row's place in the layout while refresh() deletes and recreates the row
        // itself.
        changeHolder_ = new QWidget(content());
        auto* changeLayout = new QVBoxLayout(changeHolder_);
        changeLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(changeHolder_);
    }

    void addActions() {
        unknown_ = addAction(QStringLiteral("Simular falha de comunicação"), ActionStyle::text);
        unknown_->setObjectName(QStringLiteral("service-unknown"));
        connect(unknown_, &QPushButton::clicked, this, [this] { submit(true); });
        refuse_ = addAction(QStringLiteral("Simular recusa"), ActionStyle::text);
        refuse_->setObjectName(QStringLiteral("service-refuse"));
        // A simulated refusal stays inside the dialog: refresh() shows the pill and rewords the
        // confirm button, and the operator can try again or change the method. Nothing is returned
        // to the caller.
        connect(refuse_, &QPushButton::clicked, this, [this] {
            if (!valid()) return;
            refused_ = true;
            refresh();
        });
        auto* back = addAction(QStringLiteral("Voltar"), ActionStyle::text);
        back->setObjectName(QStringLiteral("service-back"));
        connect(back, &QPushButton::clicked, this, &QDialog::reject);
        // The label is blank because refresh() sets it from the method and the refusal.
        confirm_ = addAction(QString(), ActionStyle::filled);
        confirm_->setObjectName(QStringLiteral("confirm-service-payment"));
        connect(confirm_, &QPushButton::clicked, this, [this] { submit(false); });
    }

    // Sized once to the largest of its arrangements (each method, refused or not, cash with its
    // change, a person charged), so that choosing a method moves nothing under the operator's hand.
    void fitLargestArrangement() {
        setSteadySize(true);
        // Setting a person makes that line visible, so its height is counted. The loop then goes
        // through 4 methods by 2 refusal states, 8 arrangements in all.
        if (!options_.shares.isEmpty()) person_ = options_.shares.size();
        for (const PaymentMethod method : offeredMethods) {
            for (const bool refused : {false, true}) {
                method_ = method;
                refused_ = refused;
                // Handing over exactly the amount makes the cash case valid when the balance is at
                // least 1, so the change row is there to be measured.
                tendered_->setText(method == PaymentMethod::cash ? amount_->text() : QString());
                refresh();
                fitContent();
            }
        }
        // Puts back the opening state. A field that the loop changed and that is not reset here
        // would show up when the dialog opens.
        method_ = PaymentMethod::pix;
        refused_ = false;
        person_.reset();
        tendered_->setText(QString());
        refresh();
    }

    std::optional<qint64> amount() const { return parseMoney(amount_->text()); }
    // Empty or unreadable text counts as 0, which valid() rejects for cash because the amount is
    // at least 1.
    qint64 tendered() const { return parseMoney(tendered_->text()).value_or(0); }

    // Cash needs at least the amount in hand: for 4550, 5000 passes with 450 change and 4500 does
    // not. The other methods ignore the tendered text. A true result also means that amount()
    // holds a value, which submit() and refresh() rely on when they dereference it.
    bool valid() const {
        const auto value = amount();
        if (!value || *value < 1 || *value > balance_) return false;
        return method_ != PaymentMethod::cash || tendered() >= *value;
    }

    // Shared by the quick amounts. Leaving out items or person clears them, so asking for the
    // whole balance also undoes an earlier choice of lines. Both are stored after the text is set,
    // because an edit reported by the field clears them.
    void changeAmount(qint64 cents, std::optional<Selection> items = std::nullopt,
                      std::optional<qint64> person = std::nullopt) {
        amount_->setText(moneyInput(cents));
        selection_ = std::move(items);
        person_ = person;
        refused_ = false;
        refresh();
    }

    void chooseItems() {
        QPointer<RestaurantPaymentDialog> self(this);
        // Opens with the present selection, or an empty one if the amount did not come from items.
        // Going back leaves the payment as it was.
        ItemChooser chooser(this, options_.items, selection_.value_or(Selection{}), balance_);
        if (chooser.exec() != QDialog::Accepted || !self) return;
        const Selection chosen = chooser.selection();
        // The sum lies between 1 and the balance, as the chooser's own button accepts nothing
        // else.
        changeAmount(selectionTotal(chosen), chosen);
    }

    void submit(bool unknown) {
        // submitting_ is not reset once set, so a second press cannot build another result.
        // valid() is asked again here although the buttons are disabled for bad input, because
        // amount() is dereferenced below.
        if (submitting_ || !valid()) return;
        if (unknown && (method_ == PaymentMethod::cash || !options_.allowUnknown)) return;
        submitting_ = true;
        const bool cash = method_ == PaymentMethod::cash;
        result_ = RestaurantPayment{.amount = *amount(),
                                    .installments = method_ == PaymentMethod::card ? installments_ : 1,
                                    .items = selection_,
                                    .method = method_,
                                    .person = person_,
                                    .tendered = cash ? std::optional<qint64>(tendered()) : std::nullopt,
                                    .unknown = unknown};
        accept();
    }

    // Rewrites the widgets from the state and can be called as often as needed. Handlers change
    // the state first and call this last; the method, person and selection are read here but left
    // as they are.
    void refresh() {
        const bool cash = method_ == PaymentMethod::cash;
        const bool ok = valid();
        const auto value = amount();

        personText_->setVisible(person_.has_value());
        if (person_) personText_->setText(QStringLiteral("Pessoa %1").arg(*person_));
        installmentsField_->setVisible(method_ == PaymentMethod::card);
        installmentsBox_->setCurrentIndex(int(installments_ - 1));
        // An unreadable amount shows no message and just leaves the buttons disabled.
        overBalance_->setVisible(value && *value > balance_);

        for (qsizetype i = 0; i < chips_.size(); ++i) {
            const bool chosen = offeredMethods[i] == method_;
            chips_[i]->setChecked(chosen);
            setButtonStyle(chips_[i], chosen ? ActionStyle::tonal : ActionStyle::outlined);
            chips_[i]->setIcon(chosen ? materialIconImage(u"check", QColor(PosColors::primary), 18)
                                      : QIcon());
        }

        tendered_->setVisible(cash);
        // Offered while the tendered sum differs from an amount of at least 1; it goes away once
        // the two match.
        exact_->setVisible(cash && value && *value >= 1 && tendered() != *value);
        // The row is replaced, not updated. Hiding it first takes it out of the layout at once, as
        // deleteLater() waits for the event loop.
        if (change_) {
            change_->hide();
            change_->deleteLater();
            change_ = nullptr;
        }
        if (cash && ok) {
            // ok means that value is set and tendered() is no smaller, so the change is 0 or more.
            change_ = new SummaryRow(QStringLiteral("Troco"), tendered() - *value, false, changeHolder_);
            change_->setObjectName(QStringLiteral("service-change"));
            changeHolder_->layout()->addWidget(change_);
            change_->show();
        }
        refusedPill_->setVisible(!cash && refused_);

        unknown_->setVisible(!cash && options_.allowUnknown);
        unknown_->setEnabled(ok);
        refuse_->setVisible(!cash);
        refuse_->setEnabled(ok);
        confirm_->setText(cash       ? QStringLiteral("Registrar pagamento")
                          : refused_ ? QStringLiteral("Simular aprovação novamente")
                                     : QStringLiteral("Simular aprovação"));
        confirm_->setEnabled(ok);
        // Before the dialog is shown, fitLargestArrangement() does the fitting itself.
        if (isVisible()) fitContent();
    }

    qint64 balance_;
    RestaurantPaymentOptions options_;
    PaymentMethod method_ = PaymentMethod::pix;
    // Kept while another method is selected, so going back to card brings the earlier choice back.
    qint64 installments_ = 1;
    bool refused_ = false;
    bool submitting_ = false;
    // Set just when the amount came from the chooser. It and person_ exclude each other, since
    // changeAmount() is given at most one of them.
    std::optional<Selection> selection_;
    // Position in options_.shares plus 1.
    std::optional<qint64> person_;
    std::optional<RestaurantPayment> result_;

    MoneyField* amount_ = nullptr;
    MoneyField* tendered_ = nullptr;
    QLabel* personText_ = nullptr;
    PosField* installmentsField_ = nullptr;
    QComboBox* installmentsBox_ = nullptr;
    QLabel* overBalance_ = nullptr;
    QList<QPushButton*> chips_;
    QPushButton* exact_ = nullptr;
    QWidget* changeHolder_ = nullptr;
    // Null while there is no change to show.
    SummaryRow* change_ = nullptr;
    StatusPill* refusedPill_ = nullptr;
    QPushButton* unknown_ = nullptr;
    QPushButton* refuse_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace

// Blocks until the dialog closes. Nothing comes back when the operator leaves without confirming,
// even after a simulated refusal, so the caller cannot tell the two apart.
std::optional<RestaurantPayment> showRestaurantPayment(QWidget* context, qint64 balance, const QString& label,
                                                       const RestaurantPaymentOptions& options) {
    RestaurantPaymentDialog dialog(context, balance, label, options);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.result();
}
