/*
 * Drives one working day through the widgets as a cashier would, using the real bakery edition,
 * then starts the program again on the same folder and checks what was kept. Each step waits for
 * the controller or the screen to show its result before the next one acts on it. The amounts form
 * a chain: R$ 100,00 in the till plus a cash sale of R$ 21,70 gives the R$ 121,70 counted at
 * closing.
 */
#include "pos/controller.h"
#include "ui/shell/padarias_edition.h"
#include "ui/shell/pdv_app.h"
#include "ui/shell/register_shell.h"
#include "ui/register/sale_confirmation.h"
#include "ui/register/sale_page.h"
#include "ui/register/setup_page.h"
#include "ui/ui_test_support.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The line edit of a field found by its key, whether the key names the field or its editor.
QLineEdit* editOf(QWidget* root, const QString& key) {
    // The field itself is tried first, then the first line edit inside it. An unknown key gives
    // null, since the cast accepts a null widget.
    QWidget* found = root->findChild<QWidget*>(key);
    if (auto* edit = qobject_cast<QLineEdit*>(found)) return edit;
    return found ? found->findChild<QLineEdit*>() : nullptr;
}

// A day at the counter through the real root and bakery edition: setup, open the till, sell,
// pay, close the till; a new start finds it all.
TEST(Journey, ADayAtTheCounterSurvivesARestart) {
    // Declared before both windows, so the folder is removed only after they are gone.
    QTemporaryDir dir;
    const StoreLocation location{.storageId = padariasEdition().storageId, .dataFolder = dir.path()};
    const auto settings = [&] {
        return std::make_shared<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    };
    {
        PdvApp app(padariasEdition(), location, settings());
        app.resize(1280, 720);
        app.show();
        ASSERT_TRUE(waitUntil([&] { return app.screen() == PdvApp::Screen::setup; }));
        saveShot(&app, QStringLiteral("journey-setup"));
        app.setupPage()->submit();
        ASSERT_TRUE(waitUntil([&] { return app.screen() == PdvApp::Screen::reg; }));
        RegisterShell* shell = app.shell();

        shell->select(RegisterShell::Area::cash);
        // The answer is set up before the click that opens the dialog, because a modal dialog may
        // hold the click until it closes.
        onNextModal([](QWidget* modal) {
            editOf(modal, QStringLiteral("opening-cash"))->setText(QStringLiteral("100,00"));
            clickButton(modal, QStringLiteral("Confirmar abertura"));
        });
        QTest::mouseClick(shell->findChild<QPushButton*>(QStringLiteral("cash-open")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shell->pos().session().has_value(); }));

        shell->select(RegisterShell::Area::sale);
        auto* page = qobject_cast<SalePage*>(shell->content());
        ASSERT_TRUE(page);
        QLineEdit* search = page->searchField();
        // Each code followed by Return adds one line to the draft, which gives the two lines
        // counted after the restart.
        search->setText(QStringLiteral("pad-cafe"));
        QTest::keyClick(search, Qt::Key_Return);
        search->setText(QStringLiteral("pad-misto"));
        QTest::keyClick(search, Qt::Key_Return);
        ASSERT_TRUE(shell->pos().draft());
        // Lets pending layout and painting finish, so the picture shows both items.
        QCoreApplication::processEvents();
        saveShot(&app, QStringLiteral("journey-sale"));
        onNextModal([](QWidget* modal) {
            clickButton(modal, QStringLiteral("Dinheiro"));
            // R$ 50,00 against R$ 21,70 leaves R$ 28,30 in change; the till keeps only the price
            // of the sale.
            editOf(modal, QStringLiteral("cash-tendered"))->setText(QStringLiteral("50"));
            clickButton(modal, QStringLiteral("Confirmar recebimento"));
        });
        // The wide and the narrow arrangements each have their own button.
        QPushButton* receive = nullptr;
        // Searches again on each try, since a button may become visible or enabled only after
        // events have run. The hidden arrangement's button is passed over, and the usable one is
        // kept for the click.
        ASSERT_TRUE(waitUntil([&] {
            for (QPushButton* button : page->findChildren<QPushButton*>(QStringLiteral("receive")))
                if (button->isVisible() && button->isEnabled()) receive = button;
            return receive != nullptr;
        }));
        QTest::mouseClick(receive, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shell->pos().sales().size() == 1; }));
        EXPECT_EQ(shell->pos().sales().first()->sale.status, SaleStatus::completed);
        ASSERT_TRUE(waitUntil([&] { return page->confirmation() != nullptr; }));
        clickButton(page->confirmation(), QStringLiteral("Nova venda"));

        shell->select(RegisterShell::Area::cash);
        onNextModal([](QWidget* modal) {
            // A new price for either product changes this count as well: it is the opening cash
            // plus the sale, 100,00 + 21,70.
            editOf(modal, QStringLiteral("counted-cash"))->setText(QStringLiteral("121,70"));
            clickButton(modal, QStringLiteral("Confirmar fechamento"));
        });
        ASSERT_TRUE(
            waitUntil([&] { return buttonWithText(shell->content(), QStringLiteral("Fechar caixa")); }));
        clickButton(shell->content(), QStringLiteral("Fechar caixa"));
        // Both halves are needed: the open session must be gone and its closing recorded.
        ASSERT_TRUE(
            waitUntil([&] { return !shell->pos().session() && shell->pos().closings().size() == 1; }));
        // Waits for the save in progress before the block ends and destroys the window, which must
        // release the data before the second start can open it.
        EXPECT_TRUE(waitUntil([&] { return !shell->writing(); }));
        saveShot(&app, QStringLiteral("journey-closed"));
    }
    PdvApp again(padariasEdition(), location, settings());
    again.resize(1280, 720);
    again.show();
    // No setup this time: the preferences and the store are both still there, so the program goes
    // straight to the register.
    ASSERT_TRUE(waitUntil([&] { return again.screen() == PdvApp::Screen::reg; }));
    PosController& pos = again.shell()->pos();
    ASSERT_EQ(pos.sales().size(), 1);
    EXPECT_EQ(pos.sales().first()->sale.lines.size(), 2);
    ASSERT_EQ(pos.closings().size(), 1);
    // The till was closed before the restart, so no session may come back open.
    EXPECT_FALSE(pos.session());
    again.shell()->select(RegisterShell::Area::history);
    QCoreApplication::processEvents();
    saveShot(&again, QStringLiteral("journey-history"));
}

}  // namespace
