/*
 * Exercises the floor area of the settings, along with the rules that hold across areas: who may
 * see them, what the modal route returns and what happens when an area is rebuilt under an open
 * form. The tests start from a floor of eight tables, six in area 1 and two in area 2, and the
 * expected counts build on that. They change state through the page or straight through the floor
 * engine, let events settle, and look the widgets up again. The range tests chain dialogs by
 * registering the handler of the next one inside the handler of the one before.
 */
#include "fixture.h"
#include "ui/form_refusals.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"
#include "ui/common/empty_state.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QScrollArea>

namespace {

class FloorSettingsTest : public SettingsFixture {
  protected:
    QString subtitleOf(const QString& key) {
        // A missing row gives empty text, so a comparison fails with a readable message and does
        // not crash.
        QWidget* row = find(key);
        return row ? rowTexts(row).value(1) : QString();
    }
    // A manager on duty, then someone who is not.
    void putWaiterOnDuty() {
        RestaurantConfiguration& config = restaurant.configuration();
        // Bia is saved before Caio, so the first profile in the list is the manager. The test that
        // puts her back on duty finds her that way.
        ASSERT_TRUE(config.saveStaff("Bia", RestaurantRole::manager, {}, {}, std::nullopt));
        ASSERT_TRUE(config.saveStaff("Caio", RestaurantRole::waiter, {}, {}, std::nullopt));
        config.selectStaff(config.staff().last().id);
        // Checks the setup itself: a test about a person without rights would prove nothing if
        // Caio could manage.
        ASSERT_FALSE(config.canManage());
    }
};

TEST_F(FloorSettingsTest, RouteAnswersTheServedAccountOrNothingWhenLeft) {
    QWidget shell;
    shell.resize(1280, 720);
    shell.show();

    // The route does not return to the caller until it is left, so what happens inside it has to
    // be prepared before the call.
    onNextModal([](QWidget* route) {
        QTest::mouseClick(route->findChild<QToolButton*>("settings-back"), Qt::LeftButton);
    });
    EXPECT_EQ(showRestaurantSettings(&shell, restaurant), nullptr);

    // The account has to be open for the table's menu to offer a way to it, and it is the value
    // the route is expected to hand back.
    const RestaurantAccountPtr account = restaurant.floor().tableAccount(2);
    restaurant.open(account);
    onNextModal([](QWidget* route) {
        // The route takes the whole size of the shell. The wait gives it time to be laid out
        // before the size is checked and the picture taken.
        waitUntil([route] { return route->geometry().size() == QSize(1280, 720); });
        EXPECT_EQ(route->geometry().size(), QSize(1280, 720));
        saveShot(route, "settings-floor-route");
        EXPECT_EQ(menuEntries(route, "table-actions-2").value(0), "Ver atendimento");
        triggerEntry(route, "table-actions-2", "Ver atendimento");
    });
    // Choosing the entry both closes the route and decides its result, unlike the back button,
    // which gives null.
    EXPECT_EQ(showRestaurantSettings(&shell, restaurant), account);
}

TEST_F(FloorSettingsTest, OnlyManagersSeeTheChipsAndTheOtherAreas) {
    putWaiterOnDuty();
    open(RestaurantSettingsArea::prep);
    // The area asked for is preparation, but a waiter gets the team area, where a manager can be
    // put back on duty.
    EXPECT_EQ(page->shownArea(), RestaurantSettingsArea::team);
    EXPECT_EQ(find("settings-areas"), nullptr);
    EXPECT_NE(find("settings-team"), nullptr);
    EXPECT_EQ(find("channel-list"), nullptr);

    // Putting the manager back on duty brings the chips and the area asked for.
    restaurant.configuration().selectStaff(restaurant.configuration().staff().first().id);
    settle();
    EXPECT_NE(find("settings-areas"), nullptr);
    // The page kept the area first asked for while it showed the team one, so preparation appears
    // without being chosen again.
    EXPECT_NE(find("settings-prep"), nullptr);
    QTest::mouseClick(find<QPushButton>("settings-area-floor"), Qt::LeftButton);
    settle();
    EXPECT_NE(find("settings-floor"), nullptr);
    EXPECT_EQ(page->shownArea(), RestaurantSettingsArea::floor);
}

// A notice of the engine while a form is open rebuilds the area under it. The route is still
// shown, so the answer still counts and a refusal is still told, in the form.
TEST_F(FloorSettingsTest, AreaRebuiltUnderAnOpenForm) {
    // One form to try per area: the button that opens it, the answers for its fields from 0 on,
    // and the refusal those answers must bring.
    struct Case {
        RestaurantSettingsArea area;
        const char* button;
        QStringList answers;
        const char* refusal;
    };
    const Case cases[] = {
        {RestaurantSettingsArea::menu,
         "new-menu-section",
         {"entradas"},
         "Use um nome de categoria disponível."},
        {RestaurantSettingsArea::delivery,
         "new-delivery-area",
         {"Centro", "01000-000"},
         "Confira o bairro, a faixa de CEP e áreas sobrepostas."},
        {RestaurantSettingsArea::prep, "new-station", {"cozinha"}, "Use um nome diferente para a praça."}};
    for (const Case& each : cases) {
        open(each.area);
        // A QPointer turns null when its widget is destroyed, which is how the rebuild is noticed.
        // The pattern is anchored at both ends so that it takes the area's own container and not
        // widgets whose names merely begin alike.
        QPointer<QWidget> before =
            page->findChildren<QWidget*>(QRegularExpression("^settings-(menu|delivery|prep)$")).value(0);
        ASSERT_NE(before, nullptr);
        bool rebuilt = false;
        QStringList refused;
        onNextModal([&](QWidget* form) {
            // Flipping the cleaning rule has nothing to do with the open form; it is used because
            // it changes the restaurant and so makes the page rebuild. The answers are filled in
            // after the rebuild, to show that the form outlived the area beneath it.
            restaurant.floor().setRequireCleaning(!restaurant.floor().requireCleaning());
            waitUntil([&] { return before.isNull(); }, 1000);
            rebuilt = before.isNull();
            for (int i = 0; i < each.answers.size(); ++i) setField(form, i, each.answers[i]);
            confirmForm(form);
            // The refusal is read only while the form is still open. If it had closed, the list
            // would stay empty and the comparison below would fail.
            if (form->isVisible()) refused = formRefusals(form);
            clickButton(form, "Voltar");
        });
        QTest::mouseClick(find<QPushButton>(each.button), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return rebuilt && !QApplication::activeModalWidget(); })) << each.button;
        EXPECT_EQ(refused, QStringList{each.refusal}) << each.button;
        EXPECT_EQ(floatingMessage(window.get()), QString());
        settle();
        // The button that opened the form belongs to the old area and went with it, so this finds
        // its successor in the rebuilt one.
        EXPECT_NE(find(each.button), nullptr);
    }
}

