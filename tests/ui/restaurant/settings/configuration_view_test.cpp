/*
 * Drives the team and preparation areas of the settings page through real clicks and checks both
 * what the page shows and what the restaurant's configuration holds afterwards. A test opens an
 * area, registers a handler for the next dialog, clicks the button that brings it up, and then
 * waits on a condition before asserting. The handler has to be registered before the click, and it
 * does its reading while the dialog is still up. Refusals are read inside the form, and several
 * tests also check that no floating message repeats them. The clock helpers at the top are tested
 * on their own, without a page.
 */
#include "fixture.h"
#include "ui/form_refusals.h"

#include "ui/common/documents.h"
#include "ui/restaurant/settings/restaurant_settings_areas.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"
#include "ui/common/design.h"
#include "ui/common/status_pill.h"

#include <QCheckBox>
#include <QPrinter>

namespace {

TEST(SettingsClockTest, ReadsAndWritesTimesOfDay) {
    // Times are minutes since midnight, so 7:30 gives 7 * 60 + 30 = 450 and the last valid minute
    // is 23:59, or 1439. The hour may have one digit but the minutes need two, and surrounding
    // spaces are not trimmed. Empty text gives no value, not midnight.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"7:30", 450},           {"07:30", 450},           {"00:00", 0},
        {"23:59", 1439},         {"24:00", std::nullopt},  {"7:5", std::nullopt},
        {"07:60", std::nullopt}, {" 07:30", std::nullopt}, {"", std::nullopt},
        {"7h30", std::nullopt}};
    for (const auto& [text, minutes] : cases) EXPECT_EQ(settingsMinutes(text), minutes) << text;
    // Writing pads the hour, so "7:30" typed by a user comes back as "07:30". Midnight is a real
    // time and must stay distinct from no time, which is written as empty text.
    EXPECT_EQ(settingsClock(450), "07:30");
    EXPECT_EQ(settingsClock(0), "00:00");
    EXPECT_EQ(settingsClock(std::nullopt), "");
}

class TeamSettingsTest : public SettingsFixture {};

TEST_F(TeamSettingsTest, FirstProfileIsAManagerAndNamesAreUnique) {
    open(RestaurantSettingsArea::team);
    // With no profile saved there is nobody to choose, so the selection button is absent, yet the
    // manager's parts of the area are shown. Otherwise the first profile could not be created from
    // here.
    EXPECT_EQ(find("select-staff"), nullptr);
    EXPECT_NE(find("channel-list"), nullptr);

    onNextModal([](QWidget* form) {
        // While the team is empty the role field offers manager alone, so the first profile cannot
        // leave the restaurant without one.
        EXPECT_EQ(formOptions(form, 1), QStringList{"Gerente"});
        setField(form, 0, "Ana");
        confirmForm(form);
    });
    QTest::mouseClick(find<QPushButton>("new-staff"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find("staff-1") != nullptr; }));
    // The first profile goes on duty by being saved; nothing in the test selects it.
    EXPECT_TRUE(find("staff-1")->property("onDuty").toBool());
    // The pill is painted, not a label.
    auto* pill = find("staff-1")->findChild<StatusPill*>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->label(), "Em uso");
    EXPECT_EQ(pill->tone(), StatusTone::good);

    // Same name in another case; then the only manager turned waiter: both refused in the form.
    QStringList refused;
    // Confirms, records the refusals, then goes back. The texts must be read before the form
    // closes, and a form that closed on confirming would have no refusal to give.
    const auto refuse = [&](QWidget* form) {
        confirmForm(form);
        refused << formRefusals(form);
        clickButton(form, "Voltar");
    };
    onNextModal([&](QWidget* form) {
        // Once a manager exists the full choice of five roles is offered.
        EXPECT_EQ(formOptions(form, 1).size(), 5);
        setField(form, 0, "ana");
        refuse(form);
    });
    QTest::mouseClick(find<QPushButton>("new-staff"), Qt::LeftButton);
    // The list grows inside the handler, before the back button is clicked, so its size alone
    // would let the test go on with the form still open. Waiting for the modal widget to go as
    // well keeps the next handler from meeting the old dialog.
    ASSERT_TRUE(waitUntil([&] { return refused.size() == 1 && !QApplication::activeModalWidget(); }));
    onNextModal([&](QWidget* form) {
        EXPECT_EQ(fieldText(form, 0), "Ana");
        // Ana is the sole manager, so giving her another role would leave none. The form shows the
        // same text for this as for a duplicate name.
        setField(form, 1, displayLabel(RestaurantRole::waiter));
        refuse(form);
    });
    QTest::mouseClick(find<QAbstractButton>("staff-1"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return refused.size() == 2 && !QApplication::activeModalWidget(); }));
    // This constructor makes a list of two copies of the text: one refusal per attempt, with
    // nothing extra from either.
    EXPECT_EQ(refused, QStringList(2, "Use um nome único e mantenha um perfil de gerente."));
    EXPECT_EQ(floatingMessage(window.get()), QString());
    // Neither attempt left a trace: there is still one profile and it is still a manager.
    EXPECT_EQ(restaurant.configuration().staff().size(), 1);
    EXPECT_EQ(restaurant.configuration().staff().first().role, RestaurantRole::manager);
}

