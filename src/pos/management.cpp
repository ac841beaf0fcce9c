/*
 * Keeps the back office's products, contacts, settings, vouchers and logs in memory. A typical
 * change checks or trims its input, updates the members, appends an audit entry through log and
 * then notifies, so a listener finds the entry already there. The logs and the stock ledger are
 * stored oldest first and turned round when read. The operator name is shared state, copied to the
 * counter engine and stamped on each audit entry. Construction ends by subscribing to that engine,
 * and dispose undoes it.
 */
#include "pos/management.h"
#include "common/text_limits.h"

#include "pos/controller.h"

#include <algorithm>

namespace {

template <class T>
QList<T> newestFirst(const QList<T>& list) {
    QList<T> out(list.crbegin(), list.crend());
    return out;
}

// Only the typed code is normalised: " vt-7 " becomes "VT-7" and is compared exactly, so stored
// codes must already be trimmed and upper-case to match.
QString voucherKey(const QString& code) {
    return code.trimmed().toUpper();
}

// A voucher without a text code matches nothing, not even a blank code.
bool hasCode(const json::object& voucher, const QString& key) {
    const json::value* code = lookup(voucher, "code");
    return code && code->is_string() && fromJson(code->get_string()) == key;
}

}  // namespace

ManagementController::ManagementController(PosController& pos, const QList<Product>& catalogue) : pos_(pos) {
    for (const Product& product : catalogue) products_.insert(product.code, product);
    catalog_.assign(products());
    const QString now = Moment::now().toText();
    for (const Product& product : catalogue) {
        // Services get no opening balance. Other products start with 50 units in scaled steps: a
        // scale of 1000 would give 50000.
        if (product.unit == ProductUnit::service) continue;
        stock_.append(json::object{{"code", toJson(product.code)},
                                   {"quantity", 50 * product.scale()},
                                   {"reason", "Saldo inicial"},
                                   {"at", toJson(now)}});
    }
    // Subscribed last, once the products, search index and opening stock are in place. The
    // callback captures this, so it has to be removed before the object dies.
    posListener_ = pos_.addListener([this] { onSaleChange(); });
}

ManagementController::~ManagementController() {
    dispose();
}

// Drops this engine's own listeners as well as its subscription. Clearing the handle stops a
// repeated call before a second removeListener. pos_ is a reference, so the counter engine must
// still exist at the first call, even when the destructor makes it.
void ManagementController::dispose() {
    removeAllListeners();
    if (!posListener_) return;
    pos_.removeListener(*posListener_);
    posListener_.reset();
}

// ---- catalogue ----------------------------------------------------------------------------------------

QList<Product> ManagementController::products() const {
    QList<Product> out;
    out.reserve(qsizetype(products_.size()));
    for (const auto& entry : products_) out.append(entry.second);
    return out;
}

bool ManagementController::canSaveProduct(const Product& product, bool editing) const {
    if (product.code.isEmpty() || product.name.trimmed().isEmpty()) return false;
    if (!TextLimit::fits(product.code, TextLimit::code) || !TextLimit::fits(product.name, TextLimit::name) ||
        !TextLimit::fits(product.barcode, TextLimit::code))
        return false;
    // The price must be positive, while a cost of 0 is accepted. With offerQuantity 0 there is no
    // offer to check; with 3 and a price of 500, an offerPrice from 1 to 500 passes and 501 is
    // refused.
    if (product.price <= 0 || product.cost < 0 || product.offerPrice < 0) return false;
    // An offer sells the whole quantity at a lower, still positive, unit price.
    if (product.offerQuantity < 0 ||
        (product.offerQuantity >= 1 && (product.offerPrice < 1 || product.offerPrice > product.price)))
        return false;
    const auto stored = products_.get(product.code);
    // A new product must bring an unused code and an edit an existing one, so neither can silently
    // do the other's work.
    if (stored.has_value() != editing) return false;
    if (stored && stored->unit != product.unit) return false;
    // Several products may lack a barcode. The product's own code is skipped, otherwise an edit
    // that keeps its barcode would clash with itself.
    if (!product.barcode.isEmpty()) {
        for (const auto& [code, other] : products_)
            if (code != product.code && other.barcode == product.barcode) return false;
    }
    return true;
}

bool ManagementController::saveProduct(const Product& product, bool editing) {
    if (!canSaveProduct(product, editing)) return false;
    // Notes the place of an edit for the saver; a new product is appended and needs no note.
    if (editing) productChanges_.note(products_.find(product.code) - products_.begin());
    products_.insert(product.code, product);
    catalog_.put(product);
    log(editing ? QStringLiteral("Produto atualizado") : QStringLiteral("Produto cadastrado"), product.code);
    notifyListeners();
    return true;
}

