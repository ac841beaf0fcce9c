/*
 * Follows a printable document from the lines it is built with, through page size and PDF, to the
 * preview dialog that prints or saves it; text exports are covered at the end. Printing goes to an
 * installed PrintGateway, or to the platform's dialogs when there is none, and either way the
 * outcome is shown in the preview and logged in the management controller. Saving a file asks for
 * a path and logs no print attempt. showDocument returns only after the preview closes, so its
 * handler is registered beforehand.
 */
#include "fixture.h"

#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/status_pill.h"

#include <QPushButton>
#include <QRegularExpression>

namespace {

// Fixed, so the date line of a receipt can be compared as text.
const Moment saleMoment(QDate(2024, 3, 5), QTime(14, 7));

// A completed sale of two lines with known sums: 2 × 75 = 150, and 500 g at 4990 a kilo = 2495,
// less 95 = 2400. That makes 2550 before the sale discount. The receipts are taken as given and
// need not add up to it.
SaleRecord sampleRecord(qint64 saleDiscount, std::optional<PaymentAttempt> attempt,
                        QList<PaymentReceipt> receipts) {
    const QList<SaleLine> lines{
        {.product = pieceProduct("1", "Pão francês", 75), .quantity = 2},
        {.product = kiloProduct("2", "Queijo minas", 4990), .quantity = 500, .discount = 95},
    };
    return SaleRecord{.sale = {.number = 12,
                               .status = SaleStatus::completed,
                               .lines = lines,
                               .discountCents = saleDiscount},
                      .session = 1,
                      .at = saleMoment,
                      .attempt = attempt,
                      .receipts = std::move(receipts)};
}

// For tests of page size, where only the number and length of the lines matter.
PrintableDocument rollOf(QStringList lines) {
    return {.fileName = "rolo", .title = "Rolo", .lines = std::move(lines)};
}

// Records each print request and answers as told.
class RecordingGateway : public PrintGateway {
  public:
    // Succeeds unless a test puts in its own function, which may throw to play a failing printer
    // or look at the dialog while the job runs.
    std::function<bool(QWidget*)> answer = [](QWidget*) { return true; };
    QList<int> widths;

