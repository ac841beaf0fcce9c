/*
 * Turns a sale's mode and status into the Portuguese words shown to the operator, through two
 * independent switches that keep no state.
 */
#include "ui/common/sale_labels.h"

QString saleChannelLabel(SaleMode mode) {
    switch (mode) {
        case SaleMode::counter:
            return QStringLiteral("Balcão");
        case SaleMode::table:
            return QStringLiteral("Mesa");
        case SaleMode::pickup:
            return QStringLiteral("Retirada");
        case SaleMode::delivery:
            return QStringLiteral("Entrega");
        case SaleMode::service:
            return QStringLiteral("Serviços");
    }
    // Reached only by a value that no case names; the caller then gets a null string, so a new
    // mode needs its own case above.
    return {};
}

QString saleStatusLabel(SaleStatus status) {
    switch (status) {
        case SaleStatus::editing:
            return QStringLiteral("Em edição");
        case SaleStatus::awaitingPayment:
            return QStringLiteral("Aguardando pagamento");
        case SaleStatus::completed:
            return QStringLiteral("Concluída");
        case SaleStatus::canceled:
            return QStringLiteral("Cancelada");
    }
    // As with the channel, a status without a case yields a null string.
    return {};
}
