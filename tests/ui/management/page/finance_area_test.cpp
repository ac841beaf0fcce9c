/*
 * Checks how open amounts and state words are derived from a title, then drives the finance screen
 * through its list, forms and statement import. Screen tests act on the shared management object
 * both directly and through widgets, then compare the two sides, so the screen has to follow
 * changes made elsewhere. Amounts are whole cents, while the forms take reais with a decimal
 * comma. Modal answers are queued before the click that opens the form, and values read inside a
 * form are copied out for checking after it closes.
 */
#include "fixture.h"
#include "ui/common/format.h"
#include "ui/common/summary_row.h"
#include "ui/management/management_finance.h"

#include <QFile>
#include <QPushButton>

namespace {

// Due dates carry no time of day, so offsets from the current date give titles that are overdue,
// due today or due later whenever the test runs.
Moment midnight(int daysFromToday) {
    return Moment(QDate::currentDate().addDays(daysFromToday), QTime(0, 0));
}

// WriteOnly alone truncates, so writing the same path again replaces the statement. A failed
// assertion leaves this helper but not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(FinanceTitleState, OpenAmountAndStateWord) {
    const QDate today(2024, 5, 10);
    // Builds a title of 1000 cents. A settlement is added just for a positive payment, so the
    // unpaid cases keep an empty list.
    const auto title = [](qint64 paid, qint64 reversed, QDate due) {
        FinanceTitle t{.id = "M1", .amount = 1000, .due = Moment(due, QTime(0, 0)), .reversed = reversed};
        if (paid > 0) t.settlements.append(json::object{{"amount", paid}, {"at", "2024-05-01T10:00:00.000"}});
        return t;
    };
    // The open amount is the amount less payments and reversals: 1000 - 600 - 400 = 0. A closed
    // title with a reversal is "Baixada por estorno" even if partly paid, and one closed by
    // payment is "Quitada" even past its due date. "Vencida" needs both an open amount and a due
    // date before today.
    struct Case {
        FinanceTitle title;
        qint64 open;
        QString word;
    } cases[] = {
        {title(0, 0, today.addDays(-1)), 1000, "Vencida"},
        {title(0, 0, today), 1000, ""},  // due today is not overdue
        {title(400, 0, today.addDays(-3)), 600, "Vencida"},
        {title(1000, 0, today.addDays(-3)), 0, "Quitada"},
        {title(0, 1000, today.addDays(5)), 0, "Baixada por estorno"},
        {title(600, 400, today), 0, "Baixada por estorno"},
        {title(0, 300, today.addDays(1)), 700, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleOpenAmount(c.title), c.open);
        EXPECT_EQ(titleStateWord(c.title, today), c.word);
    }
}

class FinanceScreen : public OfficeFixture {
  protected:
    // Returns the first title with this name, or null if there is none, so names should be unique
    // within a test.
    FinanceTitlePtr title(const QString& name) {
        for (const FinanceTitlePtr& t : management.titles())
            if (t->name == name) return t;
        return nullptr;
    }
};

TEST_F(FinanceScreen, CashFlowAndEmptyList) {
    open();
    EXPECT_TRUE(panelShows("finance-flow", "Fluxo de caixa"));
    auto* realized = find<SummaryRow>("finance-realized");
    auto* forecast = find<SummaryRow>("finance-forecast");
    ASSERT_TRUE(realized && forecast);
    EXPECT_EQ(realized->labelWidget()->text(), "Realizado");
    EXPECT_EQ(forecast->labelWidget()->text(), "Previsto com contas em aberto");
    EXPECT_TRUE(buttonWithText(&window, "Lançar conta"));
    EXPECT_TRUE(buttonWithText(&window, "Conciliar CSV"));

    EXPECT_TRUE(buttonWithText(&window, "Todas")->isChecked());
    EXPECT_TRUE(buttonWithText(&window, "A pagar"));
    EXPECT_TRUE(buttonWithText(&window, "A receber"));
    EXPECT_TRUE(panelShows("finance-titles", "Nenhuma conta neste filtro."));

    // Figures follow the engine.
    management.createTitle("Aluguel", 150000, true, midnight(3), "Fixas");
    // The title was created after the screen opened, so the forecast must refresh without
    // reopening. The row is looked up again because a refresh may have replaced the earlier
    // widget.
    EXPECT_EQ(find<SummaryRow>("finance-forecast")->amount()->cents(), management.forecastCents());
    // A payable lowers the forecast, hence the minus sign. The fixed figure keeps the comparison
    // above from passing with both sides wrong.
    EXPECT_EQ(management.forecastCents(), -150000);
}