    bool printDocument(QWidget* context, const PrintableDocument&, int width) override {
        // Noted before the answer is asked for, so a request that then fails is counted too.
        widths.append(width);
        return answer(context);
    }
};

// Installs a gateway for one scope and sets it back to null at the end, so that later tests print
// through the platform's dialogs again. The gateway is not owned: declare it first, so that it is
// destroyed after this object.
class InstalledGateway {
  public:
    explicit InstalledGateway(PrintGateway* gateway) { setPrintGateway(gateway); }
    ~InstalledGateway() { setPrintGateway(nullptr); }
};

using DocumentsTest = CashFixture;

TEST(PrintableDocument, ReceiptListsLinesDiscountTotalPaymentsAndTheAttemptsChange) {
    // 2500 handed over for the 2000 due in cash, the other 500 being paid by Pix, leaves 500 in
    // change.
    const PaymentAttempt attempt{
        .method = PaymentMethod::cash, .status = PaymentStatus::approved, .tendered = 2500, .change = 500};
    const PrintableDocument receipt = PrintableDocument::receipt(
        sampleRecord(
            50, attempt,
            {{.amount = 500, .method = PaymentMethod::pix}, {.amount = 2000, .method = PaymentMethod::cash}}),
        "Padaria Modelo");
    EXPECT_EQ(receipt.fileName, "venda-12");
    EXPECT_EQ(receipt.title, "Comprovante #0012");
    EXPECT_FALSE(receipt.fullPage);
    // Line amounts are printed after their own discount, so the cheese reads R$ 24,00. The sale
    // discount has a line of its own: 2550 − 50 = 2500. Payments keep the order of the receipts.
    EXPECT_EQ(receipt.lines,
              QStringList({"Padaria Modelo", "05/03/2024 14:07", "2 un Pão francês · R$ 1,50",
                           "0,5 kg Queijo minas · R$ 24,00", "Desconto R$ 0,50", "Total R$ 25,00",
                           "Pix R$ 5,00", "Dinheiro R$ 20,00", "Troco R$ 5,00"}));

    // Without a sale discount and without an attempt: the change stored on a receipt is not printed.
    const PrintableDocument plain = PrintableDocument::receipt(
        sampleRecord(0, std::nullopt, {{.amount = 2550, .method = PaymentMethod::cash, .change = 300}}),
        "Padaria");
    // Skips the store, the moment and the two items. What remains shows that a zero discount gets
    // no line.
    EXPECT_EQ(plain.lines.mid(4), QStringList({"Total R$ 25,50", "Dinheiro R$ 25,50"}));
}

TEST(PrintableDocument, FiscalPrintUsesTheRollOnlyForTheConsumerModel) {
    PosController pos("Ana");
    ManagementController management(pos, {});
    FiscalDocument document{.id = 3,
                            .sale = 12,
                            .lines = {{.product = pieceProduct("1", "Café", 500), .quantity = 1}},
                            .total = 500};
    // One document is reused with only its model changed, so a difference in page or title can
    // come from nothing else.
    for (FiscalModel model : {FiscalModel::consumer, FiscalModel::goods, FiscalModel::service}) {
        document.model = model;
        const PrintableDocument print = PrintableDocument::fiscal(document, management);
        EXPECT_EQ(print.fullPage, model != FiscalModel::consumer);
        EXPECT_EQ(print.title, "Modelo " + fiscalModelLabel(model));
        EXPECT_EQ(print.fileName, document.reference());
    }
    document.model = FiscalModel::goods;
    // The five lines that open the document with or without a recipient. Comparing against this
    // list plus the rest also fixes the order.
    const QStringList common{"Emitente de demonstração", "Fortaleza · CE", document.reference(),
                             "Venda #0012", "Pendente"};
    EXPECT_EQ(PrintableDocument::fiscal(document, management).lines,
              common + QStringList({"1 un Café · R$ 5,00", "Total R$ 5,00"}));
    // The recipient goes between the status and the items; without one there is no line for it,
    // not even an empty one.
    document.recipient = "Cliente Exemplo";
    EXPECT_EQ(PrintableDocument::fiscal(document, management).lines,
              common + QStringList({"Cliente Exemplo", "1 un Café · R$ 5,00", "Total R$ 5,00"}));
}

TEST(PrintableDocument, RollHeightFollowsTheEstimatedRows) {
    // Points in a millimetre, 72 to the inch of 25.4 mm, since page formats are measured in
    // points.
    const double mm = 72.0 / 25.4;
    struct Case {
        int width;
        int lines;
        int characters;
        double heightMm;
    };
    // The heights follow 32 mm plus 5 mm a row, kept between 70 and 270. Ten lines of two rows
    // give 32 + 20 × 5 = 132, and ten of one row give 82. Three rows would be 47 and are raised to
    // 70; sixty would be 332 and are cut to 270.
    const Case cases[] = {
        {58, 10, 30, 132},  // two rows each
        {58, 10, 24, 132},  // exactly a row's worth still takes a second row
        {58, 10, 23, 82},  {80, 10, 36, 132}, {72, 10, 35, 82},  // any width but 58 sets 36 characters a row
        {80, 3, 5, 70},                                          // clamped up
        {80, 60, 5, 270},                                        // clamped down
        {80, 1, 0, 70},                                          // an empty line counts one row
    };
    for (const Case& c : cases) {
        const PageFormat format = rollOf(QStringList(c.lines, QString(c.characters, 'x'))).formatFor(c.width);
        SCOPED_TRACE(testing::Message() << c.width << " mm, " << c.lines << " x " << c.characters);
        EXPECT_NEAR(format.width, c.width * mm, 1e-9);
        EXPECT_NEAR(format.height, c.heightMm * mm, 1e-9);
        // 4 mm in points, the same on all four sides.
        EXPECT_NEAR(format.marginLeft, 11.34, 0.01);
        EXPECT_EQ(format.marginTop, format.marginLeft);
        EXPECT_EQ(format.marginRight, format.marginLeft);
        EXPECT_EQ(format.marginBottom, format.marginLeft);
    }
    // Sixty lines reach the upper limit on a roll. A full page ignores both them and the width
    // asked for: it stays A4, 210 × 297 mm, with margins of 20 mm.
    PrintableDocument a4 = rollOf(QStringList(60, "x"));
    a4.fullPage = true;
    for (int width : {58, 80}) {
        const PageFormat format = a4.formatFor(width);
        EXPECT_NEAR(format.width, 595.28, 0.01);
        EXPECT_NEAR(format.height, 841.89, 0.01);
        EXPECT_NEAR(format.marginLeft, 56.69, 0.01);
        EXPECT_NEAR(format.marginBottom, 56.69, 0.01);
    }
}

TEST(PrintableDocument, PdfRepeatsTheHeaderOnEveryPageAndPrintsPlainSigns) {
    if (!hasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    QStringList lines;
    // With the two lines added below, 82 rows would need 442 mm. The roll stops at 270, so the
    // text has to run on to further pages.
    for (int i = 1; i <= 80; ++i) lines.append(QStringLiteral("Linha %1").arg(i));
    // These two lines carry the characters under test: the sign money() puts before a negative
    // amount, and a no-break space. In the PDF they must come out as a plain hyphen and a plain
    // space.
    lines.append(QStringLiteral("Diferença ") + money(-250));
    lines.append(QStringLiteral("Troco") + QChar(0x00A0) + QStringLiteral("R$ 1,00"));
    const PrintableDocument document{.fileName = "caixa-7", .title = "Fechamento #0007", .lines = lines};
    const QByteArray pdf = document.render(58);
    ASSERT_TRUE(pdf.startsWith("%PDF"));

    const QString info = popplerOutput("pdfinfo", pdf);
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Fechamento #0007"))) << info.toStdString();
    const QSizeF page = pdfPageSize(pdf);
    EXPECT_NEAR(page.width(), 58 * 72 / 25.4, 0.5);
    EXPECT_NEAR(page.height(), 270 * 72 / 25.4, 0.5);
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    EXPECT_GE(pages, 2);

    QStringList texts = popplerOutput("pdftotext", pdf).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so splitting leaves an empty piece after the last
    // one. It has to go before the pieces are compared with the page count.
    if (texts.last().trimmed().isEmpty()) texts.removeLast();
    ASSERT_EQ(texts.size(), pages);
    for (const QString& page : texts) {
        // simplified() turns line breaks and runs of spaces into single spaces, so only the words
        // of the header and their order matter. "Linha" after it shows that the content follows
        // directly.
        EXPECT_TRUE(page.simplified().startsWith("Fechamento #0007 DEMONSTRAÇÃO · SEM VALOR FISCAL Linha"))
            << page.toStdString();
    }
    const QString all = texts.join(QLatin1Char('\n'));
    // The line break is part of the search, since "Linha 1" alone would also be found in "Linha
    // 10".
    EXPECT_TRUE(all.contains("Linha 1\n")) << all.toStdString();
    EXPECT_TRUE(all.contains("Linha 80\n"));
    EXPECT_TRUE(all.contains("Diferença -R$ 2,50"));
    EXPECT_TRUE(all.contains("Troco R$ 1,00"));
    EXPECT_FALSE(all.contains(QChar(0x2212)));
}

TEST_F(DocumentsTest, PrintOutcomesAreShownAndLoggedUnderTheStem) {
    FakePlatformDialogs dialogs;
    const PrintableDocument receipt =
        PrintableDocument::receipt(sampleRecord(0, std::nullopt, {}), "Padaria");

    struct Case {
        bool confirmed;
        bool fails;
        QString outcome;
    };
    const Case cases[] = {
        {true, false, "Enviado para impressão"},
        {false, false, "Impressão cancelada"},
        {true, true, "Falha na impressão. Tente novamente ou baixe o PDF."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome.toStdString());
        dialogs.printConfirmed = c.confirmed;
        RecordingGateway failing;
        // An exception from the gateway must end as a message in the preview and not leave the
        // dialog.
        failing.answer = [](QWidget*) -> bool { throw FormatError("sem impressora"); };
        // Filled only for the failing case, so the other two reach the platform's dialogs. It is
        // declared after the gateway and therefore uninstalled before the gateway is destroyed.
        std::optional<InstalledGateway> installed;
        if (c.fails) installed.emplace(&failing);
        onNextModal([&](QWidget* modal) {
            EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Comprovante #0012");
            clickButton(modal, "Imprimir");
            EXPECT_EQ(outcomeOf(modal), c.outcome);
            EXPECT_TRUE(modal->isVisible());
            clickButton(modal, "Fechar");
        });
        showDocument(&window, receipt, management);
        ASSERT_FALSE(management.printAttempts().isEmpty());
        // The newest attempt comes first, so each pass finds its own outcome here.
        const json::object attempt = management.printAttempts().first();
        EXPECT_EQ(attempt.at("document").as_string(), "venda-12");
        EXPECT_EQ(QString::fromStdString(std::string(attempt.at("status").as_string())), c.outcome);
    }
    // Cancelled and failed prints are logged as well as the one that was sent.
    EXPECT_EQ(management.printAttempts().size(), 3);

    // The system path: job name, the roll's page and the pages painted on the chosen printer.
    EXPECT_EQ(dialogs.lastJobName, "venda-12");
    const QSizeF page = dialogs.lastPageLayout.pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(page.width(), 80, 0.5);
    // Five lines, store, moment, two items and total, would take 32 + 5 × 5 = 57 mm, so the roll
    // gets its minimum of 70.
    EXPECT_NEAR(page.height(), 70, 0.5);
    EXPECT_NEAR(dialogs.lastPageLayout.margins(QPageLayout::Millimeter).left(), 4, 0.1);
    QFile printed(dialogs.printOutputPath);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray pdf = printed.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    if (hasPoppler()) {
        // Reads the text back from the printed file, to show that the content was painted and not
        // only the page set up.
        EXPECT_TRUE(popplerOutput("pdftotext", pdf).contains("Total R$ 25,50"));
        EXPECT_NEAR(pdfPageSize(pdf).width(), 80 * 72 / 25.4, 0.5);
        EXPECT_NEAR(pdfPageSize(pdf).height(), 70 * 72 / 25.4, 0.5);
    }
}

TEST_F(DocumentsTest, RollWidthStartsAtTheCallersWidthOrTheBackOfficeSetting) {
    RecordingGateway gateway;
    InstalledGateway installed(&gateway);
    const PrintableDocument receipt =
        PrintableDocument::receipt(sampleRecord(0, std::nullopt, {}), "Padaria");
    // The width is part of the button's name, so this works only for the widths that have a chip.
    auto checked = [](QWidget* modal, int width) {
        return modal->findChild<QPushButton*>(QStringLiteral("document-width-%1").arg(width))->isChecked();
    };

    onNextModal([&](QWidget* modal) {
        EXPECT_TRUE(checked(modal, 58));
        EXPECT_FALSE(checked(modal, 80));
        clickButton(modal, "Imprimir");
        clickButton(modal, "80 mm");
        EXPECT_TRUE(checked(modal, 80));
        EXPECT_FALSE(checked(modal, 58));
        clickButton(modal, "Imprimir");
        clickButton(modal, "Fechar");
    });
    showDocument(&window, receipt, management, 58);
    // The first job used the caller's 58 and the second the chip chosen in between, so the width
    // is read anew at each press.
    EXPECT_EQ(gateway.widths, QList<int>({58, 80}));
    EXPECT_EQ(management.printWidth(), 80);  // the chip does not change the setting

    // A station's own width selects no chip and is printed as given.
    onNextModal([&](QWidget* modal) {
        EXPECT_FALSE(checked(modal, 58) || checked(modal, 80));
        clickButton(modal, "Imprimir");
        clickButton(modal, "Fechar");
    });
    showDocument(&window, receipt, management, 72);
    onNextModal([&](QWidget* modal) {
        EXPECT_TRUE(checked(modal, 80));
        clickButton(modal, "Imprimir");
        clickButton(modal, "Fechar");
    });
    // No width given, so the back office setting of 80 applies. It is still 80 although other
    // widths were printed before.
    showDocument(&window, receipt, management);
    EXPECT_EQ(gateway.widths, QList<int>({58, 80, 72, 80}));

    // A full page has no roll width to choose, so the chips are not created at all.
    PrintableDocument a4 = receipt;
    a4.fullPage = true;
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QPushButton*>("document-width-58"), nullptr);
        EXPECT_EQ(modal->findChild<QPushButton*>("document-width-80"), nullptr);
        clickButton(modal, "Fechar");
    });
    showDocument(&window, a4, management);
}

