// Renders every restaurant settings area at a desktop and a narrow size, the settings route over
// the shell, and the menu item editor closed, open and scrolled to the bottom.

#include "ui/restaurant/settings/fixture.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

// Saves staff, a station, a menu section, delivery areas and print results through the restaurant
// configuration, then opens each settings area to shoot it with that data. The same configuration
// serves the settings route, opened over a plain host widget, and the menu item editor. Both of
// those are driven by handlers registered before the action that opens them.
class RestaurantSettingsShots : public SettingsFixture {};

TEST_F(RestaurantSettingsShots, EachAreaRouteAndItemEditor) {
    RestaurantConfiguration& config = restaurant.configuration();
    ASSERT_TRUE(config.saveStaff("Ana", RestaurantRole::manager, "Salão", "Noite", std::nullopt));
    ASSERT_TRUE(config.saveStaff("Caio", RestaurantRole::waiter, "Varanda", {}, std::nullopt));
    ASSERT_TRUE(config.saveStation("Bar", PrepOutput::both, "Térmica do bar", 58, {"Bebidas"}, std::nullopt));
    ASSERT_TRUE(config.saveSection("Grelhados"));
    ASSERT_TRUE(config.saveDeliveryArea({.name = "Centro",
                                         .first = "01000000",
                                         .last = "01099999",
                                         .fee = 700,
                                         .minutes = 35,
                                         .driver = "Rui"},
                                        std::nullopt));
    // Unlike Centro, this area has no first and last code, no driver and a fee of 0, so the list
    // shows both kinds.
    ASSERT_TRUE(config.saveDeliveryArea({.name = "Vila Nova", .fee = 0, .minutes = 50}, std::nullopt));
    for (int i = 1; i <= 3; ++i) management.printResult(QString("teste-praca-%1").arg(i), "Enviado");
    // Each name serves twice: team, for example, is looked up as settings-team and saved at the
    // narrow size as area-team-600.
    const std::pair<RestaurantSettingsArea, const char*> areas[] = {
        {RestaurantSettingsArea::floor, "floor"},
        {RestaurantSettingsArea::team, "team"},
        {RestaurantSettingsArea::menu, "menu"},
        {RestaurantSettingsArea::prep, "prep"},
        {RestaurantSettingsArea::delivery, "delivery"}};
    for (const auto& [area, name] : areas)
        for (const QSize size : {QSize(1280, 720), QSize(600, 800)}) {
            open(area, size);
            // EXPECT rather than ASSERT, so a missing area is reported and the remaining shots are
            // still taken.
            EXPECT_NE(find(QString("settings-") + name), nullptr) << name;
            saveShot(window.get(), QString("area-%1-%2").arg(name).arg(size.width()));
        }
    QWidget shell;
    shell.resize(1280, 720);
    shell.show();
    onNextModal([](QWidget* route) {
        settle();
        QTest::qWait(100);
        settle();
        saveShot(route, "route-1280");
        QTest::mouseClick(route->findChild<QToolButton*>("settings-back"), Qt::LeftButton);
    });
    showRestaurantSettings(&shell, restaurant, RestaurantSettingsArea::team);

    // This is a copy, so the changes below reach the restaurant only through saveMenuItem, which
    // runs before the menu area is opened.
    MenuItem item = *restaurant.menuItem("pad-misto");
    item.groups = {{"Pão", 1, 1}};
    item.addons = {{"Pão francês", 0, "Pão"}, {"Pão de forma", 150, "Pão"}, {"Queijo extra", 300, ""}};
    item.recipe = Recipe{{"queijo", 30}, {"presunto", 25}};
    ASSERT_TRUE(config.saveMenuItem(item, true));
    open(RestaurantSettingsArea::menu);
    // Captured by reference and set once the last shot is saved. The wait at the end needs it:
    // before the editor opens there is no active modal either, so checking for that alone could
    // pass too early.
    bool shot = false;
    onNextModal([&](QWidget* editor) {
        settle();
        saveShot(editor, "item-editor-closed");
        for (const char* section : {"menu-editor-options", "menu-editor-sheet"})
            if (auto* toggle = editor->findChild<QAbstractButton*>(section)) toggle->click();
        settle();
        saveShot(editor, "item-editor-open");
        // Moves every scroll area in the editor to its end, whichever of them holds the long
        // content.
        for (auto* scroll : editor->findChildren<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
        saveShot(editor, "item-editor-bottom");
        shot = true;
        clickButton(editor, "Voltar");
    });
    QTest::mouseClick(find<QAbstractButton>("menu-item-pad-misto"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shot && !QApplication::activeModalWidget(); }));
}

}  // namespace
