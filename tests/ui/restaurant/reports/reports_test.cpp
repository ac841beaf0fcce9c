/*
 * Checks the restaurant reports panel against a state written straight into the engine: closed
 * visits, kitchen orders, incoming orders and settlements. A panel test lays out its records first
 * and then calls open(), which builds the panel and waits for the workers that fill its sections.
 * From there it clicks filters, rows and the export button, and reads back row texts, the saved
 * CSV, messages or the account handed to the tap callback. The rounding helper behind the averages
 * is tested on its own, without a panel.
 */
#include "pos/restaurant/fixture.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_field.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/restaurant/settings/restaurant_reports.h"
#include "ui/ui_test_support.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace {

// The window has no layout and owns the panel. Account pointers are shared with the engine, so a
// test may go on filling in a visit after it was added, as long as it does so before open().
class ReportsTest : public RestaurantTest {
  protected:
    ReportsTest() { window.resize(1280, 720); }

    // The panel over the state laid out so far (the tests build it without notifications).
    void open() {
        // Deleting a null pointer does nothing, so the first call needs no check, and a later call
        // replaces the old panel.
        delete reports;
        reports = new RestaurantReports(
            r, [this](const RestaurantAccountPtr& a) { selected = a; }, &window);
        reports->setGeometry(0, 0, 1280, 720);
        window.show();
        // A child created under a window that is already visible stays hidden until it is shown
        // itself.
        reports->show();
        settle();
    }

    // A closed table visit as billing leaves it.
    RestaurantAccountPtr closedVisit(qint64 visit, const QString& label, const QString& area,
                                     std::optional<Moment> started) {
        // The table id is 1 for each visit, whatever its label says. The reports place a visit by
        // areaLabel, so an area with no tables can still have closed visits.
        auto account = RestaurantAccount::create(visit, SaleMode::table, {.tableId = 1, .tableLabel = label});
        account->visit = visit;
        account->closed = true;
        account->areaLabel = area;
        account->started = started;
        account->operator_ = "Ana";
        // Billing appends: the engine keeps closed visits oldest first.
        RestaurantTestAccess::closed(r).append(account);
        return account;
    }

    // Subtitles of one section's rows, keyed by title.
    QMap<QString, QString> rows(const QString& section) {
        // The map sorts by title and keeps one entry per title, so screen order is lost. Tests
        // that care about order walk the labels themselves. A missing section gives an empty map.
        QMap<QString, QString> out;
        QWidget* panel = reports->findChild<QWidget*>(section);
        if (!panel) return out;
        for (QLabel* title : panel->findChildren<QLabel*>("row-title")) {
            auto* sub = title->parentWidget()->findChild<QLabel*>("row-subtitle");
            out.insert(title->text(), sub ? sub->text() : QString());
        }
        return out;
    }

    void choosePeriod(QDate first, QDate last) {
        // Armed before the click below, with the dates copied into the handler.
        onNextModal([=](QWidget* dialog) {
            dialog->findChild<QDateEdit*>("period-first")->setDate(first);
            dialog->findChild<QDateEdit*>("period-last")->setDate(last);
            clickButton(dialog, "Aplicar");
        });
        QTest::mouseClick(reports->findChild<QPushButton*>("period-filter"), Qt::LeftButton);
        settle();
    }

    QWidget window;
    QPointer<RestaurantReports> reports;
    RestaurantAccountPtr selected;
};

// 1/4 is 0.25 and 1/20 is 0.05, exact halves at the second decimal, and both go up, to 0.3 and
// 0.1. 1/3 is 0.333 and goes down to 0.3.
TEST(OneDecimal, RoundsHalvesUpWithAPoint) {
    const struct {
        qint64 n, d;
        const char* text;
    } cases[] = {{1, 4, "0.3"}, {2, 4, "0.5"},  {0, 4, "0.0"},  {240, 120, "2.0"},
                 {1, 3, "0.3"}, {3, 40, "0.1"}, {1, 20, "0.1"}, {7, 2, "3.5"}};
    for (const auto& c : cases) EXPECT_EQ(oneDecimal(c.n, c.d), c.text) << c.n << "/" << c.d;
}