TEST_F(TeamSettingsTest, AWaiterOnDutyCanStillPutTheManagerBack) {
    RestaurantConfiguration& config = restaurant.configuration();
    // No id in the last argument means a new profile. The manager is saved first, and Caio is then
    // the last entry, which is how the test finds his id.
    ASSERT_TRUE(config.saveStaff("Ana", RestaurantRole::manager, "Salão", "Noite", std::nullopt));
    ASSERT_TRUE(config.saveStaff("Caio", RestaurantRole::waiter, {}, {}, std::nullopt));
    config.selectStaff(config.staff().last().id);
    open(RestaurantSettingsArea::team, {600, 800});
    EXPECT_EQ(find("new-staff"), nullptr);
    EXPECT_EQ(find("channel-list"), nullptr);
    // The second text of the row joins role, place and shift with a middle dot. Using value(1)
    // gives empty text when the row has fewer labels, so a changed row fails the comparison and
    // does not crash.
    EXPECT_EQ(rowTexts(find("staff-1")).value(1), "Gerente · Salão · Noite");
    saveShot(window.get(), "settings-team-waiter-600");
    // The rows do not open the profile form for someone who is not a manager.
    QTest::mouseClick(find<QWidget>("staff-1"), Qt::LeftButton);
    // Nothing should happen here, so there is no condition to wait for; pending events are run
    // first so that a form opened late would be caught.
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    onNextModal([](QWidget* form) {
        // The options carry the role next to the name, so the choice has to be set by the whole
        // text, not by the name alone.
        EXPECT_EQ(formOptions(form, 0), QStringList({"Ana · Gerente", "Caio · Garçom"}));
        setField(form, 0, "Ana · Gerente");
        confirmForm(form);
    });
    QTest::mouseClick(find<QPushButton>("select-staff"), Qt::LeftButton);
    // The channel list was missing while the waiter was on duty, so its return shows that the page
    // has followed the change of person.
    ASSERT_TRUE(waitUntil([&] { return find("channel-list") != nullptr; }));
    EXPECT_NE(find("settings-areas"), nullptr);
}