TEST_F(DocumentsTest, PreviewShowsTheLinesAsGivenAndLocksItselfWhileAJobRuns) {
    RecordingGateway gateway;
    InstalledGateway installed(&gateway);
    const PrintableDocument document{
        .fileName = "caixa-1", .title = "Fechamento #0001", .lines = {money(-250), "<b>Motivo</b>"}};
    // Called in the middle of the job, which is the one moment when the busy state of the dialog
    // can be seen.
    gateway.answer = [&](QWidget* modal) {
        for (QPushButton* button : modal->findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        }
        // If this press got through, it would ask the gateway again from inside its own answer.
        // The single width and the single attempt counted below show that it did not.
        clickButton(modal, "Imprimir");  // a second press while busy
        return true;
    };
    onNextModal([&](QWidget* modal) {
        QStringList shown;
        for (QLabel* label : modal->findChild<QWidget*>("document-lines")->findChildren<QLabel*>())
            shown.append(label->text());
        EXPECT_EQ(shown, document.lines);
        EXPECT_EQ(modal->findChild<StatusPill*>()->label(), "Sem valor fiscal");
        clickButton(modal, "Imprimir");
        // The lock ends with the job, so another copy could be printed without opening the preview
        // again.
        EXPECT_TRUE(modal->findChild<QPushButton*>("document-print")->isEnabled());
        clickButton(modal, "Fechar");
    });
    showDocument(&window, document, management);
    EXPECT_EQ(gateway.widths.size(), 1);
    EXPECT_EQ(management.printAttempts().size(), 1);
}

