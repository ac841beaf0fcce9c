/*
 * Registers sales whose lines and source come from the caller instead of the counter draft.
 * recordServicePayment() takes one part per call and records the sale with the part that covers
 * what is due; completeServiceFromReceipts() does so from payments already taken, and
 * reversePartialService() gives the parts back through a canceled sale and a matching return. Each
 * checks its input before using up a number or appending, and notifies the listeners at the end.
 */
#include "pos/controller.h"
#include "common/text_limits.h"

namespace {

// Returns the wide sum so callers can compare it with a total exactly, without saturation making
// two different sums look equal.
WideInt receiptsTotal(const QList<PaymentReceipt>& receipts) {
    WideInt total = 0;
    for (const PaymentReceipt& receipt : receipts) total += receipt.amount;
    return total;
}

// The maximum is never handed out, so the increment after taking a number cannot overflow.
bool numbersLeft(qint64 next) {
    return next != std::numeric_limits<qint64>::max();
}

}  // namespace

// Matches by receipt id over completed and canceled records alike, so a payment cannot settle two
// sales, nor be reversed and then used again.
bool PosController::hasRegisteredServiceReceipt(const QList<PaymentReceipt>& receipts) const {
    for (const SaleRecordPtr& record : sales_)
        for (const PaymentReceipt& held : record->receipts)
            for (const PaymentReceipt& given : receipts)
                if (held.id == given.id) return true;
    return false;
}

// Takes the next sale number without a check, so callers must ask numbersLeft() first. It does not
// notify, which lets them finish their own changes before listeners look.
qint64 PosController::recordServedSale(const QList<SaleLine>& lines, SaleMode origin,
                                       const QList<PaymentReceipt>& receipts, const QString& source,
                                       qint64 session) {
    const qint64 number = nextSale_++;
    sales_.append(std::make_shared<const SaleRecord>(SaleRecord{
        .sale = Sale{.number = number, .origin = origin, .status = SaleStatus::completed, .lines = lines},
        .session = session,
        .at = Moment::now(),
        .attempt = std::nullopt,
        .receipts = receipts,
        .source = source,
        .operator_ = operator_}));
    return number;
}

std::optional<PaymentReceipt> PosController::recordServicePayment(
    qint64 amount, qint64 installments, const QList<SaleLine>& lines, PaymentMethod method, SaleMode origin,
    const QList<PaymentReceipt>& earlier, const QString& source, std::optional<qint64> tendered) {
    // A counter draft being edited does not stand in the way; one being paid does.
    if (!session_ || checkout_ || amount <= 0 || installments < 1 || installments > kMaxInstallments)
        return std::nullopt;
    const auto total = payableTotal(lines);
    if (!total) return std::nullopt;
    // What is due rests on the earlier receipts passed in, so the caller must hand over each part
    // taken so far. With a total of 9000 and 4000 paid, 5000 is due: a part of 3000 just adds a
    // receipt, one of 5000 also records the sale.
    const WideInt due = *total - receiptsTotal(earlier);
    // A sale number is needed only by the part that completes the sale.
    if (amount > due || !numbersLeft(nextReceipt_) || (amount == due && !numbersLeft(nextSale_)))
        return std::nullopt;
    if (method == PaymentMethod::cash && (!tendered || *tendered < amount)) return std::nullopt;
    if (method == PaymentMethod::cash && !drawerTakes(amount)) return std::nullopt;

    const PaymentReceipt receipt =
        newReceipt(session_->number, method, origin, amount, tendered, installments);
    // Stored for partial payments too, so the money counts in the session's totals before the sale
    // exists.
    receipts_.append(receipt);
    if (amount == due)
        recordServedSale(lines, origin, QList<PaymentReceipt>(earlier) << receipt, source, session_->number);
    notifyListeners();
    return receipt;
}

// Adds no receipt, as the money was counted when each part was taken. The parts must equal the
// total exactly, neither short nor over.
std::optional<qint64> PosController::completeServiceFromReceipts(const QList<SaleLine>& lines,
                                                                 SaleMode origin,
                                                                 const QList<PaymentReceipt>& receipts,
                                                                 const QString& source) {
    const auto total = payableTotal(lines);
    if (!total || *total <= 0 || *total != receiptsTotal(receipts) || receipts.isEmpty()) return std::nullopt;
    if (hasRegisteredServiceReceipt(receipts) || !numbersLeft(nextSale_)) return std::nullopt;
    // The sale belongs to the session of its last payment; no open session is needed.
    const qint64 number = recordServedSale(lines, origin, receipts, source, receipts.last().session);
    notifyListeners();
    return number;
}

std::optional<qint64> PosController::reversePartialService(const QList<SaleLine>& lines, SaleMode origin,
                                                           const QString& reason,
                                                           const QList<PaymentReceipt>& receipts,
                                                           const QString& source) {
    const QString trimmed = reason.trimmed();
    if (!session_ || receipts.isEmpty() || lines.isEmpty() || trimmed.isEmpty()) return std::nullopt;
    if (!TextLimit::fits(trimmed, TextLimit::reason)) return std::nullopt;
    if (hasRegisteredServiceReceipt(receipts) || !numbersLeft(nextSale_)) return std::nullopt;
    for (const SaleLine& line : lines)
        if (line.quantity < 0 || !line.quantityFits()) return std::nullopt;
    const WideInt amount = receiptsTotal(receipts);
    if (amount < 0 || !fitsInt64(amount)) return std::nullopt;
    // Each method gives back what it took in, so the return's tender mirrors the receipts.
    Tender byMethod;
    for (const PaymentReceipt& receipt : receipts)
        byMethod[receipt.method] = addSaturated(byMethod.value(receipt.method, 0), receipt.amount);
    // The cash leaves the drawer of the session open now, even when the parts were taken in an
    // earlier one.
    if (byMethod.value(PaymentMethod::cash, 0) > totals()->expectedCashCents()) return std::nullopt;

    const Moment at = Moment::now();
    const qint64 number = nextSale_++;
    sales_.append(std::make_shared<const SaleRecord>(SaleRecord{
        .sale = Sale{.number = number, .origin = origin, .status = SaleStatus::canceled, .lines = lines},
        .session = session_->number,
        .at = at,
        .attempt = std::nullopt,
        .receipts = receipts,
        .source = source,
        .operator_ = operator_}));
    returns_.append(SaleReturn{.sale = number,
                               .session = session_->number,
                               .line = 0,
                               .quantity = 0,
                               .amount = qint64(amount),
                               .at = at,
                               .reason = trimmed,
                               .tender = byMethod,
                               .restock = false});
    notifyListeners();
    return number;
}