TEST_F(TeamSettingsTest, ChannelWindowAcrossMidnight) {
    // The clock is fixed at 23:00, or minute 1380. The window set below runs from 1320 to 120, so
    // the opening is later than the closing and the current time is inside it only if the window
    // wraps past midnight.
    restaurant.setClock([] { return Moment(QDate(2026, 3, 10), QTime(23, 0)); });
    open(RestaurantSettingsArea::team);
    saveShot(window.get(), "settings-team-1280");
    onNextModal([](QWidget* form) {
        setField(form, 2, "22:00");
        setField(form, 3, "2:00");
        // A refused value keeps the form open, so the three attempts are made in the same form. 31
        // is the first whole number above the limit, -1 is below zero and "abc" is not a number.
        for (const QString wrong : {"31", "-1", "abc"}) {
            setField(form, 4, wrong);
            confirmForm(form);
            EXPECT_EQ(fieldError(form, 4), "Informe de 0 a 30%.") << wrong.toStdString();
        }
        // The fee is put at its upper limit of 30 in the same step, so the unreadable time is what
        // holds the form back.
        setField(form, 3, "2h");
        setField(form, 4, "30");
        confirmForm(form);
        EXPECT_EQ(fieldError(form, 3), "Use um horário no formato HH:MM.");
        setField(form, 3, "2:00");
        confirmForm(form);
    });
    QTest::mouseClick(find<QAbstractButton>("channel-table"), Qt::LeftButton);
    // The rule starts without an opening time, so gaining one is the sign that the form was saved.
    ASSERT_TRUE(
        waitUntil([&] { return restaurant.configuration().ruleFor(SaleMode::table).opens.has_value(); }));
    // Kept as a copy, because the refused attempt further down is checked by comparing the stored
    // rule with this one as a whole.
    const ChannelRule rule = restaurant.configuration().ruleFor(SaleMode::table);
    EXPECT_EQ(rule.opens, 1320);
    EXPECT_EQ(rule.closes, 120);
    EXPECT_EQ(rule.service, 30);
    settle();
    // At 23:00 the channel is taking orders. A plain test for a time between 120 and 1320 would
    // put it outside the window.
    EXPECT_EQ(rowTexts(find("channel-table")).value(1), "Aceitando novos atendimentos");

    // Stored times show padded; one time alone is refused in the form and keeps the rule.
    bool refused = false;
    onNextModal([&](QWidget* form) {
        EXPECT_EQ(fieldText(form, 3), "02:00");
        setField(form, 3, "");
        confirmForm(form);
        EXPECT_EQ(formRefusals(form), QStringList{"Preencha os dois horários ou deixe ambos vazios."});
        // The refused form keeps the opening time, so the user has just the missing half to fill
        // in.
        EXPECT_EQ(fieldText(form, 2), "22:00");
        // Records that the form stayed open. If it had closed on confirming, the flag would stay
        // false and the wait after the click would fail.
        refused = form->isVisible();
        clickButton(form, "Voltar");
    });
    QTest::mouseClick(find<QAbstractButton>("channel-table"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return refused && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(floatingMessage(window.get()), QString());
    EXPECT_EQ(restaurant.configuration().ruleFor(SaleMode::table), rule);

    // Both cleared: no window, the flags alone decide; 0% is a valid fee.
    onNextModal([](QWidget* form) {
        setField(form, 2, "");
        setField(form, 3, "");
        setField(form, 4, "0");
        confirmForm(form);
    });
    QTest::mouseClick(find<QAbstractButton>("channel-table"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !restaurant.configuration().ruleFor(SaleMode::table).opens; }));
    // The times go together: clearing both removes both. The fee of 0 is stored as a number, on
    // the lower limit of the accepted range.
    EXPECT_EQ(restaurant.configuration().ruleFor(SaleMode::table).closes, std::nullopt);
    EXPECT_EQ(restaurant.configuration().ruleFor(SaleMode::table).service, 0);
}

TEST_F(TeamSettingsTest, OptionsFormSetsEachOption) {
    open(RestaurantSettingsArea::team);
    onNextModal([](QWidget* form) {
        // Two separate fields are switched on and the rest are left alone. An answer saved under
        // the wrong option would then show up as a false that should be true, or the reverse.
        setField(form, 1, "Sim");  // reservations
        setField(form, 3, "Sim");  // numbered tabs
        confirmForm(form);
    });
    QTest::mouseClick(find<QAbstractButton>("service-options"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return restaurant.configuration().tabsOption(); }));
    EXPECT_TRUE(restaurant.configuration().receptionOption());
    EXPECT_FALSE(restaurant.configuration().approvalOption());
    EXPECT_FALSE(restaurant.configuration().externalOption());
}

