/*
 * Keeps the finance titles, payable or receivable, and works out the cash-flow figures. A
 * settlement does not alter a title: settle copies it, adds the payment to the copy and puts the
 * copy in the old one's place. appendTitle and replaceTitle keep titlesPaid_ and titlesOpen_ in
 * step through countTitle, so realizedCents and forecastCents add ready sums to cashTaken.
 * reconcile reads statement lines and sends each match through settle.
 */
#include "pos/controller.h"
#include "common/text_limits.h"
#include "pos/management.h"

#include <QRegularExpression>

#include <algorithm>

qint64 FinanceTitle::paid() const {
    WideInt sum = 0;
    for (const json::object& settlement : settlements) sum += looseInt(settlement, "amount");
    return saturated(sum);
}

QList<FinanceTitlePtr> ManagementController::titles() const {
    QList<FinanceTitlePtr> out(titles_.crbegin(), titles_.crend());
    return out;
}

FinanceTitlePtr ManagementController::findTitle(const QString& id) const {
    for (auto it = titles_.crbegin(); it != titles_.crend(); ++it)
        if ((*it)->id == id) return *it;
    return nullptr;
}

// With nextTitle_ at 7 the title becomes "M7" and the counter moves to 8. Logging and notifying
// are left to the caller.
void ManagementController::createTitleUnchecked(const QString& name, qint64 amount, bool payable,
                                                const Moment& due, const QString& category) {
    // Callers check that a number is left.
    const qint64 number = nextTitle_++;
    appendTitle(std::make_shared<FinanceTitle>(FinanceTitle{
        .id = QStringLiteral("M") + QString::number(number),
        .name = name,
        .payable = payable,
        .amount = amount,
        .due = due,
        .category = category,
    }));
}

bool ManagementController::canCreateTitle(const QString& name, qint64 amount, const QString& category) const {
    const QString trimmedName = name.trimmed();
    const QString trimmedCategory = category.trimmed();
    // Lengths are measured after trimming, as createTitle stores them. The last test leaves
    // nextTitle_ room to be increased without overflowing.
    return !trimmedName.isEmpty() && amount >= 1 && !trimmedCategory.isEmpty() &&
           TextLimit::fits(trimmedName, TextLimit::name) && TextLimit::fits(trimmedCategory, TextLimit::shortText) &&
           nextTitle_ != std::numeric_limits<qint64>::max();
}

bool ManagementController::createTitle(const QString& name, qint64 amount, bool payable, const Moment& due,
                                       const QString& category) {
    if (!canCreateTitle(name, amount, category)) return false;
    const QString trimmedName = name.trimmed();
    const QString trimmedCategory = category.trimmed();
    createTitleUnchecked(trimmedName, amount, payable, due, trimmedCategory);
    log(payable ? QStringLiteral("Conta a pagar criada") : QStringLiteral("Recebível criado"), trimmedName);
    notifyListeners();
    return true;
}

bool ManagementController::canSettle(const FinanceTitlePtr& title, qint64 amount) const {
    // The title must be the very object held now: after a settlement the earlier pointer is gone
    // from titles_ and is refused. An open balance of 1000 takes 1 to 1000; 1001 is refused.
    return title && titles_.indexOf(title) >= 0 && amount > 0 && amount <= title->openBalance();
}

bool ManagementController::settle(const FinanceTitlePtr& title, qint64 amount,
                                  const std::optional<QString>& reconciliation) {
    if (!canSettle(title, amount)) return false;
    const qsizetype place = titles_.indexOf(title);
    json::object settlement{{"amount", amount}, {"at", toJson(Moment::now().toText())}};
    if (reconciliation) settlement["reconciliation"] = toJson(*reconciliation);
    // Works on a copy, so a holder of the old pointer keeps an unchanged record and replaceTitle
    // can still take the old amounts out of the sums.
    auto settled = std::make_shared<FinanceTitle>(*title);
    settled->settlements.append(std::move(settlement));
    replaceTitle(place, std::move(settled));
    log(QStringLiteral("Baixa financeira"), title->name);
    notifyListeners();
    return true;
}

