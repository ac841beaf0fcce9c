/*
 * Pins down product search, the reading of weight labels, and an index that has to give the same
 * answers. The free functions searchCatalog and readWeightLabel are first held to literal results;
 * the index is then compared with them on the same products, so a change in the free functions
 * also moves what the index must answer. Index searches return positions, which codesOf looks up
 * and turns into "code:name" strings for comparison. The last test reaches the index through the
 * back office controller, including a restored snapshot.
 */
#include "pos/catalog.h"
#include "pos/controller.h"
#include "pos/management.h"

#include <gtest/gtest.h>

namespace {

// One list holds the awkward cases: two kilogram products share code 5101, one code starts with
// lower-case "pad" and another with upper-case "PAD", names carry accents, and a single product
// has a barcode. The order matters, because tests rely on which 5101 comes first.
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

// Positions are resolved through the index passed in, so search results have to be paired with the
// index that produced them; a filtered copy numbers its products anew.
QStringList codesOf(const CatalogIndex& index, const QList<qsizetype>& positions) {
    QList<Product> products;
    for (qsizetype position : positions) products.append(index.product(position));
    return codesOf(products);
}

TEST(SearchCatalog, EmptyQueryAnswersTheGivenList) {
    const QList<Product> products = catalogue();
    for (const QString& query : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")}) {
        // The pointers are compared, not the contents: a blank query has to hand back the same
        // shared storage, so a result that was rebuilt product by product would fail although it
        // looked equal.
        const QList<Product> found = searchCatalog(query, products);
        EXPECT_EQ(found.constData(), products.constData()) << query.toStdString();
    }
}

// The query is trimmed, lower-cased and freed of accents, and so is the name, but codes and
// barcodes are compared as stored. " PÃO " becomes "pao" and meets both folded "pao ..." names.
// Matching looks inside the text, which is why "frances" finds "Pão francês".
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
    // The label holds 20, the product code 5101, digits giving 250 grams and a final check digit
    // computed as in EAN-13. The odd places add up to 2+5+0+0+0+5 = 12 and the even ones to
    // 0+1+1+0+2+0 = 4; 12 + 3×4 = 24, and 6 more reach a multiple of ten.
    const auto label = readWeightLabel(QStringLiteral("2051010002506"), products);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->first.name, QStringLiteral("Pão francês"));  // first of the two with that code
    EXPECT_EQ(label->second, 250);
}

