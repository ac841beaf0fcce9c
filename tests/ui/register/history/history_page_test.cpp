/*
 * Checks the sales history at two levels. The filter tests call historyMatches directly with
 * hand-made records and a fixed day, so they need neither a page nor the clock. The page tests
 * make real sales, open the filter form through modal callbacks and read the rows from the list's
 * model, because the list paints its rows and has no widget for each of them.
 */
#include "ui/register/list_rows.h"
#include "fixture.h"
#include "ui/common/format.h"
#include "ui/common/empty_state.h"
#include "ui/register/history_page.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Fills in only what the filter tests vary; the defaults describe a completed counter sale of
// shift 1.
SaleRecord record(qint64 number, const Moment& at, qint64 session = 1, std::optional<QString> who = "Ana",
                  SaleMode origin = SaleMode::counter, SaleStatus status = SaleStatus::completed,
                  std::optional<QString> source = std::nullopt) {
    return SaleRecord{.sale = Sale{.number = number, .origin = origin, .status = status},
                      .session = session,
                      .at = at,
                      .source = std::move(source),
                      .operator_ = std::move(who)};
}

QStringList filter(QString period = "Todos", QString shift = "Todos", QString who = "Todos",
                   QString channel = "Todos", QString status = "Todas") {
    return {std::move(period), std::move(shift), std::move(who), std::move(channel), std::move(status)};
}

Moment at(int y, int m, int d, int h, int min) {
    return Moment(QDate(y, m, d), QTime(h, min));
}

}  // namespace

// Each limited period is tried at its first minute and at the minute before it. Today counts as
// one of the days: from 3 March, seven days reach back to 25 February and thirty days to 2
// February.
TEST(HistoryFilter, PeriodStartsAtLocalMidnightNDaysBack) {
    const QDate today(2023, 3, 3);  // not a leap year: 7 days back crosses into February
    struct Case {
        Moment when;
        QString period;
        bool passes;
    } cases[] = {
        {at(2023, 3, 3, 0, 0), "Hoje", true},
        {at(2023, 3, 2, 23, 59), "Hoje", false},
        {at(2023, 2, 25, 0, 0), "Últimos 7 dias", true},
        {at(2023, 2, 24, 23, 59), "Últimos 7 dias", false},
        {at(2023, 2, 2, 0, 0), "Últimos 30 dias", true},
        {at(2023, 2, 1, 23, 59), "Últimos 30 dias", false},
        {at(2020, 1, 1, 0, 0), "Todos", true},
        {at(2023, 3, 9, 12, 0), "Hoje", true},  // no upper bound
    };
    for (const Case& c : cases) {
        EXPECT_EQ(historyMatches(record(1, c.when), filter(c.period), {}, today), c.passes)
            << c.period.toStdString() << " " << c.when.toText().toStdString();
    }
}

