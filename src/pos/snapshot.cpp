#include "pos/snapshot.h"

#include <unordered_map>

namespace {

Recipe restoreRecipe(const json::object& object) {
    Recipe recipe;
    for (const auto& entry : object) {
        const auto quantity = intValue(entry.value());
        if (!quantity) throwFormat(entry.key(), "inteiro esperado");
        recipe.insert(fromJson(entry.key()), *quantity);
    }
    return recipe;
}

// Texts repeated all through the history (product codes, names and barcodes, operators) are read once
// and shared, so a year of sales does not hold its own copy of them in every line.
QString sharedText(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v || !v->is_string()) return requireString(object, key);  // raises
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    thread_local std::unordered_map<std::string, QString, Hash, std::equal_to<>> texts;
    const std::string_view text = v->get_string();
    if (const auto found = texts.find(text); found != texts.end()) return found->second;
    if (texts.size() >= 4096) texts.clear();
    return texts.emplace(std::string(text), fromJson(text)).first->second;
}

std::optional<QString> optionalSharedText(const json::object& object, std::string_view key) {
    if (!lookup(object, key)) return std::nullopt;
    return sharedText(object, key);
}

}  // namespace

// ---- writers -------------------------------------------------------------------------------------

json::object productSnapshot(const Product& product) {
    json::object out;
    out["code"] = toJson(product.code);
    out["name"] = toJson(product.name);
    out["price"] = product.price;
    out["category"] = enumJson(product.category);
    out["unit"] = enumJson(product.unit);
    out["barcode"] = toJson(product.barcode);
    out["cost"] = product.cost;
    out["offerQuantity"] = product.offerQuantity;
    out["offerPrice"] = product.offerPrice;
    out["fixed"] = product.fixed;
    if (product.recipe) {
        json::object recipe;
        for (const auto& [code, quantity] : *product.recipe) recipe[toJson(code)] = quantity;
        out["recipe"] = std::move(recipe);
    }
    if (product.recipeYield != 1) out["recipeYield"] = product.recipeYield;
    if (!product.tracksStock) out["tracksStock"] = false;
    if (!product.sellable) out["sellable"] = false;
    return out;
}

json::object lineSnapshot(const SaleLine& line) {
    json::object out;
    out["product"] = productSnapshot(line.product);
    out["quantity"] = line.quantity;
    out["discount"] = line.discount;
    return out;
}

json::object saleSnapshot(const Sale& sale) {
    json::object out;
    out["number"] = sale.number;
    out["origin"] = enumJson(sale.origin);
    out["status"] = enumJson(sale.status);
    json::array lines;
    lines.reserve(std::size_t(sale.lines.size()));
    for (const SaleLine& line : sale.lines) lines.push_back(lineSnapshot(line));
    out["lines"] = std::move(lines);
    out["discount"] = sale.discountCents;
    return out;
}

json::object attemptSnapshot(const PaymentAttempt& attempt) {
    json::object out;
    out["method"] = enumJson(attempt.method);
    out["status"] = enumJson(attempt.status);
    out["tendered"] = nullable(attempt.tendered);
    out["change"] = attempt.change;
    out["installments"] = attempt.installments;
    return out;
}

json::object receiptSnapshot(const PaymentReceipt& receipt) {
    json::object out;
    out["id"] = receipt.id;
    out["session"] = receipt.session;
    out["amount"] = receipt.amount;
    out["method"] = enumJson(receipt.method);
    out["origin"] = enumJson(receipt.origin);
    out["change"] = receipt.change;
    out["at"] = nullable(receipt.at);
    out["installments"] = receipt.installments;
    return out;
}

json::object sessionSnapshot(const CashSession& session) {
    json::object out;
    out["number"] = session.number;
    out["at"] = dateJson(session.at);
    out["opening"] = session.opening;
    return out;
}

json::object movementSnapshot(const CashMovement& movement) {
    json::object out;
    out["session"] = movement.session;
    out["amount"] = movement.amount;
    out["reason"] = toJson(movement.reason);
    out["at"] = dateJson(movement.at);
    return out;
}