TEST(ReadWeightLabel, RefusesAnythingElse) {
    QList<Product> products = catalogue();
    // Code 1001 now belongs to two products, neither sold by the kilogram, so looking further down
    // the list for that code must not rescue the label either.
    products.append(Product{.code = "1001", .name = "Bolo", .price = 100});
    // Where a sample is meant to fail for its content, its check digit is right, so the refusal
    // cannot come from the checksum. For 2010010002503 the sum is 8 + 3×3 = 17, which 3 completes
    // to 20. The Arabic-Indic six has the correct value too and is refused for not being an ASCII
    // digit.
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

TEST(CatalogIndex, AnswersWhatTheFreeFunctionsAnswer) {
    QList<Product> products = catalogue();
    // Outer spaces, a letter with both cedilla and tilde, and upper case with an accent put the
    // folding of names under strain; the barcode "0051" contains the query "51" away from its
    // start.
    products.append(Product{.code = "7001", .name = "  Ç̃ãozinho ÍNDIO ", .price = 100, .barcode = "0051"});
    const CatalogIndex index(products);
    for (const QString& query :
         {QString(), QStringLiteral(" PÃO "), QStringLiteral("frances"), QStringLiteral("agua com gas"),
          QStringLiteral("pad"), QStringLiteral("PAD"), QStringLiteral("7891"), QStringLiteral("51"),
          QStringLiteral("çaozinho indio"), QStringLiteral("caozinho"), QStringLiteral("cha")})
        EXPECT_EQ(codesOf(index, index.search(query)), codesOf(searchCatalog(query, products)))
            << query.toStdString();
    for (const QString& text : {QStringLiteral("2051010002506"), QStringLiteral("2010010002503"),
                                QStringLiteral("2051010002507")}) {
        const auto fromIndex = index.readWeightLabel(text);
        const auto fromList = readWeightLabel(text, products);
        // An assertion rather than an expectation, since the lines below dereference both results
        // and must not run when one of them is empty.
        ASSERT_EQ(bool(fromIndex), bool(fromList)) << text.toStdString();
        if (fromIndex) {
            EXPECT_EQ(fromIndex->first.name, fromList->first.name);
            EXPECT_EQ(fromIndex->second, fromList->second);
        }
    }
    // A kilogram product behind a piece product of the same code is still found, as in the list.
    const QList<Product> repeated{Product{.code = "5101", .name = "Peça", .price = 1},
                                  Product{.code = "5101", .name = "Quilo", .price = 1, .unit = ProductUnit::kilogram}};
    ASSERT_TRUE(CatalogIndex(repeated).readWeightLabel(QStringLiteral("2051010002506")));
    EXPECT_EQ(CatalogIndex(repeated).readWeightLabel(QStringLiteral("2051010002506"))->first.name, "Quilo");

    // The predicate says what stays. The copy keeps the original order, and the expected names
    // show the service product alone missing.
    const CatalogIndex offered = index.filtered([](const Product& p) { return p.unit != ProductUnit::service; });
    EXPECT_EQ(codesOf(offered.products()),
              QStringList({"5101:Pão francês", "1001:Sonho", "PAD-9:Água com gás", "5101:Pão de queijo",
                           "7001:  Ç̃ãozinho ÍNDIO "}));
    // The expected side searches the filtered list, not the original one, because the copy has to
    // behave like an index built from just those products.
    EXPECT_EQ(codesOf(offered, offered.search("o")), codesOf(searchCatalog("o", offered.products())));
    // Left out, the first product of a code gives way to the next one of that code.
    const CatalogIndex quilo = CatalogIndex(repeated).filtered([](const Product& p) { return p.name != "Peça"; });
    EXPECT_EQ(quilo.size(), 1);
    ASSERT_TRUE(quilo.positionOf("5101"));
    EXPECT_EQ(quilo.product(*quilo.positionOf("5101")).name, "Quilo");
    EXPECT_EQ(quilo.readWeightLabel(QStringLiteral("2051010002506"))->first.name, "Quilo");
    // The opposite choice: with the kilogram product left out, the piece product remains under
    // 5101 and the label has nothing to match.
    EXPECT_FALSE(CatalogIndex(repeated)
                     .filtered([](const Product& p) { return p.name != "Quilo"; })
                     .readWeightLabel(QStringLiteral("2051010002506")));
}

// What a scan finds is the first product the search lists whose code or barcode is the text, also
// after products change their barcodes in place.
TEST(CatalogIndex, AnExactMatchIsTheFirstTheSearchListsWithThatCodeOrBarcode) {
    // Slow but plain definition of an exact match, used as the yardstick: walk the search results
    // in order and take the first whose code or barcode equals the trimmed text, case included.
    // For "A1" the search folds the query to "a1", which misses the code of product 0 but is found
    // in the name "Outro a1", so the answer is position 1. For "a1" the same product is listed,
    // yet its code differs in case and nothing matches.
    const auto reference = [](const CatalogIndex& index, const QString& text) -> std::optional<qsizetype> {
        for (const qsizetype position : index.search(text)) {
            const Product& product = index.product(position);
            if (product.code == text.trimmed() || product.barcode == text.trimmed()) return position;
        }
        return std::nullopt;
    };
    CatalogIndex index({
        Product{.code = "A1", .name = "Sem busca pelo código", .price = 1, .barcode = "111"},
        Product{.code = "A1", .name = "Outro a1", .price = 1},  // same code, found through its name
        Product{.code = "22", .name = "Bolo", .price = 1, .barcode = "789"},
        Product{.code = "789", .name = "Torta", .price = 1, .barcode = "333"},  // code of one, barcode of another
        Product{.code = "44", .name = "Pão", .price = 1, .barcode = "111"},
    });
    const QStringList texts{"A1", "a1", "22", " 22 ", "789", "111", "333", "44", "2", "999"};
    // The index is captured by reference, so each call checks its present state, also after it has
    // been reassigned to a filtered copy.
    const auto agree = [&](const char* when) {
        for (const QString& text : texts)
            EXPECT_EQ(index.exactMatch(text), reference(index, text)) << when << " " << text.toStdString();
    };
    agree("as built");
    // A product whose code is already known is replaced at its position, and its old barcode must
    // stop matching. "789" answered position 2 through this barcode before; afterwards it answers
    // position 3, whose code it is.
    index.put(Product{.code = "22", .name = "Bolo", .price = 1, .barcode = "555"});   // 789 now only a code
    index.put(Product{.code = "A1", .name = "Sem busca pelo código", .price = 1});   // 111 moves to 44
    index.put(Product{.code = "44", .name = "Pão", .price = 1, .barcode = "333"});   // behind 789's
    // An unknown code is appended, here at position 5, behind the five products the index was
    // built with.
    index.put(Product{.code = "9", .name = "Novo", .price = 1, .barcode = "999"});
    agree("after changes");
    // A copy that leaves products out answers among the others: 789 is then only 22's old barcode.
    const CatalogIndex both = index;
    index = both.filtered([](const Product& product) { return product.code != "789" && product.code != "44"; });
    agree("filtered");
    EXPECT_EQ(index.exactMatch("333"), std::nullopt);
    // Going back to the unfiltered copy shows that filtering left it untouched.
    index = both;
    // 111 first moved from the first product to 44, and then 44 took 333 instead, so no product
    // holds it any more.
    EXPECT_EQ(index.exactMatch("111"), std::nullopt);
    EXPECT_EQ(index.exactMatch(" "), std::nullopt);  // not the products without a barcode
    EXPECT_EQ(index.exactMatch("999"), std::optional<qsizetype>(5));
}

TEST(CatalogIndex, TheBackOfficeKeepsItsIndexWithEveryProductChange) {
    PosController pos(QStringLiteral("Ana"));
    ManagementController management(pos, {Product{.code = "1", .name = "Pão doce", .price = 500},
                                           Product{.code = "2", .name = "Café", .price = 400}});
    const auto found = [&](const QString& query) { return codesOf(management.catalog(), management.catalog().search(query)); };
    EXPECT_EQ(found("pao"), QStringList{"1:Pão doce"});

    // This is a separate copy of the product; the catalogue changes when saveProduct succeeds, not
    // when the name is assigned here.
    Product renamed = management.products().first();
    renamed.name = QStringLiteral("Sonho");
    // The flag is true for a code already in the catalogue and false for a new one. After the
    // rename "pao" must no longer find product 1, so the old folded name has to leave the index
    // together with the old product.
    ASSERT_TRUE(management.saveProduct(renamed, true));
    ASSERT_TRUE(management.saveProduct(Product{.code = "3", .name = "Pão na chapa", .price = 700}, false));
    EXPECT_EQ(found("pao"), QStringList{"3:Pão na chapa"});
    EXPECT_EQ(found(""), QStringList({"1:Sonho", "2:Café", "3:Pão na chapa"}));  // an edit keeps its place

    // A restored workspace brings its own catalogue.
    PosController otherPos(QStringLiteral("Ana"));
    // Starting from an empty catalogue makes sure that whatever the search finds below came in
    // with the snapshot.
    ManagementController other(otherPos, {});
    other.restore(management.snapshot());
    EXPECT_EQ(codesOf(other.catalog(), other.catalog().search("pao")), QStringList{"3:Pão na chapa"});
    EXPECT_EQ(codesOf(other.catalog().products()), codesOf(other.products()));
}

}  // namespace
