/*
 * Takes the counter draft through payment, in one part or several. beginPayment() copies draft and
 * session into a checkout, choosePaymentMethod() opens an attempt, and an approval adds a receipt;
 * the part that reaches the balance turns the draft into a completed sale record. Callers hand the
 * checkout back as a token, and one that is no longer current is ignored. An attempt of unknown
 * outcome is held in pending_ and blocks going back or changing method until resolvePayment()
 * settles it.
 */
#include "pos/controller.h"

namespace {

// Builds the attempt from scratch, so no tendered amount, change or instalments carry over from
// the one it replaces.
PaymentAttempt freshAttempt(PaymentMethod method, PaymentStatus status) {
    return PaymentAttempt{
        .method = method, .status = status, .tendered = std::nullopt, .change = 0, .installments = 1};
}

}  // namespace

std::optional<QString> PosController::checkoutIssue() const {
    if (!draft_ || !checkoutIssueHook) return std::nullopt;
    return checkoutIssueHook(*draft_);
}

// Adds in WideInt and saturates once at the end, so intermediate sums are not cut off.
qint64 PosController::paidCents() const {
    WideInt paid = 0;
    for (const PaymentReceipt& receipt : draftReceipts_) paid += receipt.amount;
    return saturated(paid);
}

qint64 PosController::balanceCents() const {
    return saturated(WideInt(draft_ ? draft_->totalCents() : 0) - paidCents());
}

// Compares identity, not content: a checkout from before resumeSale() stays stale even if the same
// sale is paid again. The null test matters because null would equal an empty checkout_.
bool PosController::isCurrent(const CheckoutPtr& checkout) const {
    return checkout && checkout == checkout_;
}

CheckoutPtr PosController::beginPayment() {
    if (!session_ || !draft_) return nullptr;
    // Calling again during payment returns the same checkout, without a second notification.
    if (checkout_) return checkout_;
    // A sale with a part already paid goes back to payment without being objected to again.
    if (draftReceipts_.isEmpty() && checkoutIssue()) return nullptr;
    // The status changes first so that the sale copied into the checkout already awaits payment.
    draft_ = draft_->withStatus(SaleStatus::awaitingPayment);
    checkout_ = std::make_shared<const Checkout>(Checkout{.sale = *draft_, .session = *session_});
    notifyListeners();
    return checkout_;
}

void PosController::resumeSale(const CheckoutPtr& checkout) {
    // With an outcome still unknown the sale cannot go back to editing. Parts already paid stay in
    // draftReceipts_ and still count in the balance when payment begins again.
    if (!isCurrent(checkout) || pending_) return;
    draft_ = checkout->sale.withStatus(SaleStatus::editing);
    checkout_.reset();
    payment_.reset();
    notifyListeners();
}

void PosController::choosePaymentMethod(const CheckoutPtr& checkout, PaymentMethod method) {
    if (!isCurrent(checkout) || pending_) return;
    // Replaces whatever attempt was there, which is how a declined or expired one is tried again.
    payment_ = freshAttempt(method, PaymentStatus::pending);
    notifyListeners();
}

// Holds the checks for an approval and changes nothing, so both approvePayment() and
// resolvePayment() can ask before they touch any state.
bool PosController::approvalFits(PaymentMethod method, qint64 amount, qint64 installments,
                                 std::optional<qint64> tenderedCents) const {
    const qint64 balance = balanceCents();
    if (amount < 0 || amount > balance) return false;
    // A sale whose total is 0 is settled by a part of 0.
    if (amount == 0 && balance != 0) return false;
    if (installments < 1 || installments > kMaxInstallments) return false;
    if (method == PaymentMethod::cash && (!tenderedCents || *tenderedCents < amount)) return false;
    // The drawer gains the amount, not the tendered sum, since the change goes back to the
    // customer.
    if (method == PaymentMethod::cash && !drawerTakes(amount)) return false;
    // The receipt needs a number, and a completing part also needs the sale's total to be exact.
    if (nextReceipt_ == std::numeric_limits<qint64>::max()) return false;
    if (amount == balance && draft_ && !payableTotal(draft_->lines)) return false;
    return true;
}

SaleRecordPtr PosController::approvePayment(const CheckoutPtr& checkout, qint64 amount, qint64 installments,
                                            std::optional<qint64> tenderedCents) {
    if (!isCurrent(checkout) || !payment_ || payment_->status != PaymentStatus::pending) return nullptr;
    if (!approvalFits(payment_->method, amount, installments, tenderedCents)) return nullptr;
    SaleRecordPtr record = applyApproval(payment_->method, amount, installments, tenderedCents);
    // The hook gets completed sales alone, before the listeners run. A null result therefore
    // covers both a refusal and an accepted part that leaves a balance.
    if (record && counterSaleHook) counterSaleHook(record);
    notifyListeners();
    return record;
}

