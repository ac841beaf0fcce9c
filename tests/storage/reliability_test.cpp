#include "store_fixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>

namespace {

QString helper() {
    return QCoreApplication::applicationFilePath();
}

// Reads the numbers printed by a "--save-loop" process until `count` saves are committed.
qint64 readCommitted(QProcess& process, qint64 count) {
    qint64 last = 0;
    while (last < count && process.waitForReadyRead(30000)) {
        while (process.canReadLine()) last = process.readLine().trimmed().toLongLong();
    }
    return last;
}

}  // namespace

TEST_F(StoreTest, KilledDuringSavesLeavesTheLastCommittedDocument) {
    QProcess child;
    child.start(helper(), {QStringLiteral("--save-loop"), dir_.path()});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 reported = readCommitted(child, 12);
    ASSERT_GE(reported, 12) << child.readAllStandardError().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    qint64 committed = reported;
    while (child.canReadLine()) committed = std::max(committed, child.readLine().trimmed().toLongLong());

    LocalStorePtr store = openStore();  // the lock died with the process
    const auto loaded = await(store->load());
    ASSERT_TRUE(loaded.has_value());
    const qint64 n = requireInt(*loaded, "n");
    // Every printed number was committed; one more save may have committed before it was printed.
    EXPECT_GE(n, committed);
    EXPECT_LE(n, committed + 1);
    EXPECT_EQ(requireString(*loaded, "payload"), QString(256 * 1024, QChar(char16_t('a' + n % 26))));
    await(store->close());
    EXPECT_EQ(rawQuery(databasePath(), "PRAGMA integrity_check"), "ok");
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
        {"schema version 2",
         [](const QString& path) {
             rawExecute(path,
                        "CREATE TABLE workspace (id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
                        "INSERT INTO workspace VALUES (1, 'kept'); PRAGMA user_version = 2;");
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
