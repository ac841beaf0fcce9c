// Every area of the register and the dialogs that show names, with names as long as anyone types,
// on a 1366 × 768 window; the receipt with them as PDF on each roll width (pdftoppm -png).

#include "ui/layout/long_texts.h"

#include <QDir>
#include <QFile>

// Steps one register shell through its areas, then through the sub-areas of the management and
// restaurant pages, letting the UI settle before each shot. Two modal dialogs follow, each shot
// and dismissed by a handler that is registered before the call that opens the dialog. The receipt
// shown in the first dialog is also the one written to PDF at the end.
class LongTextShots : public LongTexts {};

TEST_F(LongTextShots, AreasDialogsAndReceipt) {
    using Area = RegisterShell::Area;
    for (const Area area : shell.areasShown()) {
        shell.select(area);
        settle();
        saveShot(&shell, QStringLiteral("long-area-%1").arg(int(area)));
    }
    shell.select(Area::management);
    settle();
    // The page is looked up after its area is selected; if none is found, these shots are skipped
    // and the test still passes.
    if (auto* office = shell.findChild<ManagementPage*>()) {
        for (const OfficeArea area : officeAreas) {
            office->selectArea(area);
            settle();
            saveShot(&shell, QStringLiteral("long-office-%1").arg(int(area)));
        }
    }
    shell.select(Area::tables);
    settle();
    if (auto* restaurant = shell.findChild<RestaurantPage*>()) {
        for (const RestaurantArea area : {RestaurantArea::kitchen, RestaurantArea::outbound, RestaurantArea::summary}) {
            restaurant->selectArea(area);
            settle();
            saveShot(&shell, QStringLiteral("long-restaurant-%1").arg(int(area)));
        }
        restaurant->select(shell.tables()->controller().tables().first());
        settle();
        saveShot(&shell, QStringLiteral("long-table"));
    }

    const PrintableDocument receipt = PrintableDocument::receipt(*sale, shell.management().issuer());
    onNextModal([](QWidget* preview) {
        settle();
        saveShot(preview, QStringLiteral("long-receipt-preview"));
        static_cast<QDialog*>(preview)->reject();
    });
    showDocument(&shell, receipt, shell.management());
    onNextModal([](QWidget* dialog) {
        settle();
        saveShot(dialog, QStringLiteral("long-table-payment"));
        static_cast<QDialog*>(dialog)->reject();
    });
    // The item's amount and total repeat the 4780 passed for the table, so the figures in the
    // dialog agree.
    showRestaurantPayment(&shell, 4780, QStringLiteral("Mesa 01"),
                          {.items = {{.id = 1, .label = longText(QStringLiteral("1 × Bolo")), .amount = 4780,
                                      .total = 4780}}});

    const QString setting = qEnvironmentVariable("PDV_SHOTS");
    const QString folder = setting == QLatin1String("1") ? QStringLiteral("/tmp/pdv-shots") : setting;
    QDir().mkpath(folder);
    for (int width : {58, 80}) {
        QFile file(QStringLiteral("%1/long-receipt-%2.pdf").arg(folder).arg(width));
        // Opening with WriteOnly truncates, so a second run replaces the earlier PDF; a failed
        // open ends the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(receipt.render(width));
    }
}
