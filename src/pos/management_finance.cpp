#include "pos/controller.h"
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

void ManagementController::createTitleUnchecked(const QString& name, qint64 amount, bool payable,
                                                const Moment& due, const QString& category) {
    // Callers check that a number is left.
    const qint64 number = nextTitle_++;
    titles_.append(std::make_shared<FinanceTitle>(FinanceTitle{
        .id = QStringLiteral("M") + QString::number(number),
        .name = name,
        .payable = payable,
        .amount = amount,
        .due = due,
        .category = category,
    }));
}

bool ManagementController::createTitle(const QString& name, qint64 amount, bool payable, const Moment& due,
                                       const QString& category) {
    const QString trimmedName = name.trimmed();
    const QString trimmedCategory = category.trimmed();
    if (trimmedName.isEmpty() || amount < 1 || trimmedCategory.isEmpty()) return false;
    if (nextTitle_ == std::numeric_limits<qint64>::max()) return false;
    createTitleUnchecked(trimmedName, amount, payable, due, trimmedCategory);
    log(payable ? QStringLiteral("Conta a pagar criada") : QStringLiteral("Recebível criado"), trimmedName);
    notifyListeners();
    return true;
}

bool ManagementController::settle(const FinanceTitlePtr& title, qint64 amount,
                                  const std::optional<QString>& reconciliation) {
    const qsizetype place = titles_.indexOf(title);
    if (!title || place < 0 || amount <= 0 || amount > title->openBalance()) return false;
    json::object settlement{{"amount", amount}, {"at", toJson(Moment::now().toText())}};
    if (reconciliation) settlement["reconciliation"] = toJson(*reconciliation);
    auto settled = std::make_shared<FinanceTitle>(*title);
    settled->settlements.append(std::move(settlement));
    titles_.replace(place, std::move(settled));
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

        const bool used = std::any_of(titles_.cbegin(), titles_.cend(), [&](const FinanceTitlePtr& title) {
            return std::any_of(
                title->settlements.cbegin(), title->settlements.cend(), [&](const json::object& s) {
                    const json::value* mark = lookup(s, "reconciliation");
                    return mark && mark->is_string() && fromJson(mark->get_string()) == reference;
                });
        });
        if (used) continue;

        bool whole = false;
        const qint64 amount = fields[2].trimmed().toLongLong(&whole);
        if (!whole || amount <= 0) continue;

        // Settling replaces a title where it stands, never adds or removes one, so a copy of the
        // pointers (each visited once per line) is enough to walk it safely.
        const QList<FinanceTitlePtr> candidates = titles_;
        for (const FinanceTitlePtr& title : candidates) {
            if (title->id != titleId || !title->source) continue;
            if (settle(title, amount, reference)) ++settled;
        }
    }
    return settled;
}

qint64 ManagementController::realizedCents() const {
    WideInt total = postedReversals_;
    for (const PaymentReceipt& receipt : pos_.receipts())
        if (receipt.method == PaymentMethod::cash || receipt.method == PaymentMethod::pix)
            total += receipt.amount;
    for (const SaleReturn& saleReturn : pos_.returns())
        total -= WideInt(saleReturn.tender.value(PaymentMethod::cash, 0)) +
                 saleReturn.tender.value(PaymentMethod::pix, 0);
    for (const FinanceTitlePtr& title : titles_)
        total += title->payable ? -WideInt(title->paid()) : WideInt(title->paid());
    return saturated(total);
}

qint64 ManagementController::forecastCents() const {
    WideInt total = realizedCents();
    for (const FinanceTitlePtr& title : titles_)
        total += title->payable ? -WideInt(title->openBalance()) : WideInt(title->openBalance());
    return saturated(total);
}
