// Files damaged on disk or put back by hand: a start loads exactly a state that was stored, or refuses
// the file and leaves it, with what lies beside it, byte for byte as it was found.
#include "shop_start.h"
#include "storage/content_hash.h"

#include <QDir>

#include <random>
#include <set>

namespace {

class DamageTest : public StoreTest {
  protected:
    // A shop of `sales` sales saved and closed; answers its snapshots.
    std::string storeShop(int sales) {
        Shop shop;
        shop.sell(sales);
        LocalStorePtr store = openStore();
        await(shop.saver.save(store));
        await(store->close());
        return serializeJson(shop.engines.snapshots());
    }

    // Starts on the files as they are: a refusal must leave them exactly so.
    Start startChecked() {
        const Files before = filesBeside(databasePath());
        Start result = startOn(location());
        if (result.refused) {
            EXPECT_EQ(filesBeside(databasePath()), before) << result.reason.toStdString();
        }
        return result;
    }
};

// The log of a store whose writer was killed: taken while the store is open, after a save.
QByteArray logOfOpenStore(const StoreLocation& location, const std::function<void(LocalStorePtr&)>& save) {
    LocalStorePtr store = await(LocalStore::open(location));
    save(store);
    QFile log(location.databasePath() + QStringLiteral("-wal"));
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    QByteArray bytes = log.readAll();
    EXPECT_GT(bytes.size(), 0);
    await(store->close());
    return bytes;
}

}  // namespace

