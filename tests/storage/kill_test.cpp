// The register's save path killed at random moments: a child process sells and saves through the real
// WorkspaceSaver and LocalStore ("--saver-loop") and is SIGKILLed; after each kill the file opens and
// holds exactly one saved state, never older than the last save the child saw committed.
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"
#include "store_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <random>

#include <unistd.h>

namespace {

const QString saverLoop = QStringLiteral("--saver-loop");

struct Child {
    QProcess process;
    qint64 committed = 0;  // the highest number printed

    explicit Child(const QString& folder) {
        process.start(QCoreApplication::applicationFilePath(), {saverLoop, folder});
    }
    // A loaded machine (a sanitized suite running beside) can take long to start a child.
    static constexpr int patience = 120000;
    // Waits for its first line ("opening").
    ::testing::AssertionResult opened() {
        if (process.waitForReadyRead(patience)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the child said nothing; state " << int(process.state()) << ", exit code "
               << process.exitCode() << ", error " << process.errorString().toStdString() << "\n"
               << process.readAllStandardError().toStdString();
    }
    // The end of what it wrote to standard error, for a failure's message.
    std::string errors() {
        const QByteArray text = process.readAllStandardError();
        return "child's standard error: " + text.right(3000).toStdString();
    }
    void read() {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line != "opening") committed = std::max(committed, line.toLongLong());
        }
    }
    // Reads until a line past `count` lines or the child ends.
    void waitForCommit(qint64 past) {
        while (committed <= past && process.waitForReadyRead(patience)) read();
    }
    void kill() {
        // A child that has already ended has no id: kill(0) would end this whole process group.
        if (const qint64 pid = process.processId(); pid > 0) ::kill(pid_t(pid), SIGKILL);
        process.waitForFinished();
        read();
        const QByteArray rest = process.readAllStandardOutput();
        for (const QByteArray& line : rest.split('\n'))
            if (line.trimmed() != "opening") committed = std::max(committed, line.trimmed().toLongLong());
    }
};

qint64 listSize(const json::object& object, std::string_view key) {
    const json::value* list = object.if_contains(key);
    return list && list->is_array() ? qint64(list->get_array().size()) : -1;
}

// The state left by a kill: one save whole, at least the last one committed. Answers its sales.
qint64 checkState(const QString& folder, qint64 committed, qint64 floor) {
    LocalStorePtr store =
        await(LocalStore::open(StoreLocation{.storageId = testEdition, .dataFolder = folder}));
    const std::optional<json::object> loaded = await(store->load());
    const std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
    await(store->close());
    EXPECT_EQ(rawQuery(StoreLocation{.storageId = testEdition, .dataFolder = folder}.databasePath(),
                       "PRAGMA integrity_check"),
              "ok");
    if (!loaded) {
        EXPECT_EQ(std::max(committed, floor), 0);
        EXPECT_FALSE(stored);
        return 0;
    }
    const json::object& pos = loaded->at("pos").as_object();
    const json::object& management = loaded->at("management").as_object();
    const qint64 sales = listSize(pos, "sales");
    EXPECT_GE(sales, std::max(committed, floor));
    EXPECT_LE(sales, std::max(committed, floor) + 1);
    // One state, not a mix of two saves: every list that grows with a sale agrees.
    EXPECT_EQ(listSize(pos, "receipts"), sales);
    EXPECT_EQ(listSize(management, "registeredSales"), sales);
    EXPECT_EQ(pos.at("nextSale").as_int64(), sales + 1);

    // The start reads it as load() does, into engines that take it.
    EXPECT_TRUE(stored);
    if (stored) {
        PosController restoredPos("Ana");
        ManagementController restoredManagement(restoredPos, {});
        EXPECT_NO_THROW({
            restoredPos.restore(stored->map.at("pos").as_object(), stored->posHistory());
            restoredManagement.restore(stored->map.at("management").as_object(), stored->managementHistory());
        });
        EXPECT_EQ(serializeJson(restoredPos.snapshot()), serializeJson(pos));
    }
    return sales;
}

