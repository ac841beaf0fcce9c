#include "common/format_error.h"
#include "pos/controller.h"
#include "storage/wait.h"
#include "ui/common/format.h"
#include "ui/common/summary_row.h"
#include "ui/register/sale_confirmation.h"
#include "ui/register/sale_page.h"
#include "ui/register/setup_page.h"
#include "ui/shell/failing_disk.h"
#include "ui/shell/padarias_edition.h"
#include "ui/shell/pdv_app.h"
#include "ui/shell/register_shell.h"
#include "ui/ui_test_support.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString failurePanel = QStringLiteral("shell-failure-action");
const QString questionStart = QStringLiteral(
    "Não foi possível salvar. Confira o armazenamento e tente novamente. Se sair sem salvar, serão "
    "perdidas as alterações feitas desde as ");

// The bakery's register through the real root, on a disk that the test fills and frees.
class FullDiskTest : public ::testing::Test {
  protected:
    void SetUp() override { failing_disk::setFull(false); }
    void TearDown() override { failing_disk::setFull(false); }

    std::unique_ptr<PdvApp> start() {
        auto app = std::make_unique<PdvApp>(padariasEdition(), location(), settings());
        app->resize(1280, 720);
        app->show();
        EXPECT_TRUE(waitUntil(
            [&] { return app->screen() == PdvApp::Screen::setup || app->screen() == PdvApp::Screen::reg; }));
        if (app->setupPage()) app->setupPage()->submit();
        EXPECT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::reg; }));
        return app;
    }
    StoreLocation location() const {
        return StoreLocation{.storageId = padariasEdition().storageId, .dataFolder = dir_.path()};
    }
    std::shared_ptr<QSettings> settings() const {
        return std::make_shared<QSettings>(dir_.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    }
    // The counter's part of the stored workspace, read once the program has ended.
    json::object storedPos() const {
        LocalStorePtr store = await(LocalStore::open(location()));
        const std::optional<json::object> map = await(store->load());
        await(store->close());
        return map ? map->at("pos").as_object() : json::object();
    }
    // A coffee (R$ 6,80) paid in cash with R$ 10,00, in the engine: a sale the file does not hold yet.
    static void sellACoffee(PosController& pos) {
        ASSERT_TRUE(pos.addCounterProduct(padariasEdition().products[1]));
        const CheckoutPtr checkout = pos.beginPayment();
        ASSERT_TRUE(checkout);
        pos.choosePaymentMethod(checkout, PaymentMethod::cash);
        ASSERT_TRUE(pos.approvePayment(checkout, pos.balanceCents(), 1, 1000));
    }
    // The window's keyboard goes there (the offscreen platform may leave no window active).
    static bool focusOn(QWidget* window, const QString& name) {
        return window->focusWidget() && window->focusWidget()->objectName() == name;
    }

    QTemporaryDir dir_;
};

