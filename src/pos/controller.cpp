/*
 * Opens the cash session and builds the counter sale, one draft at a time. Each edit copies the
 * draft's lines, changes the copy and hands it to setLines, which checks it, replaces the whole
 * draft and notifies; a refusal on the way leaves the draft as it was. A draft ends here by being
 * parked, canceled into a sale record, or emptied of lines. Editing needs an open session, no
 * checkout and no accepted part payment, which canEditSale tests. Sales, closings and movements
 * are stored oldest first and reversed only in the copies handed out.
 */
#include "pos/controller.h"

#include <algorithm>

namespace {

template <class T>
QList<T> newestFirst(const QList<T>& list) {
    return QList<T>(list.crbegin(), list.crend());
}

// Adds up in WideInt and narrows once at the end, so no step of the sum is done in 64 bits.
qint64 linesTotal(const QList<SaleLine>& lines) {
    WideInt total = 0;
    for (const SaleLine& line : lines) total += line.subtotalCents();
    return saturated(total);
}

}  // namespace

PosController::PosController(QString operatorName) : operator_(std::move(operatorName)) {}

QFuture<bool> PosController::persist() {
    if (persistHook) return persistHook();
    return QtFuture::makeReadyFuture(true);
}

QList<SaleRecordPtr> PosController::sales() const {
    return newestFirst(sales_);
}
QList<PaymentReceipt> PosController::receipts() const {
    return receipts_;
}
QList<PaymentReceipt> PosController::draftReceipts() const {
    return draftReceipts_;
}
QList<CashClosing> PosController::closings() const {
    return newestFirst(closings_);
}
QList<CashMovement> PosController::movements() const {
    return newestFirst(movements_);
}
QList<SaleReturn> PosController::returns() const {
    return returns_;
}
QList<Sale> PosController::suspended() const {
    return suspended_;
}

bool PosController::canEditSale() const {
    return session_ && !checkout_ && draftReceipts_.isEmpty();
}

bool PosController::openCash(qint64 opening) {
    if (session_ || opening < 0 || opening > kMaxOpeningCents) return false;
    // Taken only after the other conditions hold, so a refused opening uses up no number.
    const auto number = takeNumber(nextSession_);
    if (!number) return false;
    session_ = CashSession{.number = *number, .at = Moment::now(), .opening = opening};
    notifyListeners();
    return true;
}

bool PosController::setLines(QList<SaleLine> lines, std::optional<qint64> saleDiscount) {
    if (lines.isEmpty()) {
        // Removing the last line ends the sale; the next product added starts a draft with a
        // number of its own.
        draft_.reset();
    } else {
        if (!payableTotal(lines)) return false;
        // An existing draft keeps its number through every edit. A new one is taken only after the
        // lines were accepted, so refused lines use none up.
        const auto number = draft_ ? std::optional<qint64>(draft_->number) : takeNumber(nextSale_);
        if (!number) return false;
        const qint64 wanted = saleDiscount.value_or(draft_ ? draft_->discountCents : 0);
        // A discount kept from before may exceed the new total and is cut to it: 500 on lines that
        // drop to 300 becomes 300. The inner maximum keeps the upper bound from falling below the
        // lower one, which std::clamp requires. This has to be worked out before the lines are
        // moved into the draft.
        const qint64 discount = std::clamp<qint64>(wanted, 0, std::max<qint64>(linesTotal(lines), 0));
        draft_ = Sale{.number = *number,
                      .origin = SaleMode::counter,
                      .status = SaleStatus::editing,
                      .lines = std::move(lines),
                      .discountCents = discount};
    }
    notifyListeners();
    return true;
}

SaleLine PosController::quantityLine(const SaleLine& line, qint64 quantity) {
    SaleLine changed{.product = line.product, .quantity = quantity, .discount = 0};
    // The discount is an amount and does not scale with the quantity; it is only cut when the new
    // gross is smaller, so 300 on a line that now costs 200 becomes 200.
    changed.discount = std::clamp<qint64>(line.discount, 0, std::max<qint64>(changed.grossCents(), 0));
    return changed;
}