TEST_F(ReportsTest, ExportsThePeriodVisitsByteForByte) {
    // With no start, this visit has an empty opening column and falls outside a chosen period.
    closedVisit(1, "Mesa 01", "Salão", std::nullopt);
    // Spreadsheets read a cell starting with = or - as a formula. This label hides the sign behind
    // a space, and "-Bia" below covers the minus.
    auto formula = closedVisit(2, " =SOMA(A1)", "Varanda", Moment(QDate(2026, 3, 14), QTime(19, 5)));
    // The 250 are microseconds: the export prints .000250 here, but only .000 for a moment without
    // them.
    formula->closedAt = Moment(QDate(2026, 3, 14), QTime(21, 0), 250);
    formula->sale = 12;
    formula->receipts = {receipt(4000), receipt(1500)};
    auto quoted = closedVisit(3, "Mesa \"VIP\"", "Salão", Moment(QDate(2026, 3, 15), QTime(23, 59)));
    quoted->operator_ = "-Bia";
    open();

    // Stands in for the system's save dialog, so it must be alive before the click; the chosen
    // path is read from it afterwards.
    FakePlatformDialogs dialogs;
    QTest::mouseClick(reports->findChild<QPushButton*>("export-visits"), Qt::LeftButton);
    settle();  // the file's text is made on a worker
    EXPECT_EQ(dialogs.lastSuggestedName, "atendimentos.csv");
    QFile file(*dialogs.pathToSave);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header =
        "Atendimento;Mesa ou pedido;Ambiente;Respons\xc3\xa1vel;Abertura;Encerramento;Venda;"
        "Valor recebido (centavos);Servi\xc3\xa7o (centavos)";
    // Rows run newest first, the reverse of the engine's order. Texts are quoted with inner quotes
    // doubled, and the two risky ones get an apostrophe in front; dates and numbers stay bare.
    // 4000 + 1500 gives 5500 cents. CRLF stands between lines, with none after the last.
    EXPECT_EQ(file.readAll(),
              header +
                  "\r\n"
                  "3;\"Mesa \"\"VIP\"\"\";\"Sal\xc3\xa3o\";\"'-Bia\";2026-03-15T23:59:00.000;;;0;0\r\n"
                  "2;\"' =SOMA(A1)\";\"Varanda\";\"Ana\";2026-03-14T19:05:00.000;"
                  "2026-03-14T21:00:00.000250;12;5500;0\r\n"
                  "1;\"Mesa 01\";\"Sal\xc3\xa3o\";\"Ana\";;;;0;0");

    // On screen the label keeps its own text without the apostrophe, and sale 12 is padded to four
    // digits.
    EXPECT_EQ(rows("report-visits").value(" =SOMA(A1)"),
              "Varanda · Venda #0012 · 14/03/2026 · 14/03/2026 19:05");

    // A one-day period keeps the late visit of that day and leaves out the visit without a start.
    choosePeriod(QDate(2026, 3, 15), QDate(2026, 3, 15));
    EXPECT_EQ(reports->findChild<QPushButton*>("period-filter")->text(), "15/03/2026 a 15/03/2026");
    QTest::mouseClick(reports->findChild<QPushButton*>("export-visits"), Qt::LeftButton);
    settle();  // the file's text is made on a worker
    // The second export goes to the same path, so the file is reopened to read the new content
    // from its start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One line break means the header and a single visit.
    EXPECT_EQ(file.readAll().count("\r\n"), 1);
    EXPECT_EQ(rows("report-visits").keys(), QStringList{"Mesa \"VIP\""});
    reports->resize(600, reports->heightForWidth(600));
    settle();
    saveShot(reports, "restaurant-reports-period-600");

    QTest::mouseClick(reports->findChild<QPushButton*>("period-clear"), Qt::LeftButton);
    settle();
    EXPECT_EQ(rows("report-visits").size(), 3);
}

