#include "pos/controller.h"

PosController::PosController(QString operatorName) : operator_(std::move(operatorName)) {}
QFuture<bool> PosController::persist() {
    return persistHook ? persistHook() : QtFuture::makeReadyFuture(true);
}
QList<SaleRecordPtr> PosController::sales() const {
    return {};
}
QList<PaymentReceipt> PosController::receipts() const {
    return receipts_;
}
QList<PaymentReceipt> PosController::draftReceipts() const {
    return draftReceipts_;
}
QList<CashClosing> PosController::closings() const {
    return {};
}
QList<CashMovement> PosController::movements() const {
    return {};
}
QList<SaleReturn> PosController::returns() const {
    return returns_;
}
QList<Sale> PosController::suspended() const {
    return suspended_;
}
bool PosController::canEditSale() const {
    return false;
}
bool PosController::openCash(qint64) {
    return false;
}
bool PosController::addCounterProduct(const Product&, std::optional<qint64>) {
    return false;
}
bool PosController::changeQuantity(const QString&, qint64) {
    return false;
}
bool PosController::decreaseQuantity(const QString&) {
    return false;
}
bool PosController::setDiscount(qint64, const std::optional<QString>&) {
    return false;
}
bool PosController::suspendSale() {
    return false;
}
bool PosController::resumeSuspended(qint64) {
    return false;
}
bool PosController::cancelSale() {
    return false;
}
void PosController::setLines(QList<SaleLine>, std::optional<qint64>) {}
SaleLine PosController::quantityLine(const SaleLine& line, qint64) {
    return line;
}
qsizetype PosController::lineIndex(const QString&) const {
    return -1;
}