TEST_F(FloorSettingsTest, TwoColumnsFromSevenHundredTwentyWide) {
    open(RestaurantSettingsArea::floor, {1280, 720});
    ASSERT_NE(find("floor-areas-column"), nullptr);
    // The column of areas has a fixed width of 288 when there is room for two columns.
    EXPECT_EQ(find("floor-areas-column")->width(), 288);
    EXPECT_EQ(find("floor-list"), nullptr);
    saveShot(window.get(), "settings-floor-1280");

    // The width that counts is the one inside the page's margins of 24.
    for (const auto& [width, twoColumns] : {std::pair{768, true}, std::pair{767, false}}) {
        // The limit is 720 inside the margins. 768 - 2 * 24 = 720 still gives two columns, while
        // 767 leaves 719 and falls back to the single list.
        window->resize(width, 720);
        settle();
        EXPECT_EQ(find("floor-areas-column") != nullptr, twoColumns) << width;
        EXPECT_EQ(find("floor-list") != nullptr, !twoColumns) << width;
    }

    // Below the phone width the margins narrow to 12.
    window->resize(600, 800);
    settle();
    EXPECT_EQ(find("floor-areas-column"), nullptr);
    EXPECT_NE(find("floor-list"), nullptr);
    EXPECT_EQ(find("settings-content")->geometry().left(), 12);
    saveShot(window.get(), "settings-floor-600");

    // A wide window keeps the content at 1120, centred.
    window->resize(1600, 900);
    settle();
    // The spare width is 1600 - 1120 = 480, split into 240 on either side. The height is 900 - 2 *
    // 24 = 852.
    EXPECT_EQ(find("settings-content")->geometry(), QRect(240, 24, 1120, 852));
}