TEST_F(ReportsTest, ThePeriodDialogKeepsItsLimitsAndRefusesAnEndBeforeTheStart) {
    open();
    // The dialog's limits move with the current date, so the dates here are built from this year
    // instead of being fixed.
    const int year = QDate::currentDate().year();
    onNextModal([=](QWidget* dialog) {
        auto* first = dialog->findChild<QDateEdit*>("period-first");
        auto* last = dialog->findChild<QDateEdit*>("period-last");
        for (QDateEdit* edit : {first, last}) {
            EXPECT_EQ(edit->minimumDate(), QDate(year - 10, 1, 1));
            EXPECT_EQ(edit->maximumDate(), QDate(year + 1, 12, 31));
        }
        // The end is one day before the start, which keeps the dialog open with an error. Equal
        // days are accepted below as a one-day period.
        first->setDate(QDate(year, 5, 10));
        last->setDate(QDate(year, 5, 9));
        clickButton(dialog, "Aplicar");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->findChild<QLabel*>("period-error")->text(),
                  "O último dia não pode ser antes do primeiro.");
        last->setDate(QDate(year, 5, 10));
        clickButton(dialog, "Aplicar");
    });
    QTest::mouseClick(reports->findChild<QPushButton*>("period-filter"), Qt::LeftButton);
    settle();
    const QString chosen = QDate(year, 5, 10).toString("dd/MM/yyyy");
    EXPECT_EQ(reports->findChild<QPushButton*>("period-filter")->text(), chosen + " a " + chosen);

    // Reopened, it starts at the period; going back keeps it.
    onNextModal([=](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QDateEdit*>("period-first")->date(), QDate(year, 5, 10));
        EXPECT_EQ(dialog->findChild<QDateEdit*>("period-last")->date(), QDate(year, 5, 10));
        // This change is dropped by "Voltar", so the button text must still show 10 May on both
        // sides.
        dialog->findChild<QDateEdit*>("period-last")->setDate(QDate(year, 6, 1));
        clickButton(dialog, "Voltar");
    });
    QTest::mouseClick(reports->findChild<QPushButton*>("period-filter"), Qt::LeftButton);
    settle();
    EXPECT_EQ(reports->findChild<QPushButton*>("period-filter")->text(), chosen + " a " + chosen);
    ASSERT_TRUE(reports->findChild<QPushButton*>("period-clear"));
}

