#include "pos/controller.h"
#include "pos/management.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcManagement, "pdv.management")

constexpr qint64 kDaySecs = qint64{24} * 60 * 60;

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
    bool booked = false;
    bool failed = false;
    // One booking; a failure is logged and answers false, so the caller keeps it for the next try.
    // It is named only when the name is used: a walk that starts over may book a long history.
    const auto attempt = [&](const auto& what, const auto& book) {
        try {
            if (bookingFault_) bookingFault_(what());
            const Booking result = book();
            if (result == Booking::booked) booked = true;
            if (result != Booking::refused) return true;
            qCWarning(lcManagement).noquote() << what() << "not booked: no fiscal document numbers left";
        } catch (const std::exception& error) {
            qCWarning(lcManagement).noquote() << what() << "not booked:" << error.what();
        } catch (...) {
            qCWarning(lcManagement).noquote() << what() << "not booked";
        }
        failed = true;
        return false;
    };
    // Runs inside the counter engine's notification: nothing may escape from here.
    try {
        const QList<PaymentReceipt> receipts = pos_.receipts();
        const QList<SaleRecordPtr>& sales = pos_.recordedSales();
        if (walkedPosRestores_ != pos_.restoreCount() || walkedReceipts_ > receipts.size() ||
            walkedSales_ > sales.size()) {
            // The walk starts over and finds again whatever is not booked; it is booked just below.
            walkRestored();
        }
        const auto receiptBooking = [&](const PaymentReceipt& receipt) {
            return attempt([&] { return QStringLiteral("Receipt #%1").arg(receipt.id); },
                           [&] { return bookReceipt(receipt); });
        };
        const auto saleBooking = [&](const SaleRecordPtr& record) {
            return attempt([&] { return QStringLiteral("Sale #%1").arg(record->sale.number); },
                           [&] { return bookSale(*record); });
        };
        unbookedReceipts_.removeIf(receiptBooking);
        for (; walkedReceipts_ < receipts.size(); ++walkedReceipts_)
            if (!receiptBooking(receipts[walkedReceipts_]))
                unbookedReceipts_.append(receipts[walkedReceipts_]);
        unbookedSales_.removeIf(saleBooking);
        for (; walkedSales_ < sales.size(); ++walkedSales_)
            if (!saleBooking(sales[walkedSales_])) unbookedSales_.append(sales[walkedSales_]);

        // A return reverses what earlier ones left, so a later one never goes before one that failed.
        const QList<SaleReturn> returns = pos_.returns();
        returnWaiting_ = false;
        for (qsizetype i = std::max<qint64>(0, processedReturns_); i < returns.size(); ++i) {
            const SaleReturn& saleReturn = returns[i];
            const auto what = [&] { return QStringLiteral("Return of sale #%1").arg(saleReturn.sale); };
            const bool done = attempt(what, [&] {
                reconcileReturn(saleReturn);
                log(QStringLiteral("Devolução registrada"), QLatin1Char('#') +
                                                                QString::number(saleReturn.sale) +
                                                                QStringLiteral(" · ") + saleReturn.reason);
                return Booking::booked;
            });
            if (!done) {
                returnWaiting_ = true;
                break;
            }
            processedReturns_ = i + 1;
        }
    } catch (const std::exception& error) {
        qCWarning(lcManagement).noquote() << "Counter engine not walked:" << error.what();
        failed = true;
    } catch (...) {
        qCWarning(lcManagement).noquote() << "Counter engine not walked";
        failed = true;
    }
    if (failed && bookingFailedHook) bookingFailedHook();
    if (booked) notifyListeners();
}

qsizetype ManagementController::unbooked() const {
    return unbookedReceipts_.size() + unbookedSales_.size() + (returnWaiting_ ? 1 : 0);
}

ManagementController::Booking ManagementController::bookReceipt(const PaymentReceipt& receipt) {
    if (registeredReceipts_.contains(receipt.id)) return Booking::nothing;
    if (!isCardLike(receipt.method)) {
        registeredReceipts_.insert(receipt.id);
        return Booking::nothing;
    }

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
    // Built aside and registered last, so a failure leaves the receipt to be booked whole later.
    QList<FinanceTitlePtr> fresh;
    for (qint64 j = 1; j <= lastPart; ++j) {
        const qint64 amount = share + (j <= rest ? 1 : 0);
        fresh.append(std::make_shared<FinanceTitle>(FinanceTitle{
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
    for (FinanceTitlePtr& title : fresh) appendTitle(std::move(title));
    registeredReceipts_.insert(receipt.id);
    return Booking::booked;
}

ManagementController::Booking ManagementController::bookSale(const SaleRecord& record) {
    const Sale& sale = record.sale;
    if (sale.status != SaleStatus::completed || registeredSales_.contains(sale.number))
        return Booking::nothing;
    // Two documents at most; without numbers left for them the sale waits, unbooked.
    if (nextDocument_ > std::numeric_limits<qint64>::max() - 2) return Booking::refused;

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
    // Built aside and registered last, so a failure leaves the sale to be booked whole later.
    QList<FiscalDocumentPtr> fresh;
    qint64 number = nextDocument_;
    const auto addDocument = [&](FiscalModel model, const QList<SaleLine>& lines, qint64 total) {
        fresh.append(std::make_shared<FiscalDocument>(FiscalDocument{
            .id = number++,
            .sale = sale.number,
            .model = model,
            .lines = lines,
            .total = total,
        }));
    };
    if (!goods.isEmpty()) addDocument(FiscalModel::consumer, goods, consumerTotal);
    if (!services.isEmpty())
        addDocument(FiscalModel::service, services, saturated(WideInt(saleTotal) - consumerTotal));
    const QString detail = QLatin1Char('#') + QString::number(sale.number);
    documents_.append(fresh);
    nextDocument_ = number;
    registeredSales_.insert(sale.number);
    log(QStringLiteral("Venda concluída"), detail);
    return Booking::booked;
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
                replaceTitle(place, std::move(reversed));
                netPart -= take;
            }
            postedReversals_ = saturated(WideInt(postedReversals_) - netPart);
            toPlace -= part;
        }
    }
}
