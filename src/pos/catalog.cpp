/*
 * Folds text for searching, reads scale labels, and keeps a catalogue index that answers searches
 * and scans by position. The free functions walk a plain product list, while CatalogIndex stores
 * each name already folded and adds two hashes from code and barcode to the first position holding
 * them. Both go through the same matching and label helpers, so their answers agree. Entries keep
 * their position and are never removed: a filtered copy marks the ones it leaves out, so a
 * position found through a hash must still be checked against those marks.
 */
#include "pos/catalog.h"

#include <QRegularExpression>

#include <atomic>

namespace {

// The six accent replacements, one character each, so one pass over the text does them all.
QChar unaccented(QChar c) {
    // Only lower-case letters are listed, so the text has to be lower-cased before it gets here; a
    // capital with an accent would come back unchanged.
    switch (c.unicode()) {
        case u'à':
        case u'á':
        case u'â':
        case u'ã':
        case u'ä':
            return u'a';
        case u'è':
        case u'é':
        case u'ê':
        case u'ë':
            return u'e';
        case u'ì':
        case u'í':
        case u'î':
        case u'ï':
            return u'i';
        case u'ò':
        case u'ó':
        case u'ô':
        case u'õ':
        case u'ö':
            return u'o';
        case u'ù':
        case u'ú':
        case u'û':
        case u'ü':
            return u'u';
        case u'ç':
            return u'c';
        default:
            return c;
    }
}

// Code and barcode are compared as stored, not folded, so a code "AB1" is not found by the folded
// query "ab1". An empty query would match every product.
bool matches(const Product& product, const QString& folded, const QString& foldedQuery) {
    return product.code.contains(foldedQuery) || product.barcode.contains(foldedQuery) ||
           folded.contains(foldedQuery);
}

// Needs at least 13 digits. The first twelve weigh 1 and 3 in turn from the left: for
// 2000120003507 the sum is 2 + 1 + 6 + 9 + 5 = 23, which gives 10 - 3 = 7, the last digit. The
// outer remainder turns 10 into 0 when the sum ends in 0.
bool checkDigitMatches(QStringView digits) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += digits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == digits[12].digitValue();
}

// The code and grams of a valid scale label.
std::optional<std::pair<QString, qint64>> weightLabel(const QString& text) {
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression label(QRegularExpression::anchoredPattern(QStringLiteral("20[0-9]{11}")));
    // The pattern has to be tested first, because the check-digit sum reads thirteen positions
    // without looking at the length. The text is not trimmed, so a blank around the label refuses
    // it.
    if (!label.match(text).hasMatch() || !checkDigitMatches(text)) return std::nullopt;
    // Six digits always fit, so the conversion cannot fail: 2000120003507 gives code "0012" and
    // 000350, that is 350.
    const qint64 quantity = text.mid(6, 6).toLongLong();
    if (quantity <= 0) return std::nullopt;
    return std::pair{text.mid(2, 4), quantity};
}

}  // namespace

QString searchableText(const QString& text) {
    // Lower-casing comes before the accent pass, which knows only small letters: " PÃO " becomes
    // "pão" and then "pao".
    QString folded = text.trimmed().toLower();
    for (QChar& c : folded) c = unaccented(c);
    return folded;
}

QList<Product> searchCatalog(const QString& query, const QList<Product>& products) {
    const QString folded = searchableText(query);
    if (folded.isEmpty()) return products;
    QList<Product> found;
    for (const Product& product : products) {
        if (matches(product, searchableText(product.name), folded)) found.append(product);
    }
    return found;
}

std::optional<std::pair<Product, qint64>> readWeightLabel(const QString& text,
                                                          const QList<Product>& products) {
    const auto label = weightLabel(text);
    if (!label) return std::nullopt;
    for (const Product& product : products) {
        // The unit is tested together with the code, so a product sold in another unit does not
        // hide a later kilogram product with the same code.
        if (product.unit == ProductUnit::kilogram && product.code == label->first)
            return std::pair{product, label->second};
    }
    return std::nullopt;
}

// ---- CatalogIndex ------------------------------------------------------------------------------

CatalogIndex::CatalogIndex(const QList<Product>& products) {
    assign(products);
}

namespace {

// One counter serves all indexes, so two of them never get the same number, even when built on
// different threads. It starts at 1, leaving 0 to an index that was never filled.
quint64 nextRevision() {
    static std::atomic<quint64> last{0};
    return ++last;
}

}  // namespace

void CatalogIndex::assign(const QList<Product>& products) {
    revision_ = nextRevision();
    entries_.clear();
    byCode_.clear();
    byBarcode_.clear();
    hidden_.clear();
    shown_ = 0;
    entries_.reserve(products.size());
    byCode_.reserve(products.size());
    byBarcode_.reserve(products.size());
    for (const Product& product : products) append({product, searchableText(product.name)});
}

// The size before the append is the new entry's position, so both hashes are filled first, while
// the entry has not been moved from. A code or barcode already known keeps its earlier position,
// and an empty barcode is not indexed.
void CatalogIndex::append(Entry entry) {
    if (!byCode_.contains(entry.product.code)) byCode_.insert(entry.product.code, entries_.size());
    if (!entry.product.barcode.isEmpty() && !byBarcode_.contains(entry.product.barcode))
        byBarcode_.insert(entry.product.barcode, entries_.size());
    entries_.append(std::move(entry));
    // The added bit is clear, so a product appended to a filtered index is shown.
    if (!hidden_.isEmpty()) hidden_.resize(entries_.size());
    ++shown_;
}

