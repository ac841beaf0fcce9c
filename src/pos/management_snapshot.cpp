#include "pos/controller.h"
#include "pos/management.h"
#include "pos/snapshot.h"
#include "pos/history.h"

#include <stdexcept>

namespace {

json::array objectsArray(const QList<json::object>& objects) {
    return arrayOf(objects, [](const json::object& o) { return json::value(o); });
}

// Entries held as read: each must be an object, kept with its own keys in its own order. Copied onto
// the default heap: the engine and the saver's thread both copy them again, and a copy allocates where
// its source lives, so they must not stay in the arena the document was parsed into.
QList<json::object> heldRows(const json::object& object, std::string_view key) {
    QList<json::object> out;
    const SnapshotRows found = rows(object, key);
    out.reserve(qsizetype(found.size()));
    for (const json::object& row : found) out.append(json::object(row, json::storage_ptr()));
    return out;
}

OrderedSet<qint64> integerSet(const json::object& object, std::string_view key) {
    OrderedSet<qint64> out;
    for (const json::value& member : requireArray(object, key)) {
        const auto n = intValue(member);
        if (!n) throwFormat(key, "inteiro esperado");
        out.insert(*n);
    }
    return out;
}

}  // namespace

// ---- records ------------------------------------------------------------------------------------------

json::object FinanceTitle::snapshot() const {
    return json::object{
        {"id", toJson(id)},
        {"name", toJson(name)},
        {"payable", payable},
        {"amount", amount},
        {"due", toJson(due.toText())},
        {"category", toJson(category)},
        {"source", source ? json::value(toJson(*source)) : json::value(nullptr)},
        {"settlements", objectsArray(settlements)},
        {"reversed", reversed},
    };
}

std::shared_ptr<FinanceTitle> FinanceTitle::restore(const json::object& object) {
    auto title = std::make_shared<FinanceTitle>(FinanceTitle{
        .id = requireString(object, "id"),
        .name = requireString(object, "name"),
        .payable = requireBool(object, "payable"),
        .amount = requireInt(object, "amount"),
        .due = snapshotDate(object, "due"),
        .category = requireString(object, "category"),
        .source = optionalString(object, "source"),
    });
    title->settlements = heldRows(object, "settlements");
    title->reversed = intOr(object, "reversed", 0);
    return title;
}

json::object FiscalDocument::snapshot() const {
    return json::object{
        {"id", id},
        {"sale", sale},
        {"model", enumJson(model)},
        {"status", enumJson(status)},
        {"recipient", toJson(recipient)},
        {"total", total},
        {"events", objectsArray(events)},
        {"lines", arrayOf(lines, lineSnapshot)},
    };
}

std::shared_ptr<FiscalDocument> FiscalDocument::restore(const json::object& object) {
    auto document = std::make_shared<FiscalDocument>();
    document->id = requireInt(object, "id");
    document->sale = requireInt(object, "sale");
    document->model = requireEnum<FiscalModel>(object, "model");
    document->status = requireEnum<FiscalStatus>(object, "status");
    document->recipient = requireString(object, "recipient");
    document->total = requireInt(object, "total");
    document->events = heldRows(object, "events");
    const SnapshotRows lines = rows(object, "lines");
    document->lines.reserve(qsizetype(lines.size()));
    for (const json::object& line : lines) document->lines.append(restoreLine(line));
    return document;
}

// ---- the "management" object -----------------------------------------------------------------------------

json::object ManagementController::snapshot() const {
    json::object reversed;
    for (const auto& [receipt, cents] : reversedReceipts_)
        reversed[std::string_view(toJson(receipt))] = cents;

    json::array sales;
    for (const qint64 number : registeredSales_) sales.push_back(number);
    json::array receipts;
    for (const qint64 id : registeredReceipts_) receipts.push_back(id);

    return json::object{
        {"products", arrayOf(products(), productSnapshot)},
        {"stock", objectsArray(stock_)},
        {"contacts", objectsArray(contacts_)},
        {"documents", arrayOf(documents_.items(), [](const FiscalDocumentPtr& d) { return d->snapshot(); })},
        {"titles", arrayOf(titles_.items(), [](const FinanceTitlePtr& t) { return t->snapshot(); })},
        {"prints", objectsArray(prints_)},
        {"audit", objectsArray(audit_)},
        {"vouchers", objectsArray(vouchers_)},
        {"registeredSales", std::move(sales)},
        {"registeredReceipts", std::move(receipts)},
        {"reversedReceipts", std::move(reversed)},
        {"processedReturns", processedReturns_},
        {"postedReversals", postedReversals_},
        {"nextTitle", nextTitle_},
        {"nextDocument", nextDocument_},
        {"manager", manager_},
        {"issuer", toJson(issuer_)},
        {"state", toJson(state_)},
        {"city", toJson(city_)},
        {"device", toJson(device_)},
        {"operator", toJson(operator_)},
        {"printWidth", printWidth_},
    };
}

