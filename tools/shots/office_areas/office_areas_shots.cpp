// Renders the back office's fiscal, reports and settings areas to PNG files for review.

#include "ui/management/areas/fixture.h"

// Builds a short trading history of sales, fiscal results, a refund, a cash closing and a print
// result, then shows freshly built areas one after another in the same window. The history comes
// first, so each area is constructed with the data already in place.
class Shots : public OfficeFixture {};

TEST_F(Shots, OfficeAreas) {
    sell(pos, {{piece("P1", 750, 300), 3}});
    const SaleRecordPtr second = sell(pos, {{piece("P2", 1290, 500), 1}});
    sell(pos, {{piece("P1", 750, 300), 1}});
    management.fiscalEvent(management.documents().last(), FiscalStatus::authorized);
    management.fiscalEvent(management.documents().first(), FiscalStatus::rejected, "Teste");
    pos.refund(second, 0, 1, "Troca", true);
    pos.closeCash(100000, true, QStringLiteral("Conferido"));
    management.printResult("venda-0001", "Impresso");
    window.resize(900, 760);

    show(new FiscalArea(management));
    // Runs the event loop for 50 ms so that pending layout and paint work is handled before the
    // shot.
    QTest::qWait(50);
    saveShot(&window, "office-fiscal");
    show(new ReportsArea(management));
    QTest::qWait(50);
    saveShot(&window, "office-reports");
    // The backup and restaurant callbacks are stubs, so nothing is exported, imported or opened
    // from here.
    show(new SettingsArea(management, {.onExportBackup = [] { return QByteArray(); },
                                       .onImportBackup = [](const QString&) { return QFuture<void>(); },
                                       .storageLabel = "Dados salvos neste dispositivo",
                                       .onConfigureRestaurant = [](QWidget*) {}}));
    QTest::qWait(50);
    saveShot(&window, "office-settings");
    window.resize(380, 760);
    show(new FiscalArea(management));
    QTest::qWait(50);
    saveShot(&window, "office-fiscal-phone");
}