TEST_F(DocumentsTest, SavingThePdfLogsNothingAndClearsTheLastMessage) {
    FakePlatformDialogs dialogs;
    const PrintableDocument receipt =
        PrintableDocument::receipt(sampleRecord(0, std::nullopt, {}), "Padaria");
    const QString target = dialogs.filePath("comprovante.pdf");

    onNextModal([&](QWidget* modal) {
        // A cancelled print leaves a message behind, which gives the following save something to
        // clear.
        dialogs.printConfirmed = false;
        clickButton(modal, "Imprimir");
        EXPECT_EQ(outcomeOf(modal), "Impressão cancelada");

        dialogs.pathToSave = target;
        clickButton(modal, "Baixar PDF");
        EXPECT_EQ(outcomeOf(modal), "");
        EXPECT_EQ(dialogs.lastSuggestedName, "venda-12.pdf");

        // The folder does not exist, so opening the file for writing fails. That is the way to a
        // failed save without touching permissions.
        dialogs.pathToSave = dialogs.filePath("missing-folder/x.pdf");
        clickButton(modal, "Baixar PDF");
        EXPECT_EQ(outcomeOf(modal), "Não foi possível salvar o PDF.");

        dialogs.pathToSave = std::nullopt;  // cancelled: nothing written, no message
        clickButton(modal, "Baixar PDF");
        EXPECT_EQ(outcomeOf(modal), "");
        clickButton(modal, "Fechar");
    });
    showDocument(&window, receipt, management);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
    // Three times asked for a path: one written, one failed, one cancelled.
    EXPECT_EQ(dialogs.saveCalls, 3);
    EXPECT_EQ(management.printAttempts().size(), 1);  // only the cancelled print
}