// Does no checking of its own: callers must have had a yes from approvalFits() for the same
// values. Notifying is left to them as well.
SaleRecordPtr PosController::applyApproval(PaymentMethod method, qint64 amount, qint64 installments,
                                           std::optional<qint64> tenderedCents) {
    // Read before the receipt is added, since paidCents() would then include it. For 600 of 1000,
    // a later reading would give 400 and the sale would complete with 400 unpaid.
    const qint64 balance = balanceCents();
    const CheckoutPtr checkout = checkout_;
    const PaymentReceipt receipt = newReceipt(checkout->session.number, method, checkout->sale.origin, amount,
                                              tenderedCents, installments);
    receipts_.append(receipt);
    draftReceipts_.append(receipt);
    payment_.reset();
    if (amount < balance) return nullptr;

    std::optional<PaymentAttempt> attempt;
    // A single attempt describes the sale only when one part paid it all; a split payment is told
    // by its receipts.
    if (draftReceipts_.size() == 1)
        attempt = PaymentAttempt{.method = receipt.method,
                                 .status = PaymentStatus::approved,
                                 .tendered = tenderedCents,
                                 .change = receipt.change,
                                 .installments = receipt.installments};
    auto record = std::make_shared<const SaleRecord>(
        SaleRecord{.sale = checkout->sale.withStatus(SaleStatus::completed),
                   .session = checkout->session.number,
                   .at = Moment::now(),
                   .attempt = attempt,
                   .receipts = draftReceipts_,
                   .source = std::nullopt,
                   .operator_ = operator_});
    sales_.append(record);
    // Cleared once the record has its copy; receipts_ keeps the same payments for the session's
    // totals.
    draftReceipts_.clear();
    draft_.reset();
    checkout_.reset();
    return record;
}

// Uses up a receipt number, so callers first make sure the counter is not at its maximum. Cash of
// 5000 for 3750 gives a change of 1250; other methods have none, and instalments are kept for card
// alone.
PaymentReceipt PosController::newReceipt(qint64 session, PaymentMethod method, SaleMode origin, qint64 amount,
                                         std::optional<qint64> tendered, qint64 installments) {
    const bool cash = method == PaymentMethod::cash;
    return PaymentReceipt{.session = session,
                          .amount = amount,
                          .method = method,
                          .origin = origin,
                          .change = cash ? tendered.value_or(amount) - amount : 0,
                          .id = nextReceipt_++,
                          .at = Moment::now(),
                          .installments = method == PaymentMethod::card ? installments : 1};
}

bool PosController::markUnknown(const CheckoutPtr& checkout, qint64 amount, qint64 installments) {
    if (!isCurrent(checkout) || !payment_ || payment_->status != PaymentStatus::pending) return false;
    // Cash has no outstanding answer to wait for. This also lets resolvePayment() approve without
    // a tendered amount.
    if (payment_->method == PaymentMethod::cash) return false;
    if (amount <= 0 || amount > balanceCents() || installments < 1 || installments > kMaxInstallments)
        return false;
    // Amount and instalments are kept aside because the fresh attempt does not hold the amount and
    // resets instalments to 1.
    pending_ = amount;
    pendingInstallments_ = installments;
    payment_ = freshAttempt(payment_->method, PaymentStatus::unknown);
    notifyListeners();
    return true;
}

SaleRecordPtr PosController::resolvePayment(const CheckoutPtr& checkout, bool approved) {
    if (!isCurrent(checkout) || !pending_ || !payment_ || payment_->status != PaymentStatus::unknown)
        return nullptr;
    const PaymentMethod method = payment_->method;
    const qint64 amount = *pending_;
    const qint64 installments = pendingInstallments_;
    // The confirmed payment stays pending unless its approval can go through.
    if (approved && !approvalFits(method, amount, installments, std::nullopt)) return nullptr;
    // Cleared only after the approval is known to fit. A decline leaves the checkout open, so
    // another method can be chosen.
    pending_.reset();
    if (!approved) {
        payment_ = freshAttempt(method, PaymentStatus::declined);
        notifyListeners();
        return nullptr;
    }
    SaleRecordPtr record = applyApproval(method, amount, installments, std::nullopt);
    if (record && counterSaleHook) counterSaleHook(record);
    notifyListeners();
    return record;
}

void PosController::changeDigitalStatus(const CheckoutPtr& checkout, PaymentStatus status) {
    // Acts on a pending attempt alone; one of unknown outcome has to go through resolvePayment(),
    // which also clears pending_.
    if (!isCurrent(checkout) || !payment_ || payment_->status != PaymentStatus::pending) return;
    if (payment_->method == PaymentMethod::cash) return;
    payment_ = freshAttempt(payment_->method, status);
    notifyListeners();
}

void PosController::expirePayment(const CheckoutPtr& checkout) {
    changeDigitalStatus(checkout, PaymentStatus::expired);
}

void PosController::declinePayment(const CheckoutPtr& checkout) {
    changeDigitalStatus(checkout, PaymentStatus::declined);
}
