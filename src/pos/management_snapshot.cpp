/*
 * Writes the management data as one JSON object and reads it back. Each title and document turns
 * itself into an object and restores itself with its own checks, while the controller adds the
 * catalogue, the held lists, the booking records and the counters. Restoring first reads
 * everything into locals, compares documents and titles with each other and with the counter
 * engine's sales, and only then moves the result into the members. It ends by raising the number
 * counters and listing the sales and receipts still to be booked. The counter engine therefore has
 * to hold its own history before this data is restored.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/snapshot.h"
#include "pos/history.h"

#include <QHash>
#include <QSet>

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

// How an entry held as read is named in a message: its list and its place there, from 1.
QString heldPlace(std::string_view list, qsizetype index) {
    // Built once, on the first call. A list without an entry here is named by its key; the first
    // entry of "stock" reads "movimento de estoque 1".
    static const QHash<QString, QString> names{
        {QStringLiteral("stock"), QStringLiteral("movimento de estoque")},
        {QStringLiteral("contacts"), QStringLiteral("contato")},
        {QStringLiteral("prints"), QStringLiteral("impressão")},
        {QStringLiteral("audit"), QStringLiteral("registro de atividade")},
        {QStringLiteral("vouchers"), QStringLiteral("vale-troca")}};
    const QString key = fromJson(list);
    return names.value(key, key) + QStringLiteral(" %1").arg(index + 1);
}

// Entries held as read carry texts of bounded length like every other record.
void checkHeld(const QList<json::object>& entries, std::string_view list) {
    // The texts are checked one entry at a time so that a failure can name the entry it was found
    // in.
    for (qsizetype i = 0; i < entries.size(); ++i)
        inRecord([&] { checkHeldTexts(entries[i]); }, [&] { return heldPlace(list, i); });
}

// Reads the numbers of sales or receipts already booked. One entry that is no integer refuses the
// whole list, since dropping it would let that sale or receipt be booked a second time.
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
    // A title without a source is written with null, which keeps it apart from one with an empty
    // text. The paid sum and the open balance are left out because both follow from amount,
    // settlements and reversed.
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
    return inRecord(
        [&] {
            // Braces evaluate their fields in the order written, so with several bad fields the
            // first one in this list is reported.
            auto title = std::make_shared<FinanceTitle>(FinanceTitle{
                .id = boundedText(object, "id", TextLimit::code),
                // A purchase's title is named after the purchase's reason.
                .name = boundedText(object, "name", TextLimit::reason),
                .payable = requireBool(object, "payable"),
                .amount = atLeast("amount", requireInt(object, "amount"), 0, "valor negativo"),
                .due = snapshotDate(object, "due"),
                .category = boundedText(object, "category", TextLimit::shortText),
                .source = optionalBoundedText(object, "source", TextLimit::label),
            });
            title->settlements = heldRows(object, "settlements");
            // A settlement pays some of what is open, and a reversal takes back at most what is open.
            for (qsizetype i = 0; i < title->settlements.size(); ++i) {
                // An amount that cannot be read as an integer passes, because paid() counts it as
                // 0. A negative one is refused, as it would raise the open balance: a title of
                // 1000 with a settlement of -500 would show 1500 open.
                const json::object& settlement = title->settlements[i];
                inRecord(
                    [&] {
                        checkHeldTexts(settlement);
                        if (const json::value* amount = lookup(settlement, "amount"))
                            if (const auto cents = intValue(*amount))
                                atLeast("amount", *cents, 0, "valor negativo");
                    },
                    [&] { return QStringLiteral("baixa %1").arg(i + 1); });
            }
            // A title stored without this field counts as not reversed. A negative value would add
            // to the open balance, so it is refused.
            title->reversed = atLeast("reversed", intOr(object, "reversed", 0), 0, "valor negativo");
            // Needs settlements and reversed to be filled in already. A title of 10000 with
            // settlements of 6000 and 3000 may carry a reversal of 1000, which leaves 0; with 1500
            // the balance is -500 and the title is refused.
            if (title->openBalance() < 0)
                refuseField("settlements", QStringLiteral("baixas e estornos acima do valor do título"));
            return title;
        },
        [&] {
            const json::value* id = lookup(object, "id");
            // The id is quoted only when it is a text within its limit, so a wrong or overlong one
            // cannot fill the message. This may run because the id itself was bad, so it is looked
            // up again in the raw object.
            const bool shown =
                id && id->is_string() && id->get_string().size() <= std::size_t(TextLimit::code);
            return QStringLiteral("título ") +
                   (shown ? QLatin1Char('"') + fromJson(id->get_string()) + QLatin1Char('"')
                          : QStringLiteral("sem código"));
        });
}

json::object FiscalDocument::snapshot() const {
    // The reference is not stored, since it is made from model and id. Events carry the status
    // label as text, so a label reworded later leaves the stored events as they were.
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
    // Read ahead of the rest because the record's name in messages uses it. A failure on the id
    // itself is therefore reported without a document number.
    document->id = requireInt(object, "id");
    return inRecord(
        [&] {
            document->sale = requireInt(object, "sale");
            document->model = requireEnum<FiscalModel>(object, "model");
            document->status = requireEnum<FiscalStatus>(object, "status");
            document->recipient = boundedText(object, "recipient", TextLimit::name);
            // A document takes its share of a sale's total, never less than nothing.
            document->total = atLeast("total", requireInt(object, "total"), 0, "valor negativo");
            document->events = heldRows(object, "events");
            for (qsizetype i = 0; i < document->events.size(); ++i)
                inRecord([&] { checkHeldTexts(document->events[i]); },
                         [&] { return QStringLiteral("evento %1").arg(i + 1); });
            const SnapshotRows lines = rows(object, "lines");
            document->lines.reserve(qsizetype(lines.size()));
            qsizetype place = 0;
            for (const json::object& line : lines) {
                // Advanced before the line is read, so a failure in the third line is named "item
                // 3".
                ++place;
                document->lines.append(inRecord([&] { return restoreLine(line); },
                                                [&] { return QStringLiteral("item %1").arg(place); }));
            }
            return document;
        },
        [&] { return QStringLiteral("documento fiscal #%1").arg(document->id); });
}

// ---- the "management" object -----------------------------------------------------------------------------

json::object ManagementController::snapshot() const {
    // The keys are receipt ids as text, the form reconcileReturn looks them up in. An entry "17":
    // 2500 says that 2500 cents of receipt 17 are already reversed, counted before the card fee is
    // taken off.
    json::object reversed;
    for (const auto& [receipt, cents] : reversedReceipts_)
        reversed[std::string_view(toJson(receipt))] = cents;

    json::array sales;
    for (const qint64 number : registeredSales_) sales.push_back(number);
    json::array receipts;
    for (const qint64 id : registeredReceipts_) receipts.push_back(id);

    // The unbooked lists and the walk positions are not written: walkRestored works them out again
    // from the registered numbers and the counter's history.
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

// The stored rows can come from two places: from the management object itself, or, when read is
// given, from lists parsed beforehand, which are moved out of it. The counter engine is consulted
// on the way, for its sales when documents are checked and for its returns when no count is
// stored.
void ManagementController::restore(const json::object& management, ManagementHistory* read) {
    // Everything is read and checked before anything is assigned: a refused document changes nothing.
    ++restores_;
    if (read) {
        // Rows read ahead belong to one engine: a second restore from them would share its records.
        if (read->taken) throw std::logic_error("stored rows restored twice");
        // Set before any list is moved out, so a restore that is refused further down still uses
        // the rows up. Another try needs them read afresh.
        read->taken = true;
    }
    // The catalogue keeps one product a code and one a barcode.
    OrderedMap<QString, Product> catalogue;
    // Needed only for the check. Products without a barcode never enter it, so there may be many
    // of them.
    QSet<QString> barcodes;
    qsizetype index = 0;
    for (const json::object& row : rows(management, "products")) {
        ++index;
        inRecord(
            [&] {
                Product product = restoreProduct(row);
                if (product.cost < 0) refuseField("cost", QStringLiteral("custo negativo"));
                if (catalogue.contains(product.code))
                    refuseField("code", QStringLiteral("código repetido no catálogo"));
                if (!product.barcode.isEmpty() && !std::as_const(barcodes).contains(product.barcode))
                    barcodes.insert(product.barcode);
                else if (!product.barcode.isEmpty())
                    refuseField("barcode", QStringLiteral("código de barras repetido no catálogo"));
                // Copied first because the order in which arguments are evaluated is not fixed:
                // with product.code passed directly, the product could already have been moved
                // from when its key is read.
                const QString code = product.code;
                catalogue.insert(code, std::move(product));
            },
            [&] {
                const json::value* code = lookup(row, "code");
                // A code that is missing, not a text or too long is not quoted; the product is
                // then named by its place in the list, counted from 1.
                const bool shown =
                    code && code->is_string() && code->get_string().size() <= std::size_t(TextLimit::code);
                return shown ? QStringLiteral("produto \"%1\"").arg(fromJson(code->get_string()))
                             : QStringLiteral("produto %1 do catálogo").arg(index);
            });
    }

    // Rows read ahead stand in for the list, but what stands under its key is checked as without them.
    const auto held = [&](QList<json::object>* readList, std::string_view key) {
        QList<json::object> list;
        if (readList) {
            rows(management, key);
            list = std::move(*readList);
        } else {
            list = heldRows(management, key);
        }
        checkHeld(list, key);
        return list;
    };
    QList<json::object> stock = held(read ? &read->stock : nullptr, "stock");
    QList<json::object> contacts = held(read ? &read->contacts : nullptr, "contacts");

    QList<FiscalDocumentPtr> documents;
    QList<FinanceTitlePtr> titles;
    // Documents and titles read ahead are taken as finished records. Their own restore checks are
    // not run again here, so they have to have passed them before; the comparison between records
    // below runs either way.
    if (read) {
        rows(management, "documents");
        documents = std::move(read->documents);
        rows(management, "titles");
        titles = std::move(read->titles);
    } else {
        for (const json::object& row : rows(management, "documents"))
            documents.append(FiscalDocument::restore(row));
        for (const json::object& row : rows(management, "titles")) titles.append(FinanceTitle::restore(row));
    }
    // Comes before the first assignment, because a repeated number or an unknown sale refuses the
    // whole restore.
    checkRecords(documents, titles);

    QList<json::object> prints = held(read ? &read->prints : nullptr, "prints");
    QList<json::object> audit = held(read ? &read->audit : nullptr, "audit");
    // Vouchers are read from the management object even when the other lists were read ahead.
    QList<json::object> vouchers = held(nullptr, "vouchers");

    OrderedSet<qint64> registeredSales = integerSet(management, "registeredSales");
    OrderedSet<qint64> registeredReceipts = integerSet(management, "registeredReceipts");

    // Without a stored object the map stays empty, and each receipt counts as having nothing
    // reversed yet.
    OrderedMap<QString, qint64> reversed;
    if (const json::object* stored = optionalObject(management, "reversedReceipts")) {
        for (const auto& entry : *stored) {
            const auto cents = intValue(entry.value());
            if (!cents) throwFormat("reversedReceipts", "inteiro esperado");
            reversed.insert(boundedText("reversedReceipts", entry.key(), TextLimit::code), *cents);
        }
    }

    // Without a count, every return already held counts as booked, so nothing is booked twice.
    const qint64 processedReturns = intOr(management, "processedReturns", pos_.returns().size());
    // reconcileReturn subtracts here what a reversal could not take from open titles: with 970 to
    // reverse and 600 open, the total drops by 370.
    const qint64 postedReversals = intOr(management, "postedReversals", 0);
    const qint64 nextTitle = requireInt(management, "nextTitle");
    const qint64 nextDocument = requireInt(management, "nextDocument");
    const bool manager = requireBool(management, "manager");
    QString issuer = boundedText(management, "issuer", TextLimit::name);
    QString state = boundedText(management, "state", TextLimit::shortText);
    QString city = boundedText(management, "city", TextLimit::shortText);
    QString device = boundedText(management, "device", TextLimit::name);
    QString operatorName = boundedText(management, "operator", TextLimit::name);
    const qint64 printWidth = requireInt(management, "printWidth");

    // The snapshot is not read again from here on; the members are filled from locals that have
    // passed their checks.
    products_ = std::move(catalogue);
    productChanges_.reset();
    catalog_.assign(products());
    stock_ = std::move(stock);
    contacts_ = std::move(contacts);
    documents_ = std::move(documents);
    titles_ = std::move(titles);
    // Has to follow the assignment of titles_, so that the new titles are the ones counted.
    recountTitles();
    prints_ = std::move(prints);
    audit_ = std::move(audit);
    vouchers_ = std::move(vouchers);
    registeredSales_ = std::move(registeredSales);
    registeredReceipts_ = std::move(registeredReceipts);
    reversedReceipts_ = std::move(reversed);
    processedReturns_ = processedReturns;
    postedReversals_ = postedReversals;
    nextTitle_ = nextTitle;
    nextDocument_ = nextDocument;
    manager_ = manager;
    issuer_ = std::move(issuer);
    state_ = std::move(state);
    city_ = std::move(city);
    device_ = std::move(device);
    operator_ = std::move(operatorName);
    printWidth_ = printWidth;
    // The counter engine is given the name as well, so both work under the restored operator.
    pos_.setOperatorName(operator_);

    // Numbers already given out are never given again, whatever the stored counters say.
    qint64 highestDocument = std::numeric_limits<qint64>::min();
    // The search starts from the lowest qint64 rather than 0 because stored ids are not limited to
    // positive numbers. With a stored counter of 5 and a document 12, the next number has to lie
    // past 12.
    for (const FiscalDocumentPtr& document : documents_)
        highestDocument = std::max(highestDocument, document->id);
    nextDocument_ = pastHighest(nextDocument_, highestDocument);
    qint64 highestTitle = std::numeric_limits<qint64>::min();
    for (const FinanceTitlePtr& title : titles_) {
        // Card titles start with "C" and are numbered after their receipt, so they do not draw on
        // this counter.
        if (!title->id.startsWith(QLatin1Char('M'))) continue;
        bool ok = false;
        // "M12" gives 12. "M12a", a bare "M" or a number too large for 64 bits leaves ok false,
        // and the title does not count towards the highest.
        const qint64 number = QStringView(title->id).mid(1).toLongLong(&ok);
        if (ok) highestTitle = std::max(highestTitle, number);
    }
    nextTitle_ = pastHighest(nextTitle_, highestTitle);
    // Stock is counted from the restored history now, at start, rather than at the first scan.
    balances();
    // So is the counter's history walked, rather than by the first sale; what it finds not booked
    // is booked at the next notice.
    walkRestored();
}

// Lists what the counter engine holds but the registered sets do not, without booking any of it;
// onSaleChange tries the lists at its next run. It also runs from there when the engine was
// restored or its history has become shorter than the part already walked. Returns are not
// touched, as they go by processedReturns_.
void ManagementController::walkRestored() {
    const QList<PaymentReceipt> receipts = pos_.receipts();
    const QList<SaleRecordPtr>& sales = pos_.recordedSales();
    // Remembered so that onSaleChange can tell a later restore of the counter engine and start the
    // walk over.
    walkedPosRestores_ = pos_.restoreCount();
    unbookedReceipts_.clear();
    unbookedSales_.clear();
    // Receipts of every payment method are listed, cash included. bookReceipt then registers those
    // that need no title, which takes them off the list.
    for (const PaymentReceipt& receipt : receipts)
        if (!registeredReceipts_.contains(receipt.id)) unbookedReceipts_.append(receipt);
    // The same two conditions bookSale starts with, so a sale it would pass over does not count as
    // waiting.
    for (const SaleRecordPtr& record : sales)
        if (record->sale.status == SaleStatus::completed && !registeredSales_.contains(record->sale.number))
            unbookedSales_.append(record);
    // Both positions go to the end because everything before it is now either registered or
    // listed. Left lower, a receipt whose booking fails would be added to the list a second time.
    walkedReceipts_ = receipts.size();
    walkedSales_ = sales.size();
}

// Document numbers and title ids are given once, and a document is issued for a sale the till holds.
void ManagementController::checkRecords(const QList<FiscalDocumentPtr>& documents,
                                        const QList<FinanceTitlePtr>& titles) const {
    // Holds the numbers met so far, so a repeat is found in one pass, at the second document that
    // carries it.
    QSet<qint64> numbers;
    numbers.reserve(documents.size());
    QSet<qint64> sales;
    // The sale numbers are gathered only when there are documents to look up. A snapshot without
    // documents thus passes even if the counter engine holds no sales.
    if (!documents.isEmpty()) {
        sales.reserve(pos_.recordedSales().size());
        for (const SaleRecordPtr& record : pos_.recordedSales()) sales.insert(record->sale.number);
    }
    for (const FiscalDocumentPtr& document : documents) {
        const QString place = QStringLiteral("documento fiscal #%1").arg(document->id);
        if (std::as_const(numbers).contains(document->id))
            throw RecordError(place, QStringLiteral("número repetido (campo \"id\")"));
        numbers.insert(document->id);
        // Several documents may name the same sale: bookSale issues one for goods and one for
        // services when a sale has both.
        if (!sales.contains(document->sale))
            throw RecordError(place,
                              saleLabel(document->sale) + QStringLiteral(" inexistente (campo \"sale\")"));
    }
    // Ids are compared as exact text, so "M7" and "M07" are two different titles here.
    QSet<QString> ids;
    ids.reserve(titles.size());
    for (const FinanceTitlePtr& title : titles) {
        if (std::as_const(ids).contains(title->id))
            throw RecordError(QStringLiteral("título \"%1\"").arg(title->id),
                              QStringLiteral("código repetido (campo \"id\")"));
        ids.insert(title->id);
    }
}
