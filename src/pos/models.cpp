#include "pos/models.h"

#include <limits>

QString unitLabel(ProductUnit unit) {
    switch (unit) {
        case ProductUnit::piece:
            return QStringLiteral("un");
        case ProductUnit::kilogram:
            return QStringLiteral("kg");
        case ProductUnit::meter:
            return QStringLiteral("m");
        case ProductUnit::squareMeter:
            return QStringLiteral("m²");
        case ProductUnit::liter:
            return QStringLiteral("L");
        case ProductUnit::service:
            return QStringLiteral("serviço");
    }
    return {};
}

qint64 unitScale(ProductUnit unit) {
    switch (unit) {
        case ProductUnit::piece:
        case ProductUnit::service:
            return 1;
        case ProductUnit::kilogram:
        case ProductUnit::meter:
        case ProductUnit::squareMeter:
        case ProductUnit::liter:
            return 1000;
    }
    return 1;
}

QString paymentMethodLabel(PaymentMethod method) {
    switch (method) {
        case PaymentMethod::cash:
            return QStringLiteral("Dinheiro");
        case PaymentMethod::pix:
            return QStringLiteral("Pix");
        case PaymentMethod::card:
            return QStringLiteral("Cartão");
        case PaymentMethod::debit:
            return QStringLiteral("Débito");
        case PaymentMethod::voucher:
            return QStringLiteral("Vale");
    }
    return {};
}

qint64 SaleLine::grossCents() const {
    const qint64 unitPrice = (product.offerQuantity >= 1 && quantity >= product.offerQuantity)
                                 ? product.offerPrice
                                 : product.price;
    const qint64 scale = product.scale();
    // Wide arithmetic so an absurd stored quantity or price saturates instead of overflowing.
    __extension__ using Wide = __int128;
    const Wide gross = (Wide(quantity) * unitPrice + scale / 2) / scale;
    return gross > std::numeric_limits<qint64>::max()   ? std::numeric_limits<qint64>::max()
           : gross < std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::min()
                                                        : qint64(gross);
}

qint64 Sale::lineTotalCents() const {
    qint64 total = 0;
    for (const SaleLine& line : lines) total += line.subtotalCents();
    return total;
}

qint64 Sale::itemCount() const {
    qint64 count = 0;
    for (const SaleLine& line : lines) count += line.product.scale() == 1 ? line.quantity : 1;
    return count;
}

Sale Sale::withStatus(SaleStatus newStatus) const {
    Sale copy = *this;
    copy.status = newStatus;
    return copy;
}

qint64 CashTotals::salesCents() const {
    qint64 total = 0;
    for (const auto& [method, amount] : byMethod) total += amount;
    return total;
}