TEST_F(ReportsTest, ReconcilesASettlementThroughItsForm) {
    // Built by hand because closedVisit makes table visits, and this one is a delivery.
    auto account = RestaurantAccount::create(7, SaleMode::delivery);
    account->visit = 7;
    account->closed = true;
    account->started = at(12);
    account->sale = 30;
    account->receipts = {receipt(5000)};
    RestaurantTestAccess::closed(r).append(account);
    // The order finds its account through visit 7. The fee is 12% of the 5000 received, 600, which
    // leaves 4400 to be paid over.
    auto order =
        std::make_shared<IncomingRestaurantOrder>(IncomingRestaurantOrder{.provider = "Marketplace",
                                                                          .reference = "M-1",
                                                                          .origin = SaleMode::delivery,
                                                                          .visit = 7,
                                                                          .feePercent = 12});
    RestaurantTestAccess::incoming(r).insert(order->key(), order);
    open();

    // Read anew at each call, since the row changes after each reconciliation.
    auto settlement = [&] { return rows("report-settlements").value("Marketplace · M-1"); };
    EXPECT_EQ(settlement(), "Taxa " + money(600) + " · A conciliar");
    // Types the amount (or, with check, looks at the form first) and confirms.
    auto reconcile = [&](const QString& amount, const std::function<void(QWidget*)>& check = {}) {
        onNextModal([=](QWidget* form) {
            if (check) check(form);
            auto* field = form->findChild<PosField*>("operation-field-0");
            field->lineEdit()->setText(amount);
            clickButton(form, "Conferir repasse");
        });
        QTest::mouseClick(reports->findChild<QWidget*>("settlement-M-1"), Qt::LeftButton);
        settle();
    };
    // Dismisses what it reads, so the next call can only return a message that came later.
    auto message = [&] {
        PosMessageArea* area = PosMessageArea::of(reports);
        QString text = area->currentText();
        area->dismiss();
        return text;
    };

    // 4500 received against 4400 owed is a divergence of +100. The "4x" typed by the check is
    // refused under the field, and reconcile then overwrites it with 45,00.
    reconcile("45,00", [](QWidget* form) {
        EXPECT_EQ(form->findChild<QLabel*>("dialog-title")->text(), "Repasse · M-1");
        auto* field = form->findChild<PosField*>("operation-field-0");
        EXPECT_EQ(field->label(), "Valor recebido em reais");
        EXPECT_EQ(field->lineEdit()->text(), "44,00");  // what the marketplace owes
        field->lineEdit()->setText("4x");
        clickButton(form, "Conferir repasse");
        EXPECT_EQ(field->errorText(), "Informe um valor válido.");
    });
    EXPECT_EQ(RestaurantTestAccess::settlements(r)->get(order->key()), 4500);
    EXPECT_EQ(message(), "Divergência registrada.");
    EXPECT_EQ(settlement(), "Taxa " + money(600) + " · Divergência de " + money(100));

    // Once an amount is registered the form starts from it, no longer from the 44,00 owed. 4300 -
    // 4400 gives -100.
    reconcile("43,00", [](QWidget* form) {
        EXPECT_EQ(form->findChild<PosField*>("operation-field-0")->lineEdit()->text(), "45,00");
    });
    EXPECT_EQ(settlement(), "Taxa " + money(600) + " · Divergência de " + money(-100));
    // Negative money starts with the Unicode minus sign, not with an ASCII hyphen.
    EXPECT_TRUE(money(-100).startsWith(QChar(0x2212)));
    message();

    // An amount without decimals is taken as whole reais: 44 is 4400 cents, exactly what is owed.
    reconcile("44");
    EXPECT_EQ(message(), "Repasse conciliado.");
    EXPECT_EQ(settlement(), "Taxa " + money(600) + " · Conciliado");

    // The same amount again is refused before the form closes, under the field.
    onNextModal([](QWidget* form) {
        auto* field = form->findChild<PosField*>("operation-field-0");
        field->lineEdit()->setText("44,00");
        clickButton(form, "Conferir repasse");
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(field->errorText(), "Repasse não conferido: o valor já está registrado ou o pedido mudou.");
        clickButton(form, "Voltar");
    });
    QTest::mouseClick(reports->findChild<QWidget*>("settlement-M-1"), Qt::LeftButton);
    settle();
    // The refusal was shown under the field, so the panel has no message and the stored amount is
    // unchanged.
    EXPECT_EQ(message(), "");
    EXPECT_EQ(RestaurantTestAccess::settlements(r)->get(order->key()), 4400);

    // A waiter on duty sees the row, but tapping it opens nothing.
    waiterOnDuty();
    settle();
    DialogWatch watch;
    QTest::mouseClick(reports->findChild<QWidget*>("settlement-M-1"), Qt::LeftButton);
    settle();
    EXPECT_EQ(watch.shown(), 0) << watch.titles().join(", ").toStdString();
    EXPECT_EQ(settlement(), "Taxa " + money(600) + " · Conciliado");
}

TEST_F(ReportsTest, ListsThirtyVisitsAndOpensTheTappedOne) {
    // More visits than the list shows. The last one added is the newest and has to be among the
    // thirty.
    for (int i = 1; i <= 45; ++i) closedVisit(i, QString("Mesa %1").arg(i), "Salão", at(12));
    open();
    EXPECT_EQ(reports->findChild<QWidget*>("report-visits")->findChildren<QLabel*>("row-title").size(), 30);
    auto* row = reports->findChild<QWidget*>("visit-45");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<QLabel*>("row-subtitle")->text(), "Salão · 10/03/2026 · 10/03/2026 12:00");
    QTest::mouseClick(row, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Falls back to 0 when the callback did not run, so the test fails without dereferencing null.
    EXPECT_EQ(selected ? selected->visit : 0, 45);

    FakePlatformDialogs dialogs;
    QTest::mouseClick(reports->findChild<QPushButton*>("export-visits"), Qt::LeftButton);
    settle();  // the file's text is made on a worker
    QFile file(*dialogs.pathToSave);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The export is not cut to thirty: the header and 45 visits make 46 pieces, as no line break
    // follows the last row.
    EXPECT_EQ(file.readAll().split('\n').size(), 46);
}

