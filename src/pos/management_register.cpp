#include "pos/controller.h"
#include "pos/management.h"

#include <algorithm>

namespace {

constexpr qint64 kDaySecs = 24 * 60 * 60;

// Card operator fee in percent; other methods are not booked as receivables.
qint64 feeRate(PaymentMethod method) {
    return method == PaymentMethod::card ? 3 : 2;
}

qint64 netOfFee(qint64 amount, qint64 rate) {
    return saturated(WideInt(amount) - (WideInt(amount) * rate + 50) / 100);
}

bool isCardLike(PaymentMethod method) {
    return method == PaymentMethod::card || method == PaymentMethod::debit;
}

}  // namespace

void ManagementController::onSaleChange() {
    bool changed = false;
    // Runs inside the counter engine's notification: nothing may escape from here.
    try {
        const QList<PaymentReceipt> receipts = pos_.receipts();
        const QList<SaleRecordPtr>& sales = pos_.recordedSales();
        if (walkedPosRestores_ != pos_.restoreCount() || walkedReceipts_ > receipts.size() ||
            walkedSales_ > sales.size()) {
            walkedPosRestores_ = pos_.restoreCount();
            walkedReceipts_ = 0;
            walkedSales_ = 0;
        }
        for (; walkedReceipts_ < receipts.size(); ++walkedReceipts_)
            if (bookReceipt(receipts[walkedReceipts_])) changed = true;
        for (; walkedSales_ < sales.size(); ++walkedSales_)
            if (bookSale(*sales[walkedSales_])) changed = true;

        const QList<SaleReturn> returns = pos_.returns();
        for (qsizetype i = std::max<qint64>(0, processedReturns_); i < returns.size(); ++i) {
            const SaleReturn& saleReturn = returns[i];
            reconcileReturn(saleReturn);
            log(QStringLiteral("Devolução registrada"), QLatin1Char('#') + QString::number(saleReturn.sale) +
                                                            QStringLiteral(" · ") + saleReturn.reason);
            changed = true;
        }
        processedReturns_ = returns.size();
    } catch (...) {
    }
    if (changed) notifyListeners();
}

bool ManagementController::bookReceipt(const PaymentReceipt& receipt) {
    if (!registeredReceipts_.insert(receipt.id)) return false;
    if (!isCardLike(receipt.method)) return false;

    const bool card = receipt.method == PaymentMethod::card;
    const qint64 net = netOfFee(receipt.amount, feeRate(receipt.method));
    const Moment at = receipt.at.value_or(Moment::now());
    // A stored receipt may claim any number of instalments; it is booked in as many as a payment
    // can be split into, so foreign data cannot make booking (and every later save) unbounded.
    const qint64 parts = std::clamp<qint64>(receipt.installments, 1, kMaxInstallments);
    const qint64 share = net / parts;
    const qint64 rest = net % parts;
    const QString receiptId = QString::number(receipt.id);
    // Parts after the remainder are empty when the share is 0.
    const qint64 lastPart = share != 0 ? parts : rest;
    for (qint64 j = 1; j <= lastPart; ++j) {
        const qint64 amount = share + (j <= rest ? 1 : 0);
        titles_.append(std::make_shared<FinanceTitle>(FinanceTitle{
            .id = QStringLiteral("C%1-%2").arg(receiptId).arg(j),
            .name = (card ? QStringLiteral("Crédito") : QStringLiteral("Débito")) +
                    QStringLiteral(" · %1/%2").arg(j).arg(parts),
            .payable = false,
            .amount = amount,
            .due = at.addSecs((card ? 30 * j : 1) * kDaySecs),
            .category = QStringLiteral("Recebíveis de cartão"),
            .source = QStringLiteral("Pagamento #") + receiptId,
        }));
    }
    return true;
}

bool ManagementController::bookSale(const SaleRecord& record) {
    const Sale& sale = record.sale;
    if (sale.status != SaleStatus::completed) return false;
    if (registeredSales_.contains(sale.number)) return false;
    // Two documents at most; without numbers left for them the sale waits, unbooked.
    if (nextDocument_ > std::numeric_limits<qint64>::max() - 2) return false;
    registeredSales_.insert(sale.number);

    QList<SaleLine> goods;
    QList<SaleLine> services;
    WideInt goodsCents = 0;
    for (const SaleLine& line : sale.lines) {
        if (line.product.unit == ProductUnit::service) {
            services.append(line);
        } else {
            goods.append(line);
            goodsCents += line.subtotalCents();
        }
    }
    const qint64 linesTotal = sale.lineTotalCents();
    const qint64 saleTotal = sale.totalCents();
    // The service document takes the rounding, so both add up to the sale total. The product of two
    // totals passes 64 bits from about R$ 30 million.
    const qint64 consumerTotal = linesTotal != 0 ? saturated(goodsCents * saleTotal / linesTotal) : 0;
    const auto addDocument = [&](FiscalModel model, const QList<SaleLine>& lines, qint64 total) {
        documents_.append(std::make_shared<FiscalDocument>(FiscalDocument{
            .id = nextDocument_++,
            .sale = sale.number,
            .model = model,
            .lines = lines,
            .total = total,
        }));
    };
    if (!goods.isEmpty()) addDocument(FiscalModel::consumer, goods, consumerTotal);
    if (!services.isEmpty())
        addDocument(FiscalModel::service, services, saturated(WideInt(saleTotal) - consumerTotal));
    log(QStringLiteral("Venda concluída"), QLatin1Char('#') + QString::number(sale.number));
    return true;
}

void ManagementController::reconcileReturn(const SaleReturn& saleReturn) {
    SaleRecordPtr record;
    for (const SaleRecordPtr& candidate : pos_.sales()) {  // newest first
        if (candidate->sale.number == saleReturn.sale) {
            record = candidate;
            break;
        }
    }
    // Without its sale there is no receipt to reverse; the return is still logged by the caller.
    if (!record) return;

    for (const PaymentMethod method : {PaymentMethod::card, PaymentMethod::debit}) {
        qint64 toPlace = saleReturn.tender.value(method, 0);
        const qint64 rate = feeRate(method);
        for (const PaymentReceipt& receipt : record->receipts) {
            if (toPlace == 0) break;
            if (receipt.method != method) continue;
            const QString key = QString::number(receipt.id);
            const qint64 done = reversedReceipts_.value(key, 0);
            const qint64 remaining = saturated(WideInt(receipt.amount) - done);
            const qint64 part = std::clamp<qint64>(toPlace, 0, std::max<qint64>(0, remaining));
            if (part == 0) continue;
            reversedReceipts_.insert(key, addSaturated(done, part));

            qint64 netPart = saturated(WideInt(netOfFee(remaining, rate)) - netOfFee(remaining - part, rate));
            const QString source = QStringLiteral("Pagamento #") + key;
            for (qsizetype place = titles_.size() - 1; place >= 0; --place) {
                const FinanceTitle& title = *titles_[place];
                if (title.source != source) continue;
                const qint64 take = std::clamp<qint64>(netPart, 0, std::max<qint64>(0, title.openBalance()));
                auto reversed = std::make_shared<FinanceTitle>(title);
                reversed->reversed = addSaturated(title.reversed, take);
                titles_[place] = std::move(reversed);
                netPart -= take;
            }
            postedReversals_ = saturated(WideInt(postedReversals_) - netPart);
            toPlace -= part;
        }
    }
}