int ManagementController::reconcile(const QString& statement) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    int settled = 0;
    for (const QString& rawLine : statement.split(lineBreak)) {
        const QStringList fields = rawLine.trimmed().split(QLatin1Char(';'));
        if (fields.size() != 3 || fields[0].isEmpty()) continue;
        const QString& reference = fields[0];
        const QString& titleId = fields[1];

        // A reference counts once across all titles, including settlements made by earlier lines
        // of this statement, so a statement read again does not settle the same line twice.
        const bool used = std::any_of(titles_.cbegin(), titles_.cend(), [&](const FinanceTitlePtr& title) {
            return std::any_of(
                title->settlements.cbegin(), title->settlements.cend(), [&](const json::object& s) {
                    const json::value* mark = lookup(s, "reconciliation");
                    return mark && mark->is_string() && fromJson(mark->get_string()) == reference;
                });
        });
        if (used) continue;

        bool whole = false;
        // Amounts are whole numbers: "1500" is read, while "15,00" or a number past 64 bits clears
        // the flag and the line is skipped.
        const qint64 amount = fields[2].trimmed().toLongLong(&whole);
        if (!whole || amount <= 0) continue;

        // Settling replaces a title where it stands, never adds or removes one, so a copy of the
        // pointers (each visited once per line) is enough to walk it safely.
        const QList<FinanceTitlePtr> candidates = titles_;
        for (const FinanceTitlePtr& title : candidates) {
            // When settle refuses an amount above the open balance, nothing is marked and the
            // reference stays free for a later line.
            if (title->id != titleId || !title->source) continue;
            if (settle(title, amount, reference)) ++settled;
        }
    }
    return settled;
}

// A sign of 1 counts a title in and -1 takes it out again. A payable with 300 paid and 700 open,
// counted in, moves titlesPaid_ by -300 and titlesOpen_ by -700.
void ManagementController::countTitle(const FinanceTitle& title, int sign) {
    const WideInt direction = title.payable ? -sign : sign;
    titlesPaid_ += direction * title.paid();
    titlesOpen_ += direction * title.openBalance();
}

void ManagementController::appendTitle(FinanceTitlePtr title) {
    countTitle(*title, 1);
    titles_.append(std::move(title));
}

void ManagementController::replaceTitle(qsizetype place, FinanceTitlePtr title) {
    // The old title must be counted out while it still stands at this place.
    countTitle(*titles_[place], -1);
    countTitle(*title, 1);
    titles_.replace(place, std::move(title));
}

void ManagementController::recountTitles() {
    titlesPaid_ = 0;
    titlesOpen_ = 0;
    for (const FinanceTitlePtr& title : titles_) countTitle(*title, 1);
}

WideInt ManagementController::cashTaken() const {
    const QList<PaymentReceipt> receipts = pos_.receipts();
    const QList<SaleReturn> returns = pos_.returns();
    // Starts again from zero after a restore of the counter engine, or when a list is shorter than
    // what was walked. Otherwise, with 100 receipts walked and 102 present, just the last two are
    // looked at.
    if (!cashTaken_ || cashTaken_->posRestores != pos_.restoreCount() ||
        cashTaken_->receipts > receipts.size() || cashTaken_->returns > returns.size())
        cashTaken_ = CashTaken{.posRestores = pos_.restoreCount()};
    CashTaken& taken = *cashTaken_;
    for (; taken.receipts < receipts.size(); ++taken.receipts) {
        const PaymentReceipt& receipt = receipts[taken.receipts];
        if (receipt.method == PaymentMethod::cash || receipt.method == PaymentMethod::pix)
            taken.cents += receipt.amount;
    }
    for (; taken.returns < returns.size(); ++taken.returns) {
        const SaleReturn& saleReturn = returns[taken.returns];
        // The first operand is widened so that the addition itself is done in the wide type.
        taken.cents -= WideInt(saleReturn.tender.value(PaymentMethod::cash, 0)) +
                       saleReturn.tender.value(PaymentMethod::pix, 0);
    }
    return taken.cents;
}

qint64 ManagementController::realizedCents() const {
    // With postedReversals_ at 0, cash taken of 5000, receivables paid of 2000 and payables paid
    // of 800 give 6200.
    return saturated(WideInt(postedReversals_) + cashTaken() + titlesPaid_);
}

qint64 ManagementController::forecastCents() const {
    // From 6200, open receivables of 1000 and open payables of 1500 give 5700; due dates play no
    // part.
    return saturated(WideInt(realizedCents()) + titlesOpen_);
}
