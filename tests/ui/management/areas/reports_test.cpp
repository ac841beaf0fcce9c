/*
 * Checks the sales CSV as plain text and the reports area as a user sees it: figures, closings,
 * activity, period dialog, busy bar and export. The CSV tests build their records by hand with
 * fixed moments, so whole files can be compared. The area tests sell and close through the
 * engines, then read the panels after pending refreshes have run. Dialog answers are registered
 * before the click that opens the dialog, because that click returns only once the dialog has
 * closed.
 */
#include "fixture.h"
#include "ui/common/calendar_popup.h"
#include "ui/common/pos_field.h"
#include "ui/common/summary_row.h"

#include <QCalendarWidget>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The default moment is fixed, not the current time, so the date column can be written out in the
// expected text.
SaleRecordPtr record(qint64 number, SaleMode origin, QList<SaleLine> lines,
                     std::optional<QString> operatorName,
                     Moment at = Moment(QDate(2025, 3, 1), QTime(9, 5, 7))) {
    return std::make_shared<const SaleRecord>(SaleRecord{.sale = Sale{.number = number,
                                                                      .origin = origin,
                                                                      .status = SaleStatus::completed,
                                                                      .lines = std::move(lines)},
                                                         .at = at,
                                                         .operator_ = std::move(operatorName)});
}

// Quantity counts whole pieces here, and the price comes from the product.
SaleLine line(const Product& product, qint64 quantity, qint64 discount = 0) {
    return SaleLine{.product = product, .quantity = quantity, .discount = discount};
}

}  // namespace

// The header has no line break after it, so line breaks stand only between lines.
TEST(SalesCsv, WithoutSalesIsTheHeaderAlone) {
    EXPECT_EQ(salesCsv({}), "Venda;Data;Canal;Total (centavos);Operador");
}

// The first total is 2 × 1250 = 2500, written as plain centavos. A quote inside the operator's
// name is doubled, and a sale without an operator still gets an empty quoted cell, so every line
// has five columns.
TEST(SalesCsv, OneLinePerSaleWithOnlyTheOperatorQuoted) {
    const QList<SaleRecordPtr> sales{
        record(12, SaleMode::delivery, {line(piece("P1", 1250), 2)}, QStringLiteral("Jo\"ão")),
        record(3, SaleMode::counter, {line(piece("P2", 99), 1)}, std::nullopt,
               Moment(QDate(2024, 12, 31), QTime(23, 59, 59, 120), 5)),
    };
    // Lines are joined with CR LF and the last has none. The time has three decimals, and six when
    // there are microseconds: 120 ms and 5 µs give .120005.
    const QString expected =
        "Venda;Data;Canal;Total (centavos);Operador\r\n"
        "12;2025-03-01T09:05:07.000;Entrega;2500;\"Jo\"\"ão\"\r\n"
        "3;2024-12-31T23:59:59.120005;Balcão;99;\"\"";
    EXPECT_EQ(salesCsv(sales), expected);
    EXPECT_EQ(salesCsv(sales).toUtf8(), expected.toUtf8());
}

