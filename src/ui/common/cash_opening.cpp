/*
 * Runs the dialog that opens a cash session, and holds two helpers for cash amounts and saves.
 * Enter in the field and the confirm button both lead to openTill, which parses the amount, opens
 * the session in the engine and then starts the save; the dialog ends when that save does. busy_
 * spans the time between, so a session is not opened twice from one dialog.
 */
#include "ui/common/cash_opening.h"

#include "common/when_finished.h"
#include "pos/controller.h"
#include "ui/common/format.h"
#include "ui/common/money_field.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/ui_logging.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool cashSaved(const QFuture<bool>& saving) {
    try {
        // Rethrows the error of a failed save, which is caught here so that callers handle a plain
        // false.
        return saving.result();
    } catch (...) {
        qCWarning(lcUiRegister) << "saving the cash session failed:" << caughtError();
        return false;
    }
}

namespace {

// ---- the opening dialog ----------------------------------------------------------------------

class CashOpeningDialog : public PosDialog {
  public:
    CashOpeningDialog(QWidget* context, PosController& pos)
        : PosDialog(context, QStringLiteral("Abrir caixa"), 360), pos_(pos) {
        setObjectName(QStringLiteral("cash-opening"));
        field_ = new MoneyField(
            QStringLiteral("Saldo inicial em dinheiro"), {}, true, [this](const QString&) { openTill(); },
            nullptr, content());
        field_->setObjectName(QStringLiteral("opening-cash"));
        field_->setText(QStringLiteral("0,00"));
        // Typing replaces the suggested zero.
        field_->lineEdit()->selectAll();
        // Connected after the first setText, because refresh() uses confirm_, which is not
        // assigned until further down.
        connect(field_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        contentLayout()->addWidget(field_);

        auto* back = addAction(QStringLiteral("Voltar"), ActionStyle::text);
        back->setObjectName(QStringLiteral("opening-back"));
        connect(back, &QPushButton::clicked, this, &QDialog::reject);
        confirm_ = addAction(QStringLiteral("Confirmar abertura"), ActionStyle::filled);
        confirm_->setObjectName(QStringLiteral("opening-confirm"));
        connect(confirm_, &QPushButton::clicked, this, [this] { openTill(); });
        refresh();
    }

  private:
    // Tests whether an amount was parsed, not its value, so an opening balance of zero is
    // accepted.
    void refresh() { confirm_->setEnabled(!busy_ && parseMoney(field_->text())); }

    void openTill() {
        // Needed besides the disabled button, since Enter in the field also arrives here.
        if (busy_) return;
        const std::optional<qint64> amount = parseMoney(field_->text());
        // Unreadable text or a refusal by the engine leaves the dialog open for another try.
        if (!amount || !pos_.openCash(*amount)) return;
        busy_ = true;
        refresh();
        whenFinished(pos_.persist(), this, [this](const QFuture<bool>& saving) {
            // A dialog left during the save is already hidden and has its result, so it is not
            // finished again.
            if (isVisible()) done(cashSaved(saving) ? Accepted : Rejected);
        });
    }

    PosController& pos_;
    MoneyField* field_;
    QPushButton* confirm_;
    bool busy_ = false;
};

}  // namespace

bool showCashOpening(QWidget* context, PosController& pos) {
    CashOpeningDialog dialog(context, pos);
    return dialog.exec() == QDialog::Accepted;
}

// A returned text means the amount is refused. Unreadable text and 0 get the same message; 1
// centavo passes.
std::optional<QString> movementMoney(const QString& text) {
    const std::optional<qint64> amount = parseMoney(text);
    if (!amount || *amount < 1) return QStringLiteral("Informe um valor maior que zero.");
    return std::nullopt;
}
