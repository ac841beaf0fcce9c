#include "pos/controller.h"

std::optional<PaymentReceipt> PosController::recordServicePayment(qint64, qint64, const QList<SaleLine>&,
                                                                  PaymentMethod, SaleMode,
                                                                  const QList<PaymentReceipt>&,
                                                                  const QString&, std::optional<qint64>) {
    return std::nullopt;
}
std::optional<qint64> PosController::completeServiceFromReceipts(const QList<SaleLine>&, SaleMode,
                                                                 const QList<PaymentReceipt>&,
                                                                 const QString&) {
    return std::nullopt;
}
std::optional<qint64> PosController::reversePartialService(const QList<SaleLine>&, SaleMode, const QString&,
                                                           const QList<PaymentReceipt>&, const QString&) {
    return std::nullopt;
}
qint64 PosController::recordServedSale(const QList<SaleLine>&, SaleMode, const QList<PaymentReceipt>&,
                                       const QString&, qint64) {
    return 0;
}
bool PosController::hasRegisteredServiceReceipt(const QList<PaymentReceipt>&) const {
    return false;
}