// A spreadsheet may run a cell that begins with =, +, - or @ as a formula, so such a text gets an
// apostrophe in front. Leading blanks do not hide the sign: tabs, line breaks, the no-break,
// ideographic and figure spaces and the zero-width U+FEFF are looked past, yet kept in the cell. A
// sign further inside, as in "Ana=1", changes nothing.
TEST(SalesCsv, OperatorCellIsGuardedAgainstFormulas) {
    const struct {
        std::optional<QString> text;
        QString cell;
    } cases[] = {
        {std::nullopt, "\"\""},
        {"", "\"\""},
        {"Ana", "\"Ana\""},
        {"=SUM(A1)", "\"'=SUM(A1)\""},
        {"+55 85", "\"'+55 85\""},
        {"-1", "\"'-1\""},
        {"@conta", "\"'@conta\""},
        {"  =1", "\"'  =1\""},
        {"\t\r\n-2", "\"'\t\r\n-2\""},
        {QString(QChar(0x00A0)) + "=1", "\"'" + QString(QChar(0x00A0)) + "=1\""},
        {QString(QChar(0x3000)) + "+1", "\"'" + QString(QChar(0x3000)) + "+1\""},
        {QString(QChar(0x2007)) + "@x", "\"'" + QString(QChar(0x2007)) + "@x\""},
        {QString(QChar(0xFEFF)) + "-x", "\"'" + QString(QChar(0xFEFF)) + "-x\""},
        {"Ana=1", "\"Ana=1\""},
        {"x -1", "\"x -1\""},
        {"=\"a\"", "\"'=\"\"a\"\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(csvCell(c.text), c.cell) << c.text.value_or("(none)").toStdString();
}

class ReportsAreaTest : public OfficeFixture {
  protected:
    // Answers the period dialog with two texts; check runs before the dialog is closed.
    void pickPeriod(ReportsArea* area, const QString& first, const QString& last,
                    const std::function<void(QWidget*)>& check = {}) {
        // The handler refers to this function's arguments. They are still alive when it runs,
        // because the click below stays in the dialog until it closes.
        onNextModal([&](QWidget* dialog) {
            dialog->findChild<PosField*>("period-first")->lineEdit()->setText(first);
            dialog->findChild<PosField*>("period-last")->lineEdit()->setText(last);
            clickButton(dialog, "Aplicar");
            if (check) check(dialog);
            // An accepted period has already closed the dialog; a refused one leaves it open, and
            // it must be closed here or the click below would not return.
            if (dialog->isVisible()) clickButton(dialog, "Voltar");
        });
        QTest::mouseClick(area->findChild<QPushButton*>("report-period-button"), Qt::LeftButton);
        flushDeletes();
    }
};

// The sales are 2 × 500 and 1 × 1000, so 2000 in all, and the second is refunded in full. The
// margin is 2000 - 1000 - 2 × 200 - 300 = 300: the cost of the refunded piece is still taken off.
TEST_F(ReportsAreaTest, FiguresClosingsAndActivityFollowTheEngines) {
    sell(pos, {{piece("P1", 500, 200), 2}});
    const SaleRecordPtr second = sell(pos, {{piece("P2", 1000, 300), 1}});
    pos.refund(second, 0, 1, "Troca", false);
    // The terms before the last are what the drawer should hold; counting 100 less gives the
    // shortage of R$ 1,00 looked for below.
    pos.closeCash(100000 + 2000 - 1000 - 100, true, QStringLiteral("Conferido"));
    // One entry more than the panel shows. They are numbered 0 to 100, so the newest, 100, must
    // come first and the oldest must drop out.
    for (int i = 0; i < 101; ++i) management.recordActivity("Ajuste", QString::number(i));
    auto* area = show(new ReportsArea(management));

    const QStringList sales = panelTexts(area, "report-sales");
    EXPECT_EQ(sales, (QStringList{"Vendas e margem", "Vendas concluídas", "R$ 20,00", "Descontos", "R$ 0,00",
                                  "Devoluções", "R$ 10,00", "Margem estimada", "R$ 3,00"}));
    const QStringList closings = panelTexts(area, "report-closings");
    ASSERT_EQ(closings.size(), 3);
    EXPECT_EQ(closings[1], "Turno #0001");
    EXPECT_TRUE(closings[2].endsWith(" · R$ 1,00 a menos")) << closings[2].toStdString();

    const QStringList activity = panelTexts(area, "report-activity");
    // The title, then two lines of text for each of the 100 rows.
    ASSERT_EQ(activity.size(), 1 + 2 * 100);
    EXPECT_EQ(activity[1], "Ajuste · 100");
    EXPECT_TRUE(activity[2].startsWith("Ana · ")) << activity[2].toStdString();

    // A closing reaches only the counter engine; the area hears of it too.
    pos.openCash(5000);
    // The count equals the opening amount. This second shift is the newest, so it takes the place
    // right after the title.
    pos.closeCash(5000);
    const QStringList after = panelTexts(area, "report-closings");
    ASSERT_GE(after.size(), 2) << after.join(" / ").toStdString();
    EXPECT_EQ(after[1], "Turno #0002");
}

TEST_F(ReportsAreaTest, PeriodDialogRefusesBadRangesAndKeepsThePeriodAcrossRebuilds) {
    sell(pos, {{piece("P1"), 1}});
    auto* area = show(new ReportsArea(management));
    // The limits move with the current year, so the dates near them are worked out instead of
    // written down.
    const int year = QDate::currentDate().year();
    const QString next = QString::number(year + 1);
    const QString old = QString::number(year - 10);
    // An impossible day; another date format together with a month 13; an end before its start,
    // where only the end is marked; and a range one day outside the limits on both sides. In 2025
    // the limits would be 01/01/2015 and 01/01/2026, and the last case asks for 31/12/2014 to
    // 02/01/2026.
    const struct {
        QString first, last, firstError, lastError;
    } refused[] = {
        {"30/02/2025", "01/03/2025", "Informe uma data válida.", ""},
        {"2025-03-01", "31/13/2025", "Informe uma data válida.", "Informe uma data válida."},
        {"10/03/2025", "09/03/2025", "", "Informe um fim igual ou posterior ao início."},
        {"31/12/" + QString::number(year - 11), "02/01/" + next,
         "Informe uma data entre 01/01/" + old + " e 01/01/" + next + ".",
         "Informe uma data entre 01/01/" + old + " e 01/01/" + next + "."},
    };
    for (const auto& c : refused) {
        // The check runs after the button was pressed and before the dialog is closed, the only
        // time the error texts can be read.
        pickPeriod(area, c.first, c.last, [&](QWidget* dialog) {
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->findChild<PosField*>("period-first")->errorText(), c.firstError);
            EXPECT_EQ(dialog->findChild<PosField*>("period-last")->errorText(), c.lastError);
        });
        // A refused range leaves no period behind, not even the half that was valid.
        EXPECT_FALSE(area->period().has_value());
    }

    const QDate today = QDate::currentDate();
    const QString day = today.toString("dd/MM/yyyy");
    // The same day at both ends is a valid period and covers that day's sales.
    pickPeriod(area, day, day);
    ASSERT_TRUE(area->period().has_value());
    EXPECT_EQ(area->period()->first, today);
    EXPECT_EQ(area->period()->last, today);
    // The texts run title, caption, value, so index 2 is the amount of completed sales.
    EXPECT_EQ(panelTexts(area, "report-sales")[2], "R$ 5,00");

    // A notice rebuilds the area with the period kept.
    sell(pos, {{piece("P1"), 1}});
    EXPECT_EQ(panelTexts(area, "report-sales")[2], "R$ 10,00");
    EXPECT_TRUE(visibleButtons(area).contains(day + " a " + day));

    // The whole of last year lies within the limits but holds no sale, so the figure falls to zero
    // instead of keeping the old one.
    pickPeriod(area, "01/01/" + QString::number(year - 1), "31/12/" + QString::number(year - 1));
    EXPECT_EQ(panelTexts(area, "report-sales")[2], "R$ 0,00");
    clickButton(area, "Limpar");
    EXPECT_FALSE(area->period().has_value());
    // With the period gone, its clearing button goes too, and the period button has its general
    // caption again.
    EXPECT_EQ(visibleButtons(area), (QStringList{"Filtrar período", "Exportar CSV"}));
    EXPECT_EQ(panelTexts(area, "report-sales")[2], "R$ 10,00");
}

TEST_F(ReportsAreaTest, PeriodDaysArePickedOnACalendarByMouseOrKeyboard) {
    auto* area = show(new ReportsArea(management));
    const int year = QDate::currentDate().year();
    // The loop that follows moves at most six days ahead, to a date from 10 to 16 March. Even a
    // week later is still in March, so no step leaves the month on show. In 2025 it is 12 March.
    QDate wednesday(year, 3, 10);  // mid-week, so the next day sits in the same calendar row
    while (wednesday.dayOfWeek() != 3) wednesday = wednesday.addDays(1);
    const QString typed = wednesday.toString("dd/MM/yyyy");
    onNextModal([&](QWidget* dialog) {
        auto* first = dialog->findChild<PosField*>("period-first");
        auto* last = dialog->findChild<PosField*>("period-last");

        // Mouse: the button opens the calendar on the typed day, within the limits; a click picks.
        first->lineEdit()->setText(typed);
        QTest::mouseClick(first->findChild<QToolButton*>("calendar-button"), Qt::LeftButton);
        QCalendarWidget* calendar = fieldCalendar(first);
        ASSERT_NE(calendar, nullptr);
        EXPECT_TRUE(calendar->isVisible());
        EXPECT_EQ(calendar->selectedDate(), wednesday);
        // The calendar is bound by the same limits that the typed dates are checked against.
        EXPECT_EQ(calendar->minimumDate(), QDate(year - 10, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), QDate(year + 1, 1, 1));
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
        auto* days = calendar->findChild<QTableView*>();
        // The current cell is the selected day. Weeks start on Sunday, so Thursday is the next
        // column of the same row.
        const QModelIndex here = days->currentIndex();
        const QModelIndex next = days->model()->index(here.row(), here.column() + 1);
        // Mouse events of a table view arrive at its viewport, and visualRect() is in the
        // viewport's coordinates.
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(next).center());
        EXPECT_FALSE(calendar->isVisible());
        EXPECT_EQ(first->lineEdit()->text(), wednesday.addDays(1).toString("dd/MM/yyyy"));

        // Keyboard: Alt+Down in the field, the arrows and Enter; Escape leaves the text.
        last->lineEdit()->setText(typed);
        QTest::keyClick(last->lineEdit(), Qt::Key_Down, Qt::AltModifier);
        QCalendarWidget* lastCalendar = fieldCalendar(last);
        ASSERT_NE(lastCalendar, nullptr);
        ASSERT_TRUE(lastCalendar->isVisible());
        // The keys are sent to the table inside the calendar, which is what moves the selection.
        QWidget* keys = lastCalendar->findChild<QTableView*>();
        QTest::keyClick(keys, Qt::Key_Down);  // a week later
        QTest::keyClick(keys, Qt::Key_Return);
        EXPECT_FALSE(lastCalendar->isVisible());
        EXPECT_EQ(last->lineEdit()->text(), wednesday.addDays(7).toString("dd/MM/yyyy"));
        // F4 opens the calendar as well as Alt+Down does. The pointers from the first opening are
        // used again, so this relies on the field keeping one calendar.
        QTest::keyClick(last->lineEdit(), Qt::Key_F4);
        ASSERT_TRUE(lastCalendar->isVisible());
        QTest::keyClick(keys, Qt::Key_Right);
        // The arrow moved to another day, but Escape closes without taking it, so the field still
        // holds the day a week later.
        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_FALSE(lastCalendar->isVisible());
        EXPECT_EQ(last->lineEdit()->text(), wednesday.addDays(7).toString("dd/MM/yyyy"));
        clickButton(dialog, "Aplicar");
    });
    QTest::mouseClick(area->findChild<QPushButton*>("report-period-button"), Qt::LeftButton);
    flushDeletes();
    ASSERT_TRUE(area->period().has_value());
    // Both picks reach the period as dates: for 12 March 2025 it runs from the 13th to the 19th.
    EXPECT_EQ(area->period()->first, wednesday.addDays(1));
    EXPECT_EQ(area->period()->last, wednesday.addDays(7));
}