TEST(HistoryFilter, ShiftOperatorChannelAndSituation) {
    const QDate today(2024, 5, 10);
    const Moment now = at(2024, 5, 10, 9, 0);
    const SaleRecord inShift3 = record(1, now, 3);
    // A shift is chosen by its label, the session number padded to four digits, so "#0003" has to
    // match session 3.
    EXPECT_TRUE(historyMatches(inShift3, filter("Todos", "#0003"), {}, today));
    EXPECT_FALSE(historyMatches(record(2, now, 4), filter("Todos", "#0003"), {}, today));

    // A sale without an operator passes only while no operator is chosen.
    const SaleRecord nobody = record(3, now, 1, std::nullopt);
    EXPECT_FALSE(historyMatches(nobody, filter("Todos", "Todos", "Ana"), {}, today));
    EXPECT_TRUE(historyMatches(nobody, filter(), {}, today));
    EXPECT_FALSE(historyMatches(record(4, now, 1, "Bia"), filter("Todos", "Todos", "Ana"), {}, today));

    // The channel filter reads the sale's origin, not the source shown in the row.
    const SaleRecord table =
        record(5, now, 1, "Ana", SaleMode::table, SaleStatus::completed, "Mesa 4 · Varanda");
    EXPECT_TRUE(historyMatches(table, filter("Todos", "Todos", "Todos", "Mesa"), {}, today));
    EXPECT_FALSE(historyMatches(table, filter("Todos", "Todos", "Todos", "Balcão"), {}, today));

    // This sale is an ordinary completed one; that it has a return is known only from the set of
    // sale numbers passed in. It therefore matches both "Concluída" and "Com devolução".
    const SaleRecord returned = record(6, now);
    const SaleRecord canceled = record(7, now, 1, "Ana", SaleMode::counter, SaleStatus::canceled);
    // The canceled sale 7 is in the set too, which checks that a return does not make it count as
    // completed.
    const QSet<qint64> withReturns{6, 7};
    EXPECT_TRUE(historyMatches(returned, filter("Todos", "Todos", "Todos", "Todos", "Concluída"), withReturns,
                               today));
    EXPECT_TRUE(historyMatches(returned, filter("Todos", "Todos", "Todos", "Todos", "Com devolução"),
                               withReturns, today));
    EXPECT_FALSE(historyMatches(returned, filter("Todos", "Todos", "Todos", "Todos", "Cancelada"),
                                withReturns, today));
    // Sale 8 is not in the set, so the returns filter drops it although its other values equal
    // those of sale 6.
    EXPECT_FALSE(historyMatches(record(8, now), filter("Todos", "Todos", "Todos", "Todos", "Com devolução"),
                                withReturns, today));
    EXPECT_TRUE(historyMatches(canceled, filter("Todos", "Todos", "Todos", "Todos", "Cancelada"), withReturns,
                               today));
    EXPECT_FALSE(historyMatches(canceled, filter("Todos", "Todos", "Todos", "Todos", "Concluída"),
                                withReturns, today));
}

class HistoryPageTest : public RegisterFixture {
  protected:
    // The rows the list shows, by name; none while the empty state stands in for the list.
    QStringList rowNames(HistoryPage& page) {
        flushDeletes();
        QStringList names;
        // The model is not consulted while the list is hidden, so an empty result can also mean
        // that the empty state is showing.
        if (!page.listView()->isVisible()) return names;
        QAbstractItemModel* rows = page.rows();
        for (int i = 0; i < rows->rowCount(); ++i)
            names.append(rows->index(i, 0).data(HistoryPage::keyRole).toString());
        return names;
    }
    // What a row paints: title, subtitle, status and total.
    QStringList rowTexts(HistoryPage& page, const QString& key) {
        // Rows are found by key and not by position, so a caller need not know where a sale is
        // listed. An unknown key gives an empty list, on which the contains checks fail.
        QAbstractItemModel* rows = page.rows();
        for (int i = 0; i < rows->rowCount(); ++i) {
            const QModelIndex index = rows->index(i, 0);
            if (index.data(HistoryPage::keyRole).toString() != key) continue;
            return {index.data(Qt::DisplayRole).toString(), index.data(HistoryPage::subtitleRole).toString(),
                    index.data(HistoryPage::statusRole).toString(), index.data(HistoryPage::totalRole).toString()};
        }
        return {};
    }
    bool emptyShown(HistoryPage& page) {
        auto* empty = page.findChild<EmptyState*>("history-empty");
        return empty && empty->isVisible();
    }
};