// The day: the disk fills while the customer pays in cash. The cashier still sees the change
// and that the sale is not saved; Enter on the panel retries, and once there is room the sale is
// stored, once.
TEST_F(FullDiskTest, ACashSaleOnAFullDiskShowsItsChangeAndIsStoredOnceByTheRetry) {
    auto app = start();
    RegisterShell* shell = app->shell();
    ASSERT_TRUE(shell);
    PosController& pos = shell->pos();
    ASSERT_TRUE(pos.openCash(10000));
    ASSERT_TRUE(await(pos.persist()));
    shell->select(RegisterShell::Area::sale);
    auto* page = qobject_cast<SalePage*>(shell->content());
    ASSERT_TRUE(page);
    for (const char* code : {"pad-cafe", "pad-misto"}) {
        page->searchField()->setText(QString::fromLatin1(code));
        QTest::keyClick(page->searchField(), Qt::Key_Return);
    }
    ASSERT_EQ(pos.balanceCents(), 2170);

    failing_disk::setFull(true);
    onNextModal([&](QWidget* payment) {
        clickButton(payment, QStringLiteral("Dinheiro"));
        payment->findChild<QLineEdit*>(QStringLiteral("cash-tendered"))->setText(QStringLiteral("100"));
        clickButton(payment, QStringLiteral("Confirmar recebimento"));
    });
    page->receive();  // returns once the payment has closed; the confirmation shows over the window
    ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }));
    QPointer<SaleConfirmation> confirmation = app->findChild<SaleConfirmation*>();
    ASSERT_TRUE(confirmation && confirmation->isVisible()) << "the sale's outcome is on screen";
    QString change, unsaved;
    if (auto* row = confirmation->findChild<SummaryRow*>(QStringLiteral("sale-change")))
        change = row->amount()->text();
    if (auto* note = confirmation->findChild<QLabel*>(QStringLiteral("sale-unsaved")))
        unsaved = note->isVisible() ? note->text() : QString();
    // Enter on "Nova venda" closes it and hands the keyboard back to where it was.
    ASSERT_TRUE(app->focusWidget());
    QTest::keyClick(app->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !confirmation || !confirmation->isVisible(); }));
    EXPECT_EQ(change, money(10000 - 2170));
    EXPECT_EQ(unsaved, QStringLiteral("Venda ainda não salva. Confira o armazenamento."));
    EXPECT_TRUE(shell->saveFailed());
    ASSERT_EQ(pos.sales().size(), 1);

    // Enter presses the panel's retry, not the header: on a full disk the panel comes back.
    ASSERT_TRUE(waitUntil([&] { return focusOn(app.get(), failurePanel); }))
        << "the panel's retry has the keyboard";
    const int refusedBefore = failing_disk::refused.load();
    QTest::keyClick(app->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return failing_disk::refused.load() > refusedBefore && shell->saveFailed(); }));
    EXPECT_EQ(shell->areaInView(), RegisterShell::Area::sale);
    ASSERT_TRUE(waitUntil([&] { return focusOn(app.get(), failurePanel); }));

    failing_disk::setFull(false);
    QTest::keyClick(app->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shell->saveFailed() && !shell->hasUnsavedChanges(); }));
    settle();
    EXPECT_TRUE(qobject_cast<SalePage*>(shell->content())) << "the sale screen is back";
    app.reset();

    const json::object stored = storedPos();
    ASSERT_EQ(stored.at("sales").as_array().size(), 1u);
    const json::object& sale = stored.at("sales").as_array()[0].as_object();
    EXPECT_EQ(sale.at("attempt").as_object().at("change").as_int64(), 10000 - 2170);
    EXPECT_EQ(stored.at("receipts").as_array().size(), 1u);
}

TEST_F(FullDiskTest, ClosingWithUnsavedChangesSavesFirstAndAsksWhenItCannot) {
    auto app = start();
    RegisterShell* shell = app->shell();
    PosController& pos = shell->pos();
    ASSERT_TRUE(pos.openCash(10000));
    {
        // A change not yet written: the close waits for its save and asks nothing.
        DialogWatch watch;
        app->close();
        EXPECT_TRUE(app->isVisible());
        ASSERT_TRUE(waitUntil([&] { return !app->isVisible(); }));
        EXPECT_EQ(watch.shown(), 0);
        EXPECT_FALSE(shell->hasUnsavedChanges());
    }
    app->show();

    failing_disk::setFull(true);
    sellACoffee(pos);
    ASSERT_TRUE(waitUntil([&] { return shell->saveFailed(); }));
    QString question;
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Sair sem salvar?"));
        question = modal->findChild<QLabel*>(QStringLiteral("unsaved-close-text"))->text();
        EXPECT_EQ(modal->focusWidget(), buttonWithText(modal, QStringLiteral("Tentar salvar novamente")))
            << "the retry is the default answer";
        EXPECT_TRUE(buttonWithText(modal, QStringLiteral("Sair sem salvar")));
        clickButton(modal, QStringLiteral("Voltar"));
    });
    app->close();
    ASSERT_TRUE(waitUntil([&] { return !question.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(question.startsWith(questionStart)) << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral(", entre elas 1 venda concluída e R$ 6,80 recebidos.")))
        << question.toStdString();
    EXPECT_TRUE(app->isVisible()) << "going back keeps the program";
    EXPECT_TRUE(shell->hasUnsavedChanges());

    // A retry on the full disk asks again; with room, the retry saves and the window closes.
    int asked = 0;
    onNextModal([&](QWidget* modal) {
        ++asked;
        onNextModal([&](QWidget* again) {
            ++asked;
            failing_disk::setFull(false);
            ASSERT_EQ(again->focusWidget(), buttonWithText(again, QStringLiteral("Tentar salvar novamente")));
            QTest::keyClick(again->focusWidget(), Qt::Key_Return);
        });
        clickButton(modal, QStringLiteral("Tentar salvar novamente"));
    });
    app->close();
    ASSERT_TRUE(waitUntil([&] { return !app->isVisible(); }));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(shell->hasUnsavedChanges());
    app.reset();
    EXPECT_EQ(storedPos().at("sales").as_array().size(), 1u);
}