void ManagementController::restore(const json::object& management, ManagementHistory* read) {
    // Each part is assigned as soon as it has been read; a failure leaves the parts before it.
    ++restores_;
    if (read) {
        // Rows read ahead belong to one engine: a second restore from them would share its records.
        if (read->taken) throw std::logic_error("stored rows restored twice");
        read->taken = true;
    }
    walkedReceipts_ = 0;
    walkedSales_ = 0;
    OrderedMap<QString, Product> catalogue;
    for (const json::object& row : rows(management, "products")) {
        Product product = restoreProduct(row);
        const QString code = product.code;
        catalogue.insert(code, std::move(product));
    }
    products_ = std::move(catalogue);
    productChanges_.reset();
    catalog_.assign(products());

    // Rows read ahead stand in for the list, but what stands under its key is checked as without them.
    const auto readAhead = [&management](auto& list, std::string_view key) {
        rows(management, key);
        return std::move(list);
    };
    stock_ = read ? readAhead(read->stock, "stock") : heldRows(management, "stock");
    contacts_ = read ? readAhead(read->contacts, "contacts") : heldRows(management, "contacts");

    if (read) {
        documents_ = readAhead(read->documents, "documents");
        titles_ = readAhead(read->titles, "titles");
    } else {
        QList<FiscalDocumentPtr> documents;
        for (const json::object& row : rows(management, "documents"))
            documents.append(FiscalDocument::restore(row));
        documents_ = std::move(documents);
        QList<FinanceTitlePtr> titles;
        for (const json::object& row : rows(management, "titles")) titles.append(FinanceTitle::restore(row));
        titles_ = std::move(titles);
    }

    recountTitles();

    prints_ = read ? readAhead(read->prints, "prints") : heldRows(management, "prints");
    audit_ = read ? readAhead(read->audit, "audit") : heldRows(management, "audit");
    vouchers_ = heldRows(management, "vouchers");

    registeredSales_ = integerSet(management, "registeredSales");
    registeredReceipts_ = integerSet(management, "registeredReceipts");

    OrderedMap<QString, qint64> reversed;
    if (const json::object* stored = optionalObject(management, "reversedReceipts")) {
        for (const auto& entry : *stored) {
            const auto cents = intValue(entry.value());
            if (!cents) throwFormat("reversedReceipts", "inteiro esperado");
            reversed.insert(fromJson(entry.key()), *cents);
        }
    }
    reversedReceipts_ = std::move(reversed);

    // Without a count, every return already held counts as booked, so nothing is booked twice.
    processedReturns_ = intOr(management, "processedReturns", pos_.returns().size());
    postedReversals_ = intOr(management, "postedReversals", 0);
    nextTitle_ = requireInt(management, "nextTitle");
    nextDocument_ = requireInt(management, "nextDocument");
    manager_ = requireBool(management, "manager");
    issuer_ = requireString(management, "issuer");
    state_ = requireString(management, "state");
    city_ = requireString(management, "city");
    device_ = requireString(management, "device");
    operator_ = requireString(management, "operator");
    printWidth_ = requireInt(management, "printWidth");
    pos_.setOperatorName(operator_);

    // Numbers already given out are never given again, whatever the stored counters say.
    qint64 highestDocument = std::numeric_limits<qint64>::min();
    for (const FiscalDocumentPtr& document : documents_)
        highestDocument = std::max(highestDocument, document->id);
    nextDocument_ = pastHighest(nextDocument_, highestDocument);
    qint64 highestTitle = std::numeric_limits<qint64>::min();
    for (const FinanceTitlePtr& title : titles_) {
        if (!title->id.startsWith(QLatin1Char('M'))) continue;
        bool ok = false;
        const qint64 number = QStringView(title->id).mid(1).toLongLong(&ok);
        if (ok) highestTitle = std::max(highestTitle, number);
    }
    nextTitle_ = pastHighest(nextTitle_, highestTitle);
    // Stock is counted from the restored history now, at start, rather than at the first scan.
    balances();
}