TEST_F(FinanceScreen, RowsShowStateFilterAndTapOnlyWhatIsOpen) {
    // Creation order decides the numbers, M1 to M3, and the list shows the newest first, so the
    // expected rows run from M3 to M1.
    management.createTitle("Luz", 20000, true, midnight(-1), "Contas");
    management.createTitle("Água", 5000, true, midnight(0), "Contas");
    management.createTitle("Evento", 30000, false, midnight(10), "Vendas");
    management.settle(title("Evento"), 30000);
    open();
    const QString today = dateLabel(midnight(0));
    EXPECT_EQ(rows("finance-titles"),
              (QStringList{"Evento | A receber · M3 · " + dateLabel(midnight(10)) + " · Quitada · Vendas",
                           "Água | A pagar · M2 · " + today + " · Contas",
                           "Luz | A pagar · M1 · " + dateLabel(midnight(-1)) + " · Vencida · Contas"}));
    // The trailing figure is the amount still open, not the original one: the settled 30000 shows
    // as zero.
    EXPECT_EQ(listRow("finance-title-M3").trailing, money(0));
    EXPECT_EQ(listRow("finance-title-M1").trailing, money(20000));

    // A settled title does not react; an open one opens the settlement form.
    tapRow("finance-title-M3");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QString formTitle;
    onNextModal([&](QWidget* form) {
        formTitle = qobject_cast<PosDialog*>(form)->titleLabel()->text();
        clickButton(form, "Voltar");
    });
    tapRow("finance-title-M1");
    // The string is set inside the modal handler, so a match proves that the form opened and
    // belongs to the tapped row.
    EXPECT_EQ(formTitle, "Luz");

    click(find("finance-filter-receivable"));
    EXPECT_EQ(rows("finance-titles").size(), 1);
    click(find("finance-filter-all"));
    EXPECT_EQ(rows("finance-titles").size(), 3);
    // Clicked twice on purpose: a second click on the active filter must leave it checked and must
    // not fall back to the full list.
    click(find("finance-filter-payable"));
    click(find("finance-filter-payable"));
    EXPECT_TRUE(find<QPushButton>("finance-filter-payable")->isChecked());
    EXPECT_FALSE(find<QPushButton>("finance-filter-all")->isChecked());
    EXPECT_EQ(rows("finance-titles").size(), 2);
}

