/*
 * Turns the till's records into JSON for the saved state and reads them back with checks. Each
 * writer has a reader that takes the same keys; products, lines, sales, attempts and receipts nest
 * inside one another up to the sale record. Readers raise a format error on the first field they
 * refuse, and inRecord() goes with a label, so that the message names the sale, item or cash
 * session concerned. Text limits are checked on the stored bytes first and on the decoded text
 * only when the bytes leave it open.
 */
#include "pos/snapshot.h"

#include <unordered_map>

namespace {

// Takes an object of product code to quantity. A value that is not an integer is refused under its
// own code, and the code itself must keep to the limit for codes.
Recipe restoreRecipe(const json::object& object) {
    Recipe recipe;
    for (const auto& entry : object) {
        const auto quantity = intValue(entry.value());
        if (!quantity) throwFormat(entry.key(), "inteiro esperado");
        recipe.insert(boundedText("recipe", entry.key(), TextLimit::code), *quantity);
    }
    return recipe;
}

// What a text's UTF-8 bytes say of its length in UTF-16 units before it is decoded: at most one unit a
// byte, at least one for every three.
bool surelyFits(std::string_view text, qsizetype limit) {
    return qsizetype(text.size()) <= limit;
}
bool surelyLonger(std::string_view text, qsizetype limit) {
    // With a limit of 60, a text of up to 60 bytes fits whatever it holds and one of 181 bytes or
    // more cannot; only from 61 to 180 does the decoded length have to be measured.
    return qsizetype(text.size()) > 3 * limit;
}

[[noreturn]] void refuseLength(std::string_view key, qsizetype limit) {
    refuseField(key, QStringLiteral("texto longo demais (mais de %1 caracteres)").arg(limit));
}

// The hopeless case is refused before decoding, so a huge text is never converted just to be
// turned down. The exact count is made only for sizes between the two quick tests.
QString decodedWithin(std::string_view key, std::string_view text, qsizetype limit) {
    if (surelyLonger(text, limit)) refuseLength(key, limit);
    QString decoded = fromJson(text);
    if (!surelyFits(text, limit) && !TextLimit::fits(decoded, limit)) refuseLength(key, limit);
    return decoded;
}

// The limit of a key in entries held as read.
qsizetype heldLimit(std::string_view key) {
    if (key == "code" || key == "barcode") return TextLimit::code;
    if (key == "name" || key == "customer" || key == "operator" || key == "supplier") return TextLimit::name;
    if (key == "reason") return TextLimit::reason;
    if (key == "address") return TextLimit::address;
    // Keys without a limit of their own fall under this one, so no held text goes unchecked.
    return TextLimit::composed;
}

// Walks an entry that is kept as JSON and raises on the first text beyond its limit. Numbers,
// booleans and nulls pass as they are.
void checkHeldValue(std::string_view key, const json::value& value, int depth) {
    // Nothing the engines write nests deeper; a deeper entry is no one's.
    if (depth > 8) refuseField(key, QStringLiteral("estrutura aninhada demais"));
    if (value.is_string()) {
        const std::string_view text = value.get_string();
        const qsizetype limit = heldLimit(key);
        // The decoded text is thrown away; the call is made only for the error it raises.
        if (!surelyFits(text, limit)) decodedWithin(key, text, limit);
    } else if (value.is_object()) {
        for (const auto& entry : value.get_object()) {
            // Keys are text from the file as well, so they get a limit before they are used to
            // name a field.
            if (!surelyFits(entry.key(), TextLimit::composed))
                decodedWithin(entry.key(), entry.key(), TextLimit::composed);
            checkHeldValue(entry.key(), entry.value(), depth + 1);
        }
    } else if (value.is_array()) {
        // Elements keep the key of their array, so each text in an array under "reason" is held to
        // the limit for reasons.
        for (const json::value& element : value.get_array()) checkHeldValue(key, element, depth + 1);
    }
}

// Installments as an operation takes them.
qint64 installmentsOf(const json::object& object) {
    // Both ends are allowed: 1 passes, 0 does not, and kMaxInstallments itself passes.
    const qint64 installments = requireInt(object, "installments");
    if (installments < 1 || installments > kMaxInstallments)
        refuseField("installments", QStringLiteral("parcelas fora de 1 a %1").arg(kMaxInstallments));
    return installments;
}

// Amounts handed back or taken by method in a return: none is negative.
Tender restoreReturnTender(const json::object& object, std::string_view key) {
    // restoreTender() lets negative amounts through, so the sign is checked here. The error names
    // the whole tender's key and puts the payment method in the text.
    Tender tender = restoreTender(requireObject(object, key));
    for (const auto& [method, amount] : tender)
        if (amount < 0)
            refuseField(key, QStringLiteral("valor negativo em %1").arg(paymentMethodLabel(method)));
    return tender;
}

// Texts repeated all through the history (product codes, names and barcodes, operators) are read once
// and shared, so a year of sales does not hold its own copy of them in every line.
QString sharedText(const json::object& object, std::string_view key, qsizetype limit) {
    const json::value* v = lookup(object, key);
    if (!v || !v->is_string()) return requireString(object, key);  // raises
    // The length is checked before the lookup, since the same text may already be shared under a
    // key with a wider limit.
    if (!surelyFits(v->get_string(), limit)) decodedWithin(key, v->get_string(), limit);
    struct Hash {
        using is_transparent = void;
        // Together with the transparent comparison this lets find() take the stored bytes
        // directly, without building a std::string for every lookup.
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // One table per thread, so reading needs no lock.
    thread_local std::unordered_map<std::string, QString, Hash, std::equal_to<>> texts;
    const std::string_view text = v->get_string();
    if (const auto found = texts.find(text); found != texts.end()) return found->second;
    // Keeps the table from growing without end. Strings already handed out hold their own
    // reference to the data, so emptying it does not affect them; later texts are simply decoded
    // again.
    if (texts.size() >= 4096) texts.clear();
    return texts.emplace(std::string(text), fromJson(text)).first->second;
}

// Only a key that lookup() does not find gives an empty result; a value of the wrong type still
// raises through sharedText().
std::optional<QString> optionalSharedText(const json::object& object, std::string_view key, qsizetype limit) {
    if (!lookup(object, key)) return std::nullopt;
    return sharedText(object, key, limit);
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
    // This key and the two below are written only when they differ from the value restoreProduct()
    // assumes for an absent key: 1, true and true. Changing a default on one side alone would
    // change products on reading.
    if (product.recipeYield != 1) out["recipeYield"] = product.recipeYield;
    if (!product.tracksStock) out["tracksStock"] = false;
    if (!product.sellable) out["sellable"] = false;
    return out;
}

json::object lineSnapshot(const SaleLine& line) {
    json::object out;
    // The whole product goes into the line, so a sale is restored with the name and price it was
    // made with, without asking the catalogue.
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
    // An amount that was not given is written as null rather than left out, so the key is present
    // in every attempt.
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
    // The opening amount is written only inside the session; restoreClosing() takes it from there
    // to fill the totals.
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
    // Left out when there is none, and restoreReturn() reads the missing key as no original
    // tender.
    if (saleReturn.originalTender) out["originalTender"] = tenderSnapshot(*saleReturn.originalTender);
    return out;
}

json::object tenderSnapshot(const Tender& tender) {
    json::object out;
    // Only the methods present in the tender are written. The enum's name is the key, which
    // restoreTender() turns back into a method.
    for (const auto& [method, amount] : tender) out[enumName(method)] = amount;
    return out;
}

json::object recordSnapshot(const SaleRecord& record) {
    json::object out;
    out["sale"] = saleSnapshot(record.sale);
    out["session"] = record.session;
    out["at"] = dateJson(record.at);
    // Both branches are wrapped in json::value because the conditional needs one common type.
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
// Each reader refuses what no operation of the engines can make: see the operations named beside.

Product restoreProduct(const json::object& object) {
    // Prices are never negative: the catalogue takes none and a sale line refuses one.
    Product product{
        .code = sharedText(object, "code", TextLimit::code),
        .name = sharedText(object, "name", TextLimit::name),
        .price = atLeast("price", requireInt(object, "price"), 0, "preço negativo"),
        .category = requireEnum<ProductCategory>(object, "category"),
        .unit = requireEnum<ProductUnit>(object, "unit"),
        .barcode = sharedText(object, "barcode", TextLimit::code),
        .cost = requireInt(object, "cost"),
        .offerQuantity =
            atLeast("offerQuantity", requireInt(object, "offerQuantity"), 0, "quantidade negativa"),
        .offerPrice = atLeast("offerPrice", requireInt(object, "offerPrice"), 0, "preço negativo"),
    };
    // Kept as an optional because the size test below needs to know whether the key was there:
    // nine required keys, or ten with this one. An eleventh key, or a tenth when this one is
    // absent, sends the reader on to the optional ones.
    const std::optional<bool> fixed = optionalBool(object, "fixed");
    product.fixed = fixed.value_or(false);
    // Most products carry none of the keys below, and looking for an absent key reads every key there
    // is; when the keys already read are all there are, there is nothing else to find.
    if (object.size() <= (fixed ? 10u : 9u)) return product;
    if (const json::object* recipe = optionalObject(object, "recipe"))
        product.recipe = restoreRecipe(*recipe);
    // The fallbacks match what productSnapshot() leaves out: a yield of 1, stock tracked, and
    // sellable.
    product.recipeYield = intOr(object, "recipeYield", 1);
    product.tracksStock = optionalBool(object, "tracksStock").value_or(true);
    product.sellable = optionalBool(object, "sellable").value_or(true);
    return product;
}

SaleLine restoreLine(const json::object& object) {
    SaleLine line{
        .product = restoreProduct(requireObject(object, "product")),
        .quantity = atLeast("quantity", requireInt(object, "quantity"), 0, "quantidade negativa"),
        .discount = atLeast("discount", requireInt(object, "discount"), 0, "desconto negativo"),
    };
    // Checked once the line is built, because quantityFits() judges the line as a whole and the
    // message names the product's unit.
    if (!line.quantityFits())
        refuseField(
            "quantity",
            QStringLiteral("quantidade acima de %1 %2").arg(kMaxUnits).arg(unitLabel(line.product.unit)));
    return line;
}

// The number is read before inRecord() so that its label can name the sale in an error from any
// later field.
Sale restoreSale(const json::object& object) {
    Sale sale{
        .number = requireInt(object, "number"),
        .origin = requireEnum<SaleMode>(object, "origin"),
        .status = requireEnum<SaleStatus>(object, "status"),
    };
    return inRecord(
        [&] {
            const SnapshotRows lines = rows(object, "lines");
            sale.lines.reserve(qsizetype(lines.size()));
            qsizetype place = 0;
            for (const json::object& line : lines) {
                // Raised before the line is read, so the first line is reported as item 1 and not
                // 0.
                ++place;
                sale.lines.append(inRecord([&] { return restoreLine(line); },
                                           [&] { return QStringLiteral("item %1").arg(place); }));
            }
            // The till keeps the sale's discount within what its lines total.
            sale.discountCents = atLeast("discount", requireInt(object, "discount"), 0, "desconto negativo");
            // Needs the lines, so it comes after the loop. With lines totalling 1000 a discount of
            // 1000 passes and 1001 is refused; a negative total is taken as 0, which leaves room
            // for no discount at all.
            if (sale.discountCents > std::max<qint64>(sale.lineTotalCents(), 0))
                refuseField("discount", QStringLiteral("desconto maior que o total dos itens"));
            return sale;
        },
        [&] { return saleLabel(sale.number); });
}

PaymentAttempt restoreAttempt(const json::object& object) {
    return PaymentAttempt{
        .method = requireEnum<PaymentMethod>(object, "method"),
        .status = requireEnum<PaymentStatus>(object, "status"),
        .tendered = [&]() -> std::optional<qint64> {
            // A missing amount stays missing; only one that is given has to be 0 or more.
            const std::optional<qint64> tendered = optionalInt(object, "tendered");
            if (tendered) atLeast("tendered", *tendered, 0, "valor negativo");
            return tendered;
        }(),
        .change = atLeast("change", requireInt(object, "change"), 0, "troco negativo"),
        .installments = installmentsOf(object),
    };
}

PaymentReceipt restoreReceipt(const json::object& object) {
    // Read outside the lambda because the label needs it; a receipt with no valid id therefore
    // fails without the payment's label.
    const qint64 id = requireInt(object, "id");
    return inRecord(
        [&] {
            // Fields read in stored order, not in the record's declaration order. A payment takes
            // no negative amount and hands back no negative change.
            const qint64 session = requireInt(object, "session");
            const qint64 amount = atLeast("amount", requireInt(object, "amount"), 0, "valor negativo");
            const PaymentMethod method = requireEnum<PaymentMethod>(object, "method");
            const SaleMode origin = requireEnum<SaleMode>(object, "origin");
            const qint64 change = atLeast("change", requireInt(object, "change"), 0, "troco negativo");
            const std::optional<Moment> at = optionalMoment(object, "at");
            const qint64 installments = installmentsOf(object);
            return PaymentReceipt{.session = session,
                                  .amount = amount,
                                  .method = method,
                                  .origin = origin,
                                  .change = change,
                                  .id = id,
                                  .at = at,
                                  .installments = installments};
        },
        [&] { return QStringLiteral("pagamento #%1").arg(id); });
}

CashSession restoreSession(const json::object& object) {
    CashSession session{
        .number = requireInt(object, "number"),
        .at = snapshotDate(object),
        .opening = requireInt(object, "opening"),
    };
    // An opening of 0 and one of exactly kMaxOpeningCents are both accepted.
    if (session.opening < 0) refuseField("opening", QStringLiteral("abertura negativa"));
    if (session.opening > kMaxOpeningCents)
        refuseField("opening", QStringLiteral("abertura acima de %1 centavos").arg(kMaxOpeningCents));
    return session;
}

CashMovement restoreMovement(const json::object& object) {
    return inRecord(
        [&] {
            // Either sign is accepted for the amount, and only zero is refused below.
            CashMovement movement{
                .session = requireInt(object, "session"),
                .amount = requireInt(object, "amount"),
                .reason = boundedText(object, "reason", TextLimit::reason),
                .at = snapshotDate(object),
            };
            // A supply or withdrawal moves some money and says why.
            if (movement.amount == 0) refuseField("amount", QStringLiteral("valor zero"));
            // Trimming serves the test alone, so a reason of spaces is refused while a real one is
            // kept exactly as stored.
            if (movement.reason.trimmed().isEmpty())
                refuseField("reason", QStringLiteral("motivo em branco"));
            return movement;
        },
        [&] {
            // Uses storedNumber() since the session may be the very field that failed; the label
            // then shows 0 instead of raising a second error.
            return QStringLiteral("movimento do caixa %1").arg(storedNumber(object, "session").value_or(0));
        });
}

CashClosing restoreClosing(const json::object& object) {
    return inRecord(
        [&] {
            // The nested session goes through the same checks as one read alone, including the
            // range of its opening.
            const CashSession session = restoreSession(requireObject(object, "session"));
            const Moment at = snapshotDate(object);
            const qint64 counted = atLeast("counted", requireInt(object, "counted"), 0, "valor negativo");
            std::optional<QString> reason = optionalBoundedText(object, "reason", TextLimit::reason);
            // No lower bound here: the net movement of a session may be negative, as a single
            // movement may.
            const qint64 movement = requireInt(object, "movement");
            Tender byMethod = restoreTender(requireObject(object, "tender"));
            return CashClosing{
                .session = session,
                .at = at,
                .totals =
                    CashTotals{
                        .opening = session.opening, .byMethod = std::move(byMethod), .movement = movement},
                .counted = counted,
                .reason = std::move(reason),
            };
        },
        [&] {
            // Looks into the nested session step by step, because the closing may have failed for
            // having no session, or one that is not an object.
            const json::value* session = lookup(object, "session");
            const std::optional<qint64> number = session && session->is_object()
                                                     ? storedNumber(session->get_object(), "number")
                                                     : std::nullopt;
            return QStringLiteral("fechamento do caixa %1").arg(number.value_or(0));
        });
}

SaleReturn restoreReturn(const json::object& object) {
    return inRecord(
        [&] {
            // A refund returns at least one unit of a line of the sale, a reversed service none; neither
            // pays back a negative amount.
            SaleReturn saleReturn{
                .sale = requireInt(object, "sale"),
                .session = requireInt(object, "session"),
                .line = atLeast("line", requireInt(object, "line"), 0, "item inexistente"),
                .quantity = atLeast("quantity", requireInt(object, "quantity"), 0, "quantidade negativa"),
                .amount = atLeast("amount", requireInt(object, "amount"), 0, "valor negativo"),
            };
            // This and the fields below are assigned one by one in the order returnSnapshot()
            // writes them, so with several bad fields the earliest stored one is reported.
            saleReturn.reason = boundedText(object, "reason", TextLimit::reason);
            saleReturn.at = snapshotDate(object);
            saleReturn.tender = restoreReturnTender(object, "tender");
            saleReturn.restock = requireBool(object, "restock");
            // Asked first because restoreReturnTender() requires the key, while a return may lack
            // it.
            if (optionalObject(object, "originalTender"))
                saleReturn.originalTender = restoreReturnTender(object, "originalTender");
            return saleReturn;
        },
        [&] {
            return QStringLiteral("devolução da ") + saleLabel(storedNumber(object, "sale").value_or(0));
        });
}

// An unknown method is refused rather than skipped, as dropping it would silently change the sum.
// Signs are not judged here: a return's amounts are checked by restoreReturnTender().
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
    // Stays outside inRecord(), because restoreSale() already labels its own errors; inside, the
    // same sale would be named twice in one message.
    record->sale = restoreSale(requireObject(object, "sale"));
    return inRecord(
        [&] {
            record->session = requireInt(object, "session");
            record->at = snapshotDate(object);
            if (const json::object* attempt = optionalObject(object, "attempt"))
                record->attempt = inRecord([&] { return restoreAttempt(*attempt); },
                                           [] { return QStringLiteral("tentativa de pagamento"); });
            const SnapshotRows receipts = rows(object, "receipts");
            record->receipts.reserve(qsizetype(receipts.size()));
            // Added up in the wide type so that large amounts cannot wrap round to a matching
            // total. For a total of 5000, receipts of 3000 and 2000 pass while 3000 and 1999 are
            // refused. A completed sale without any receipts is not compared.
            WideInt paid = 0;
            for (const json::object& receipt : receipts) {
                record->receipts.append(restoreReceipt(receipt));
                paid += record->receipts.back().amount;
            }
            // A sale is completed by the part that pays its total; no operation completes it with less
            // or more.
            if (record->sale.status == SaleStatus::completed && !record->receipts.isEmpty() &&
                paid != record->sale.totalCents())
                refuseField("receipts", QStringLiteral("pagamentos somam %1 centavos e o total é %2")
                                            .arg(qint64(saturated(paid)))
                                            .arg(record->sale.totalCents()));
            record->source = optionalBoundedText(object, "source", TextLimit::label);
            record->operator_ = optionalSharedText(object, "operator", TextLimit::name);
            // The record is moved out only as the last step, after everything that can raise,
            // because the label lambda below still reads the sale's number from it on an error.
            return SaleRecordPtr(std::move(record));
        },
        [&] { return saleLabel(record->sale.number); });
}

// ---- checks --------------------------------------------------------------------------------------

namespace {

// Shared by composed(), which puts the prefix on, and detailOf(), which takes it off, so the two
// cannot drift apart.
const QString& invalidPrefix() {
    static const QString prefix = QStringLiteral("Arquivo inválido: ");
    return prefix;
}

// The place "venda #0012" and the detail "valor zero" give "Arquivo inválido: venda #0012: valor
// zero."; without a place, the detail follows the prefix directly.
QString composed(const QString& place, const QString& detail) {
    return invalidPrefix() + (place.isEmpty() ? detail : place + QStringLiteral(": ") + detail) +
           QLatin1Char('.');
}

// The reason alone of a reader's message ("campo \"x\" (inteiro esperado)").
QString detailOf(const QString& message) {
    // The prefix and one final full stop are removed because composed() adds both again; left in,
    // they would appear twice once a place is added.
    QString detail = message;
    if (detail.startsWith(invalidPrefix())) detail.remove(0, invalidPrefix().size());
    if (detail.endsWith(QLatin1Char('.'))) detail.chop(1);
    return detail;
}

}  // namespace

// The base class is initialised first, so the message is composed from both texts before they are
// moved into the members.
RecordError::RecordError(QString place, QString detail)
    : FormatError(composed(place, detail)), place_(std::move(place)), detail_(std::move(detail)) {}

// Adds an outer place to an error on its way up. "venda #0012" around "item 3" becomes "venda
// #0012, item 3", with the detail unchanged. An inner error without a place just takes the outer
// one, an empty outer place changes nothing, and a plain FormatError is first reduced to its
// reason.
RecordError RecordError::within(const QString& place, const FormatError& error) {
    if (const auto* inner = dynamic_cast<const RecordError*>(&error)) {
        if (place.isEmpty()) return *inner;
        if (inner->place().isEmpty()) return RecordError(place, inner->detail());
        return RecordError(place + QStringLiteral(", ") + inner->place(), inner->detail());
    }
    return RecordError(place, detailOf(error.message()));
}

// Raised with no place, since a single field does not know its record; within() can supply the
// place later.
void refuseField(std::string_view key, const QString& problem) {
    throw RecordError(QString(), problem + QStringLiteral(" (campo \"%1\")").arg(fromJson(key)));
}

// The bound itself is accepted. Returning the value lets the check stand directly in an
// initialiser, as the readers above use it.
qint64 atLeast(std::string_view key, qint64 value, qint64 least, const char* problem) {
    if (value < least) refuseField(key, QString::fromUtf8(problem));
    return value;
}

// For text already at hand, such as a recipe's keys, where the key only names the field in an
// error.
QString boundedText(std::string_view key, std::string_view text, qsizetype limit) {
    return decodedWithin(key, text, limit);
}

QString boundedText(const json::object& object, std::string_view key, qsizetype limit) {
    const json::value* v = lookup(object, key);
    // A missing key and a value of another type give the same error, so callers get either a text
    // or an exception.
    if (!v || !v->is_string()) throwFormat(key, "texto esperado");
    return decodedWithin(key, v->get_string(), limit);
}

std::optional<QString> optionalBoundedText(const json::object& object, std::string_view key,
                                           qsizetype limit) {
    // Only absence is forgiven: a value that is found but is not text, or is too long, is still
    // refused.
    if (!lookup(object, key)) return std::nullopt;
    return boundedText(object, key, limit);
}

void checkHeldTexts(const json::object& entry) {
    // Counting starts at 1, so values down to level 8 are accepted and the ninth is refused.
    for (const auto& field : entry) checkHeldValue(field.key(), field.value(), 1);
}

QString saleLabel(qint64 number) {
    // The sign is split off so that padding applies to the digits alone: 12 gives "venda #0012"
    // and -5 gives "venda #-0005". Subtracting in unsigned arithmetic also covers the lowest
    // qint64, which has no positive counterpart.
    const quint64 magnitude = number < 0 ? quint64(0) - quint64(number) : quint64(number);
    return QStringLiteral("venda #") + (number < 0 ? QStringLiteral("-") : QString()) +
           QStringLiteral("%1").arg(magnitude, 4, 10, QLatin1Char('0'));
}

// Gives an empty result for a missing key or a value that is not an integer, which suits labels
// built while another error is being reported.
std::optional<qint64> storedNumber(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    return v ? intValue(*v) : std::nullopt;
}

// ---- reading helpers -----------------------------------------------------------------------------

SnapshotRows rows(const json::object& object, std::string_view key) {
    return {optionalArray(object, key), key};
}

// The readers above pass no key, so they rely on the default in the declaration; it has to name
// the same key the writers use, "at".
Moment snapshotDate(const json::object& object, std::string_view key) {
    return requireMoment(object, key);
}