// The busy bar appears in the gap between the buttons and the figures: nothing moves under it.
TEST_F(ReportsAreaTest, BusyBarShowsBetweenButtonsAndFiguresMovingNothing) {
    sell(pos, {{piece("P1", 500, 200), 1}});
    auto* area = show(new ReportsArea(management));
    // The figures come from a worker and replace the rows shown meanwhile: measure the ones that stay.
    ASSERT_TRUE(waitUntil([area] { return !area->computing(); }));
    // The finished figures may have replaced rows; the old ones must be gone before a row is
    // picked for measuring.
    flushDeletes();
    auto* bar = area->findChild<QProgressBar*>("report-progress");
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());
    // The bar, button and figures may have different parents, so their places are compared in the
    // area's coordinates.
    const auto inArea = [area](QWidget* widget) {
        return QRect(widget->mapTo(area, QPoint(0, 0)), widget->size());
    };
    SummaryRow* firstFigure = area->findChildren<SummaryRow*>().first();
    const QRect figureBefore = inArea(firstFigure);

    // Shown by hand, so the layout can be measured without catching a computation under way.
    // Processing events then lets any layout change happen before the comparison.
    bar->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(inArea(firstFigure), figureBefore);
    const QRect shown = inArea(bar);
    QAbstractButton* exportButton = nullptr;
    for (QAbstractButton* button : area->findChildren<QPushButton*>())
        if (button->text() == "Exportar CSV") exportButton = button;
    ASSERT_TRUE(exportButton);
    EXPECT_EQ(shown.height(), 6);
    // Both comparisons are strict: the bar may not share a row of pixels with the button above or
    // the figure below.
    EXPECT_GT(shown.top(), inArea(exportButton).bottom());
    EXPECT_LT(shown.bottom(), figureBefore.top());
    EXPECT_EQ(shown.width(), inArea(firstFigure->parentWidget()).width());
    EXPECT_EQ(bar->accessibleName(), "Calculando");
}

TEST_F(ReportsAreaTest, ExportsThePeriodSalesAsVendasCsv) {
    // Must exist before the export is clicked: it answers for the system's save dialog and keeps
    // the suggested name and the path.
    FakePlatformDialogs dialogs;
    sell(pos, {{piece("P1"), 1}});
    sell(pos, {{piece("P2"), 1}});
    auto* area = show(new ReportsArea(management));
    clickButton(area, "Exportar CSV");
    flushDeletes();
    EXPECT_EQ(dialogs.lastSuggestedName, "vendas.csv");
    QFile saved(*dialogs.pathToSave);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // No period was chosen, so the file holds all the sales. It is opened without text translation
    // and compared byte by byte, which covers the line endings and the encoding too.
    EXPECT_EQ(saved.readAll(), salesCsv(pos.sales()).toUtf8());
}
