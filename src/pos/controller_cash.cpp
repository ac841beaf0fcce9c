/*
 * Works out the till's cash figures, takes cash movements, closes the session and refunds sales.
 * Balances are not stored: totals() folds the receipts, returns and movements of the open session,
 * and the other methods measure their requests against the expected cash it yields. Moving cash,
 * closing and refunding check everything first, then append their records and notify the
 * listeners, so a false result leaves the state unchanged.
 */
#include "pos/controller.h"
#include "common/text_limits.h"

#include <algorithm>
#include <array>

std::optional<CashTotals> PosController::totals() const {
    if (!session_) return std::nullopt;
    const qint64 number = session_->number;
    Tender byMethod;
    for (const PaymentReceipt& receipt : receipts_)
        if (receipt.session == number)
            byMethod[receipt.method] = addSaturated(byMethod.value(receipt.method, 0), receipt.amount);
    // A return is charged to the session that paid it out, not to the one that sold. A sale of
    // 5000 in cash taken in session 1 and refunded in session 2 leaves session 2 at -5000 for
    // cash, so a method's figure can be negative.
    for (const SaleReturn& ret : returns_)
        if (ret.session == number)
            for (const auto& [method, amount] : ret.tender)
                byMethod[method] = saturated(WideInt(byMethod.value(method, 0)) - amount);
    qint64 movement = 0;
    for (const CashMovement& m : movements_)
        if (m.session == number) movement = addSaturated(movement, m.amount);
    return CashTotals{.opening = session_->opening, .byMethod = byMethod, .movement = movement};
}

// The amount is signed. With 3000 expected, -3000 leaves 0 and passes, while -3001 is refused; the
// upper test keeps the new sum within qint64.
bool PosController::drawerTakes(qint64 amount) const {
    if (!session_) return false;
    const WideInt expected = WideInt(totals()->expectedCashCents()) + amount;
    return expected >= 0 && fitsInt64(expected);
}

bool PosController::canMoveCash(qint64 amount, const QString& reason) const {
    const QString trimmed = reason.trimmed();
    // The reason is measured after trimming because moveCash() stores the trimmed text, so blanks
    // alone count as no reason.
    return session_ && amount != 0 && !trimmed.isEmpty() && TextLimit::fits(trimmed, TextLimit::reason) &&
           drawerTakes(amount);
}

bool PosController::moveCash(qint64 amount, const QString& reason) {
    if (!canMoveCash(amount, reason)) return false;
    const QString trimmed = reason.trimmed();
    movements_.append(
        CashMovement{.session = session_->number, .amount = amount, .reason = trimmed, .at = Moment::now()});
    notifyListeners();
    return true;
}

bool PosController::closeCash(qint64 counted, bool force, const std::optional<QString>& reason) {
    // A draft blocks closing whether it is being edited or paid. A count of 0 is valid.
    if (!session_ || draft_ || counted < 0) return false;
    if (reason && !TextLimit::fits(reason->trimmed(), TextLimit::reason)) return false;
    const CashTotals current = *totals();
    // A difference between counted and expected cash needs force. The closing keeps both figures,
    // so the difference can still be read from it.
    if (counted != current.expectedCashCents() && !force) return false;
    closings_.append(
        CashClosing{.session = *session_,
                    .at = Moment::now(),
                    .totals = current,
                    .counted = counted,
                    .reason = reason ? std::optional<QString>(reason->trimmed()) : std::nullopt});
    // Reset comes last because the closing copies the session, and totals() has nothing to give
    // once no session is open.
    session_.reset();
    notifyListeners();
    return true;
}

// Counts returns from all sessions, since what is left of a line does not depend on when earlier
// parts came back. The line is an index into the sale's lines.
qint64 PosController::returnedQuantity(qint64 sale, qint64 line) const {
    qint64 quantity = 0;
    for (const SaleReturn& ret : returns_)
        if (ret.sale == sale && ret.line == line) quantity = addSaturated(quantity, ret.quantity);
    return quantity;
}

