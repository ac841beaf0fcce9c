// Leaves a receipt on each roll width as PDF for a look (pdftoppm -png).

#include "ui/register/cash/fixture.h"

#include <QDir>

// Builds a completed sale record by hand, without a till or a window, and renders it to one PDF
// per width. The document is created once and the width is given only when rendering, so both
// files come from the same content.
TEST(PrintableDocument, ReceiptSamples) {
    const QString setting = qEnvironmentVariable("PDV_SHOTS");
    const QString folder = setting == "1" ? "/tmp/pdv-shots" : setting;
    QDir().mkpath(folder);
    // The lines mix piece and kilogram products, a discount on one line, a long product name and a
    // further discount on the whole sale, with a payment split between Pix and cash.
    SaleRecord record{
        .sale = {.number = 12,
                 .status = SaleStatus::completed,
                 .lines = {{.product = pieceProduct("1", "Pão francês", 75), .quantity = 2},
                           {.product = kiloProduct("2", "Queijo minas", 4990), .quantity = 500, .discount = 95},
                           {.product = pieceProduct("3", "Bolo de cenoura com cobertura de chocolate", 3200),
                            .quantity = 1}},
                 .discountCents = 50},
        .session = 1,
        .at = Moment(QDate(2024, 3, 5), QTime(14, 7)),
        .attempt = PaymentAttempt{.method = PaymentMethod::cash, .status = PaymentStatus::approved, .change = 500},
        .receipts = {{.amount = 500, .method = PaymentMethod::pix}, {.amount = 2000, .method = PaymentMethod::cash}}};
    const PrintableDocument receipt = PrintableDocument::receipt(record, "Padaria Pão Dourado");
    for (int width : {58, 80}) {
        QFile file(QStringLiteral("%1/receipt-%2.pdf").arg(folder).arg(width));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(receipt.render(width));
    }
}