TEST_F(DocumentsTest, ExportTextWritesUtf8WithoutMarkAndReportsAFailedSave) {
    FakePlatformDialogs dialogs;
    const QString target = dialogs.filePath("vendas.csv");
    dialogs.pathToSave = target;
    exportText(&window, "vendas.csv", "pão;açúcar");
    EXPECT_EQ(dialogs.lastSuggestedName, "vendas.csv");
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The exact bytes are compared, so a byte order mark at the start would fail. The literal is
    // split because the letters "c" and "a" after \xba would otherwise be read as more hexadecimal
    // digits.
    EXPECT_EQ(written.readAll(), QByteArray("p\xc3\xa3o;a\xc3\xa7\xc3\xba"
                                            "car"));

    dialogs.pathToSave = std::nullopt;
    exportText(&window, "vendas.csv", "x");
    // With false no message area is created by asking. Null therefore means that neither the
    // written file nor the cancelled one had anything to report.
    EXPECT_EQ(PosMessageArea::of(&window, false), nullptr);

    dialogs.pathToSave = dialogs.filePath("missing-folder/vendas.csv");
    exportText(&window, "vendas.csv", "x");
    ASSERT_NE(PosMessageArea::of(&window, false), nullptr);
    EXPECT_EQ(PosMessageArea::of(&window, false)->currentText(), "Não foi possível salvar o arquivo.");
}