TEST_F(FinanceScreen, NewTitleFormChecksAndCreates) {
    open();
    QStringList labels, initial;
    QString badDate, noAmount;
    // Fields are addressed by position: 0 description, 1 type, 2 category, 3 amount, 4 due date.
    // Initial texts are read before anything is typed.
    onNextModal([&](QWidget* form) {
        labels = formLabels(form);
        for (int i = 0; i < labels.size(); ++i) initial.append(formText(form, i));
        setFieldText(form, 0, "Fornecedor de farinha");
        chooseOption(form, 1, "A receber");
        setFieldText(form, 3, "0");
        // 2023 is not a leap year, so this date has a valid shape but does not exist. Amount and
        // date are both wrong here, and a single press of "Salvar" must mark both fields.
        setFieldText(form, 4, "2023-02-29");
        clickButton(form, "Salvar");
        badDate = fieldError(form, 4);
        noAmount = fieldError(form, 3);
        setFieldText(form, 3, "12,5");
        // 2024 is a leap year, so the same day is now accepted, and the surrounding spaces are
        // ignored. The amount "12,5" becomes 1250 cents.
        setFieldText(form, 4, "  2024-02-29  ");
        clickButton(form, "Salvar");
    });
    clickButton(&window, "Lançar conta");
    EXPECT_EQ(labels,
              (QStringList{"Descrição", "Tipo", "Categoria", "Valor em reais", "Vencimento (AAAA-MM-DD)"}));
    EXPECT_EQ(initial,
              (QStringList{"", "A pagar", "Outros", "", QDate::currentDate().toString("yyyy-MM-dd")}));
    EXPECT_EQ(badDate, "Informe uma data válida.");
    EXPECT_EQ(noAmount, "Informe um valor maior que zero.");

    const FinanceTitlePtr created = title("Fornecedor de farinha");
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->payable);
    EXPECT_EQ(created->amount, 1250);
    EXPECT_EQ(created->due, Moment(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(created->category, "Outros");
    EXPECT_TRUE(rows("finance-titles").first().startsWith("Fornecedor de farinha | A receber · M1"));
}

TEST_F(FinanceScreen, SettlementIsLimitedToTheOpenAmount) {
    management.createTitle("Gás", 1000, true, midnight(2), "Contas");
    management.settle(title("Gás"), 250);
    open();
    QString prefill, above, zero;
    // With 250 of 1000 cents already paid, 750 remain and are offered as "7,50". "7,51" is one
    // cent too many and zero has its own message. The final "5" brings the paid total to 750 and
    // leaves 250 open.
    onNextModal([&](QWidget* form) {
        prefill = formText(form, 0);
        setFieldText(form, 0, "7,51");
        clickButton(form, "Registrar baixa");
        above = fieldError(form, 0);
        setFieldText(form, 0, "0");
        clickButton(form, "Registrar baixa");
        zero = fieldError(form, 0);
        setFieldText(form, 0, "5");
        clickButton(form, "Registrar baixa");
    });
    tapRow("finance-title-M1");
    EXPECT_EQ(prefill, "7,50");
    EXPECT_EQ(above, "Informe até " + money(750) + ".");
    EXPECT_EQ(zero, "Informe um valor maior que zero.");
    EXPECT_EQ(title("Gás")->paid(), 750);
    EXPECT_EQ(listRow("finance-title-M1").trailing, money(250));
}

TEST_F(FinanceScreen, SettlementCheckReadsTheTitleWhenSubmitted) {
    management.createTitle("Gás", 1000, true, midnight(2), "Contas");
    open();
    QString above;
    onNextModal([&](QWidget* form) {
        management.settle(title("Gás"), 600);  // settled elsewhere while the form is open
        // These 500 cents fitted the 1000 that were open when the form appeared, but not the 400
        // left after the outside settlement. The limit therefore has to be computed on submit, and
        // the refused entry must leave the paid total at 600.
        setFieldText(form, 0, "5");
        clickButton(form, "Registrar baixa");
        above = fieldError(form, 0);
        clickButton(form, "Voltar");
    });
    tapRow("finance-title-M1");
    EXPECT_EQ(above, "Informe até " + money(400) + ".");
    EXPECT_EQ(title("Gás")->paid(), 600);
    EXPECT_EQ(listRow("finance-title-M1").trailing, money(400));
}

TEST_F(FinanceScreen, StatementReconciliation) {
    // The card sale produces the receivable that the statement will settle; it is found by having
    // a source, which sets it apart from titles entered by hand.
    sell(pos, {{piece("P1"), 2}}, {.method = PaymentMethod::card});
    FinanceTitlePtr receivable;
    for (const FinanceTitlePtr& t : management.titles())
        if (t->source) receivable = t;
    ASSERT_NE(receivable, nullptr);
    open();
    FakePlatformDialogs dialogs;

    // Cancelled: nothing at all.
    dialogs.fileToOpen.reset();
    clickButton(&window, "Conciliar CSV");
    EXPECT_EQ(dialogs.openCalls, 1);
    ASSERT_EQ(dialogs.lastFilters.size(), 1);
    EXPECT_EQ(dialogs.lastFilters[0].label, "Extrato de teste");
    EXPECT_EQ(dialogs.lastFilters[0].mimeTypes, QStringList{"text/csv"});
    EXPECT_EQ(dialogs.lastFilters[0].extensions, QStringList{"csv"});
    EXPECT_TRUE(messages(&window).isEmpty());

    const QString path = dialogs.filePath("extrato.csv");
    dialogs.fileToOpen = path;
    // Well formed, but it names a title that does not exist. Such a line counts as zero
    // settlements rather than making the statement unreadable.
    writeFile(path, "REF9;M77;100\r\n");
    clickButton(&window, "Conciliar CSV");
    EXPECT_EQ(messages(&window).last(), "0 baixa(s) conciliada(s).");

    // Reference, title id and amount in cents, separated by semicolons. Using the full amount
    // brings the open balance to zero.
    const QString line = "REF1;" + receivable->id + ";" + QString::number(receivable->amount);
    // The heading row and the blank line at the end must be skipped without being counted or
    // refused.
    writeFile(path, ("\xEF\xBB\xBF"
                     "ref;titulo;valor\n" +
                     line + "\n\n")
                        .toUtf8());
    clickButton(&window, "Conciliar CSV");
    EXPECT_EQ(messages(&window).last(), "1 baixa(s) conciliada(s).");
    EXPECT_EQ(management.findTitle(receivable->id)->openBalance(), 0);
}

TEST_F(FinanceScreen, UnreadableStatementChangesNothing) {
    sell(pos, {{piece("P1"), 2}}, {.method = PaymentMethod::card});
    FinanceTitlePtr receivable;
    for (const FinanceTitlePtr& t : management.titles())
        if (t->source) receivable = t;
    ASSERT_NE(receivable, nullptr);
    // A valid line worth one cent. It is part of each damaged statement below, so applying even
    // the readable portion would make paid() differ from zero.
    const QByteArray good = ("REF1;" + receivable->id + ";1").toUtf8();
    open();
    FakePlatformDialogs dialogs;

    // Repeats the valid line until the data exceeds 4 MiB, so nothing but its size is wrong.
    QByteArray large;
    while (large.size() <= qsizetype{4} * 1024 * 1024) large += good + "\n";
    // Explicit lengths keep the NUL bytes, which would otherwise end the literal early. The line
    // of another shape has two fields instead of three.
    const struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"binary", QByteArray("PK\x03\x04\x00\x00", 6) + good},
        {"not UTF-8", "REF1;" + receivable->id.toLatin1() + ";1\n\xE7\xE3o;x;1"},
        {"NUL inside UTF-8", good + QByteArray(1, '\0')},
        {"a line of another shape", good + "\nREF2;" + receivable->id.toUtf8()},
        {"too large", large},
    };
    for (const Case& c : cases) {
        const QString path = dialogs.filePath("extrato.csv");
        writeFile(path, c.bytes);
        dialogs.fileToOpen = path;
        clickButton(&window, "Conciliar CSV");
        // value() returns an empty string when the index is -1, so a missing message fails the
        // expectation instead of indexing an empty list.
        EXPECT_EQ(messages(&window).value(messages(&window).size() - 1), "Não foi possível ler o extrato.")
            << c.what;
        EXPECT_EQ(receivable->paid(), 0) << c.what;
    }
    dialogs.fileToOpen = dialogs.filePath("missing.csv");
    clickButton(&window, "Conciliar CSV");
    // Five damaged files and the missing one. The messages share one text, so the count is what
    // shows that this last attempt was reported too.
    EXPECT_EQ(messages(&window).size(), 6);

    // A dialog that fails is worded the same.
    platformDialogs().chooseFileToOpen = [](QWidget*, const QString&,
                                            const QList<FileTypeFilter>&) -> std::optional<QString> {
        throw std::runtime_error("portal");
    };
    clickButton(&window, "Conciliar CSV");
    // The seventh message comes from the exception thrown by the dialog, whose own text "portal"
    // is not shown.
    EXPECT_EQ(messages(&window).size(), 7);
    EXPECT_EQ(messages(&window).last(), "Não foi possível ler o extrato.");
}

TEST_F(FinanceScreen, AnswerIsDroppedWhenTheScreenIsGone) {
    open();
    // The other fields start with usable values, so description and amount make the form valid. A
    // title that is not created was therefore dropped and not refused by a field check.
    const auto fill = [](QWidget* form) {
        setFieldText(form, 0, "Gás");
        setFieldText(form, 3, "10");
    };
    onNextModal([&](QWidget* form) {
        fill(form);
        page->hide();
        clickButton(form, "Salvar");
    });
    clickButton(&window, "Lançar conta");
    EXPECT_TRUE(management.titles().isEmpty());

    // The first half left the page hidden, and the second needs it visible so that the deletion is
    // what discards the answer.
    page->show();
    onNextModal([&](QWidget* form) {
        fill(form);
        page->deleteLater();  // the shell replaces the screen while the form is open
        // deleteLater merely queues the deletion. Sending the deferred deletes now removes the
        // page before "Salvar" is pressed, while the form is still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clickButton(form, "Salvar");
    });
    clickButton(&window, "Lançar conta");
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(management.titles().isEmpty());
}