// A file as an earlier program wrote it, holding a workspace of `sales` sales: one row (version 1), or
// that row moved into one piece under a layout of one row (version 2).
std::string oneRowWorkspace(const QString& folder, int sales, int version) {
    const QString scratch = folder + QStringLiteral("/scratch");
    std::string text;
    {
        LocalStorePtr store =
            await(LocalStore::open(StoreLocation{.storageId = testEdition, .dataFolder = scratch}));
        const Product bread{.code = "P1", .name = "Pão", .price = 150, .unit = ProductUnit::piece};
        PosController pos("Ana");
        ManagementController management(pos, {bread});
        OrdersController orders(pos, management);
        pos.openCash(1000);
        for (int n = 0; n < sales; ++n) {
            pos.addCounterProduct(bread, 1);
            const CheckoutPtr checkout = pos.beginPayment();
            pos.choosePaymentMethod(checkout, PaymentMethod::card);
            pos.approvePayment(checkout, pos.balanceCents(), 1, std::nullopt);
        }
        text = store->encode(json::object{{"pos", pos.snapshot()},
                                          {"management", management.snapshot()},
                                          {"tables", nullptr},
                                          {"segment", orders.snapshot()}});
        await(store->close());
    }
    QDir(scratch).removeRecursively();
    const QString path = StoreLocation{.storageId = testEdition, .dataFolder = folder}.databasePath();
    QDir().mkpath(QFileInfo(path).path());
    writeEarlierFile(path, text, version);
    return text;
}

// What a kill during the move left in the file, seen by a plain connection (which also recovers the
// log): the earlier layout with its text as it was, or the layout of runs.
void checkLayoutWhole(const QString& folder, const std::string& oneRow, const std::string& earlier) {
    const QString path = StoreLocation{.storageId = testEdition, .dataFolder = folder}.databasePath();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const auto value = [db](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string out = "<none>";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            out.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                       std::size_t(sqlite3_column_bytes(statement, 0)));
        sqlite3_finalize(statement);
        return out;
    };
    const std::string version = value("PRAGMA user_version");
    if (version == earlier && version == "1") {
        EXPECT_EQ(value("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"), "workspace");
        EXPECT_EQ(value("SELECT data FROM workspace WHERE id = 1"), oneRow);
    } else if (version == earlier) {
        EXPECT_EQ(value("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"), "piece,layout");
        EXPECT_EQ(value("SELECT data FROM piece WHERE id = 1"), oneRow);
        EXPECT_EQ(value("SELECT hex(pieces) FROM layout"), "01");
        EXPECT_NE(value("SELECT sql FROM sqlite_master WHERE name = 'layout'").find("CHECK"),
                  std::string::npos);
    } else {
        EXPECT_EQ(version, "4");
        EXPECT_EQ(value("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"),
                  "piece,layout,summary");
        EXPECT_EQ(value("SELECT sql FROM sqlite_master WHERE name = 'layout'").find("CHECK"),
                  std::string::npos);
    }
    sqlite3_close(db);
}

}  // namespace

TEST_F(StoreTest, SaverKilledAtRandomMomentsLeavesOneWholeStateNeverOlderThanTheLastCommitted) {
    std::mt19937 random(20261217);
    QElapsedTimer clock;
    clock.start();
    qint64 committed = 0;
    int rounds = 0;
    for (; rounds < 30 && (rounds < 10 || clock.elapsed() < 5000); ++rounds) {
        SCOPED_TRACE(rounds);
        Child child(dir_.path());
        ASSERT_TRUE(child.process.waitForStarted());
        if (rounds % 3 == 0) {
            // While it opens, reads the history, restores the engines and encodes it.
            ASSERT_TRUE(child.opened());
            ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 60000)(random)));
        } else {
            child.waitForCommit(committed + 1 + rounds % 4);
            ASSERT_GT(child.committed, committed) << child.errors();
            ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 20000)(random)));
        }
        child.kill();
        SCOPED_TRACE(child.errors());
        committed = checkState(dir_.path(), child.committed, committed);
        if (HasFailure()) return;
    }
    EXPECT_GT(committed, 0);
}

TEST_F(StoreTest, KilledWhileMovingAnEarlierFileLeavesTheOldLayoutOrTheNewWhole) {
    std::mt19937 random(17122026);
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 20 && (round < 8 || clock.elapsed() < 4000); ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir folder;
        const int version = 1 + round % 2;
        const std::string oneRow = oneRowWorkspace(folder.path(), 40 + round, version);
        Child child(folder.path());
        ASSERT_TRUE(child.process.waitForStarted());
        ASSERT_TRUE(child.opened());
        ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 8000)(random)));
        child.kill();
        SCOPED_TRACE(child.errors());
        ASSERT_NO_FATAL_FAILURE(checkLayoutWhole(folder.path(), oneRow, std::to_string(version)));
        checkState(folder.path(), child.committed, 40 + round);
        if (HasFailure()) return;
    }
}
