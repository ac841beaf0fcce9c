/*
 * Runs a real store on a temporary folder and checks what it leaves on disk, in the lock and in
 * its answers. Tests write through the store's asynchronous requests, wait for each with await,
 * then look at the file over a plain connection, which has to come after close because an open
 * store keeps its file locked. Failures are told apart by type: StorageError with a kind for the
 * file and its lock, FormatError for text that was read but is not this edition's document.
 */
#include "store_fixture.h"

#include <QDir>
#include <QThread>

namespace {

// The key "z" stands before "a" so that a store which sorted keys would be caught, and "pão"
// carries a letter outside ASCII. Only the sale number varies with n, which tells one saved state
// from another.
json::object sample(qint64 n) {
    return parseJson("{\"pos\":{\"sales\":[{\"number\":" + std::to_string(n) +
                     ",\"operator\":\"Ana\"}]},\"management\":{\"z\":1,\"a\":[true,null,\"pão\"]},"
                     "\"tables\":null,\"segment\":{}}")
        .get_object();
}

// An empty answer means the step threw nothing. Exceptions other than FormatError pass through and
// fail the calling test.
QString message(const std::function<void()>& step) {
    try {
        step();
    } catch (const FormatError& error) {
        return error.message();
    }
    return {};
}

}  // namespace

TEST_F(StoreTest, FirstOpenCreatesFolderFilesTableAndVersion) {
    LocalStorePtr store = openStore();
    EXPECT_TRUE(QFile::exists(location().lockPath()));
    EXPECT_TRUE(QFile::exists(databasePath()));
    EXPECT_FALSE(await(store->load()).has_value());
    await(store->close());

    EXPECT_EQ(rawQuery(databasePath(), "PRAGMA user_version"), "4");
    EXPECT_EQ(
        rawQuery(databasePath(), "SELECT group_concat(name, ' ') FROM sqlite_master WHERE type = 'table'"),
        "piece layout summary");
    // SQLite records WAL mode in the database file itself, so this separate connection sees what
    // the store chose.
    EXPECT_EQ(rawQuery(databasePath(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QFile(location().lockPath()).size(), 0);

    // A second run opens the same file unchanged.
    LocalStorePtr again = openStore();
    EXPECT_FALSE(await(again->load()).has_value());
}

// Saves twice before looking, so the file shows replacement rather than a first write. The round
// then repeats after clear, because an emptied store must still take a save.
TEST_F(StoreTest, SaveStoresTheEnvelopeInPiecesAndClearEmptiesIt) {
    LocalStorePtr store = openStore();
    await(store->save(sample(1)));
    await(store->save(sample(2)));
    const std::string encoded = store->encode(sample(2));
    await(store->close());  // the open store holds the file locked; read it straight once closed
    EXPECT_EQ(rawEnvelope(databasePath()), encoded);
    // The first save's text is gone with it.
    EXPECT_EQ(rawQuery(databasePath(), "SELECT count(*) FROM piece"), "1");
    store = openStore();

    const auto loaded = await(store->load());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(serializeJson(*loaded), serializeJson(sample(2)));  // same keys in the same order

    await(store->clear());
    EXPECT_FALSE(await(store->load()).has_value());
    await(store->close());
    // Adding both counts gives 0 only when neither table keeps a row, so a layout without pieces,
    // or pieces without a layout, would fail.
    EXPECT_EQ(rawQuery(databasePath(), "SELECT (SELECT count(*) FROM piece) + (SELECT count(*) FROM layout)"),
              "0");
    store = openStore();
    await(store->save(sample(3)));
    await(store->close());
    // encode is called here on a store already closed; it needs no open file, unlike load and
    // save.
    EXPECT_EQ(rawEnvelope(databasePath()), store->encode(sample(3)));

    LocalStorePtr reopened = openStore();
    EXPECT_EQ(serializeJson(await(reopened->load()).value()), serializeJson(sample(3)));
}

TEST_F(StoreTest, EnvelopeEncodesInKeyOrderAndDecodesOnlyThisEdition) {
    LocalStorePtr store = openStore();
    const json::object data = sample(7);
    const std::string text = store->encode(data);
    EXPECT_EQ(text,
              "{\"version\":1,\"edition\":\"quamira.pdv.padarias.v1\",\"data\":" + serializeJson(data) + "}");
    // Text and bytes take separate overloads of decode, and both must give back an equal document.
    EXPECT_EQ(store->decode(text), data);
    EXPECT_EQ(store->decode(QByteArray::fromStdString(text)), data);

    const QString other = QStringLiteral("Arquivo de outra edição ou versão.");
    // Each line breaks one condition: version number, version type, edition, data that is an
    // array, data absent, and a root that is no object. All six must give the same message, while
    // text that is no JSON at all gets another.
    for (const char* bad : {
             R"({"version":2,"edition":"quamira.pdv.padarias.v1","data":{}})",
             R"({"version":"1","edition":"quamira.pdv.padarias.v1","data":{}})",
             R"({"version":1,"edition":"quamira.pdv.restaurante.v1","data":{}})",
             R"({"version":1,"edition":"quamira.pdv.padarias.v1","data":[]})",
             R"({"version":1,"edition":"quamira.pdv.padarias.v1"})",
             R"([1,2])",
         })
        EXPECT_EQ(message([&] { store->decode(std::string_view(bad)); }), other) << bad;

    const QString notJson = message([&] { store->decode(std::string_view("{\"version\":1,")); });
    EXPECT_FALSE(notJson.isEmpty());
    EXPECT_NE(notJson, other);
}

TEST_F(StoreTest, StoredTextOfAnotherEditionLoadsAsFormatErrorNotStorageError) {
    // Saved whole by another edition's store, then put in this edition's place.
    LocalStorePtr store = openStore(QStringLiteral("x"));
    await(store->save(sample(1)));
    await(store->close());
    // remove answers false for a file that isn't there, so the second half accepts that case. The
    // path has to be free because QFile::rename does not overwrite.
    ASSERT_TRUE(QFile::remove(databasePath()) || !QFile::exists(databasePath()));
    ASSERT_TRUE(QFile::rename(location(QStringLiteral("x")).databasePath(), databasePath()));
    store = openStore();
    try {
        await(store->load());
        FAIL() << "load answered";
    } catch (const StorageError&) {
        // The file itself is sound and only its content is foreign, so a storage error here would
        // send the caller after the wrong problem.
        FAIL() << "reported as a storage failure";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.message(), "Arquivo de outra edição ou versão.");
    }
}

TEST_F(StoreTest, CloseReleasesTheLockAndLaterRequestsFail) {
    LocalStorePtr store = openStore();
    // The lock refuses a second holder even within the same process, which lets the test probe it
    // without starting another one.
    EXPECT_THROW(LockFile::acquire(location().lockPath()), StorageError);
    await(store->close());
    // The lock taken here is a temporary, so it lasts no longer than this statement.
    EXPECT_TRUE(LockFile::acquire(location().lockPath()).isHeld());
    try {
        await(store->save(sample(1)));
        FAIL() << "save after close answered";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::closed);
    }
    await(store->close());  // closing twice is harmless
}

