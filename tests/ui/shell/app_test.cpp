/*
 * Starts the application window over a temporary data folder and checks which screen it reaches:
 * setup, the register, or the notice that local data is unavailable. The edition used is a small
 * stub whose orders workspace holds nothing. Within one test, each start gets the same folder and
 * preferences file, so a second one acts as a restart or as a second window. Screens change while
 * events run, so a test waits for a screen before using its page or shell.
 */
#include "pos/controller.h"
#include "storage/wait.h"
#include "ui/shell/pdv_app.h"
#include "ui/shell/register_shell.h"
#include "ui/orders/orders_workspace.h"
#include "ui/register/setup_page.h"
#include "ui/ui_test_support.h"

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/resource.h>

namespace {

// Keeps no state: the snapshot is the same empty orders list each time and restore drops what it
// is given, so orders cannot affect what these tests compare.
class EmptyWorkspace : public SegmentWorkspace {
  public:
    QWidget* build(QWidget* parent) override { return new QWidget(parent); }
    json::object snapshot() const override { return json::object{{"orders", json::array()}}; }
    void restore(const json::object&) override {}
    void dispose() override {}
};

// Carries the same storage id as location(), so the edition and the store name the same data. The
// factory ignores both controllers.
PdvEdition edition() {
    return PdvEdition{
        .title = QStringLiteral("Quamira PDV Padarias e Cafés"),
        .storageId = QStringLiteral("quamira.pdv.padarias.v1"),
        .segments = {BusinessSegment::bakery},
        .ordersFactory = [](PosController&, ManagementController&) -> std::unique_ptr<SegmentWorkspace> {
            return std::make_unique<EmptyWorkspace>();
        },
        .ordersLabel = QStringLiteral("Encomendas"),
        .tablesLabel = QStringLiteral("Mesas"),
    };
}

class AppTest : public ::testing::Test {
  protected:
    // Does not wait for the store: the caller gets the window while it is still on the opening
    // screen.
    std::unique_ptr<PdvApp> makeApp() {
        auto app = std::make_unique<PdvApp>(edition(), location(), settings());
        app->resize(1280, 720);
        app->show();
        return app;
    }
    StoreLocation location() const {
        return StoreLocation{.storageId = QStringLiteral("quamira.pdv.padarias.v1"),
                             .dataFolder = dir_.path()};
    }
    // Gives a new object on each call but the same ini file, which is how preferences pass from
    // one start to the next.
    std::shared_ptr<QSettings> settings() const {
        return std::make_shared<QSettings>(dir_.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    }
    // Lives as long as the fixture, so it outlasts the windows a test creates and is removed after
    // them.
    QTemporaryDir dir_;
};

TEST_F(AppTest, FirstStartAsksForTheStoreThenOpensTheRegister) {
    auto app = makeApp();
    EXPECT_EQ(app->screen(), PdvApp::Screen::opening);
    ASSERT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::setup; }));
    // Nothing is typed in before the submit, so the operator name checked below is the one setup
    // gives when left as it opens.
    app->setupPage()->submit();
    ASSERT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::reg; }));
    EXPECT_EQ(app->shell()->pos().operatorName(), QStringLiteral("Operador de teste"));
    EXPECT_FALSE(app->shell()->restoreFailed());
}

