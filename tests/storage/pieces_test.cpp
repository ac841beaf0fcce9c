/*
 * Checks how a document is split into pieces, listed in order by the runs of the layout table, and
 * how files with earlier layouts are moved to that form. Tests build or damage a file with plain
 * SQL while no store has it open, then open it through the store and compare both the loaded
 * document and the exact envelope text. Opening moves the layout without judging the document, so
 * bad content shows up at load.
 */
#include "store_fixture.h"

#include <algorithm>
#include <map>

namespace {

const std::string edition = testEdition.toStdString();

// Written by hand rather than with the store's encode, so that a change in the stored text shows.
// The data must already be compact JSON, since the comparison is byte for byte.
std::string envelope(const std::string& data) {
    return R"({"version":1,"edition":")" + edition + R"(","data":)" + data + "}";
}

// A file as the one-row layout left it.
void writeOneRowFile(const QString& path, const std::optional<std::string>& row) {
    rawExecute(
        path,
        "CREATE TABLE workspace (id INTEGER PRIMARY KEY, data TEXT NOT NULL); PRAGMA user_version = 1;");
    // Without a row the file keeps its empty table, as a store that never saved would have.
    if (!row) return;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO workspace (id, data) VALUES (1, ?)", -1, &insert, nullptr);
    // Binding spares the text any SQL quoting, and SQLITE_TRANSIENT makes SQLite take its own
    // copy.
    sqlite3_bind_text(insert, 1, row->data(), int(row->size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

}  // namespace

TEST_F(StoreTest, OneRowFileMovesToPiecesAtFirstOpenKeepingItsDocument) {
    // Spelled exactly as the serializer writes it, with no spaces, because the loaded document is
    // serialized and compared with this text.
    const std::string data = R"({"pos":{"n":1,"text":")" + std::string(100000, 'p') + R"("},"tables":null})";
    ASSERT_TRUE(QDir().mkpath(location().folder()));
    writeOneRowFile(databasePath(), envelope(data));

    LocalStorePtr store = openStore();
    // The file is read before any save, so what it holds is the work of opening alone.
    whileClosed(store, [&] {
        EXPECT_EQ(rawQuery(databasePath(), "PRAGMA user_version"), "4");
        EXPECT_EQ(rawEnvelope(databasePath()), envelope(data));
        return 0;
    });
    EXPECT_EQ(serializeJson(await(store->load()).value()), data);
    const std::optional<StoredWorkspace> read = await(store->loadWorkspace());
    ASSERT_TRUE(read);
    EXPECT_EQ(serializeJson(read->map), data);

    // The first save replaces the moved row with pieces of its own.
    await(store->save(parseJson(std::string_view(R"({"pos":{"n":2}})")).as_object()));
    whileClosed(store, [&] {
        EXPECT_EQ(rawEnvelope(databasePath()), envelope(R"({"pos":{"n":2}})"));
        // The moved row became piece 1. The new save must not reuse that id and must delete the
        // old piece, or the former document would stay in the file.
        EXPECT_EQ(rawQuery(databasePath(), "SELECT count(*) FROM piece WHERE id = 1"), "0");
        return 0;
    });
    await(store->close());
    EXPECT_EQ(serializeJson(await(openStore()->load()).value()), R"({"pos":{"n":2}})");
}

// A move that checked the document would refuse the last two cases at opening, and the user's text
// would be out of reach. Here the text is kept byte for byte, load reports the problem, and a
// later save still replaces it.
TEST_F(StoreTest, OneRowFilesWithNothingOrSomethingOddMoveAsTheyAre) {
    struct Case {
        const char* name;
        std::optional<std::string> row;
        QString loadError;  // empty: loads as `row` holds it
    };
    const Case cases[] = {
        {"no row", std::nullopt, {}},
        {"another edition", R"({"version":1,"edition":"outra","data":{}})",
         QStringLiteral("Arquivo de outra edição ou versão.")},
        {"not JSON", "{\"version\":1,", QStringLiteral("Arquivo inválido: o texto não é JSON.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes its file at the same path, so the one before has to go, along with
        // anything SQLite left beside it.
        QDir(location().folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(location().folder()));
        writeOneRowFile(databasePath(), c.row);
        LocalStorePtr store = openStore();
        // Both sides are optional: for "no row" the file must hold no envelope at all, which
        // differs from an empty one.
        EXPECT_EQ(whileClosed(store, [&] { return rawEnvelope(databasePath()); }), c.row);
        try {
            const auto loaded = await(store->load());
            // Reached only when load did not throw, so a case that names an error fails here if
            // its text was accepted.
            EXPECT_TRUE(c.loadError.isEmpty());
            EXPECT_FALSE(loaded.has_value());
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), c.loadError);
        }
        await(store->save(json::object{{"n", 1}}));
        EXPECT_EQ(whileClosed(store, [&] { return rawEnvelope(databasePath()); }), envelope(R"({"n":1})"));
        await(store->close());
    }
}

TEST_F(StoreTest, AMissingOrDamagedPieceIsAStorageErrorNotAnEmptyStore) {
    // Long and repetitive, so it is stored compressed and its piece has a size. The first three
    // damages pick pieces by that size; without such a piece they would change nothing and load
    // would succeed.
    const std::string big(5000, 'x');
    const struct {
        const char* name;
        const char* damage;
    } cases[] = {
        {"piece deleted", "DELETE FROM piece WHERE size IS NOT NULL"},
        {"compressed bytes cut", "UPDATE piece SET data = substr(data, 1, 5) WHERE size IS NOT NULL"},
        {"size wrong", "UPDATE piece SET size = size + 1 WHERE size IS NOT NULL"},
        {"layout cut inside an id", "UPDATE layout SET pieces = X'80'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(location().folder()).removeRecursively();
        {
            LocalStorePtr store = openStore();
            await(store->save(json::object{{"a", big}}));
            await(store->close());
        }
        rawExecute(databasePath(), c.damage);
        // Opening must succeed on the damaged file: the damage is found when the pieces are read,
        // by load and loadWorkspace alike.
        LocalStorePtr store = openStore();
        EXPECT_THROW(await(store->load()), StorageError);
        EXPECT_THROW(await(store->loadWorkspace()), StorageError);
        await(store->close());
    }
}

// A piece that stays long once compressed must read back whole. Still refused on reading: to mend.
TEST_F(StoreTest, ALongCompressedPieceReadsBack) {
    std::string noise(12 << 20, ' ');
    // A fixed seed gives the same text on every run. The unsigned arithmetic wraps at 32 bits,
    // which is well defined.
    quint32 state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        // Bit 16 is used because the low bits of such a generator repeat very soon; the lowest
        // simply alternates, which would compress to almost nothing.
        c = char('a' + (state >> 16) % 2);  // compressible, yet long once compressed
    }
    const json::object data{{"pos", json::object{{"text", noise}}}};
    LocalStorePtr store = openStore();
    await(store->save(data));
    await(store->close());
    // The cast makes length count bytes, where for text it would count characters. If no piece
    // were compressed, max would be null, read as 0, and the test would fail rather than pass for
    // nothing.
    EXPECT_GT(
        rawQuery(databasePath(), "SELECT max(length(CAST(data AS BLOB))) FROM piece WHERE size IS NOT NULL")
            .toLongLong(),
        qint64(4 << 20));
    store = openStore();
    EXPECT_EQ(serializeJson(await(store->load()).value()), serializeJson(data));
    const std::optional<StoredWorkspace> read = await(store->loadWorkspace());
    ASSERT_TRUE(read);
    EXPECT_EQ(serializeJson(read->map), serializeJson(data));
}

namespace {

// A long list in blocks, as the saver hands a history to the store: `[0,1,...]` with `changed` blocks
// given new text of the same value.
std::map<qint64, std::string> layoutRows(const QString& path) {
    std::map<qint64, std::string> rows;
    // rawQuery hands back a single value, so the rows are joined into one text. Hex digits contain
    // neither a space nor a colon, so "3:0102" splits cleanly into key 3 and run "0102".
    const QString all = rawQuery(path, "SELECT group_concat(id || ':' || hex(pieces), ' ') FROM layout");
    for (const QString& row : all.split(' ', Qt::SkipEmptyParts))
        rows[row.section(':', 0, 0).toLongLong()] = row.section(':', 1).toStdString();
    return rows;
}

}  // namespace

TEST_F(StoreTest, ASaveRewritesOnlyTheLayoutRunsAroundWhatChanged) {
    LocalStorePtr store = openStore();
    await(store->save(listInBlocks(3000)));
    await(store->close());
    const auto before = layoutRows(databasePath());
    // With few runs, the limit of 6 rewritten below would prove little; more than 40 makes a full
    // rewrite stand out.
    ASSERT_GT(before.size(), 40U);

    // A block redone in the middle, and two added at the end.
    store = openStore();
    // Block 1500 gets new text and blocks are added at the end, so two distant places in the
    // layout change and the runs between them should stay as they were.
    const EncodedText next = listInBlocks(3002, {1500});
    const std::string text = store->encode(next);
    await(store->save(next));
    await(store->close());
    const auto after = layoutRows(databasePath());
    int rewritten = 0;
    for (const auto& [key, run] : after) {
        const auto old = before.find(key);
        // Counts runs that are new or differ from before. A run that disappeared is not counted;
        // the envelope comparison below covers the content as a whole.
        if (old == before.end() || old->second != run) ++rewritten;
    }
    EXPECT_LE(rewritten, 6);
    EXPECT_EQ(rawEnvelope(databasePath()), text);

    store = openStore();
    // The expected text is parsed and serialized again because a redone block may be spelled
    // differently from what the serializer writes.
    EXPECT_EQ(serializeJson(await(store->load()).value()),
              serializeJson(parseJson(text).as_object().at("data")));
}

TEST_F(StoreTest, AFileWithALayoutOfOneRowOpensAndSavesInRuns) {
    {
        LocalStorePtr store = openStore();
        // A document this small fits one layout row. The SQL below gives each copied row id 1, so
        // a second row would break the primary key.
        await(store->save(json::object{{"n", 1}}));
        await(store->close());
    }
    // As the previous program left it: the layout in one row that may hold no other.
    rawExecute(databasePath(),
               R"(CREATE TABLE one (id INTEGER PRIMARY KEY CHECK (id = 1), pieces BLOB NOT NULL);
        INSERT INTO one SELECT 1, pieces FROM layout; DROP TABLE layout; ALTER TABLE one RENAME TO layout;
        DROP TABLE summary; UPDATE piece SET hash = NULL; PRAGMA user_version = 2;)");
    LocalStorePtr store = openStore();
    // Loaded before any save, so the pieces are read as the earlier program left them, with no
    // hash.
    EXPECT_EQ(serializeJson(await(store->load()).value()), R"({"n":1})");
    await(store->save(listInBlocks(500)));
    const std::string saved = store->encode(listInBlocks(500));
    await(store->close());
    EXPECT_EQ(rawQuery(databasePath(), "PRAGMA user_version"), "4");
    // Had the old table and its CHECK (id = 1) survived the move, a second row would be refused.
    EXPECT_GT(rawQuery(databasePath(), "SELECT count(*) FROM layout").toInt(), 1);
    EXPECT_EQ(rawEnvelope(databasePath()), saved);
}