TEST_F(FullDiskTest, LeavingWithoutSavingIsTakenOnlyWhenChosen) {
    auto app = start();
    PosController& pos = app->shell()->pos();
    ASSERT_TRUE(pos.openCash(10000));
    ASSERT_TRUE(await(pos.persist()));
    failing_disk::setFull(true);
    sellACoffee(pos);
    ASSERT_TRUE(waitUntil([&] { return app->shell()->saveFailed(); }));

    bool answered = false;
    onNextModal([&](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        answered = true;
    });
    app->close();
    ASSERT_TRUE(waitUntil([&] { return answered && !QApplication::activeModalWidget(); }));
    settle();
    EXPECT_TRUE(app->isVisible()) << "Escape stays";

    onNextModal([](QWidget* modal) { clickButton(modal, QStringLiteral("Sair sem salvar")); });
    app->close();
    ASSERT_TRUE(waitUntil([&] { return !app->isVisible(); }));
    failing_disk::setFull(false);
    app.reset();  // the end tries no last save once leaving without one was chosen
    const json::object stored = storedPos();
    EXPECT_TRUE(stored.at("sales").as_array().empty());
    EXPECT_FALSE(stored.at("session").is_null());
}

// A signal or the session's end asks nothing: the program's end tries the save once more, and logs
// what it could not store.
TEST_F(FullDiskTest, TheProgramsEndSavesWithoutAskingAndLogsWhatItCouldNot) {
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg) logged << text;
        });
    {
        DialogWatch watch;
        auto app = start();
        ASSERT_TRUE(app->shell()->pos().openCash(10000));
        EXPECT_TRUE(app->shell()->hasUnsavedChanges());
        app.reset();
        EXPECT_EQ(watch.shown(), 0);
    }
    EXPECT_FALSE(storedPos().at("session").is_null()) << "saved on the way out";
    EXPECT_TRUE(logged.isEmpty());

    {
        DialogWatch watch;
        auto app = start();
        sellACoffee(app->shell()->pos());
        failing_disk::setFull(true);
        app.reset();
        EXPECT_EQ(watch.shown(), 0);
    }
    qInstallMessageHandler(previous);
    failing_disk::setFull(false);
    EXPECT_TRUE(storedPos().at("sales").as_array().empty());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("1 venda concluída e R$ 6,80 recebidos")))
        << logged[0].toStdString();
}

}  // namespace

// A backup is restored only over a workspace that is on disk: with a sale the disk refused, the
// restore says why it stopped and leaves the engines and the file as they were.
TEST_F(FullDiskTest, ARestoreOverUnsavedWorkSaysSoAndChangesNothing) {
    auto app = start();
    RegisterShell* shell = app->shell();
    PosController& pos = shell->pos();
    ASSERT_TRUE(pos.openCash(10000));
    ASSERT_TRUE(await(pos.persist()));
    const QByteArray backup = shell->backupText();
    failing_disk::setFull(true);
    sellACoffee(pos);
    ASSERT_TRUE(waitUntil([&] { return shell->saveFailed(); }));
    try {
        await(shell->importBackup(QString::fromUtf8(backup)));
        ADD_FAILURE() << "restored over unsaved work";
    } catch (const FormatError& refused) {
        EXPECT_EQ(refused.message(), "As alterações atuais ainda não foram salvas. Confira o armazenamento.");
    }
    EXPECT_EQ(pos.sales().size(), 1);
    failing_disk::setFull(false);
    app.reset();  // the end saves what is left
    EXPECT_EQ(storedPos().at("sales").as_array().size(), 1u);
}