TEST_F(AppTest, ASecondWindowOfTheEditionIsToldAndCanRetry) {
    auto first = makeApp();
    ASSERT_TRUE(waitUntil([&] { return first->screen() == PdvApp::Screen::setup; }));
    auto second = makeApp();
    ASSERT_TRUE(waitUntil([&] { return second->screen() == PdvApp::Screen::unavailable; }));
    auto* text = second->findChild<QLabel*>(QStringLiteral("app-unavailable-text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(
        text->text(),
        QStringLiteral("Dados locais indisponíveis. Confira se esta edição está aberta em outra janela."));
    // The first window must be gone before the retry, because its hold on the data is what keeps
    // the second one out. It never submitted its setup, so the retry leads to setup and not to the
    // register.
    first.reset();
    clickButton(second.get(), QStringLiteral("Tentar novamente"));
    EXPECT_TRUE(waitUntil([&] { return second->screen() == PdvApp::Screen::setup; }));
}

// Any other failure says in Portuguese what is wrong and, where a data file was there, that it was left
// as it was, and leaves it so.
TEST_F(AppTest, AFileThatIsRefusedIsToldForWhatItIsAndLeftAsItWas) {
    {
        // Builds a real stored file with an open till. The persist is awaited and the window
        // destroyed at the end of the block, so the bytes read next are complete.
        auto app = makeApp();
        ASSERT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::setup; }));
        app->setupPage()->submit();
        ASSERT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::reg; }));
        ASSERT_TRUE(app->shell()->pos().openCash(5000));
        ASSERT_TRUE(await(app->shell()->pos().persist()));
    }
    const QString path = location().databasePath();
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray good = stored.readAll();
    stored.close();
    // Closing the last connection also folds a write-ahead log back into the main file, so the
    // change is in the file itself before its bytes are compared.
    const auto sql = [&path](const char* statement) {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    const auto setByte = [&path](qint64 at, char value) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(at);
        file.write(&value, 1);
    };
    // Holds the limit the process started with, whatever it is, so that the size limit case can
    // put it back.
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const QString untouched = QStringLiteral(" O arquivo foi deixado como estava.");
    const QString damaged = QStringLiteral("O arquivo de dados local está danificado e não foi aberto.");
    const struct {
        const char* name;
        std::function<void()> make;
        QString text;
        std::function<void()> undo = [] {};
    } cases[] = {
        {"damaged",
         [&] { sql("UPDATE layout SET pieces = pieces || pieces WHERE id = (SELECT max(id) FROM layout)"); },
         damaged + untouched},
        // Headers SQLite takes for a file it may read but not write, or whose schema it cannot read.
        {"header of a later writer", [&] { setByte(18, 3); }, damaged + untouched},
        {"schema of a later format", [&] { setByte(47, 5); }, damaged + untouched},
        {"empty", [&] { QFile(path).resize(0); },
         QStringLiteral("O arquivo de dados local está vazio e não foi aberto.") + untouched},
        {"newer", [&] { sql("PRAGMA user_version = 9"); },
         QStringLiteral("O arquivo de dados local é de outra versão do programa.") + untouched},
        {"not a database",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // Makes 14 × 400 = 5600 bytes of plain text, longer than SQLite's 100-byte header, so
             // the file is refused for its content and not for being short.
             file.write(QByteArray("notas da loja\n").repeated(400));
         },
         QStringLiteral("O arquivo de dados local não é um banco de dados deste programa.") + untouched},
        // No file yet: nothing was left anywhere.
        {"no file and a file size limit",
         [&] {
             QFile::remove(path);
             // Lowers only the soft limit. The hard one stays, which lets undo raise the soft
             // limit again without privileges. The limit holds for the whole process, so a later
             // case could not write its file if undo were skipped.
             rlimit limited = unlimited;
             limited.rlim_cur = 1024;
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
         },
         QStringLiteral("O arquivo de dados local chegou ao maior tamanho que o sistema permite."),
         [&] { ::setrlimit(RLIMIT_FSIZE, &unlimited); }},
        {"no folder",
         [&] {
             // A plain file now stands where the folder should be, so creating the folder fails
             // even for a user with full rights. Undo clears it and makes the folder again for the
             // next case.
             QDir(location().folder()).removeRecursively();
             QFile blocker(location().folder());
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(location().folder())),
         [&] {
             QFile::remove(location().folder());
             QDir().mkpath(location().folder());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Every case starts from the good bytes, so the damage of one does not carry over to
            // the next.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(good);
        }
        c.make();
        // From here the name means the file on disk, not the message text above, which the cases
        // have already copied. Whether it opens tells a missing file from an empty one: both give
        // empty bytes, but only the empty one must still exist afterwards.
        QFile damaged(path);
        const bool existed = damaged.open(QIODevice::ReadOnly);
        const QByteArray before = existed ? damaged.readAll() : QByteArray();
        damaged.close();
        {
            auto app = makeApp();
            // A failed wait does not leave the test here, so undo still runs and the process limit
            // or the folder is restored.
            EXPECT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::unavailable; }));
            auto* text = app->findChild<QLabel*>(QStringLiteral("app-unavailable-text"));
            EXPECT_EQ(text ? text->text() : QString(), c.text);
        }
        c.undo();
        if (existed) {
            ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
            EXPECT_EQ(damaged.readAll(), before);
            damaged.close();
        } else {
            EXPECT_FALSE(QFile::exists(path));
        }
        // A leftover log beside the file would mean that the refused start had begun to write to
        // it.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    }
}

TEST_F(AppTest, AStoredWorkspaceSurvivesALostProfile) {
    {
        auto app = makeApp();
        ASSERT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::setup; }));
        app->setupPage()->submit();
        ASSERT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::reg; }));
        PosController& pos = app->shell()->pos();
        ASSERT_TRUE(pos.openCash(5000));
        ASSERT_TRUE(await(pos.persist()));
    }
    // The temporary settings object writes its cleared state when it is destroyed at the end of
    // this statement, before the next start reads the file.
    settings()->clear();  // the preferences were lost; the stored sales must not be
    auto app = makeApp();
    // Without preferences the program asks for setup again, as on a first start. Submitting it
    // must load the stored workspace and not replace it, so the till is still open with its 5000
    // cents.
    ASSERT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::setup; }));
    app->setupPage()->submit();
    ASSERT_TRUE(waitUntil([&] { return app->screen() == PdvApp::Screen::reg; }));
    ASSERT_TRUE(app->shell()->pos().session());
    EXPECT_EQ(app->shell()->pos().session()->opening, 5000);
}

}  // namespace
