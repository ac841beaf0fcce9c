#include "pos/controller.h"

std::optional<CashTotals> PosController::totals() const {
    return std::nullopt;
}
bool PosController::moveCash(qint64, const QString&) {
    return false;
}
bool PosController::closeCash(qint64, bool, const std::optional<QString>&) {
    return false;
}
bool PosController::refund(const SaleRecordPtr&, std::optional<qint64>, std::optional<qint64>, const QString&,
                           bool) {
    return false;
}
qint64 PosController::returnedQuantity(qint64, qint64) const {
    return 0;
}
OrderedMap<SaleMode, qint64> PosController::currentSalesByOrigin() const {
    return {};
}