// Answers -1 without a draft too, so an index of 0 or more also tells callers that draft_ is set.
qsizetype PosController::lineIndex(const QString& code) const {
    if (!draft_) return -1;
    const auto& lines = draft_->lines;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].product.code == code) return i;
    return -1;
}

bool PosController::addCounterProduct(const Product& product, std::optional<qint64> quantity) {
    const qint64 added = quantity.value_or(product.scale());
    // A product from a damaged backup may carry a negative price; no line may sell below nothing.
    if (!canEditSale() || added < 1 || product.price < 0 || product.offerPrice < 0) return false;
    QList<SaleLine> lines = draft_ ? draft_->lines : QList<SaleLine>{};
    const qsizetype index = lineIndex(product.code);
    if (index < 0) {
        lines.append(SaleLine{.product = product, .quantity = added, .discount = 0});
    } else {
        const SaleLine& line = lines[index];
        // A fixed product cannot be added to its existing line. The sum is made in WideInt, since
        // adding in 64 bits could overflow before the test.
        if (line.product.fixed || !fitsInt64(WideInt(line.quantity) + added)) return false;
        // The line keeps the product it was made with, even when a newer version is passed in.
        lines[index] = quantityLine(line, line.quantity + added);
    }
    return setLines(std::move(lines));
}

bool PosController::changeQuantity(const QString& code, qint64 quantity) {
    if (!canEditSale() || !draft_ || quantity < 0) return false;
    const qsizetype index = lineIndex(code);
    if (index < 0) return false;
    QList<SaleLine> lines = draft_->lines;
    // A line with a fixed product can only be removed, so quantity 0 passes.
    if (quantity > 0 && lines[index].product.fixed) return false;
    if (quantity == 0)
        lines.removeAt(index);
    else
        lines[index] = quantityLine(lines[index], quantity);
    return setLines(std::move(lines));
}

bool PosController::decreaseQuantity(const QString& code) {
    const qsizetype index = lineIndex(code);
    if (index < 0) return false;
    const SaleLine& line = draft_->lines[index];
    // Less than one whole unit left ends at 0, which removes the line: with a scale of 1000, a
    // quantity of 350 gives -650, raised to 0.
    return changeQuantity(code,
                          saturated(std::max<WideInt>(WideInt(line.quantity) - line.product.scale(), 0)));
}

bool PosController::setDiscount(qint64 amount, const std::optional<QString>& code) {
    if (!canEditSale() || !draft_ || amount < 0) return false;
    if (!code) {
        // A discount asked for above the total is refused here, whereas setLines would quietly cut
        // it.
        if (amount > draft_->lineTotalCents()) return false;
        return setLines(draft_->lines, amount);
    }
    const qsizetype index = lineIndex(*code);
    if (index < 0) return false;
    QList<SaleLine> lines = draft_->lines;
    if (amount > lines[index].grossCents()) return false;
    lines[index].discount = amount;
    // No sale discount is passed, so the draft's own is kept, cut if the lines now total less.
    return setLines(std::move(lines));
}

bool PosController::suspendSale() {
    if (!canEditSale() || !draft_) return false;
    // The whole draft is parked, so its number and discount come back with it.
    suspended_.append(*draft_);
    draft_.reset();
    notifyListeners();
    return true;
}

bool PosController::resumeSuspended(qint64 number) {
    // Refused while another draft exists, which would otherwise be overwritten.
    if (!canEditSale() || draft_) return false;
    const auto it = std::find_if(suspended_.begin(), suspended_.end(),
                                 [number](const Sale& s) { return s.number == number; });
    if (it == suspended_.end()) return false;
    // Copied before the erase, which invalidates the iterator.
    draft_ = *it;
    suspended_.erase(it);
    notifyListeners();
    return true;
}

bool PosController::cancelSale() {
    if (!canEditSale() || !draft_ || !session_) return false;
    // A canceled sale joins the same list as the finished ones, so code that walks sales_ has to
    // look at the status. The draft is cleared only after the record has copied it.
    sales_.append(
        std::make_shared<const SaleRecord>(SaleRecord{.sale = draft_->withStatus(SaleStatus::canceled),
                                                      .session = session_->number,
                                                      .at = Moment::now(),
                                                      .operator_ = operator_}));
    draft_.reset();
    notifyListeners();
    return true;
}