TEST(ContentHashTest, IsXxh64FedInAnyParts) {
    EXPECT_EQ(ContentHash::of(""), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(ContentHash::of("a"), 0xD24EC4F1A98C6E5BULL);
    EXPECT_EQ(ContentHash::of("abc"), 0x44BC2CF5AD770999ULL);
    std::string text;
    for (int i = 0; i < 300; ++i) text += char('a' + i * 7 % 26);
    const quint64 whole = ContentHash::of(text, 9);
    for (const std::size_t step : {1, 5, 31, 32, 33, 100}) {
        ContentHash parts(9);
        for (std::size_t at = 0; at < text.size(); at += step)
            parts.add(std::string_view(text).substr(at, step));
        EXPECT_EQ(parts.value(), whole) << step;
    }
}

// A log left beside the file by another store, or by this store over a later state than the copy put
// back, is never played into it: the start refuses, and the file and the log stay as they were.
TEST_F(DamageTest, ALogThatIsNotThisFilesIsRefusedAndLeftWithTheFileUntouched) {
    const std::string shop = storeShop(60);
    const Files good = filesBeside(databasePath());
    ASSERT_EQ(good.size(), 1u);

    QTemporaryDir otherFolder;
    const StoreLocation other{.storageId = testEdition, .dataFolder = otherFolder.path()};
    const QByteArray foreign = logOfOpenStore(other, [](LocalStorePtr& store) {
        Shop another;
        another.sell(90);
        await(another.saver.save(store));
    });

    Files withForeignLog = good;
    withForeignLog[QStringLiteral("-wal")] = foreign;
    writeFiles(databasePath(), withForeignLog);
    const Start foreignStart = startChecked();
    EXPECT_TRUE(foreignStart.refused) << foreignStart.state.substr(0, 200);
    // And refused again: nothing was moved into the file the first time.
    EXPECT_TRUE(startChecked().refused);
    EXPECT_EQ(filesBeside(databasePath()), withForeignLog);

    // The same store: a copy put back after a crash, with the log of a later state beside it.
    writeFiles(databasePath(), good);
    {
        LocalStorePtr store = openStore();
        Shop more;
        more.sell(70);
        await(more.saver.save(store));
        await(store->close());
    }
    std::string latestState;
    const QByteArray latest = logOfOpenStore(location(), [&latestState](LocalStorePtr& store) {
        Shop again;
        again.sell(75);
        await(again.saver.save(store));
        latestState = serializeJson(again.engines.snapshots());
    });
    Files putBack = good;
    putBack[QStringLiteral("-wal")] = latest;
    writeFiles(databasePath(), putBack);
    const Start backStart = startChecked();
    if (!backStart.refused) {
        EXPECT_EQ(backStart.state, latestState);
    }

    // A rollback journal beside a file in WAL mode is never its own: SQLite would play it in.
    Files withJournal = good;
    withJournal[QStringLiteral("-journal")] = foreign;
    writeFiles(databasePath(), withJournal);
    EXPECT_TRUE(startChecked().refused);

    // The file with its own log still starts, on the state the log completes.
    writeFiles(databasePath(), good);
    EXPECT_EQ(startChecked().state, shop);
}

// The layout must add up to what the summary records: a run lost, repeated or moved is refused, by
// the start and by load() alike, and the next save does not make it the file's state.
TEST_F(DamageTest, ALayoutRowDeletedRepeatedOrMovedIsRefused) {
    const auto run = [](int n) {
        return "(SELECT id FROM layout ORDER BY id LIMIT 1 OFFSET " + std::to_string(n) + ")";
    };
    const struct {
        const char* name;
        std::string damage;
    } cases[] = {
        {"deleted", "DELETE FROM layout WHERE id = " + run(3)},
        {"repeated",
         "INSERT INTO layout (id, pieces) SELECT id + 1, pieces FROM layout WHERE id = " + run(3)},
        {"moved", "UPDATE layout SET pieces = CASE WHEN id = " + run(2) +
                      " THEN (SELECT pieces FROM layout WHERE id = " + run(4) +
                      ") ELSE (SELECT pieces FROM layout WHERE id = " + run(2) + ") END WHERE id IN (" +
                      run(2) + ", " + run(4) + ")"},
    };
    std::string shop;
    {
        LocalStorePtr store = openStore();
        await(store->save(listInBlocks(3000)));
        shop = serializeJson(await(store->load()).value());
        await(store->close());
    }
    ASSERT_GT(rawQuery(databasePath(), "SELECT count(*) FROM layout").toInt(), 5);
    const Files good = filesBeside(databasePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFiles(databasePath(), good);
        rawExecute(databasePath(), c.damage.c_str());
        const Files damaged = filesBeside(databasePath());
        ASSERT_NE(damaged, good);
        const Start started = startChecked();
        EXPECT_TRUE(started.refused) << started.state.substr(0, 200);

        LocalStorePtr store = openStore();
        EXPECT_THROW(await(store->load()), StorageError);
        EXPECT_THROW(await(store->save(json::object{{"n", 1}})), StorageError);
        EXPECT_THROW(await(store->clear()), StorageError);
        await(store->close());
        EXPECT_EQ(filesBeside(databasePath()), damaged);
    }
    writeFiles(databasePath(), good);
    EXPECT_EQ(startChecked().state, shop);
}

// One changed byte inside a piece changes a product code, an event or a date: the piece's hash
// refuses it, in a raw piece, in a compressed one and in a volume of the history.
TEST_F(DamageTest, AChangedByteInsideAPieceIsRefused) {
    const auto changeDigit = [](std::string& bytes) {
        for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i)
            if (bytes[i] >= '0' && bytes[i] <= '8') {
                ++bytes[i];
                return;
            }
    };
    const struct {
        const char* name;
        const char* which;
        std::function<void(std::string&)> edit;
    } cases[] = {
        {"raw piece", "size IS NULL AND length(data) > 20", changeDigit},
        {"digit in a compressed piece", "size IS NOT NULL ORDER BY size", changeDigit},
        {"bit flipped in a volume", "size IS NOT NULL ORDER BY size DESC",
         [](std::string& bytes) { bytes[bytes.size() / 3] ^= 0x10; }},
        {"bit flipped near a volume's end", "size IS NOT NULL ORDER BY size DESC",
         [](std::string& bytes) { bytes[bytes.size() - 9] ^= 0x01; }},
    };
    const std::string shop = storeShop(600);
    const Files good = filesBeside(databasePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFiles(databasePath(), good);
        editPiece(databasePath(), c.which, c.edit);
        const Start started = startChecked();
        EXPECT_TRUE(started.refused) << started.state.substr(0, 200);
    }
    writeFiles(databasePath(), good);
    EXPECT_EQ(startChecked().state, shop);
}