// ---- preparation stations and printers -------------------------------------------------------------

class PrepSettingsTest : public SettingsFixture {
  protected:
    void addStation(const QString& name) {
        // Adds a printing station on 58 mm paper with no named printer and no categories. The
        // assertion returns from this helper and not from the test, which goes on after recording
        // the failure.
        ASSERT_TRUE(
            restaurant.configuration().saveStation(name, PrepOutput::print, {}, 58, {}, std::nullopt));
    }
};

TEST_F(PrepSettingsTest, StationsListAndRefusedNames) {
    open(RestaurantSettingsArea::prep);
    // The restaurant starts with one station, whose id is 1 and which is also the default. The
    // row's second text joins the output with the default mark.
    EXPECT_EQ(rowTexts(find("station-1")),
              QStringList({"Cozinha", displayLabel(PrepOutput::screen) + " · Padrão"}));
    // The section for print attempts is left out while there are none.
    EXPECT_EQ(find("print-attempts"), nullptr);

    bool refused = false;
    onNextModal([&](QWidget* form) {
        EXPECT_EQ(fieldText(form, 3), "80 mm");
        // Names are compared without regard to case, so "cozinha" clashes with "Cozinha". The
        // refused text stays in the field as it was typed.
        setField(form, 0, "cozinha");
        confirmForm(form);
        EXPECT_EQ(formRefusals(form), QStringList{"Use um nome diferente para a praça."});
        EXPECT_EQ(fieldText(form, 0), "cozinha");
        refused = form->isVisible();
        clickButton(form, "Voltar");
    });
    QTest::mouseClick(find<QPushButton>("new-station"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return refused && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(restaurant.configuration().stations().size(), 1);

    onNextModal([](QWidget* form) {
        setField(form, 0, "Bar");
        setField(form, 1, displayLabel(PrepOutput::both));
        setField(form, 2, "Balcão-58");
        setField(form, 3, "58 mm");
        confirmForm(form);
    });
    QTest::mouseClick(find<QPushButton>("new-station"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return restaurant.configuration().stations().size() == 2; }));
    const PrepStation bar = restaurant.configuration().stations().last();
    EXPECT_EQ(bar.output, PrepOutput::both);
    // The form shows the width as text with a unit, "58 mm", while the station stores the number
    // 58.
    EXPECT_EQ(bar.width, 58);
    EXPECT_EQ(bar.printer, "Balcão-58");
}

TEST_F(PrepSettingsTest, CategoryLinksAreEditedOnACopy) {
    const QString section = restaurant.configuration().menuSections().first();
    RestaurantConfiguration& config = restaurant.configuration();
    // Passing id 1 rewrites the existing kitchen instead of adding a station, and gives it the
    // first menu section. That link is what the Bar will later try to take.
    ASSERT_TRUE(config.saveStation("Cozinha", PrepOutput::screen, {}, 80, {section}, 1));
    addStation("Bar");
    const qint64 bar = config.stations().last().id;
    open(RestaurantSettingsArea::prep);

    // Ticking then going back changes nothing.
    bool backed = false;
    onNextModal([&](QWidget* dialog) {
        // The box ticked is the last section, not the one the kitchen holds, so the going back is
        // tested apart from the clash between stations.
        dialog->findChild<QCheckBox*>("category-" + config.menuSections().last())->click();
        clickButton(dialog, "Voltar");
        backed = true;
    });
    QTest::mouseClick(find<QToolButton>(QString("station-categories-%1").arg(bar)), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return backed && !QApplication::activeModalWidget(); }));
    // Lets a late write reach the configuration before checking that nothing was written.
    settle();
    EXPECT_TRUE(config.station(bar)->categories.isEmpty());

    // A section held by the kitchen is refused in the dialog, which keeps the ticks; neither
    // station changes.
    bool refused = false;
    onNextModal([&](QWidget* dialog) {
        // The clash is found on saving: ticking a section that another station holds is possible,
        // and the refusal comes after the save button.
        dialog->findChild<QCheckBox*>("category-" + section)->click();
        clickButton(dialog, "Salvar vínculos");
        auto* refusal = dialog->findChild<QLabel*>("station-categories-refusal");
        EXPECT_TRUE(refusal && refusal->isVisible());
        // An expectation does not stop the handler when the label is missing, so the text is read
        // through a null check and a missing label fails as a mismatch.
        EXPECT_EQ(refusal ? refusal->text() : QString(), "Uma categoria já pertence a outra praça.");
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("category-" + section)->isChecked());
        refused = dialog->isVisible();
        clickButton(dialog, "Voltar");
    });
    QTest::mouseClick(find<QToolButton>(QString("station-categories-%1").arg(bar)), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return refused && !QApplication::activeModalWidget(); }));
    settle();
    EXPECT_TRUE(config.station(bar)->categories.isEmpty());
    EXPECT_TRUE(config.station(1)->categories.contains(section));

    // Unticking every link leaves the kitchen with none.
    onNextModal([&](QWidget* dialog) {
        // The dialog starts from the stored links, so the kitchen's section comes up ticked and
        // one click removes it.
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("category-" + section)->isChecked());
        dialog->findChild<QCheckBox*>("category-" + section)->click();
        clickButton(dialog, "Salvar vínculos");
    });
    QTest::mouseClick(find<QToolButton>("station-categories-1"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return config.station(1)->categories.isEmpty(); }));
}