TEST_F(FloorSettingsTest, AreaRowsAndTheArchivedArea) {
    open(RestaurantSettingsArea::floor);
    EXPECT_EQ(subtitleOf("area-1"), "6 mesas");
    EXPECT_EQ(menuEntries(window.get(), "area-actions-1"),
              QStringList({"Editar", "Mover para cima", "Mover para baixo", "Arquivar"}));

    // An area is archived once its tables are.
    for (qint64 id : {7, 8}) ASSERT_FALSE(restaurant.floor().setTableState(id, DiningTableState::archived));
    // Tables 7 and 8 are the ones of area 2; with both archived nothing holds the area in use.
    // Settling lets the rows rebuild before the menu is used.
    settle();
    // No dialog handler is registered, since archiving an area goes ahead without asking, unlike
    // archiving a table.
    triggerEntry(window.get(), "area-actions-2", "Arquivar");
    settle();
    EXPECT_EQ(subtitleOf("area-2"), "Arquivado");
    EXPECT_EQ(menuEntries(window.get(), "area-actions-2").last(), "Reativar");

    QTest::mouseClick(find<QAbstractButton>("area-2"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(find<QAbstractButton>("area-2")->property("selected").toBool());
    // An archived area can still be selected and its tables seen, but the buttons that would add
    // tables to it are gone.
    EXPECT_NE(find("edit-table-7"), nullptr);
    EXPECT_EQ(find("create-table"), nullptr);
    EXPECT_EQ(find("create-tables"), nullptr);
    saveShot(window.get(), "settings-floor-archived");

    triggerEntry(window.get(), "area-actions-2", "Reativar");
    settle();
    // Bringing the area back does not bring its tables back. They stay archived, and archived
    // tables are not counted.
    EXPECT_EQ(subtitleOf("area-2"), "0 mesas");
}

TEST_F(FloorSettingsTest, WithoutAreasTheFirstCreatedIsSelected) {
    // Removes the starting areas, so the page has none to select and shows its empty state.
    restaurant.floor().startEmptyFloor();
    open(RestaurantSettingsArea::floor);
    auto* empty = find<EmptyState>("floor-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), "Nenhum ambiente");
    EXPECT_EQ(empty->message(), "Crie um ambiente para adicionar mesas.");

    onNextModal([](QWidget* form) {
        EXPECT_EQ(buttonWithText(form, "Criar ambiente") != nullptr, true);
        setField(form, 0, "Terraço");
        confirmForm(form);
    });
    QTest::mouseClick(find<QPushButton>("new-area"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find("create-table") != nullptr; }));
    ASSERT_EQ(restaurant.floor().areas().size(), 1);
    // The id is read from the floor and not assumed. The new area is selected by itself, which is
    // also what makes the button for creating tables appear.
    EXPECT_TRUE(find("area-" + QString::number(restaurant.floor().areas().first().id))
                    ->property("selected")
                    .toBool());
}

TEST_F(FloorSettingsTest, TableMenusFollowTheTableState) {
    RestaurantFloor& floor = restaurant.floor();
    restaurant.open(floor.tableAccount(1));
    // These calls answer with something that tests true when they refuse, so a false result means
    // the change was made. Table 1 is occupied, 2 blocked and 3 archived, and 4 gets a label and a
    // number of its own.
    ASSERT_FALSE(floor.setTableState(2, DiningTableState::blocked));
    ASSERT_FALSE(floor.setTableState(3, DiningTableState::archived));
    ASSERT_FALSE(floor.saveTable(1, 4, "Janela", 12, 4));
    open(RestaurantSettingsArea::floor);

    // These three entries are in the menu whatever the state; the ones around them depend on it.
    const QStringList moves{"Editar", "Mover para cima", "Mover para baixo"};
    EXPECT_EQ(menuEntries(window.get(), "table-actions-1"),
              QStringList({"Ver atendimento"}) + moves + QStringList({"Bloquear", "Arquivar"}));
    EXPECT_EQ(menuEntries(window.get(), "table-actions-2"), moves + QStringList({"Reativar", "Arquivar"}));
    // An archived table can only be brought back: neither blocking nor archiving is offered.
    EXPECT_EQ(menuEntries(window.get(), "table-actions-3"), moves + QStringList({"Reativar"}));
    EXPECT_EQ(subtitleOf("edit-table-2"), "4 lugares · Bloqueada");
    EXPECT_EQ(subtitleOf("edit-table-3"), "4 lugares · Arquivada");
    // With a label as its title, the table shows its number in the subtitle. The two rows above
    // have no such prefix.
    EXPECT_EQ(subtitleOf("edit-table-4"), "Nº 12 · 4 lugares · Livre");
    // Six tables less the archived one. The blocked table still counts.
    EXPECT_EQ(subtitleOf("area-1"), "5 mesas");
    saveShot(window.get(), "settings-floor-tables");

    // Archiving asks first, with the table's label in the title.
    onNextModal([](QWidget* confirm) {
        EXPECT_EQ(confirm->findChild<QLabel*>("confirm-message")->text(),
                  "A mesa sairá da operação. O histórico continuará disponível.");
        QTest::mouseClick(confirm->findChild<QPushButton*>("confirm-action"), Qt::LeftButton);
    });
    triggerEntry(window.get(), "table-actions-2", "Arquivar");
    ASSERT_TRUE(waitUntil([&] { return floor.definition(2)->state == DiningTableState::archived; }));

    // The open table cannot be archived: the engine's message shows and nothing asks.
    triggerEntry(window.get(), "table-actions-1", "Arquivar");
    // No handler is set for a confirmation here. The refusal comes as a floating message because
    // there is no form open to hold it.
    ASSERT_TRUE(waitUntil([&] { return !floatingMessage(window.get()).isEmpty(); }));
    EXPECT_EQ(floor.definition(1)->state, DiningTableState::active);
}

// The menu and link buttons sit inside tappable rows; a click on them must not edit the row.
TEST_F(FloorSettingsTest, RowButtonsTakeTheirOwnClicks) {
    open(RestaurantSettingsArea::floor);
    for (const char* key : {"area-actions-1", "table-actions-1"}) {
        QWidget* button = find(key);
        ASSERT_NE(button, nullptr) << key;
        // The button must be what lies under its own centre. If the row covered it, a click meant
        // for the menu would open the editing form instead.
        EXPECT_EQ(clickTarget(button), button) << key;
    }
    // Opening another area replaces the window, so the buttons found above are no longer valid
    // from here on.
    open(RestaurantSettingsArea::prep);
    QWidget* link = find("station-categories-1");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(clickTarget(link), link);
}

TEST_F(FloorSettingsTest, MovingATableToAnotherAreaSelectsThatArea) {
    open(RestaurantSettingsArea::floor);
    onNextModal([](QWidget* form) {
        EXPECT_EQ(fieldText(form, 0), "5");
        EXPECT_EQ(fieldText(form, 1), "Salão");
        EXPECT_EQ(formOptions(form, 1), QStringList({"Salão", "Varanda"}));
        // A number another table holds is refused under the field.
        setField(form, 0, "7");
        // Table 7 stands in the other area, so numbers are unique across the whole floor and not
        // per area.
        confirmForm(form);
        EXPECT_FALSE(fieldError(form, 0).isEmpty());
        // The number is corrected in the same step, leaving the seats as the one wrong answer.
        // 1000 is the first value above the limit of 999.
        setField(form, 2, "1000");
        setField(form, 0, "50");
        confirmForm(form);
        EXPECT_EQ(fieldError(form, 2), "Informe de 1 a 999 lugares.");
        setField(form, 2, "6");
        setField(form, 1, "Varanda");
        confirmForm(form);
    });
    QTest::mouseClick(find<QAbstractButton>("edit-table-5"), Qt::LeftButton);
    // The new area is the sign that the form was saved. The table keeps id 5 although its number
    // becomes 50, so lookups by id still work.
    ASSERT_TRUE(waitUntil([&] { return restaurant.floor().definition(5)->area == 2; }));
    settle();
    EXPECT_EQ(restaurant.floor().definition(5)->number, 50);
    EXPECT_EQ(restaurant.floor().definition(5)->seats, 6);
    // The selection follows the table to its new area; otherwise the row just edited would vanish
    // from view.
    EXPECT_TRUE(find("area-2")->property("selected").toBool());
    EXPECT_NE(find("edit-table-5"), nullptr);
}

TEST_F(FloorSettingsTest, CleaningSwitchSetsTheFloorRule) {
    open(RestaurantSettingsArea::floor);
    auto* cleaning = find<QCheckBox>("require-cleaning");
    ASSERT_NE(cleaning, nullptr);
    EXPECT_FALSE(cleaning->isChecked());
    // click acts as the user does and emits clicked, which setting the checked state from code
    // would not.
    cleaning->click();
    ASSERT_TRUE(waitUntil([&] { return restaurant.floor().requireCleaning(); }));
    // Changing the rule rebuilds the area, so the switch is looked up again instead of using the
    // earlier pointer.
    EXPECT_TRUE(find<QCheckBox>("require-cleaning")->isChecked());
}

// ---- creating several tables ----------------------------------------------------------------------

class TableRangeTest : public FloorSettingsTest {
  protected:
    // Fills the range form, then runs next on whatever opens after it.
    static void fillRange(QWidget* form, const QString& first, const QString& last,
                          const QString& seats = "4") {
        // Confirming is the last step and may open the review, so a caller that expects one
        // registers its handler before calling this.
        setField(form, 0, first);
        setField(form, 1, last);
        setField(form, 2, seats);
        confirmForm(form);
    }
};

TEST_F(TableRangeTest, ARangeOutOfOrderOrTooWideIsRefusedInTheFormWithTheSameAnswers) {
    open(RestaurantSettingsArea::floor);
    // The first range ends before it starts. The second holds 101 numbers, one more than the
    // limit.
    for (auto [first, last] : {std::pair{"5", "4"}, std::pair{"1", "101"}}) {
        QStringList kept, refused;
        onNextModal([&, first, last](QWidget* form) {
            // The second attempt also starts at 4 seats, so the 2 typed in the refused form was
            // not carried over.
            EXPECT_EQ(fieldText(form, 2), "4");
            fillRange(form, first, last, "2");
            // Read after the refusal, to show that the form keeps what was typed. It also tells
            // the wait below that the handler ran.
            kept = {fieldText(form, 0), fieldText(form, 1), fieldText(form, 2)};
            if (form->isVisible()) refused = formRefusals(form);
            QTest::mouseClick(form->findChild<QPushButton*>("operation-form-back"), Qt::LeftButton);
        });
        QTest::mouseClick(find<QPushButton>("create-tables"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !kept.isEmpty() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(kept, QStringList({first, last, "2"}));
        EXPECT_EQ(refused, QStringList{"Confira a ordem da faixa e selecione até 100 mesas."});
        settle();
    }
    // The floor still has its eight starting tables.
    EXPECT_EQ(restaurant.floor().definitions().size(), 8);

    // A hundred numbers is still a range: the review opens.
    bool reviewed = false;
    onNextModal([&](QWidget* form) {
        onNextModal([&](QWidget* review) {
            EXPECT_EQ(review->objectName(), "table-range-review");
            reviewed = true;
            // Escape leaves the review without creating anything; the point here is just that 100
            // numbers get as far as the review.
            QTest::keyClick(review, Qt::Key_Escape);
        });
        fillRange(form, "1", "100");
    });
    QTest::mouseClick(find<QPushButton>("create-tables"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return reviewed && !QApplication::activeModalWidget(); }));
}

TEST_F(TableRangeTest, ReviewTellsCorrectingFromDismissing) {
    open(RestaurantSettingsArea::floor);
    // All in use: nothing to create; "Corrigir faixa" goes back to the form with the answers.
    QStringList reopened;
    bool dismissedReviewed = false;
    // Four dialogs follow one another: form, review, form again, second review. Handlers are
    // nested in that order because each must be in place before the click that opens its dialog.
    onNextModal([&](QWidget* form) {
        onNextModal([&](QWidget* review) {
            EXPECT_TRUE(rowTexts(review).contains("Em uso: 1, 2, 3"));
            // With 1 to 3 all taken there is nothing left to create, so the button is disabled and
            // correcting the range is the way on.
            EXPECT_FALSE(buttonWithText(review, "Criar apenas as livres")->isEnabled());
            saveShot(review, "settings-range-review");
            onNextModal([&](QWidget* again) {
                reopened = {fieldText(again, 0), fieldText(again, 1)};
                // Now a range with free numbers; the review is dismissed with Escape.
                onNextModal([&](QWidget* second) {
                    // The range 8 to 10 is mixed: 8 is taken, 9 and 10 are free. The review lists
                    // the two groups apart, with the seats the new tables would get.
                    EXPECT_TRUE(rowTexts(second).contains("Em uso: 8"));
                    EXPECT_TRUE(rowTexts(second).contains("Novas: 9, 10"));
                    EXPECT_TRUE(rowTexts(second).contains("4 lugares por mesa"));
                    dismissedReviewed = true;
                    QTest::keyClick(second, Qt::Key_Escape);
                });
                fillRange(again, "8", "10");
            });
            clickButton(review, "Corrigir faixa");
        });
        fillRange(form, "1", "3");
    });
    QTest::mouseClick(find<QPushButton>("create-tables"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dismissedReviewed; }));
    // The flag is set before Escape is sent, so the remaining dialogs need this time to close
    // before their absence is checked.
    settle();
    EXPECT_EQ(reopened, QStringList({"1", "3"}));
    // Dismissing ends the loop: no form again, nothing created.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(restaurant.floor().definitions().size(), 8);
}

TEST_F(TableRangeTest, CreatesOnlyTheFreeNumbers) {
    open(RestaurantSettingsArea::floor);
    onNextModal([&](QWidget* form) {
        onNextModal([&](QWidget* review) { clickButton(review, "Criar apenas as livres"); });
        // Of 7 to 10, the first two are in use, so 9 and 10 are created and the floor goes from 8
        // tables to 10.
        fillRange(form, "7", "10", "2");
    });
    QTest::mouseClick(find<QPushButton>("create-tables"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return restaurant.floor().definitions().size() == 10; }));
    EXPECT_TRUE(floatingMessage(window.get()).contains("2 mesas criadas."));
    int inSalao = 0;
    // The two new tables are recognised by their 2 seats. They land in area 1, which is the one
    // selected when the page opens, although tables 7 and 8 of the same range stand in area 2.
    for (const DiningTable& table : restaurant.floor().tablesIn(1)) inSalao += table.seats == 2 ? 1 : 0;
    EXPECT_EQ(inSalao, 2);
}

}  // namespace