// A free page listed over a page in use is damage that no read of the text walks: the start loads,
// but the first save, which would allocate that page, is refused before it writes, whether it is sent
// right behind the start's read or comes once the store has judged the file behind it.
TEST_F(DamageTest, FreePagesOverPagesInUseRefuseTheFirstSaveUntouched) {
    storeShop(300);
    const std::string shop = storeShop(20);  // frees the pages of the larger shop's pieces
    Files files = filesBeside(databasePath());
    ASSERT_EQ(files.size(), 1u);
    QByteArray& bytes = files[QString()];
    const auto number = [&bytes](qsizetype at, int size) {
        quint32 n = 0;
        for (int i = 0; i < size; ++i) n = n << 8 | quint8(bytes.at(at + i));
        return n;
    };
    ASSERT_GT(number(36, 4), 0u);  // the header's count of free pages
    const auto setNumber = [&bytes](qsizetype at, quint32 n) {
        for (int i = 3; i >= 0; --i, n >>= 8) bytes[at + i] = char(n & 0xff);
    };
    const quint32 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    const qsizetype trunk = qsizetype(number(32, 4) - 1) * pageSize;
    ASSERT_GT(trunk, 0);
    // The first leaf of the first trunk is now page 2, the piece table's root.
    setNumber(trunk + 4, std::max<quint32>(number(trunk + 4, 4), 1));
    setNumber(trunk + 8, 2);
    writeFiles(databasePath(), files);
    EXPECT_EQ(startChecked().state, shop);

    for (const bool behindTheRead : {true, false}) {
        SCOPED_TRACE(behindTheRead ? "sent behind the read" : "sent once the read answered");
        LocalStorePtr store = openStore();
        QFuture<std::optional<StoredWorkspace>> read = store->loadWorkspace();
        if (!behindTheRead) {
            EXPECT_TRUE(await(read).has_value());
        }
        try {
            await(store->save(json::object{{"n", 1}}));
            ADD_FAILURE() << "saved over damaged free pages";
        } catch (const StorageError& error) {
            EXPECT_EQ(error.kind(), StorageError::Kind::damaged);
        }
        if (behindTheRead) {
            EXPECT_TRUE(await(read).has_value());
        }
        await(store->close());
        EXPECT_EQ(filesBeside(databasePath()), files);
    }
}

// A file that exists but holds nothing is more likely a shop that lost its data than a new one.
TEST_F(DamageTest, AnEmptyFileIsRefusedButANewOneIsBuiltWhole) {
    ASSERT_TRUE(QDir().mkpath(location().folder()));
    {
        QFile empty(databasePath());
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    try {
        openStore();
        ADD_FAILURE() << "an empty file opened";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::empty);
    }
    EXPECT_EQ(filesBeside(databasePath()), (Files{{QString(), QByteArray()}}));

    // Built by this start: it opens, and so does the next start.
    ASSERT_TRUE(QFile::remove(databasePath()));
    LocalStorePtr store = openStore();
    EXPECT_GT(QFileInfo(databasePath()).size(), 0);
    await(store->close());
    EXPECT_FALSE(await(openStore()->load()).has_value());
}

TEST_F(DamageTest, AFileThatCannotBeWrittenIsRefusedAsSuch) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes any file";
    storeShop(5);
    ASSERT_TRUE(QFile::setPermissions(databasePath(), QFileDevice::ReadOwner));
    try {
        openStore();
        ADD_FAILURE() << "a read-only file opened";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::readOnly);
    }
    QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A damaged header is told as damage (or as a file that is not ours), never as a file that cannot be
// written, and the message names no statement and carries none of SQLite's own English.
TEST_F(DamageTest, ADamagedHeaderIsToldAsDamageInPortugueseOnly) {
    const std::string shop = storeShop(20);
    const Files good = filesBeside(databasePath());
    QStringList english;
    for (int code = 1; code < 30; ++code) english.append(QString::fromUtf8(sqlite3_errstr(code)));
    english << QStringLiteral("SELECT") << QStringLiteral("PRAGMA") << QStringLiteral("database")
            << QStringLiteral("file") << QStringLiteral("malformed") << QStringLiteral("unsupported");
    int refused = 0;
    // Every byte after the magic text, its low bit or all its bits flipped: the format bytes become
    // 3 (a later reader) and 0xfd (a later writer).
    for (qsizetype at = 16; at < 100; ++at) {
        const unsigned char flip = at % 2 ? 0x01 : 0xff;
        SCOPED_TRACE(testing::Message() << "byte " << at << " ^ " << int(flip));
        Files files = good;
        files[QString()][at] = char(static_cast<unsigned char>(files[QString()].at(at)) ^ flip);
        writeFiles(databasePath(), files);
        const Start started = startChecked();
        if (!started.refused) {
            EXPECT_EQ(started.state, shop);
            continue;
        }
        ++refused;
        EXPECT_NE(started.kind, StorageError::Kind::readOnly) << started.reason.toStdString();
        EXPECT_NE(started.kind, StorageError::Kind::database) << started.reason.toStdString();
        for (const QString& word : english)
            EXPECT_FALSE(started.reason.contains(word, Qt::CaseInsensitive)) << started.reason.toStdString();
        EXPECT_FALSE(started.reason.contains(QChar::ReplacementCharacter));
    }
    EXPECT_GT(refused, 10);
}