json::object closingSnapshot(const CashClosing& closing) {
    // Every method is written, with 0 for a missing one, so closings compare column by column.
    Tender tender;
    for (const PaymentMethod method : enumValues<PaymentMethod>())
        tender.insert(method, closing.totals.amountFor(method));
    json::object out;
    out["session"] = sessionSnapshot(closing.session);
    out["at"] = dateJson(closing.at);
    out["counted"] = closing.counted;
    out["reason"] = nullable(closing.reason);
    out["movement"] = closing.totals.movement;
    out["tender"] = tenderSnapshot(tender);
    return out;
}

json::object returnSnapshot(const SaleReturn& saleReturn) {
    json::object out;
    out["sale"] = saleReturn.sale;
    out["session"] = saleReturn.session;
    out["line"] = saleReturn.line;
    out["quantity"] = saleReturn.quantity;
    out["amount"] = saleReturn.amount;
    out["reason"] = toJson(saleReturn.reason);
    out["at"] = dateJson(saleReturn.at);
    out["tender"] = tenderSnapshot(saleReturn.tender);
    out["restock"] = saleReturn.restock;
    if (saleReturn.originalTender) out["originalTender"] = tenderSnapshot(*saleReturn.originalTender);
    return out;
}

json::object tenderSnapshot(const Tender& tender) {
    json::object out;
    for (const auto& [method, amount] : tender) out[enumName(method)] = amount;
    return out;
}

json::object recordSnapshot(const SaleRecord& record) {
    json::object out;
    out["sale"] = saleSnapshot(record.sale);
    out["session"] = record.session;
    out["at"] = dateJson(record.at);
    out["attempt"] = record.attempt ? json::value(attemptSnapshot(*record.attempt)) : json::value(nullptr);
    json::array receipts;
    receipts.reserve(std::size_t(record.receipts.size()));
    for (const PaymentReceipt& receipt : record.receipts) receipts.push_back(receiptSnapshot(receipt));
    out["receipts"] = std::move(receipts);
    out["source"] = nullable(record.source);
    out["operator"] = nullable(record.operator_);
    return out;
}

// ---- readers -------------------------------------------------------------------------------------

Product restoreProduct(const json::object& object) {
    Product product{
        .code = sharedText(object, "code"),
        .name = sharedText(object, "name"),
        .price = requireInt(object, "price"),
        .category = requireEnum<ProductCategory>(object, "category"),
        .unit = requireEnum<ProductUnit>(object, "unit"),
        .barcode = sharedText(object, "barcode"),
        .cost = requireInt(object, "cost"),
        .offerQuantity = requireInt(object, "offerQuantity"),
        .offerPrice = requireInt(object, "offerPrice"),
    };
    const std::optional<bool> fixed = optionalBool(object, "fixed");
    product.fixed = fixed.value_or(false);
    // Most products carry none of the keys below, and looking for an absent key reads every key there
    // is; when the keys already read are all there are, there is nothing else to find.
    if (object.size() <= (fixed ? 10u : 9u)) return product;
    if (const json::object* recipe = optionalObject(object, "recipe"))
        product.recipe = restoreRecipe(*recipe);
    product.recipeYield = intOr(object, "recipeYield", 1);
    product.tracksStock = optionalBool(object, "tracksStock").value_or(true);
    product.sellable = optionalBool(object, "sellable").value_or(true);
    return product;
}

SaleLine restoreLine(const json::object& object) {
    return SaleLine{
        .product = restoreProduct(requireObject(object, "product")),
        .quantity = requireInt(object, "quantity"),
        .discount = requireInt(object, "discount"),
    };
}

Sale restoreSale(const json::object& object) {
    Sale sale{
        .number = requireInt(object, "number"),
        .origin = requireEnum<SaleMode>(object, "origin"),
        .status = requireEnum<SaleStatus>(object, "status"),
    };
    const SnapshotRows lines = rows(object, "lines");
    sale.lines.reserve(qsizetype(lines.size()));
    for (const json::object& line : lines) sale.lines.append(restoreLine(line));
    sale.discountCents = requireInt(object, "discount");
    return sale;
}

PaymentAttempt restoreAttempt(const json::object& object) {
    return PaymentAttempt{
        .method = requireEnum<PaymentMethod>(object, "method"),
        .status = requireEnum<PaymentStatus>(object, "status"),
        .tendered = optionalInt(object, "tendered"),
        .change = requireInt(object, "change"),
        .installments = requireInt(object, "installments"),
    };
}