// Without a line it goes through the whole sale, and without a quantity it takes what is left of
// each line visited. The new returns are built in a local list and stored together, so a line that
// fails late leaves no partial refund.
bool PosController::refund(const SaleRecordPtr& record, std::optional<qint64> line,
                           std::optional<qint64> quantity, const QString& reason, bool restock) {
    const QString trimmed = reason.trimmed();
    if (!session_ || !record || record->sale.status != SaleStatus::completed || trimmed.isEmpty())
        return false;
    if (!TextLimit::fits(trimmed, TextLimit::reason)) return false;
    // Compares pointers, so the record must be the very one held in the history, not an equal
    // copy.
    if (!sales_.contains(record)) return false;

    const Sale& sale = record->sale;
    // What each method can still give back: the amounts paid minus those of earlier returns of
    // this sale, using a return's original tender where it has one.
    Tender available;
    for (const PaymentReceipt& receipt : record->receipts)
        available[receipt.method] = addSaturated(available.value(receipt.method, 0), receipt.amount);
    for (const SaleReturn& ret : returns_) {
        if (ret.sale != sale.number) continue;
        for (const auto& [method, amount] : ret.originalTender.value_or(ret.tender))
            available[method] = saturated(WideInt(available.value(method, 0)) - amount);
    }

    // Money is drawn in this order, so cash is used up before the next method is touched.
    static constexpr std::array<PaymentMethod, 5> drawOrder{PaymentMethod::cash, PaymentMethod::pix,
                                                            PaymentMethod::card, PaymentMethod::debit,
                                                            PaymentMethod::voucher};
    // Shares are only exact when every running sum of the lines fits.
    if (!payableTotal(sale.lines)) return false;
    const qint64 total = sale.lineTotalCents();
    const WideInt wideNet = WideInt(total) - sale.discountCents;
    if (!fitsInt64(wideNet)) return false;
    const qint64 net = qint64(wideNet);
    const Moment at = Moment::now();
    QList<SaleReturn> made;
    qint64 cashOut = 0;
    qint64 before = 0;  // running sum of the subtotals before line i
    // Shares come from differences of running sums, so rounding cannot add or lose a cent.
    // Subtotals of 600 and 400 with a discount of 100 give a net of 900: the first line gets 540,
    // the second 900 - 540 = 360. Returning 1 of a quantity of 3 from the first line then gives
    // 180.
    for (qsizetype i = 0; i < sale.lines.size(); ++i) {
        const SaleLine& saleLine = sale.lines[i];
        const WideInt wideAfter = WideInt(before) + saleLine.subtotalCents();
        if (!fitsInt64(wideAfter)) return false;
        const qint64 after = qint64(wideAfter);
        const qint64 runningBefore = before;
        // Advanced before the skip below, because a line's share depends on the lines ahead of it
        // even when those are not being returned.
        before = after;
        if (line && *line != i) continue;

        const qint64 already = returnedQuantity(sale.number, i);
        const qint64 lineQuantity = saleLine.quantity;
        const qint64 returned = quantity.value_or(saturated(WideInt(lineQuantity) - already));
        // In a refund of whatever is left, lines already returned in full are passed over. An
        // explicit quantity for such a line fails the check below instead.
        if (!quantity && returned == 0) continue;
        // A line of no quantity has nothing to return, whatever stored returns claim.
        if (returned < 1 || lineQuantity < 1 || already < 0 || returned > lineQuantity - already)
            return false;

        // The line's share of the sale after the sale discount; the shares add up to exactly net.
        const qint64 lineNet = total == 0 ? 0 : mulDiv(net, after, total) - mulDiv(net, runningBefore, total);
        // Successive partial returns of one line add up to exactly its share.
        const qint64 amount =
            mulDiv(already + returned, lineNet, lineQuantity) - mulDiv(already, lineNet, lineQuantity);

        Tender tender;
        qint64 toTake = amount;
        for (PaymentMethod method : drawOrder) {
            // Both bounds are held at 0 or more: std::clamp needs its upper bound not below the
            // lower one, and an overdrawn method must count as empty.
            const qint64 part =
                std::clamp<qint64>(available.value(method, 0), 0, std::max<qint64>(toTake, 0));
            if (part > 0) {
                // Lowered for the following lines too, so two lines cannot draw on the same money.
                // For 500 with 300 left in cash and 400 in pix, the line takes 300 and 200.
                available[method] -= part;
                tender.insert(method, part);
                toTake -= part;
            }
        }
        if (toTake > 0) return false;
        cashOut = addSaturated(cashOut, tender.value(PaymentMethod::cash, 0));
        made.append(SaleReturn{.sale = sale.number,
                               .session = session_->number,
                               .line = i,
                               .quantity = returned,
                               .amount = amount,
                               .at = at,
                               .reason = trimmed,
                               .tender = tender,
                               .restock = restock});
    }
    // Reached when the line index matches no line or nothing is left to return.
    if (made.isEmpty()) return false;
    // Tests the cash of all the lines together, as the new returns are not yet part of totals().
    if (cashOut > totals()->expectedCashCents()) return false;
    returns_.append(made);
    notifyListeners();
    return true;
}

// Nets the open session's receipts against its returns by sale origin. A return of a sale from an
// earlier session still lowers that origin here, so a figure can be negative.
OrderedMap<SaleMode, qint64> PosController::currentSalesByOrigin() const {
    OrderedMap<SaleMode, qint64> byOrigin;
    if (!session_) return byOrigin;
    const qint64 number = session_->number;
    for (const PaymentReceipt& receipt : receipts_)
        if (receipt.session == number)
            byOrigin[receipt.origin] = addSaturated(byOrigin.value(receipt.origin, 0), receipt.amount);
    for (const SaleReturn& ret : returns_) {
        if (ret.session != number) continue;
        const auto it = std::find_if(sales_.cbegin(), sales_.cend(),
                                     [&](const SaleRecordPtr& r) { return r->sale.number == ret.sale; });
        // A return whose sale is not in the history has no origin to charge it to.
        if (it == sales_.cend()) continue;
        const SaleMode origin = (*it)->sale.origin;
        byOrigin[origin] = saturated(WideInt(byOrigin.value(origin, 0)) - ret.amount);
    }
    return byOrigin;
}