// ---- contacts -----------------------------------------------------------------------------------------

QList<json::object> ManagementController::contacts() const {
    return contacts_;
}

void ManagementController::addContact(const QString& name, const QString& reference, bool supplier) {
    const QString trimmed = name.trimmed().left(TextLimit::name);
    if (trimmed.isEmpty()) return;
    contacts_.append(json::object{
        {"supplier", supplier}, {"name", toJson(trimmed)}, {"reference", toJson(reference.trimmed())}});
    log(supplier ? QStringLiteral("Fornecedor cadastrado") : QStringLiteral("Cliente cadastrado"), trimmed);
    notifyListeners();
}

// ---- settings and operator ------------------------------------------------------------------------------

void ManagementController::setOperatorName(const QString& name) {
    operator_ = name.left(TextLimit::name);
    pos_.setOperatorName(operator_);
}

void ManagementController::updateSettings(const QString& issuer, const QString& state, const QString& city,
                                          const QString& device, const QString& operatorName, bool manager,
                                          qint64 printWidth) {
    // Texts past their field's limit are cut there, as the forms cut them.
    issuer_ = issuer.trimmed().left(TextLimit::name);
    // Upper-casing can lengthen a text ("ß" becomes "SS"), so the cut comes last.
    state_ = state.trimmed().toUpper().left(TextLimit::shortText);
    city_ = city.trimmed().left(TextLimit::shortText);
    device_ = device.trimmed().left(TextLimit::name);
    // Set before log runs, so the audit entry carries the new operator's name.
    operator_ = operatorName.trimmed().left(TextLimit::name);
    manager_ = manager;
    printWidth_ = printWidth;
    pos_.setOperatorName(operator_);
    log(QStringLiteral("Configuração atualizada"), device_);
    notifyListeners();
}

void ManagementController::selectOperator(const QString& name, bool manager) {
    operator_ = name;
    manager_ = manager;
    pos_.setOperatorName(name);
    recordActivity(QStringLiteral("Perfil selecionado"), name);
}

// ---- vouchers -------------------------------------------------------------------------------------------

const json::object* ManagementController::findVoucher(const QString& code) const {
    const QString key = voucherKey(code);
    for (const json::object& voucher : vouchers_)
        if (hasCode(voucher, key)) return &voucher;
    return nullptr;
}

json::object* ManagementController::findVoucher(const QString& code) {
    const QString key = voucherKey(code);
    // Walking the list as non-const detaches it from a shared copy, so a write through the result
    // stays out of copies taken earlier.
    for (json::object& voucher : vouchers_)
        if (hasCode(voucher, key)) return &voucher;
    return nullptr;
}

qint64 ManagementController::voucherBalance(const QString& code) const {
    const json::object* voucher = findVoucher(code);
    return voucher ? looseInt(*voucher, "balance") : 0;
}

void ManagementController::useVoucher(const QString& code, qint64 amount) {
    json::object* voucher = findVoucher(code);
    // An unknown code leaves no audit entry and sends no notification. Otherwise 1200 taken from
    // 5000 leaves 3800, worked out in the wider type and clamped on the way back.
    if (!voucher) return;
    // Assigning in place keeps the key where the stored entry had it.
    (*voucher)["balance"] = saturated(WideInt(looseInt(*voucher, "balance")) - amount);
    log(QStringLiteral("Vale-troca utilizado"), code);
    notifyListeners();
}

// ---- logs -----------------------------------------------------------------------------------------------

void ManagementController::log(const QString& action, const QString& detail) {
    // Does not notify, so a method can log in the middle of its work and announce everything at
    // the end. The entry keeps the operator's name as it is now.
    audit_.append(json::object{{"action", toJson(action)},
                               {"detail", toJson(detail)},
                               {"operator", toJson(operator_)},
                               {"at", toJson(Moment::now().toText())}});
}

void ManagementController::recordActivity(const QString& action, const QString& detail) {
    log(action, detail);
    notifyListeners();
}

QList<json::object> ManagementController::audit() const {
    return newestFirst(audit_);
}

void ManagementController::printResult(const QString& document, const QString& status) {
    // Print attempts have their own list and add nothing to the audit log.
    prints_.append(json::object{
        {"document", toJson(document)}, {"status", toJson(status)}, {"at", toJson(Moment::now().toText())}});
    notifyListeners();
}

QList<json::object> ManagementController::printAttempts() const {
    return newestFirst(prints_);
}

QList<json::object> ManagementController::stockMovements() const {
    return newestFirst(stock_);
}
