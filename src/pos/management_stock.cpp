/*
 * Works out stock balances and decides whether goods can leave or enter. A balance is the sum of
 * the ledger movements, less completed sales and their recipe components, plus restocked returns,
 * held in a cache that reads just the entries added since the last call. Availability subtracts
 * what the hooks report as held, and canSupply and canAdjustStock decide withdrawals on that
 * figure. adjustStock only appends to the ledger; the next balance read picks the movement up.
 */
#include "pos/controller.h"
#include "common/text_limits.h"
#include "pos/management.h"

#include <QHash>
#include <QMultiHash>

#include <algorithm>

namespace {

constexpr qint64 kPurchaseTermSecs = 30 * 24 * 60 * 60;

}  // namespace

ManagementController::StockNeeds ManagementController::components(const SaleLine& line) const {
    StockNeeds out;
    const auto& recipe = line.product.recipe;
    if (!recipe) return out;
    // A yield below 1 would divide by zero or flip signs; the stored value is left as it is.
    const qint64 yield = std::max<qint64>(1, line.product.recipeYield);
    // Rounds up, so part of a unit takes a whole one: 3 per yield of 10 at quantity 4 gives (12 +
    // 9) / 10 = 2. The product is formed in WideInt, since two 64-bit factors can overflow before
    // the division brings them down.
    for (const auto& [component, perYield] : *recipe)
        out[component] = addSaturated(out.value(component, 0),
                                      saturated((WideInt(perYield) * line.quantity + yield - 1) / yield));
    return out;
}

struct ManagementController::StockBalances {
    QHash<QString, WideInt> byCode;
    // Completed sales by number, as places in the counter engine's recording order; a restored
    // history may repeat a number, and a return then counts for each such sale.
    QMultiHash<qint64, qsizetype> completedSales;
    // How many entries of each list are already summed into byCode. Entries below these places are
    // not read again, so the lists may only grow between rebuilds.
    qsizetype ledger = 0;
    qsizetype sales = 0;
    qsizetype returns = 0;
    quint64 restores = 0;
    quint64 posRestores = 0;
};

const ManagementController::StockBalances& ManagementController::balances() const {
    const QList<SaleRecordPtr>& sales = pos_.recordedSales();
    const QList<SaleReturn> returns = pos_.returns();
    // Starts from empty when a restore has happened or a list is shorter than its place in the
    // cache, because the sums then include entries that are gone.
    if (!balances_ || balances_->restores != restores_ || balances_->posRestores != pos_.restoreCount() ||
        balances_->ledger > stock_.size() || balances_->sales > sales.size() ||
        balances_->returns > returns.size()) {
        balances_ = std::make_shared<StockBalances>();
        balances_->restores = restores_;
        balances_->posRestores = pos_.restoreCount();
    }
    StockBalances& b = *balances_;
    for (; b.ledger < stock_.size(); ++b.ledger) {
        const json::object& movement = stock_[b.ledger];
        // A movement without a text code belongs to no product, not even one with an empty code.
        const json::value* code = lookup(movement, "code");
        if (code && code->is_string()) b.byCode[fromJson(code->get_string())] += looseInt(movement, "quantity");
    }
    // Sales go before returns: a return finds its sale through completedSales, and one that finds
    // none is passed over until a rebuild.
    for (; b.sales < sales.size(); ++b.sales) {
        const Sale& sale = sales[b.sales]->sale;
        if (sale.status != SaleStatus::completed) continue;
        b.completedSales.insert(sale.number, b.sales);
        for (const SaleLine& line : sale.lines) {
            if (line.product.tracksStock) b.byCode[line.product.code] -= line.quantity;
            for (const auto& [component, quantity] : components(line)) b.byCode[component] -= quantity;
        }
    }
    for (; b.returns < returns.size(); ++b.returns) {
        const SaleReturn& saleReturn = returns[b.returns];
        if (!saleReturn.restock) continue;
        for (auto it = b.completedSales.constFind(saleReturn.sale);
             it != b.completedSales.cend() && it.key() == saleReturn.sale; ++it) {
            const Sale& sale = sales[it.value()]->sale;
            if (saleReturn.line < 0 || saleReturn.line >= sale.lines.size()) continue;
            const SaleLine& line = sale.lines[saleReturn.line];
            // A line that took nothing of its own product gives nothing back.
            if (!line.product.tracksStock ||
                WideInt(line.quantity) + components(line).value(line.product.code, 0) == 0)
                continue;
            // Only the product itself comes back, not the components its recipe used.
            b.byCode[line.product.code] += saleReturn.quantity;
        }
    }
    return b;
}

// Clamped only here; the sums stay wide, so an excess that later movements cancel does not distort
// the balance. A code with no entries gives 0.
qint64 ManagementController::stockFor(const QString& code) const {
    return saturated(balances().byCode.value(code, 0));
}

// Adds up per code what the lines would take. The product's own quantity counts only when it is
// tracked, not a service and present in products_; components count without those tests.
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

// Lines are added up per code first: two lines of 3 against 5 available need 6 and fail, though
// each would pass alone. An empty list passes.
bool ManagementController::canSupply(const QList<SaleLine>& lines) const {
    for (const auto& [code, needed] : stockNeeded(lines))
        if (availableStock(code) < needed) return false;
    return true;
}

bool ManagementController::canAdjustStock(const QString& code, qint64 quantity, const QString& reason,
                                          std::optional<qint64> cost, bool purchase) const {
    const QString trimmed = reason.trimmed();
    if (!products_.contains(code) || quantity == 0 || trimmed.isEmpty()) return false;
    if (!TextLimit::fits(trimmed, TextLimit::reason)) return false;
    // Only a withdrawal needs stock to cover it: incoming goods must be bookable even when the
    // stock already stands below zero.
    if (quantity < 0 && WideInt(quantity) + availableStock(code) < 0) return false;
    // The balance is recomputed from the ledger, so it has to stay countable.
    if (!fitsInt64(WideInt(stockFor(code)) + quantity)) return false;
    // A purchase also needs a cost of at least 1, a missing cost counting as 0, and a free title
    // number, because adjustStock creates the title without testing these again.
    if (purchase &&
        (quantity < 0 || cost.value_or(0) < 1 || nextTitle_ == std::numeric_limits<qint64>::max()))
        return false;
    return true;
}

bool ManagementController::adjustStock(const QString& code, qint64 quantity, const QString& reason,
                                       std::optional<qint64> cost, bool purchase) {
    // All refusals come before the first change, and passing this check means that cost holds a
    // value when a purchase reads it below.
    if (!canAdjustStock(code, quantity, reason, cost, purchase)) return false;
    const QString trimmed = reason.trimmed();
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
