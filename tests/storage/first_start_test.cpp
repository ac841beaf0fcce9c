// The first start of a file that an earlier version wrote (rollback journal, versions 1 to 3) moves it
// to WAL and to this version, reads it and saves the next sale. A kill or a power cut at any sync or
// delete of it leaves files that the next start opens on one of the two stored states: never refused.
#include "cut_recorder.h"
#include "shop_start.h"

namespace {

bool saysWal(const QByteArray& file) {
    return file.size() >= 20 && file.at(18) == 2 && file.at(19) == 2;
}

class FirstStartTest : public StoreTest {
  protected:
    // The workspace of a shop, stored as version `version` wrote it; answers its snapshots.
    std::string storeEarlier(int version) {
        Shop shop;
        shop.sell(40);
        const json::object snapshots = shop.engines.snapshots();
        std::string envelope;
        {
            QTemporaryDir scratch;
            LocalStorePtr store =
                await(LocalStore::open(StoreLocation{.storageId = testEdition, .dataFolder = scratch.path()}));
            envelope = store->encode(snapshots);
            await(store->close());
        }
        QDir().mkpath(location().folder());
        writeEarlierFile(databasePath(), envelope, version);
        return serializeJson(snapshots);
    }

    // The register's first start on it: opens, restores, sells once more and saves, closes. Answers
    // the state it saved.
    std::string firstStart() {
        Shop shop;
        LocalStorePtr store = openStore();
        const std::optional<StoredWorkspace> stored = await(store->loadWorkspace());
        EXPECT_TRUE(stored);
        if (!stored) return {};
        shop.engines.restore(stored->map, stored->history.get());
        shop.sell(1);
        await(shop.saver.save(store));
        await(store->close());
        return serializeJson(shop.engines.snapshots());
    }
};

}  // namespace

TEST_F(FirstStartTest, AKillOrAPowerCutAnywhereInTheFirstStartOfAnEarlierFileIsNeverRefused) {
    for (const int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        QDir(location().folder()).removeRecursively();
        const std::string before = storeEarlier(version);
        std::set<Files> states;
        std::string after;
        {
            CutRecorder recorder(databasePath());
            after = firstStart();
            states = recorder.states();
            EXPECT_GT(recorder.points(), 6);
        }
        ASSERT_NE(after, before);
        // Among them the moment the issue was found at: page 1 on disk saying WAL, the journal of the
        // move still beside it.
        EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const Files& files) {
            return files.count(QString()) && saysWal(files.at(QString())) &&
                   files.count(QStringLiteral("-journal"));
        }));
        int index = 0;
        for (const Files& files : states) {
            SCOPED_TRACE(index++);
            QTemporaryDir folder;
            const StoreLocation there{.storageId = testEdition, .dataFolder = folder.path()};
            QDir().mkpath(there.folder());
            writeFiles(there.databasePath(), files);
            const Start started = startOn(there);
            ASSERT_FALSE(started.refused) << started.reason.toStdString();
            EXPECT_TRUE(started.state == before || started.state == after) << started.state.substr(0, 200);
            // And that start left the file whole for the next.
            EXPECT_EQ(rawQuery(there.databasePath(), "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(startOn(there).state, started.state);
            // No journal left that SQLite would play (one it is done with may stay, cleared).
            const Files left = filesBeside(there.databasePath());
            EXPECT_TRUE(!left.count(QStringLiteral("-journal")) ||
                        left.at(QStringLiteral("-journal")).startsWith('\0'));
        }
    }
}

// The exact files a kill at the delete of the journal leaves: the file's own journal is played back,
// as SQLite would; a journal of the same shape from another file is refused, and both stay as found.
TEST_F(FirstStartTest, TheJournalOfTheMoveToWalIsPlayedBackAndAnotherFilesIsRefused) {
    const std::string before = storeEarlier(2);
    Files atDelete;
    {
        CutRecorder recorder(databasePath());
        firstStart();
        for (const Files& files : recorder.states())
            if (files.count(QString()) && saysWal(files.at(QString())) && files.count(QStringLiteral("-journal")) &&
                !files.count(QStringLiteral("-wal")))
                atDelete = files;
    }
    ASSERT_FALSE(atDelete.empty());

    // The journal of another shop's move, laid beside this file.
    QTemporaryDir otherFolder;
    Files otherAtDelete;
    {
        const StoreLocation other{.storageId = testEdition, .dataFolder = otherFolder.path()};
        QDir().mkpath(other.folder());
        Shop shop;
        shop.sell(12);
        writeEarlierFile(other.databasePath(),
                         R"({"version":1,"edition":"quamira.pdv.padarias.v1","data":)" +
                             serializeJson(shop.engines.snapshots()) + "}",
                         2);
        CutRecorder recorder(other.databasePath());
        startOn(other);
        for (const Files& files : recorder.states())
            if (files.count(QString()) && saysWal(files.at(QString())) && files.count(QStringLiteral("-journal")))
                otherAtDelete = files;
    }
    ASSERT_FALSE(otherAtDelete.empty());
    Files foreign = atDelete;
    foreign[QStringLiteral("-journal")] = otherAtDelete.at(QStringLiteral("-journal"));
    writeFiles(databasePath(), foreign);
    const Start refused = startOn(location());
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.reason, QStringLiteral("O banco de dados local está danificado (diário de outro arquivo)."));
    EXPECT_EQ(filesBeside(databasePath()), foreign);

    // The file's own journal, over a file that is refused for what it holds: played back to judge
    // it, and put back, so both stay as found.
    Files damaged = atDelete;
    QByteArray& main = damaged[QString()];
    const qsizetype text = main.indexOf("\"nextSale\":");
    ASSERT_GT(text, 4096);
    main[text + 1] = 'N';
    writeFiles(databasePath(), damaged);
    const Start refusedForText = startOn(location());
    EXPECT_TRUE(refusedForText.refused);
    EXPECT_EQ(filesBeside(databasePath()), damaged);

    writeFiles(databasePath(), atDelete);
    const Start started = startOn(location());
    EXPECT_FALSE(started.refused) << started.reason.toStdString();
    EXPECT_EQ(started.state, before);
    EXPECT_EQ(rawQuery(databasePath(), "PRAGMA user_version"), "4");
}
