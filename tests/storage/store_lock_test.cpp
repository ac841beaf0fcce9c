#include "store_fixture.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

std::string lockMessage(const std::function<void()>& open) {
    try {
        open();
    } catch (const StorageError& error) {
        return error.kind() == StorageError::Kind::locked ? error.message().toStdString() : "other error";
    }
    return "opened";
}

}  // namespace

// The database holds its own lock beside the lock file: with the lock file deleted while a copy runs,
// a second copy is still refused, with the same message, here and in another process.
TEST_F(StoreTest, SecondCopyIsRefusedEvenWhenTheLockFileWasDeleted) {
    LocalStorePtr first = openStore();
    await(first->save(json::object{{"n", 1}}));
    const std::string message = lockMessage([this] { openStore(); });
    ASSERT_EQ(message, StorageError::lockedByOther().message().toStdString());

    ASSERT_TRUE(QFile::remove(location().lockPath()));
    EXPECT_EQ(lockMessage([this] { openStore(); }), message);
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--try-open"), dir_.path()});
    ASSERT_TRUE(other.waitForFinished(60000));
    const QString output = QString::fromUtf8(other.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(output.startsWith(QStringLiteral("locked "))) << output.toStdString();
    EXPECT_LT(output.section(' ', 1).toLongLong(), 1000);  // refused without waiting

    // The first copy goes on working, and once it is closed the data opens again.
    await(first->save(json::object{{"n", 2}}));
    await(first->close());
    LocalStorePtr again = openStore();
    EXPECT_EQ(requireInt(*await(again->load()), "n"), 2);
}