// The worker export answers done once whatever happens: written, left, refused, or not asked at all
// once its screen was hidden while the text was being made.
TEST_F(DocumentsTest, ExportOnWorkerWritesAwayFromTheScreenAndAlwaysAnswers) {
    FakePlatformDialogs dialogs;
    int answers = 0;
    // Runs one export and waits for its answer, up to 5000 ms in steps of 5. qWait keeps the event
    // loop running, which the dialogs and the answer need. Requiring exactly one more answer also
    // catches an export that answers twice.
    const auto exportAndWait = [&](const QString& text) {
        const int before = answers;
        // The text is captured by value, since the function making it runs away from this thread.
        exportOnWorker(&window, "atendimentos.csv", [text] { return text; }, [&answers] { ++answers; });
        for (int waited = 0; answers == before && waited < 5000; waited += 5) QTest::qWait(5);
        EXPECT_EQ(answers, before + 1);
    };
    const QString target = dialogs.filePath("atendimentos.csv");
    dialogs.pathToSave = target;
    exportAndWait("Atendimento;Mesa\r\n1;\"Sal\u00e3o\"");
    EXPECT_EQ(dialogs.lastSuggestedName, "atendimentos.csv");
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The line break stays as the two characters given and only the accented letter becomes two
    // bytes, so the text is written without any translation.
    EXPECT_EQ(written.readAll(), QByteArray("Atendimento;Mesa\r\n1;\"Sal\xc3\xa3o\""));

    dialogs.pathToSave = std::nullopt;
    exportAndWait("x");
    EXPECT_EQ(PosMessageArea::of(&window, false), nullptr);

    dialogs.pathToSave = dialogs.filePath("missing-folder/atendimentos.csv");
    exportAndWait("x");
    ASSERT_NE(PosMessageArea::of(&window, false), nullptr);
    EXPECT_EQ(PosMessageArea::of(&window, false)->currentText(), "Não foi possível salvar o arquivo.");

    const int asked = dialogs.saveCalls;
    // Hidden before the export starts, so the text is made with no screen left to ask from. The
    // unchanged count shows that no path was requested, while exportAndWait still demands its
    // answer.
    window.hide();
    exportAndWait("x");
    EXPECT_EQ(dialogs.saveCalls, asked);
}

}  // namespace
