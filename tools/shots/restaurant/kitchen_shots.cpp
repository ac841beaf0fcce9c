// Renders a busy kitchen board: two stations, a split order, an issue, a pickup with its customer,
// the bar's chip, and the bar's ticket (preview and PDF).

#include "pos/restaurant/service.h"
#include "ui/restaurant/kitchen_page.h"
#include "ui/ui_test_support.h"

#include <QFile>
#include <QMainWindow>

namespace {

// Sets up a second station, places table and pickup orders, moves one order on and records an
// issue, so the board has varied content before the window is built. The page is shot wide, narrow
// and filtered by the second station's chip. Printing from there opens the ticket preview, whose
// saved PDF is copied beside the shots.
class KitchenShots : public ServiceTest {};

TEST_F(KitchenShots, BoardAndTicket) {
    ASSERT_TRUE(config().saveStation("Bar", PrepOutput::both, "Térmica Bar", 58, {"Bebidas", "Sobremesas"},
                                     std::nullopt));
    const MenuItemPtr queijo =
        addItem("queijo", 6000, {.category = MenuCategory::drinks, .unit = ProductUnit::kilogram});
    const RestaurantAccountPtr first = visit(1, {{seed(0), 2}, {seed(1), 1}});
    visit(2, {{seed(2), 1}, {queijo, 450}});
    pickup({{seed(0), 1}});
    // Relies on the first visit having created an order, since it indexes the account's list
    // directly.
    r.advance(first, first->orders[0], 2);
    r.recordKitchenIssue(1, "Atraso", "Chapa cheia, 10 minutos");

    QMainWindow window;
    window.resize(1280, 720);
    auto* page = new KitchenPage(r, &window);
    window.setCentralWidget(page);
    window.show();
    settle();
    saveShot(&window, "kitchen-1280x720");
    window.resize(600, 800);
    settle();
    saveShot(&window, "kitchen-600x800");
    window.resize(1280, 720);
    QTest::mouseClick(page->findChild<QAbstractButton*>("kitchen-station-2"), Qt::LeftButton);
    settle();
    saveShot(&window, "kitchen-bar-1280x720");

    FakePlatformDialogs dialogs;
    // The fake dialogs answer with this path, so the download button in the preview saves without
    // asking anyone.
    dialogs.pathToSave = dialogs.filePath("ticket.pdf");
    onNextModal([](QWidget* modal) {
        saveShot(modal, "kitchen-ticket-preview");
        clickButton(modal, "Baixar PDF");
        clickButton(modal, "Fechar");
    });
    QTest::mouseClick(page->findChild<QAbstractButton*>("kitchen-print-2"), Qt::LeftButton);
    settle();
    if (const QString folder = shotsFolder(); !folder.isEmpty()) {
        // QFile::copy refuses to overwrite, so a ticket left by an earlier run has to go first.
        QFile::remove(folder + "/kitchen-ticket.pdf");
        QFile::copy(dialogs.filePath("ticket.pdf"), folder + "/kitchen-ticket.pdf");
    }
}

}  // namespace
