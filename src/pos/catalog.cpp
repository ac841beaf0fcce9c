#include "pos/catalog.h"

#include <QRegularExpression>

#include <atomic>

namespace {

// The six accent replacements, one character each, so one pass over the text does them all.
QChar unaccented(QChar c) {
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

bool matches(const Product& product, const QString& folded, const QString& foldedQuery) {
    return product.code.contains(foldedQuery) || product.barcode.contains(foldedQuery) ||
           folded.contains(foldedQuery);
}

bool checkDigitMatches(QStringView digits) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += digits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == digits[12].digitValue();
}

// The code and grams of a valid scale label.
std::optional<std::pair<QString, qint64>> weightLabel(const QString& text) {
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression label(QRegularExpression::anchoredPattern(QStringLiteral("20[0-9]{11}")));
    if (!label.match(text).hasMatch() || !checkDigitMatches(text)) return std::nullopt;
    const qint64 quantity = text.mid(6, 6).toLongLong();
    if (quantity <= 0) return std::nullopt;
    return std::pair{text.mid(2, 4), quantity};
}

}  // namespace

QString searchableText(const QString& text) {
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

quint64 nextRevision() {
    static std::atomic<quint64> last{0};
    return ++last;
}

}  // namespace

void CatalogIndex::assign(const QList<Product>& products) {
    revision_ = nextRevision();
    entries_.clear();
    byCode_.clear();
    entries_.reserve(products.size());
    byCode_.reserve(products.size());
    for (const Product& product : products) append({product, searchableText(product.name)});
}

void CatalogIndex::append(Entry entry) {
    if (!byCode_.contains(entry.product.code)) byCode_.insert(entry.product.code, entries_.size());
    entries_.append(std::move(entry));
}

void CatalogIndex::put(const Product& product) {
    revision_ = nextRevision();
    if (const auto position = positionOf(product.code)) {
        Entry& entry = entries_[*position];
        if (entry.product.name != product.name) entry.folded = searchableText(product.name);
        entry.product = product;
        return;
    }
    append({product, searchableText(product.name)});
}

QList<Product> CatalogIndex::products() const {
    QList<Product> out;
    out.reserve(entries_.size());
    for (const Entry& entry : entries_) out.append(entry.product);
    return out;
}

std::optional<qsizetype> CatalogIndex::positionOf(const QString& code) const {
    const auto found = byCode_.constFind(code);
    if (found == byCode_.cend()) return std::nullopt;
    return *found;
}

QList<qsizetype> CatalogIndex::search(const QString& query) const {
    const QString folded = searchableText(query);
    QList<qsizetype> found;
    if (folded.isEmpty()) {
        found.resize(entries_.size());
        for (qsizetype i = 0; i < found.size(); ++i) found[i] = i;
        return found;
    }
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (matches(entries_[i].product, entries_[i].folded, folded)) found.append(i);
    }
    return found;
}

std::optional<std::pair<Product, qint64>> CatalogIndex::readWeightLabel(const QString& text) const {
    const auto label = weightLabel(text);
    if (!label) return std::nullopt;
    const auto position = positionOf(label->first);
    if (!position) return std::nullopt;
    const Product& product = entries_[*position].product;
    if (product.unit == ProductUnit::kilogram) return std::pair{product, label->second};
    // Only a list with repeated codes gets here: the first kilogram product of that code.
    for (qsizetype i = *position + 1; i < entries_.size(); ++i) {
        const Product& later = entries_[i].product;
        if (later.unit == ProductUnit::kilogram && later.code == label->first) return std::pair{later, label->second};
    }
    return std::nullopt;
}

CatalogIndex CatalogIndex::filtered(const std::function<bool(const Product&)>& keep) const {
    CatalogIndex out;
    out.revision_ = nextRevision();
    out.entries_.reserve(entries_.size());
    for (const Entry& entry : entries_)
        if (keep(entry.product)) out.append(entry);
    return out;
}