void CatalogIndex::put(const Product& product) {
    revision_ = nextRevision();
    // The code stays the same on a replacement, so byCode_ needs no change, and neither does the
    // mark of a hidden entry. With a repeated code only the first entry is replaced.
    if (const auto position = byCode_.constFind(product.code); position != byCode_.cend()) {
        Entry& entry = entries_[*position];
        // Must run before the product is overwritten, since it compares the old name with the new
        // one; a price change alone folds nothing.
        if (entry.product.name != product.name) entry.folded = searchableText(product.name);
        const QString oldBarcode = entry.product.barcode;
        entry.product = product;
        if (oldBarcode != product.barcode) {
            // The old barcode now starts at the next product that has it, if any.
            if (const auto first = byBarcode_.constFind(oldBarcode);
                first != byBarcode_.cend() && *first == *position) {
                byBarcode_.erase(first);
                // Starting after this position is enough, because the hash held the first one and
                // no earlier entry can have the barcode.
                for (qsizetype i = *position + 1; i < entries_.size(); ++i)
                    if (entries_[i].product.barcode == oldBarcode) {
                        byBarcode_.insert(oldBarcode, i);
                        break;
                    }
            }
            if (!product.barcode.isEmpty()) {
                const auto known = byBarcode_.constFind(product.barcode);
                // Keeps the hash on the lowest position: if entry 2 already has the barcode,
                // giving it to entry 5 changes nothing, while giving it to entry 1 moves the hash
                // to 1.
                if (known == byBarcode_.cend() || *known > *position) byBarcode_.insert(product.barcode, *position);
            }
        }
        return;
    }
    append({product, searchableText(product.name)});
}

QList<Product> CatalogIndex::products() const {
    QList<Product> out;
    out.reserve(shown_);
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (!hidden(i)) out.append(entries_[i].product);
    return out;
}

std::optional<qsizetype> CatalogIndex::positionOf(const QString& code) const {
    const auto found = byCode_.constFind(code);
    if (found == byCode_.cend()) return std::nullopt;
    // The hash may point to an entry this copy hides, so the walk goes on from there to the first
    // shown one; usually it stops at once.
    return shownWithCode(code, *found);
}

std::optional<qsizetype> CatalogIndex::shownWithCode(const QString& code, qsizetype from) const {
    for (qsizetype i = from; i < entries_.size(); ++i)
        if (!hidden(i) && entries_[i].product.code == code) return i;
    return std::nullopt;
}

QList<qsizetype> CatalogIndex::search(const QString& query) const {
    const QString folded = searchableText(query);
    QList<qsizetype> found;
    if (folded.isEmpty()) {
        found.reserve(shown_);
        for (qsizetype i = 0; i < entries_.size(); ++i)
            if (!hidden(i)) found.append(i);
        return found;
    }
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (!hidden(i) && matches(entries_[i].product, entries_[i].folded, folded)) found.append(i);
    }
    return found;
}

std::optional<qsizetype> CatalogIndex::exactMatch(const QString& text) const {
    const QString query = text.trimmed();
    // Two forms are needed: the hashes hold codes as stored and take the trimmed text, while the
    // match test takes the folded one.
    const QString folded = searchableText(text);
    if (folded.isEmpty()) return std::nullopt;
    std::optional<qsizetype> first;
    if (const auto code = byCode_.constFind(query); code != byCode_.cend()) first = *code;
    if (const auto barcode = byBarcode_.constFind(query); barcode != byBarcode_.cend())
        first = first ? std::min(*first, *barcode) : *barcode;
    if (!first) return std::nullopt;
    if (!hidden(*first) && matches(entries_[*first].product, entries_[*first].folded, folded)) return first;
    // The first product with that code is left out here, or the search does not find it (its code
    // differs in case from the text): a later one may be, so ask the search itself.
    for (const qsizetype position : search(text)) {
        const Product& product = entries_[position].product;
        if (product.code == query || product.barcode == query) return position;
    }
    return std::nullopt;
}

std::optional<std::pair<Product, qint64>> CatalogIndex::readWeightLabel(const QString& text) const {
    const auto label = weightLabel(text);
    if (!label) return std::nullopt;
    const auto position = positionOf(label->first);
    if (!position) return std::nullopt;
    const Product& product = entries_[*position].product;
    if (product.unit == ProductUnit::kilogram) return std::pair{product, label->second};
    // Only a list with repeated codes gets here: the first kilogram product of that code.
    for (auto later = shownWithCode(label->first, *position + 1); later;
         later = shownWithCode(label->first, *later + 1)) {
        const Product& next = entries_[*later].product;
        if (next.unit == ProductUnit::kilogram) return std::pair{next, label->second};
    }
    return std::nullopt;
}

CatalogIndex CatalogIndex::filtered(const std::function<bool(const Product&)>& keep) const {
    CatalogIndex out = *this;
    // The copy starts with this index's number but may offer other products, so it needs its own.
    out.revision_ = nextRevision();
    if (out.hidden_.isEmpty()) out.hidden_.resize(entries_.size());
    bool leftOut = false;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        // Entries already hidden stay hidden without asking keep, so filtering a filtered index
        // narrows it further.
        if (hidden(i) || keep(entries_[i].product)) continue;
        out.hidden_.setBit(i);
        --out.shown_;
        leftOut = true;
    }
    // Goes back to the empty form when nothing is left out, so lookups skip the bit test.
    if (!leftOut && hidden_.isEmpty()) out.hidden_.clear();
    return out;
}