TEST_F(StoreTest, SameEditionIsRefusedOtherEditionsOpenSideBySide) {
    LocalStorePtr first = openStore();
    try {
        openStore();
        FAIL() << "second open answered";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::locked);
    }
    LocalStorePtr other = openStore(QStringLiteral("quamira.pdv.restaurante.v1"));
    await(other->save(sample(5)));
    // The other edition has just saved, so an empty answer here shows that the two do not share a
    // file.
    EXPECT_FALSE(await(first->load()).has_value());
}

TEST_F(StoreTest, FolderThatCannotBeCreatedFailsAndHoldsNothing) {
    QFile blocker(dir_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The data folder is the path of an ordinary file, so no folder can be created beneath it,
    // whatever the user's permissions.
    const StoreLocation below{.storageId = testEdition, .dataFolder = blocker.fileName()};
    try {
        await(LocalStore::open(below));
        FAIL() << "open answered";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::unavailable);
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST_F(StoreTest, DatabaseWorkRunsOnOneWorkerAndContinuationsOnTheCallingThread) {
    Database database(dir_.filePath(QStringLiteral("plain.sqlite")), DatabaseSchema{});
    // Answers the thread that runs the job. The pointers are only compared, never followed.
    const auto where = [](SqlConnection&) { return QThread::currentThread(); };
    QThread* first = await(database.run(where));
    QThread* second = await(database.run(where));
    EXPECT_NE(first, QThread::currentThread());
    EXPECT_EQ(first, second);

    LocalStorePtr store = openStore();
    QObject context;
    QThread* continuedOn = nullptr;
    // The continuation belongs to context, which lives in the test's thread, so it must run there
    // although the save itself was done on the worker.
    await(store->save(sample(1)).then(&context, [&] { continuedOn = QThread::currentThread(); }));
    EXPECT_EQ(continuedOn, QThread::currentThread());
}

// Covers two ways of letting go: a close that nobody waits for, and below, a last pointer dropped
// with no close at all. In both the accepted save must survive and the lock must be free for
// whoever comes next.
TEST_F(StoreTest, DroppingAnOpenStoreClosesItAndFreesTheLock) {
    {
        LocalStorePtr store = openStore();
        await(store->save(sample(4)));
        store->close();  // not awaited, as the application root does when it ends
    }
    LocalStorePtr reopened = openStore();
    EXPECT_EQ(await(reopened->load()).value(), sample(4));
    // The lock is tried on the very next line, so destruction has to finish the closing before it
    // returns.
    reopened.reset();
    EXPECT_TRUE(LockFile::acquire(location().lockPath()).isHeld());
}

TEST_F(StoreTest, NewFileGetsItsTablesAndVersionTogetherOrNotAtAll) {
    const QString path = dir_.filePath(QStringLiteral("new.sqlite"));
    {
        // The first statement is valid and the second is a syntax error, so the failure comes when
        // table a has already been created. It reaches the caller through the first request, not
        // the constructor.
        Database database(path,
                          DatabaseSchema{.version = 1, .creation = {"CREATE TABLE a (x)", "CREATE TABLE ("}});
        EXPECT_THROW(await(database.select("SELECT 1")), StorageError);
    }
    // Built aside and never moved into place: no file is left that a later start would take for one.
    EXPECT_FALSE(QFile::exists(path));
    // No file under any name may remain, which also covers the one being built aside.
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());

    // The next open starts over on the same file.
    Database database(path, DatabaseSchema{.version = 1, .creation = {"CREATE TABLE a (x)"}});
    // count(*) answers one row even for an empty table, so size 1 shows that table a exists, not
    // that it holds anything.
    EXPECT_EQ(await(database.select("SELECT count(*) FROM a")).size(), 1u);
    await(database.close());
    EXPECT_EQ(rawQuery(path, "PRAGMA user_version"), "1");
}