TEST_F(PrepSettingsTest, DefaultStationAndReceiptPrinters) {
    addStation("Bar");
    open(RestaurantSettingsArea::prep);
    onNextModal([](QWidget* form) {
        EXPECT_EQ(fieldText(form, 0), "Cozinha");
        setField(form, 0, "Bar");
        confirmForm(form);
    });
    QTest::mouseClick(find<QPushButton>("default-station"), Qt::LeftButton);
    // The default is held as a station id. Bar was the second station saved, so its id is 2.
    ASSERT_TRUE(waitUntil([&] { return restaurant.configuration().fallbackStation() == 2; }));

    onNextModal([](QWidget* form) {
        // The spaces around the name are dropped on saving, which the later comparison with "Caixa
        // 1" checks. The first field is the printer of the bill and the second that of the
        // receipt.
        setField(form, 0, "  Caixa 1 ");
        setField(form, 1, "Recibos");
        confirmForm(form);
    });
    QTest::mouseClick(find<QPushButton>("receipt-printers"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return restaurant.configuration().printerFor("Recibo") == "Recibos"; }));
    EXPECT_EQ(restaurant.configuration().printerFor("Pré-conta"), "Caixa 1");
    settle();
    // The default mark has moved to the row of Bar, so the list reflects the change and not just
    // the configuration.
    EXPECT_TRUE(rowTexts(find("station-2")).value(1).contains("Padrão"));
}

