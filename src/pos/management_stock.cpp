#include "pos/controller.h"
#include "pos/management.h"

#include <algorithm>

namespace {

constexpr qint64 kPurchaseTermSecs = 30 * 24 * 60 * 60;

// A movement without a text code belongs to no product, not even one with an empty code.
bool movesCode(const json::object& movement, const QString& code) {
    const json::value* stored = lookup(movement, "code");
    return stored && stored->is_string() && fromJson(stored->get_string()) == code;
}

}  // namespace

ManagementController::StockNeeds ManagementController::components(const SaleLine& line) const {
    StockNeeds out;
    const auto& recipe = line.product.recipe;
    if (!recipe) return out;
    // A yield below 1 would divide by zero or flip signs; the stored value is left as it is.
    const qint64 yield = std::max<qint64>(1, line.product.recipeYield);
    for (const auto& [component, perYield] : *recipe)
        out[component] = addSaturated(out.value(component, 0),
                                      saturated((WideInt(perYield) * line.quantity + yield - 1) / yield));
    return out;
}

qint64 ManagementController::stockFor(const QString& code) const {
    WideInt total = 0;
    for (const json::object& movement : stock_)
        if (movesCode(movement, code)) total += looseInt(movement, "quantity");

    const QList<SaleReturn> returns = pos_.returns();
    for (const SaleRecordPtr& record : pos_.sales()) {
        const Sale& sale = record->sale;
        if (sale.status != SaleStatus::completed) continue;
        for (qsizetype i = 0; i < sale.lines.size(); ++i) {
            const SaleLine& line = sale.lines[i];
            const bool ownCode = line.product.code == code && line.product.tracksStock;
            const qint64 own = ownCode ? line.quantity : 0;
            const qint64 part = components(line).value(code, 0);
            if (own + part == 0) continue;
            total -= WideInt(own) + part;
            if (!ownCode) continue;
            for (const SaleReturn& saleReturn : returns)
                if (saleReturn.sale == sale.number && saleReturn.line == i && saleReturn.restock)
                    total += saleReturn.quantity;
        }
    }
    return saturated(total);
}

ManagementController::StockNeeds ManagementController::stockNeeded(const QList<SaleLine>& lines) const {
    StockNeeds needs;
    for (const SaleLine& line : lines) {
        const Product& product = line.product;
        if (product.tracksStock && product.unit != ProductUnit::service && products_.contains(product.code))
            needs[product.code] = addSaturated(needs.value(product.code, 0), line.quantity);
        for (const auto& [component, quantity] : components(line))
            needs[component] = addSaturated(needs.value(component, 0), quantity);
    }
    return needs;
}

qint64 ManagementController::reserved(const QString& code) const {
    qint64 held = 0;
    if (reservedQuantityHook) held = addSaturated(held, reservedQuantityHook(code));
    if (reservedDuringPaymentHook) held = addSaturated(held, reservedDuringPaymentHook(code));
    return held;
}

qint64 ManagementController::availableStock(const QString& code) const {
    return saturated(WideInt(stockFor(code)) - reserved(code));
}

bool ManagementController::canSupply(const QList<SaleLine>& lines) const {
    for (const auto& [code, needed] : stockNeeded(lines))
        if (availableStock(code) < needed) return false;
    return true;
}

bool ManagementController::adjustStock(const QString& code, qint64 quantity, const QString& reason,
                                       std::optional<qint64> cost, bool purchase) {
    const QString trimmed = reason.trimmed();
    if (!products_.contains(code) || quantity == 0 || trimmed.isEmpty()) return false;
    // Only a withdrawal needs stock to cover it: incoming goods must be bookable even when the
    // stock already stands below zero.
    if (quantity < 0 && WideInt(quantity) + availableStock(code) < 0) return false;
    // The balance is recomputed from the ledger, so it has to stay countable.
    if (!fitsInt64(WideInt(stockFor(code)) + quantity)) return false;
    if (purchase &&
        (quantity < 0 || cost.value_or(0) < 1 || nextTitle_ == std::numeric_limits<qint64>::max()))
        return false;

    const Moment now = Moment::now();
    stock_.append(json::object{{"code", toJson(code)},
                               {"quantity", quantity},
                               {"reason", toJson(trimmed)},
                               {"at", toJson(now.toText())}});
    if (purchase)
        createTitleUnchecked(trimmed, *cost, true, now.addSecs(kPurchaseTermSecs), QStringLiteral("Compras"));
    log(purchase ? QStringLiteral("Compra recebida") : QStringLiteral("Estoque ajustado"),
        code + QStringLiteral(" · ") + trimmed);
    notifyListeners();
    return true;
}
