/*
 * Runs exportFile against a temporary folder, with a function in place of the save dialog that
 * answers at once. choose sets that answer and keeps the suggested name, await waits for the
 * export, and the tests then read the folder itself to see what was written, replaced or left
 * alone.
 */
#include "storage/export_native.h"
#include "common/storage_error.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

class ExportTest : public ::testing::Test {
  protected:
    // The function set by choose captures this fixture, so it must not outlive it.
    void TearDown() override { setSaveDialog({}); }

    void choose(const std::optional<QString>& path) {
        setSaveDialog([this, path](const QString& suggested) {
            suggested_ = suggested;
            return path;
        });
    }
    QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir_;
    QString suggested_;
};

}  // namespace

TEST_F(ExportTest, WritesTheChosenPlaceReplacingWhatIsThere) {
    const QString target = dir_.filePath(QStringLiteral("vendas.csv"));
    // Longer than the 8 new bytes, so a write that failed to truncate would leave a visible tail.
    write(target, "old contents that are longer than the new ones");
    choose(target);
    await(exportFile(QStringLiteral("vendas.csv"), "a;b\r\n1;2"));
    EXPECT_EQ(suggested_, "vendas.csv");
    EXPECT_EQ(read(target), "a;b\r\n1;2");
    // Also catches a temporary file left beside the target.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("vendas.csv")});
}

TEST_F(ExportTest, CancelledDialogWritesNothingAndIsNoError) {
    choose(std::nullopt);
    EXPECT_NO_THROW(await(exportFile(QStringLiteral("recibo.pdf"), "%PDF")));
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());

    // No dialog at all is an error, unlike a dialog that answers nullopt.
    setSaveDialog({});
    EXPECT_THROW(await(exportFile(QStringLiteral("recibo.pdf"), "%PDF")), StorageError);
}

TEST_F(ExportTest, FailedWriteKeepsTheFileItWouldReplace) {
    const QString target = dir_.filePath(QStringLiteral("quamira-pdv-backup.json"));
    write(target, "previous backup");
    choose(target);

    // Files may not grow past 4 KiB while the export runs, so the write fails half-way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, the write past the limit returns an error
    // instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        await(exportFile(QStringLiteral("quamira-pdv-backup.json"), QByteArray(qsizetype{256} * 1024, 'x')));
    } catch (const StorageError& error) {
        failed = !error.message().isEmpty();
    }
    // The limit holds for the whole process, so it is lifted before the checks and later tests
    // write files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(failed);
    EXPECT_EQ(read(target), "previous backup");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("quamira-pdv-backup.json")});
}
