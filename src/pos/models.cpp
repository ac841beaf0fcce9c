/*
 * Supplies the unit and payment labels and the money arithmetic of sale lines, sales and cash
 * totals. Sums run in WideInt and are clamped to 64 bits at the end, except in payableTotal, which
 * answers nothing instead of clamping. Line figures rest on unitScale, which relates stored
 * quantities to whole units.
 */
#include "pos/models.h"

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
    // Reached only by a value outside the enumeration; 1 keeps exactGross from dividing by zero.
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

WideInt SaleLine::exactGross() const {
    const qint64 unitPrice = (product.offerQuantity >= 1 && quantity >= product.offerQuantity)
                                 ? product.offerPrice
                                 : product.price;
    const qint64 scale = product.scale();
    // 1500 g at 999 centavos per kg gives (1,498,500 + 500) / 1000 = 1499, the half centavo of
    // 1498.5 rounded up.
    return (WideInt(quantity) * unitPrice + scale / 2) / scale;
}

std::optional<qint64> payableTotal(const QList<SaleLine>& lines, qint64 extra) {
    WideInt total = extra;
    for (const SaleLine& line : lines) {
        if (!line.quantityFits()) return std::nullopt;
        // The unclamped gross is tested, since grossCents would hide an overflow. The running
        // total must fit after each line too, so a later discount cannot bring an excess back into
        // range.
        const WideInt gross = line.exactGross();
        if (!fitsInt64(gross)) return std::nullopt;
        total += gross - line.discount;
        if (!fitsInt64(total)) return std::nullopt;
    }
    if (total < 0) return std::nullopt;
    return qint64(total);
}

qint64 Sale::lineTotalCents() const {
    WideInt total = 0;
    for (const SaleLine& line : lines) total += line.subtotalCents();
    return saturated(total);
}

qint64 Sale::itemCount() const {
    WideInt count = 0;
    // 3 pieces and 1500 g of another product count as 3 + 1 = 4 items.
    for (const SaleLine& line : lines) count += line.product.scale() == 1 ? line.quantity : 1;
    return saturated(count);
}

Sale Sale::withStatus(SaleStatus newStatus) const {
    Sale copy = *this;
    copy.status = newStatus;
    return copy;
}

qint64 CashTotals::salesCents() const {
    WideInt total = 0;
    for (const auto& [method, amount] : byMethod) total += amount;
    return saturated(total);
}