// The page opens before the first sale, so the rows can only appear if it follows the engine's
// changes.
TEST_F(HistoryPageTest, ListsSalesNewestFirstAndFollowsTheEngines) {
    HistoryPage page(pos, management, &window);
    // The test puts the page in no layout, so its size has to be set by hand here and again after
    // the window shrinks.
    page.resize(window.size());
    page.show();
    EXPECT_TRUE(emptyShown(page));

    sell(pos, {{piece("P1"), 2}});
    sell(pos, {{piece("P1"), 1}});
    flushDeletes();
    EXPECT_EQ(rowNames(page), QStringList({"history-2", "history-1"}));
    EXPECT_FALSE(emptyShown(page));
    // Sale 1 is two pieces at 500 cents each, hence the total of R$ 10,00 looked for below.
    QStringList texts = rowTexts(page, "history-1");
    EXPECT_TRUE(texts.contains("Concluída"));
    EXPECT_TRUE(texts.contains("Venda #0001"));
    EXPECT_TRUE(texts.contains("R$ 10,00"));
    // The time is matched by its shape, since the sale takes the real clock. The anchors make sure
    // the subtitle holds nothing more than channel, time and payment.
    EXPECT_TRUE(
        texts.filter(QRegularExpression("^Balcão · \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d · Dinheiro$")).size() ==
        1)
        << texts.join(" | ").toStdString();
    saveShot(&window, "history-page");

    // On a phone the status moves into the subtitle, which drops the channel of a sale without a source.
    window.resize(400, 700);
    page.resize(window.size());
    flushDeletes();
    texts = rowTexts(page, "history-1");
    EXPECT_EQ(texts.filter(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d · Dinheiro$")).size(), 1)
        << texts.join(" | ").toStdString();
    saveShot(&window, "history-page-phone");
}

// Closing the cash after the first sale splits the data: sale 1 belongs to shift 1, sales 2 and 3
// to shift 2.
TEST_F(HistoryPageTest, FilterFormNarrowsTheListAndClearingShowsEverything) {
    sell(pos, {{piece("P1"), 1}});
    // Counting exactly the expected amount closes the shift without a difference.
    pos.closeCash(pos.totals()->expectedCashCents());
    sell(pos, {{piece("P1"), 1}});
    sell(pos, {{piece("P1"), 1}});
    HistoryPage page(pos, management, &window);
    page.resize(window.size());
    page.show();
    auto* clear = page.findChild<QToolButton*>("history-clear-filters");
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible());

    // Shift #0002 is offered once although it holds two sales.
    onNextModal([](QWidget* form) {
        // Shifts are offered newest first, after the choice that lets all of them pass.
        EXPECT_EQ(formOptions(form, 1), QStringList({"Todos", "#0002", "#0001"}));
        EXPECT_EQ(formOptions(form, 2), QStringList({"Todos", "Ana"}));
        EXPECT_EQ(formOptions(form, 4), QStringList({"Todas", "Concluída", "Cancelada", "Com devolução"}));
        chooseOption(form, 1, "#0001");
        clickButton(form, "Aplicar");
    });
    page.chooseFilter();
    EXPECT_EQ(rowNames(page), QStringList({"history-1"}));
    EXPECT_TRUE(clear->isVisible());

    // A shift's sales newest first, and a new one of it on top.
    onNextModal([](QWidget* form) {
        chooseOption(form, 1, "#0002");
        clickButton(form, "Aplicar");
    });
    page.chooseFilter();
    EXPECT_EQ(rowNames(page), QStringList({"history-3", "history-2"}));
    // This sale falls in the open shift, the one the filter selects, so it must join the filtered
    // rows.
    sell(pos, {{piece("P1"), 1}});
    page.refreshIfStale();
    EXPECT_EQ(rowNames(page), QStringList({"history-4", "history-3", "history-2"}));
    onNextModal([](QWidget* form) {
        chooseOption(form, 1, "#0001");
        clickButton(form, "Aplicar");
    });
    page.chooseFilter();
    EXPECT_EQ(rowNames(page), QStringList({"history-1"}));

    // The form starts at the filter chosen before; all "Todos" still counts as a filter.
    onNextModal([](QWidget* form) {
        // Read before choosing anything, so the value comes from the page's stored filter and not
        // from this callback.
        EXPECT_EQ(qobject_cast<QComboBox*>(formEditor(form, 1))->currentText(), "#0001");
        chooseOption(form, 1, "Todos");
        clickButton(form, "Aplicar");
    });
    page.chooseFilter();
    EXPECT_EQ(rowNames(page).size(), 4);
    EXPECT_TRUE(clear->isVisible());

    onNextModal([](QWidget* form) {
        chooseOption(form, 4, "Cancelada");
        clickButton(form, "Aplicar");
    });
    page.chooseFilter();
    EXPECT_TRUE(emptyShown(page));
    EXPECT_TRUE(rowNames(page).isEmpty());

    // Going back keeps the filter.
    onNextModal([](QWidget* form) { clickButton(form, "Voltar"); });
    page.chooseFilter();
    // The filter is an optional list, and index 4 is the status chosen in the previous form.
    EXPECT_EQ(page.filter()->at(4), "Cancelada");

    QTest::mouseClick(clear, Qt::LeftButton);
    // No filter is a different state from a filter with every field at its widest value: both list
    // all four sales, but only the second shows the clear button.
    EXPECT_FALSE(page.filter().has_value());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(rowNames(page).size(), 4);
}

// Uses a long list to tell an insertion at the top from a full reload, which would lose the
// reader's place.
TEST_F(HistoryPageTest, NewSalesInsertRowsAtTheTopAndAFilterFollowsThem) {
    pos.openCash(100000);
    for (int i = 0; i < 120; ++i) sell(pos, {{piece("P1"), 1}});
    HistoryPage page(pos, management, &window);
    page.resize(window.size());
    page.show();
    QApplication::processEvents();
    QStringList names = rowNames(page);
    // The count comes from the model, so it includes the rows outside the visible part of the
    // list.
    ASSERT_EQ(names.size(), 120);
    EXPECT_EQ(names.first(), "history-120");
    EXPECT_EQ(names.last(), "history-1");

    // A new sale is one row more at the top; the rows already listed keep their place in the view.
    QAbstractItemModel* rows = page.rows();
    int inserted = 0;
    int resets = 0;
    // Connected only after the page has loaded, so the first fill is not counted.
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    sell(pos, {{piece("P1"), 1}});
    // Checked straight after the sale, with no refresh in between: the page has to react to the
    // engine's own signal.
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(rowNames(page).first(), "history-121");

    // Under a filter only the sales that pass are added.
    onNextModal([](QWidget* form) {
        chooseOption(form, 4, "Cancelada");
        clickButton(form, "Aplicar");
    });
    page.chooseFilter();
    EXPECT_TRUE(rowNames(page).isEmpty());
    // A completed sale does not pass the "Cancelada" filter, so it must not slip in as a new top
    // row.
    sell(pos, {{piece("P1"), 1}});
    EXPECT_TRUE(rowNames(page).isEmpty());
    page.clearFilter();
    // The 120 first sales, the one inserted and the one made under the filter: clearing brings
    // back the hidden one as well.
    EXPECT_EQ(rowNames(page).size(), 122);

    // A click on a row opens that sale.
    bool opened = false;
    onNextModal([&](QWidget* dialog) {
        opened = true;
        // Sale 122 is on top by now, so the row at index 1 is sale 121.
        EXPECT_EQ(dialog->findChild<QLabel*>("dialog-title")->text(), "Venda #0121");
        clickButton(dialog, "Fechar");
    });
    const QModelIndex second = rows->index(1, 0);
    // The row must be inside the viewport before its rectangle is used as a click position. That
    // rectangle is in viewport coordinates, which is why the click goes to the viewport and not to
    // the list itself.
    page.listView()->scrollTo(second);
    QTest::mouseClick(page.listView()->viewport(), Qt::LeftButton, {},
                      page.listView()->visualRect(second).center());
    // If no dialog opened, the callback and the check in it would never run; this flag makes that
    // a failure.
    EXPECT_TRUE(opened);
}