PaymentReceipt restoreReceipt(const json::object& object) {
    // Fields read in stored order, not in the record's declaration order.
    const qint64 id = requireInt(object, "id");
    const qint64 session = requireInt(object, "session");
    const qint64 amount = requireInt(object, "amount");
    const PaymentMethod method = requireEnum<PaymentMethod>(object, "method");
    const SaleMode origin = requireEnum<SaleMode>(object, "origin");
    const qint64 change = requireInt(object, "change");
    const std::optional<Moment> at = optionalMoment(object, "at");
    const qint64 installments = requireInt(object, "installments");
    return PaymentReceipt{.session = session,
                          .amount = amount,
                          .method = method,
                          .origin = origin,
                          .change = change,
                          .id = id,
                          .at = at,
                          .installments = installments};
}

CashSession restoreSession(const json::object& object) {
    return CashSession{
        .number = requireInt(object, "number"),
        .at = snapshotDate(object),
        .opening = requireInt(object, "opening"),
    };
}

CashMovement restoreMovement(const json::object& object) {
    return CashMovement{
        .session = requireInt(object, "session"),
        .amount = requireInt(object, "amount"),
        .reason = requireString(object, "reason"),
        .at = snapshotDate(object),
    };
}

CashClosing restoreClosing(const json::object& object) {
    const CashSession session = restoreSession(requireObject(object, "session"));
    const Moment at = snapshotDate(object);
    const qint64 counted = requireInt(object, "counted");
    std::optional<QString> reason = optionalString(object, "reason");
    const qint64 movement = requireInt(object, "movement");
    Tender byMethod = restoreTender(requireObject(object, "tender"));
    return CashClosing{
        .session = session,
        .at = at,
        .totals =
            CashTotals{.opening = session.opening, .byMethod = std::move(byMethod), .movement = movement},
        .counted = counted,
        .reason = std::move(reason),
    };
}

SaleReturn restoreReturn(const json::object& object) {
    SaleReturn saleReturn{
        .sale = requireInt(object, "sale"),
        .session = requireInt(object, "session"),
        .line = requireInt(object, "line"),
        .quantity = requireInt(object, "quantity"),
        .amount = requireInt(object, "amount"),
    };
    saleReturn.reason = requireString(object, "reason");
    saleReturn.at = snapshotDate(object);
    saleReturn.tender = restoreTender(requireObject(object, "tender"));
    saleReturn.restock = requireBool(object, "restock");
    if (const json::object* original = optionalObject(object, "originalTender"))
        saleReturn.originalTender = restoreTender(*original);
    return saleReturn;
}

Tender restoreTender(const json::object& object) {
    Tender tender;
    for (const auto& entry : object) {
        const auto method = enumFromName<PaymentMethod>(std::string_view(entry.key()));
        if (!method) throwFormat(entry.key(), "forma de pagamento desconhecida");
        const auto amount = intValue(entry.value());
        if (!amount) throwFormat(entry.key(), "inteiro esperado");
        tender.insert(*method, *amount);
    }
    return tender;
}

SaleRecordPtr restoreRecord(const json::object& object) {
    auto record = std::make_shared<SaleRecord>();
    record->sale = restoreSale(requireObject(object, "sale"));
    record->session = requireInt(object, "session");
    record->at = snapshotDate(object);
    if (const json::object* attempt = optionalObject(object, "attempt"))
        record->attempt = restoreAttempt(*attempt);
    const SnapshotRows receipts = rows(object, "receipts");
    record->receipts.reserve(qsizetype(receipts.size()));
    for (const json::object& receipt : receipts) record->receipts.append(restoreReceipt(receipt));
    record->source = optionalString(object, "source");
    record->operator_ = optionalSharedText(object, "operator");
    return record;
}

// ---- reading helpers -----------------------------------------------------------------------------

SnapshotRows rows(const json::object& object, std::string_view key) {
    return {optionalArray(object, key), key};
}

Moment snapshotDate(const json::object& object, std::string_view key) {
    return requireMoment(object, key);
}
