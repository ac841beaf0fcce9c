/*
 * Builds synthetic shop history as snapshot objects written directly, so a year exists without
 * selling each item through the engines. workspaceMap walks the sale numbers once, carrying a
 * clock and a session number, and uses the same number as the id of a sale, its receipt and its
 * fiscal document, so references between the lists agree. Nothing is random: equal arguments give
 * an equal map. stockAndOpenTill then works on live controllers and should get the same
 * extraProducts, so that the codes it stocks name products in the map.
 */
#pragma once

// The workspace of a bakery's year for the benchmarks: about 300 completed sales a day with their
// receipts, fiscal documents, card receivables, closings and audit entries, and optionally a large
// catalogue of generated products.
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/snapshot.h"

#include <array>

// workspaceMap picks these by position, so their order matters: the first is sold by weight
// (quantity 1250), the others by the piece. The list is built once and returned by reference.
inline const QList<Product>& catalogue() {
    static const QList<Product> products = {
        Product{
            .code = "5101", .name = "Pão francês", .price = 1990, .unit = ProductUnit::kilogram, .cost = 875},
        Product{.code = "pad-cafe", .name = "Café coado", .price = 680, .category = ProductCategory::drinks},
        Product{
            .code = "pad-bolo", .name = "Bolo de laranja · fatia", .price = 1050, .barcode = "7890000000017"},
    };
    return products;
}

// The i-th product of a large catalogue: names from a few words, so searches find many or few.
inline Product generatedProduct(int i) {
    // The divisor 12 in i / 12 below must stay the length of this list, so the second word moves
    // on only after each first word has been used.
    static const std::array<const char*, 12> first{"Pão", "Bolo", "Torta", "Café", "Suco", "Biscoito",
                                                   "Sonho", "Rosca", "Queijo", "Doce", "Água", "Chá"};
    // Twelve first words and ten second words give 120 pairs before they repeat; the index at the
    // end of the name keeps it unique.
    static const std::array<const char*, 10> second{"de milho", "integral", "de laranja", "com açúcar",
                                                    "francês", "de coco", "gelado", "especial", "caseiro",
                                                    "de fubá"};
    // Pads to five digits, so codes up to G99999 have equal length and sort in index order.
    const QString code = QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
    // For i = 13 this gives code G00013, "Bolo integral 13", price 100 + 13 * 25 = 425, sold by
    // the piece, barcode 7890100000013. Prices repeat every 97 products and stay between 100 and
    // 2500.
    return Product{.code = code,
                   .name = QString::fromUtf8(first[std::size_t(i) % first.size()]) + QLatin1Char(' ') +
                           QString::fromUtf8(second[std::size_t(i / 12) % second.size()]) +
                           QStringLiteral(" %1").arg(i),
                   .price = 100 + (i % 97) * 25,
                   .category = ProductCategory(i % 4),
                   .unit = i % 50 == 0 ? ProductUnit::kilogram : ProductUnit::piece,
                   .barcode = QStringLiteral("789%1").arg(100000000 + i, 10, 10, QLatin1Char('0'))};
}

// What a shop's store holds beside its history: stock bought to cover what the history sold, some
// of the larger catalogue in stock, and an open till. Made through the engines, so the saver writes
// it as the program does.
inline void stockAndOpenTill(PosController& pos, ManagementController& management, int sales,
                             int extraProducts = 0) {
    // Coffee sells two per sale, which 2 * sales covers, and the 500 on top is what remains.
    // Multiplying by scale() turns whole units into the units quantities are kept in.
    for (const Product& product : catalogue())
        management.adjustStock(product.code, qint64(2 * sales + 500) * product.scale(), QStringLiteral("Compra"),
                               100, true);
    // Stocks every seventh generated product, so 100 extras give 15 with stock and 85 without;
    // zero extras skip the loop.
    for (int i = 0; i < extraProducts; i += 7)
        management.adjustStock(generatedProduct(i).code, 40 * generatedProduct(i).scale(),
                               QStringLiteral("Compra"), 100, true);
    // A till that is already open keeps its session and opening amount.
    if (!pos.session()) pos.openCash(10000);
}

