#include "pos/catalog.h"

#include <gtest/gtest.h>

namespace {

QList<Product> catalogue() {
    return {
        Product{.code = "5101", .name = "Pão francês", .price = 1990, .unit = ProductUnit::kilogram},
        Product{.code = "pad-encomenda", .name = "Encomenda", .price = 0, .unit = ProductUnit::service},
        Product{.code = "1001", .name = "Sonho", .price = 350, .barcode = "7891000"},
        Product{.code = "PAD-9", .name = "Água com gás", .price = 400, .unit = ProductUnit::liter},
        Product{.code = "5101", .name = "Pão de queijo", .price = 4990, .unit = ProductUnit::kilogram},
    };
}

QStringList codesOf(const QList<Product>& products) {
    QStringList out;
    for (const Product& p : products) out << p.code + ":" + p.name;
    return out;
}

TEST(SearchCatalog, EmptyQueryAnswersTheGivenList) {
    const QList<Product> products = catalogue();
    for (const QString& query : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")}) {
        const QList<Product> found = searchCatalog(query, products);
        EXPECT_EQ(found.constData(), products.constData()) << query.toStdString();
    }
}

TEST(SearchCatalog, FoldsQueryAndNameButNotCodesOrBarcodes) {
    const QList<Product> products = catalogue();
    const struct {
        QString query;
        QStringList found;
    } cases[] = {
        {QStringLiteral(" PÃO "), {"5101:Pão francês", "5101:Pão de queijo"}},
        {QStringLiteral("frances"), {"5101:Pão francês"}},
        {QStringLiteral("FRANCÊS"), {"5101:Pão francês"}},
        {QStringLiteral("agua com gas"), {"PAD-9:Água com gás"}},
        {QStringLiteral("pad"), {"pad-encomenda:Encomenda"}},  // "PAD-9" is not lower-cased
        {QStringLiteral("7891"), {"1001:Sonho"}},
        {QStringLiteral("51"), {"5101:Pão francês", "5101:Pão de queijo"}},
        {QStringLiteral("cha"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codesOf(searchCatalog(c.query, products)), c.found) << c.query.toStdString();
}

TEST(ReadWeightLabel, ReadsKilogramProductAndGrams) {
    const QList<Product> products = catalogue();
    const auto label = readWeightLabel(QStringLiteral("2051010002506"), products);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->first.name, QStringLiteral("Pão francês"));  // first of the two with that code
    EXPECT_EQ(label->second, 250);
}

TEST(ReadWeightLabel, RefusesAnythingElse) {
    QList<Product> products = catalogue();
    products.append(Product{.code = "1001", .name = "Bolo", .price = 100});
    for (const QString& text : {
             QStringLiteral("2051010002507"),    // wrong check digit
             QStringLiteral("2051010000007"),    // zero grams, right check digit
             QStringLiteral("2010010002503"),    // piece product, right check digit
             QStringLiteral("2099990002505"),    // unknown code, right check digit
             QStringLiteral("205101000250"),     // 12 digits
             QStringLiteral("20510100025060"),   // 14 digits
             QStringLiteral("2151010002503"),    // prefix 21, right check digit
             QStringLiteral("2051010002506\n"),  // trailing line feed
             QStringLiteral(" 2051010002506"), QStringLiteral("20510100025a6"),
             QString::fromUtf8("205101000250٦"),  // Arabic-Indic six
         })
        EXPECT_FALSE(readWeightLabel(text, products)) << text.toStdString();
}

}  // namespace
