#include "store_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

namespace {

QString helper() {
    return QCoreApplication::applicationFilePath();
}

// The highest number a "--save-loop" process printed, reading until it printed `target` or ended.
qint64 readCommitted(QProcess& process, qint64 target) {
    qint64 last = 0;
    while (last < target && process.waitForReadyRead(120000)) {
        while (process.canReadLine()) last = std::max(last, process.readLine().trimmed().toLongLong());
    }
    return last;
}

// The highest number printed, reading what is left of a process that has ended.
qint64 lastPrinted(QProcess& process, qint64 last = 0) {
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        last = std::max(last, line.trimmed().toLongLong());
    return last;
}

void killNow(QProcess& process) {
    // A child that has already ended has no id: kill(0) would end this whole process group.
    if (const qint64 pid = process.processId(); pid > 0) ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
}

// Opens the store left by a killed save loop: every printed number was committed, and one more save
// may have committed before it was printed. Answers the stored number (0 for none).
qint64 checkAfterKill(const QString& folder, qint64 committed) {
    LocalStorePtr store =
        await(LocalStore::open(StoreLocation{.storageId = testEdition, .dataFolder = folder}));
    const auto loaded = await(store->load());
    await(store->close());
    const QString path = StoreLocation{.storageId = testEdition, .dataFolder = folder}.databasePath();
    EXPECT_EQ(rawQuery(path, "PRAGMA integrity_check"), "ok");
    if (!loaded) {
        EXPECT_EQ(committed, 0);
        return 0;
    }
    const qint64 n = requireInt(*loaded, "n");
    EXPECT_GE(n, committed);
    EXPECT_LE(n, committed + 1);
    EXPECT_EQ(requireString(*loaded, "payload").toStdString(), killTestPayload(n)) << n;
    return n;
}

}  // namespace

TEST_F(StoreTest, KilledAtManyPointsKeepsTheLastCommittedDocument) {
    // While the first open makes the file, its table and its version.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir fresh;
        QProcess child;
        child.start(helper(), {QStringLiteral("--save-loop"), fresh.path()});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForReadyRead(120000));  // "opening"
        ::usleep(useconds_t(round * 1500));
        killNow(child);
        checkAfterKill(fresh.path(), lastPrinted(child));
    }
    // Again and again on one file, at varying points of saves from bytes to megabytes.
    qint64 committed = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.start(helper(), {QStringLiteral("--save-loop"), dir_.path()});
        ASSERT_TRUE(child.waitForStarted());
        const qint64 printed = readCommitted(child, committed + 1 + round % 3);
        ASSERT_GT(printed, committed) << child.readAllStandardError().toStdString();
        ::usleep(useconds_t((round * 2741) % 9000));
        killNow(child);
        committed = checkAfterKill(dir_.path(), lastPrinted(child, printed));
    }
}

TEST_F(StoreTest, SaveWaitsForAnotherProgramReadingTheFile) {
    LocalStorePtr store = openStore();
    await(store->save(json::object{{"n", 1}}));
    // Another program (a backup, say) holds a read transaction for a moment.
    std::promise<void> reading;
    std::thread reader([&, path = databasePath().toUtf8()] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        reading.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    reading.get_future().wait();
    EXPECT_NO_THROW(await(store->save(json::object{{"n", 2}})));
    reader.join();
    EXPECT_EQ(requireInt(*await(store->load()), "n"), 2);
    await(store->close());
}

TEST_F(StoreTest, FileSizeLimitIsAStorageErrorAndKeepsTheStoredDocument) {
    LocalStorePtr store = openStore();
    await(store->save(json::object{{"n", 1}}));
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = rlim_t(QFileInfo(databasePath()).size() + qint64{64} * 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Text that does not compress, as the store compresses what it writes.
    std::string payload(std::size_t{1024} * 1024, ' ');
    quint32 seed = 1;
    for (char& c : payload) c = char('a' + ((seed = seed * 1103515245u + 12345u) >> 16) % 26);
    std::optional<StorageError> refused;
    try {
        await(store->save(json::object{{"n", 2}, {"payload", payload}}));
    } catch (const StorageError& error) {
        refused = error;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    ASSERT_TRUE(refused);
    // Told for what it is, without SQLite's words.
    EXPECT_EQ(refused->kind(), StorageError::Kind::full);
    EXPECT_EQ(refused->message(),
              QStringLiteral("O arquivo de dados local chegou ao maior tamanho que o sistema permite."));
    EXPECT_EQ(requireInt(*await(store->load()), "n"), 1);
    // What the failed save meant to write is written by the next one.
    await(store->save(json::object{{"n", 2}, {"payload", payload}}));
    EXPECT_EQ(requireString(*await(store->load()), "payload").toStdString(), payload);
    await(store->close());
}

TEST_F(StoreTest, FileThatIsNotOursIsRefusedUntouchedAndTheLockFreed) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        StorageError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"text file",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray("not a database at all\n").repeated(300));
         },
         StorageError::Kind::notDatabase},
        {"a newer schema version",
         [](const QString& path) {
             rawExecute(path,
                        "CREATE TABLE workspace (id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
                        "INSERT INTO workspace VALUES (1, 'kept'); PRAGMA user_version = 5;");
         },
         StorageError::Kind::otherVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(location().folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(location().folder()));
        c.make(databasePath());
        const QByteArray before = fileBytes(databasePath());
        ASSERT_FALSE(before.isEmpty());
        try {
            openStore();
            ADD_FAILURE() << "open answered";
        } catch (const StorageError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_FALSE(error.message().isEmpty());
        }
        EXPECT_EQ(fileBytes(databasePath()), before);
        EXPECT_FALSE(QFile::exists(databasePath() + QStringLiteral("-journal")));
        EXPECT_TRUE(LockFile::acquire(location().lockPath()).isHeld());
    }
}

TEST_F(StoreTest, SecondProcessIsRefusedAtOnceAndSucceedsAfterClose) {
    const auto runOther = [&](QString& output) {
        QProcess other;
        other.start(helper(), {QStringLiteral("--try-open"), dir_.path()});
        EXPECT_TRUE(other.waitForFinished(60000));
        output = QString::fromUtf8(other.readAllStandardOutput()).trimmed();
        return other.exitCode();
    };

    LocalStorePtr store = openStore();
    QString output;
    EXPECT_EQ(runOther(output), 3) << output.toStdString();
    ASSERT_TRUE(output.startsWith(QStringLiteral("locked ")));
    EXPECT_LT(output.section(' ', 1).toLongLong(), 1000);  // refused without waiting for the lock

    await(store->close());
    EXPECT_EQ(runOther(output), 0) << output.toStdString();
}