// A bakery's year: about 300 sales a day, one cash session a day, half of the sales paid by card.
inline json::object workspaceMap(int sales, int extraProducts = 0) {
    // Also sets the session length and, further down, the age at which card titles count as
    // settled.
    constexpr int perDay = 300;
    json::array records, receipts, closings, movements, documents, titles, audit, registeredSales,
        registeredReceipts;
    // day is the opening time of the current session; at is the running clock of the sales within
    // it.
    Moment day = Moment::fromDateTime(QDateTime(QDate(2026, 1, 2), QTime(6, 0)));
    Moment at = day;
    qint64 session = 1;
    for (int n = 1; n <= sales; ++n) {
        // True at the first sale of each later day: 301, 601 and so on. The closing must be added
        // before session, day and at change, because it takes the old session's number and the
        // time of its last sale. 100000 sales give 333 closings and leave session 334 open.
        if (n % perDay == 1 && n > 1) {
            const CashSession closed{.number = session, .at = day, .opening = 10000};
            closings.emplace_back(
                closingSnapshot(CashClosing{.session = closed, .at = at, .counted = 10000}));
            ++session;
            day = day.addDays(1);
            at = day;
            movements.emplace_back(movementSnapshot(
                CashMovement{.session = session, .amount = -5000, .reason = "Sangria", .at = day}));
        }
        // 300 steps of about 97 seconds span 8 h 5 min, so a day that opens at 6:00 ends near
        // 14:05 and never runs into the next.
        at = at.addMicroseconds(97'123'457);
        // The last line carries a discount of 50, so it adds 1050 - 50 = 1000 to the total.
        const Sale sale{.number = n,
                        .status = SaleStatus::completed,
                        .lines = {SaleLine{.product = catalogue()[0], .quantity = 1250},
                                  SaleLine{.product = catalogue()[1], .quantity = 2},
                                  SaleLine{.product = catalogue()[2], .quantity = 1, .discount = 50}}};
        // Odd numbers are paid by card and even ones by pix, so only odd sales get a receivable
        // below.
        const bool card = n % 2 == 1;
        const PaymentReceipt receipt{.session = session,
                                     .amount = sale.totalCents(),
                                     .method = card ? PaymentMethod::card : PaymentMethod::pix,
                                     .id = n,
                                     .at = at,
                                     .installments = 1};
        const SaleRecord record{
            .sale = sale,
            .session = session,
            .at = at,
            .attempt = PaymentAttempt{.method = receipt.method, .status = PaymentStatus::approved},
            .receipts = {receipt},
            .operator_ = "Operador de teste"};
        records.emplace_back(recordSnapshot(record));
        receipts.emplace_back(receiptSnapshot(receipt));
        // Lists the sale and its receipt as registered, because the matching document and title
        // are written right here.
        registeredSales.emplace_back(n);
        registeredReceipts.emplace_back(n);

        FiscalDocument document{.id = n,
                                .sale = n,
                                .lines = sale.lines,
                                .total = sale.totalCents(),
                                .status = FiscalStatus::authorized};
        document.events.append(json::object{
            {"status", "Autorizada · teste"}, {"detail", ""}, {"at", json::string(toJson(at.toText()))}});
        documents.emplace_back(document.snapshot());
        if (card) {
            // The receivable is the receipt less 3 percent, in integer arithmetic that drops the
            // fraction: 1050 would give 1018. It falls due 30 days after the sale.
            FinanceTitle title{.id = QStringLiteral("C%1-1").arg(n),
                               .name = "Crédito · 1/1",
                               .amount = receipt.amount * 97 / 100,
                               .due = at.addDays(30),
                               .category = "Recebíveis de cartão",
                               .source = QStringLiteral("Pagamento #%1").arg(n)};
            // Sales older than the last 9000, which is 30 days of them, are settled on their due
            // date. With 100000 sales, 90999 is settled and 91001 is still open; with 9000 or
            // fewer none is.
            if (n < sales - 30 * perDay)
                title.settlements.append(json::object{{"amount", title.amount},
                                                      {"at", json::string(toJson(at.addDays(30).toText()))}});
            titles.emplace_back(title.snapshot());
        }
        audit.emplace_back(json::object{{"action", "Venda concluída"},
                                        {"detail", json::string(toJson("#" + QString::number(n)))},
                                        {"operator", "Operador de teste"},
                                        {"at", json::string(toJson(at.toText()))}});
    }
    // Each counter must lie past the highest number used above, or new records would reuse
    // existing ids. The last day's session is left open and so has no closing.
    json::object pos{
        {"nextSale", sales + 1},
        {"nextSession", session + 1},
        {"nextReceipt", sales + 1},
        {"session", sessionSnapshot(CashSession{.number = session, .at = day, .opening = 10000})},
        {"draft", nullptr},
        {"payment", nullptr},
        {"pending", nullptr},
        {"pendingInstallments", 1},
        {"sales", std::move(records)},
        {"receipts", std::move(receipts)},
        {"draftReceipts", json::array()},
        {"closings", std::move(closings)},
        {"movements", std::move(movements)},
        {"returns", json::array()},
        {"suspended", json::array()},
    };
    // The fixed catalogue comes first, so the products the sales refer to are present even with no
    // extras.
    json::array products;
    for (const Product& product : catalogue()) products.emplace_back(productSnapshot(product));
    for (int i = 0; i < extraProducts; ++i) products.emplace_back(productSnapshot(generatedProduct(i)));
    // Stock starts empty here; stockAndOpenTill adds it through the engine. The arrays are moved
    // in, since a year of records is costly to copy.
    json::object management{
        {"products", std::move(products)},
        {"stock", json::array()},
        {"contacts", json::array()},
        {"documents", std::move(documents)},
        {"titles", std::move(titles)},
        {"prints", json::array()},
        {"audit", std::move(audit)},
        {"vouchers", json::array()},
        {"registeredSales", std::move(registeredSales)},
        {"registeredReceipts", std::move(registeredReceipts)},
        {"reversedReceipts", json::object()},
        {"processedReturns", 0},
        {"postedReversals", 0},
        {"nextTitle", 1},
        {"nextDocument", sales + 1},
        {"manager", false},
        {"issuer", "Padaria Modelo"},
        {"state", "CE"},
        {"city", "Fortaleza"},
        {"device", "Caixa 1"},
        {"operator", "Operador de teste"},
        {"printWidth", 80},
    };
    // The pos and management parts are separate objects because each controller restores from its
    // own.
    return json::object{{"pos", std::move(pos)},
                        {"management", std::move(management)},
                        {"tables", nullptr},
                        {"segment", json::object{{"next", 1}, {"orders", json::array()}}}};
}

