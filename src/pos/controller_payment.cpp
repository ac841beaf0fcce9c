#include "pos/controller.h"

std::optional<QString> PosController::checkoutIssue() const {
    return std::nullopt;
}
qint64 PosController::paidCents() const {
    return 0;
}
qint64 PosController::balanceCents() const {
    return 0;
}
CheckoutPtr PosController::beginPayment() {
    return nullptr;
}
void PosController::resumeSale(const CheckoutPtr&) {}
void PosController::choosePaymentMethod(const CheckoutPtr&, PaymentMethod) {}
SaleRecordPtr PosController::approvePayment(const CheckoutPtr&, qint64, qint64, std::optional<qint64>) {
    return nullptr;
}
bool PosController::markUnknown(const CheckoutPtr&, qint64, qint64) {
    return false;
}
SaleRecordPtr PosController::resolvePayment(const CheckoutPtr&, bool) {
    return nullptr;
}
void PosController::expirePayment(const CheckoutPtr&) {}
void PosController::declinePayment(const CheckoutPtr&) {}
bool PosController::isCurrent(const CheckoutPtr&) const {
    return false;
}
bool PosController::approvalFits(PaymentMethod, qint64, qint64, std::optional<qint64>) const {
    return false;
}
SaleRecordPtr PosController::applyApproval(PaymentMethod, qint64, qint64, std::optional<qint64>) {
    return nullptr;
}
PaymentReceipt PosController::newReceipt(qint64, PaymentMethod, SaleMode, qint64, std::optional<qint64>,
                                         qint64) {
    return {};
}
void PosController::changeDigitalStatus(const CheckoutPtr&, PaymentStatus) {}