// A file written by the version before, which has no summary, is checked as far as it can be and
// then moved; a damaged one is refused before it is moved.
TEST_F(DamageTest, AFileOfTheVersionBeforeMovesOnceCheckedAndADamagedOneStaysAsItWas) {
    const std::string shop = storeShop(120);
    // As the version before wrote it: no summary, and each piece's hash the build's own.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, data, size FROM piece", -1, &read, nullptr);
    std::vector<std::pair<sqlite3_int64, qint64>> hashes;
    while (sqlite3_step(read) == SQLITE_ROW) {
        const std::string_view bytes(static_cast<const char*>(sqlite3_column_blob(read, 1)),
                                     std::size_t(sqlite3_column_bytes(read, 1)));
        const qint64 size = sqlite3_column_type(read, 2) == SQLITE_NULL ? -1 : sqlite3_column_int64(read, 2);
        hashes.emplace_back(sqlite3_column_int64(read, 0), qint64(std::hash<std::string_view>{}(bytes) ^
                                                                  (quint64(size) * 0x9e3779b97f4a7c15ULL)));
    }
    sqlite3_finalize(read);
    for (const auto& [id, hash] : hashes)
        sqlite3_exec(
            db,
            ("UPDATE piece SET hash = " + std::to_string(hash) + " WHERE id = " + std::to_string(id)).c_str(),
            nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE summary; PRAGMA user_version = 3;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const Files earlier = filesBeside(databasePath());

    editPiece(databasePath(), "size IS NULL AND length(data) > 20", [](std::string& bytes) {
        for (char& c : bytes)
            if (c >= '0' && c <= '8') {
                ++c;
                return;
            }
    });
    EXPECT_TRUE(startChecked().refused);
    EXPECT_EQ(rawQuery(databasePath(), "PRAGMA user_version"), "3");

    writeFiles(databasePath(), earlier);
    EXPECT_EQ(startChecked().state, shop);
    EXPECT_EQ(rawQuery(databasePath(), "PRAGMA user_version"), "4");
    EXPECT_EQ(startChecked().state, shop);
}

// Flips, cuts and deletes at random places of a stored file and of the log a killed writer left:
// every start loads exactly a stored state or refuses, and a refused file is left as it was found.
// After a start that loaded, a save either stores its state or is refused with the file as it was.
TEST_F(DamageTest, RandomDamageLoadsAStoredStateOrIsRefusedUntouched) {
    const std::string first = storeShop(150);
    const Files plain = filesBeside(databasePath());
    // The same file with a log: a later save that a kill left in the log.
    std::string second;
    const QByteArray log = logOfOpenStore(location(), [&second](LocalStorePtr& store) {
        Shop more;
        more.sell(160);
        await(more.saver.save(store));
        second = serializeJson(more.engines.snapshots());
    });
    Files logged = plain;
    logged[QStringLiteral("-wal")] = log;

    std::mt19937 random(20261218);
    const auto pick = [&random](qsizetype below) {
        return qsizetype(std::uniform_int_distribution<qint64>(0, std::max<qint64>(below - 1, 0))(random));
    };
    int refused = 0, loaded = 0, saved = 0;
    const int trials = 240;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE(trial);
        const bool withLog = trial % 3 == 2;
        Files files = withLog ? logged : plain;
        QByteArray& target = files[withLog && trial % 2 ? QStringLiteral("-wal") : QString()];
        switch (trial % 4) {
            case 0:
            case 1:  // a few bits flipped
                for (int flips = 1 + int(pick(3)); flips > 0; --flips) {
                    const qsizetype at = pick(target.size());
                    target[at] =
                        static_cast<char>(static_cast<unsigned char>(target.at(at)) ^ (1U << pick(8)));
                }
                break;
            case 2:  // cut short
                target.truncate(pick(target.size()));
                break;
            default:  // a stretch deleted from the middle
                target.remove(pick(target.size()), 1 + pick(8192));
        }
        writeFiles(databasePath(), files);
        const Start started = startChecked();
        if (started.refused) {
            ++refused;
        } else {
            ++loaded;
            const std::set<std::string> stored =
                withLog ? std::set<std::string>{first, second} : std::set<std::string>{first};
            EXPECT_TRUE(stored.count(started.state)) << started.state.substr(0, 200);
        }
        if (HasFailure()) return;
        if (started.refused || trial % 5) continue;
        // Loaded: a save on it is stored whole, or refused before writing.
        const Files before = filesBeside(databasePath());
        LocalStorePtr store = openStore();
        try {
            await(store->loadWorkspace());
            await(store->save(json::object{{"n", trial}}));
            await(store->close());
            EXPECT_EQ(requireInt(*await(openStore()->load()), "n"), trial);
            ++saved;
        } catch (const StorageError&) {
            store.reset();
            EXPECT_EQ(filesBeside(databasePath()), before);
        }
    }
    // The damage reached both outcomes.
    EXPECT_GT(refused, trials / 4);
    EXPECT_GT(loaded, 10);
    EXPECT_GT(saved, 0);
}