TEST_F(ReportsTest, AVisitInServiceOpensTheEngineOwnAccount) {
    closedVisit(90, "Mesa 09", "Salão", at(11));
    // Kept for the check after the tap. Shared pointers compare by address, so a copy with equal
    // values would not pass.
    const RestaurantAccountPtr inService = seated(2);
    open();
    auto* row = reports->findChild<QWidget*>(QString("visit-%1").arg(inService->visit));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The panel's worker reads a copy; the tap hands over the record the engine holds.
    EXPECT_EQ(selected, inService);

    // A change while the panel is shown comes back through the worker too.
    const RestaurantAccountPtr other = seated(3);
    settle();
    EXPECT_TRUE(reports->findChild<QWidget*>(QString("visit-%1").arg(other->visit)));
}

TEST_F(ReportsTest, CancellationsUnknownStationsAndServicePerResponsible) {
    // The visit number also serves as the sale number and shifts the start, so visit 1 begins at
    // 13:00.
    auto paid = [&](qint64 visit, const QString& name, qint64 tip, qint64 paidCents) {
        auto account = closedVisit(visit, QString("Mesa %1").arg(visit), "Salão", at(12 + int(visit)));
        account->operator_ = name;
        account->sale = visit;
        account->tip = tip;
        account->receipts = {receipt(paidCents)};
        return account;
    };
    auto ana = paid(1, "Ana", 500, 5500);
    paid(2, "Bia", 300, 1000);
    paid(3, "Ana", 200, 1000);
    paid(4, "", 900, 1000);  // nobody responsible: not listed

    // An item with a reason counts as a canceled line. The plain line in the second order has none
    // and is left out of the totals.
    auto canceled = [](const QString& reason, qint64 id) {
        return std::make_shared<const TableItem>(
            TableItem{.menu = seed(0), .quantity = 1, .reason = reason, .id = id});
    };
    // A station no longer configured, and a ready time of a station taken off the routing.
    auto gone = std::make_shared<KitchenOrder>(
        *order({canceled("Cliente desistiu", 1)}, {{9, KitchenStatus::ready}}));
    gone->sequence = 1;
    gone->prepStarted.insert(9, at(12));
    gone->readyAt.insert(9, at(12).addSecs(30));
    gone->prepStarted.insert(1, at(12));
    gone->readyAt.insert(1, at(12).addSecs(600));
    auto second = std::make_shared<KitchenOrder>(
        *order({canceled("Cliente desistiu", 2), canceled("Erro de pedido", 3), line(seed(1), 1, 4)}));
    second->sequence = 2;
    auto nextDay = std::make_shared<KitchenOrder>(*order({canceled("Outro dia", 5)}));
    nextDay->sequence = 3;
    // This order is from 11 March although its visit began on the 10th, which sets the two dates
    // apart for the period check at the end.
    nextDay->at = at(12, 0, 11);
    ana->orders = {gone, second, nextDay};
    open();

    EXPECT_EQ(rows("report-preparation"),
              (QMap<QString, QString>{{"Praça 9", "0.5 min de preparo em média · 1 rodadas"},
                                      {"Cliente desistiu", "2 linhas canceladas"},
                                      {"Erro de pedido", "1 linhas canceladas"},
                                      {"Outro dia", "1 linhas canceladas"}}));
    // The map above says nothing about order, so the titles are read again as they stand on
    // screen: the station first, then the reasons.
    QStringList titles;
    for (QLabel* title :
         reports->findChild<QWidget*>("report-preparation")->findChildren<QLabel*>("row-title"))
        titles << title->text();
    EXPECT_EQ(titles, (QStringList{"Praça 9", "Cliente desistiu", "Erro de pedido", "Outro dia"}));

    // Tips add up per person: Ana has 500 + 200 = 700 and Bia 300. Comparing cents keeps money
    // formatting out of the check.
    QStringList service;
    for (MoneyText* amount : reports->findChild<QWidget*>("report-service")->findChildren<MoneyText*>())
        service << amount->parentWidget()->findChild<QLabel*>("row-title")->text() + "=" +
                       QString::number(amount->cents());
    EXPECT_EQ(service, (QStringList{"Ana=700", "Bia=300"}));

    // Kitchen tickets follow the period by their own time.
    choosePeriod(QDate(2026, 3, 10), QDate(2026, 3, 10));
    EXPECT_FALSE(rows("report-preparation").contains("Outro dia"));
    EXPECT_EQ(rows("report-preparation").value("Cliente desistiu"), "2 linhas canceladas");
}

