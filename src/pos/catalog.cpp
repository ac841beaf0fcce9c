#include "pos/catalog.h"

#include <QRegularExpression>

#include <array>

namespace {

struct Accent {
    QRegularExpression pattern;
    QString letter;
};

const std::array<Accent, 6>& accents() {
    static const std::array<Accent, 6> table{{
        {QRegularExpression(QStringLiteral("[àáâãä]")), QStringLiteral("a")},
        {QRegularExpression(QStringLiteral("[èéêë]")), QStringLiteral("e")},
        {QRegularExpression(QStringLiteral("[ìíîï]")), QStringLiteral("i")},
        {QRegularExpression(QStringLiteral("[òóôõö]")), QStringLiteral("o")},
        {QRegularExpression(QStringLiteral("[ùúûü]")), QStringLiteral("u")},
        {QRegularExpression(QStringLiteral("ç")), QStringLiteral("c")},
    }};
    return table;
}

QString searchable(const QString& text) {
    QString folded = text.trimmed().toLower();
    for (const Accent& accent : accents()) folded.replace(accent.pattern, accent.letter);
    return folded;
}

bool checkDigitMatches(QStringView digits) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += digits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == digits[12].digitValue();
}

}  // namespace

QList<Product> searchCatalog(const QString& query, const QList<Product>& products) {
    const QString folded = searchable(query);
    if (folded.isEmpty()) return products;
    QList<Product> found;
    for (const Product& product : products) {
        if (product.code.contains(folded) || product.barcode.contains(folded) ||
            searchable(product.name).contains(folded))
            found.append(product);
    }
    return found;
}

std::optional<std::pair<Product, qint64>> readWeightLabel(const QString& text,
                                                          const QList<Product>& products) {
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression label(QRegularExpression::anchoredPattern(QStringLiteral("20[0-9]{11}")));
    if (!label.match(text).hasMatch() || !checkDigitMatches(text)) return std::nullopt;
    const QString code = text.mid(2, 4);
    const qint64 quantity = text.mid(6, 6).toLongLong();
    if (quantity <= 0) return std::nullopt;
    for (const Product& product : products) {
        if (product.unit == ProductUnit::kilogram && product.code == code)
            return std::pair{product, quantity};
    }
    return std::nullopt;
}