TEST_F(PrepSettingsTest, TestTicketOfTheItemsStationAtItsWidth) {
    RestaurantConfiguration& config = restaurant.configuration();
    ASSERT_TRUE(config.saveStation("Chapa", PrepOutput::print, "Térmica 2", 58, {}, std::nullopt));
    const MenuItemPtr item = restaurant.menu().first();
    FakePlatformDialogs dialogs;
    // The named printer is text on the ticket; the system's print dialog gets no preset destination.
    QStringList destinations;
    // The wrapper goes on after the fake dialogs exist and hands the call on to the function it
    // found, so the fake still counts the prints. It notes the printer name first, to see what the
    // system dialog would start with.
    auto choose = platformDialogs().choosePrinter;
    platformDialogs().choosePrinter = [&, choose](QWidget* parent, QPrinter& printer) {
        destinations << printer.printerName();
        return choose(parent, printer);
    };
    open(RestaurantSettingsArea::prep);
    // The same station is tried with and without a named printer. The name takes one line of the
    // ticket, so three lines become two when it is empty.
    for (const auto& [printer, lines] : {std::pair{QString("Térmica 2"), 3}, std::pair{QString(), 2}}) {
        // The item's own section, so the link (not the default station) routes it.
        ASSERT_TRUE(config.saveStation("Chapa", PrepOutput::print, printer, 58, {item->sectionName()}, 2));
        // Makes sure the item really goes to station 2 before the ticket is looked at; otherwise a
        // ticket of another station would give misleading results below.
        const qint64 expected = config.destination(*item);
        ASSERT_EQ(expected, 2);
        bool previewed = false;
        const int shownLines = lines;  // a structured binding cannot be captured before clang 16
        onNextModal([&](QWidget* form) {
            // The preview opens when the form is confirmed, so its handler is registered from
            // inside the form's handler, ahead of that confirmation.
            onNextModal([&, shownLines](QWidget* preview) {
                EXPECT_EQ(preview->objectName(), "document-preview");
                // The preview starts at the station's own 58 mm, with no choice made by the user.
                EXPECT_TRUE(preview->findChild<QPushButton*>("document-width-58")->isChecked());
                EXPECT_EQ(preview->findChild<QWidget*>("document-lines")->findChildren<QLabel*>().size(),
                          shownLines);
                if (shownLines == 3) saveShot(preview, "settings-prep-test-ticket");
                // Printing goes through the system dialog, never straight to the named printer.
                QTest::mouseClick(preview->findChild<QPushButton*>("document-print"), Qt::LeftButton);
                previewed = true;
                QTest::mouseClick(preview->findChild<QPushButton*>("document-close"), Qt::LeftButton);
            });
            EXPECT_EQ(fieldText(form, 0), item->name + " · " + item->code);
            confirmForm(form);
        });
        QTest::mouseClick(find<QPushButton>("test-station"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return previewed && !QApplication::activeModalWidget(); }));
    }
    EXPECT_EQ(dialogs.printCalls, 2);
    for (const QString& destination : destinations) EXPECT_NE(destination, "Térmica 2");
    // The job is named after the station id, here 2. The same name goes into the list of print
    // attempts, where the newest comes first.
    EXPECT_EQ(dialogs.lastJobName, "teste-praca-2");
    EXPECT_EQ(management.printAttempts().first().at("document").as_string(), "teste-praca-2");
}

TEST_F(PrepSettingsTest, ListsTheTwentyNewestPrintAttempts) {
    // Twenty-five attempts are stored and twenty rows shown, newest first. Row 0 is doc-25 and row
    // 19 is 25 - 19 = 6, so doc-1 to doc-5 are left out.
    for (int i = 1; i <= 25; ++i) management.printResult(QString("doc-%1").arg(i), "Enviado");
    open(RestaurantSettingsArea::prep);
    auto* attempts = find("print-attempts");
    ASSERT_NE(attempts, nullptr);
    EXPECT_NE(find("print-attempt-19"), nullptr);
    EXPECT_EQ(find("print-attempt-20"), nullptr);
    EXPECT_EQ(rowTexts(find("print-attempt-0")).value(0), "doc-25");
    EXPECT_EQ(rowTexts(find("print-attempt-19")).value(0), "doc-6");
    EXPECT_TRUE(rowTexts(find("print-attempt-0")).value(1).startsWith("Enviado · "));
    saveShot(window.get(), "settings-prep-1280");
}

}  // namespace