TEST_F(ReportsTest, DiningRoomPerAreaAndPreparationRounds) {
    // Salão: six tables, two closed visits; a renamed area keeps its own row without an average.
    closedVisit(1, "Mesa 01", "Salão", at(12));
    closedVisit(2, "Mesa 02", "Salão", at(13));
    closedVisit(3, "Mesa 07", "Terraço", at(13));
    seated(3);
    table(3)->areaLabel = "Salão";

    // 90 s and 150 s at the kitchen; the moved copy of the first order is not a round of its own.
    auto timed = [&](qint64 sequence, std::optional<qint64> from, qint64 seconds) {
        // The :: reaches the fixture's function, because the new local variable of the same name
        // already hides it in its own initializer.
        auto order = std::make_shared<KitchenOrder>(*::order({line(seed(0), 1)}));
        order->sequence = sequence;
        order->transferredFrom = from;
        order->prepStarted.insert(1, at(12));
        order->readyAt.insert(1, at(12).addSecs(seconds));
        return KitchenOrderPtr(order);
    };
    // The third order is marked as moved from order 1. Without it the average is (90 + 150) / 2 =
    // 120 seconds, or 2.0 min; counting it would give three rounds and 1.8.
    table(3)->orders = {timed(1, std::nullopt, 90), timed(2, std::nullopt, 150), timed(3, 1, 90)};
    open();

    const auto floorRows = rows("report-floor");
    // 2 closed visits over 6 tables is 0.33, shown as 0.3. Varanda has tables but no visits and
    // shows 0.0, while Terraço has no tables to divide by and shows no average.
    EXPECT_EQ(floorRows.value("Salão"), "1 de 6 ocupadas · 2 atendimentos encerrados · 0.3 por mesa");
    EXPECT_EQ(floorRows.value("Varanda"), "0 de 2 ocupadas · 0 atendimentos encerrados · 0.0 por mesa");
    EXPECT_EQ(floorRows.value("Terraço"), "0 de 0 ocupadas · 1 atendimentos encerrados");
    EXPECT_EQ(rows("report-preparation").value("Cozinha"), "2.0 min de preparo em média · 2 rodadas");
    // Without tips the service section keeps one placeholder row, whereas the settlements section
    // is left out altogether when there is nothing to settle.
    EXPECT_EQ(rows("report-service").keys(), QStringList{"Sem serviço ou gorjeta registrados"});
    EXPECT_FALSE(reports->findChild<QWidget*>("report-settlements"));
    // At full height, as the summary's scrolling page gives it.
    for (const int width : {1280, 600}) {
        // A panel whose height does not depend on its width falls back to its size hint.
        const int height =
            reports->hasHeightForWidth() ? reports->heightForWidth(width) : reports->sizeHint().height();
        reports->resize(width, height);
        settle();
        saveShot(reports, QString("restaurant-reports-%1").arg(width));
    }
}

}  // namespace
