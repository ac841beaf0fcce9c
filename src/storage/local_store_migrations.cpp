/*
 * Defines the database schema the local store is created with and the steps that bring earlier
 * files up to it. New files and upgraded ones share the statements that make the summary table.
 * Once upgraded, a file's pieces are rehashed and its layout is walked in order, so the summary
 * written at the end matches the stored bytes.
 */
#include "storage/local_store_internal.h"

namespace local_store_parts {

namespace {

// Must stay above `schema`, whose initializer copies it: globals in one source file are
// initialized in order of definition. The random identity is drawn when the row is inserted, so
// each file gets its own.
const std::vector<std::string> summaryTable = {
    "CREATE TABLE summary (id INTEGER PRIMARY KEY CHECK (id = 1), identity BLOB NOT NULL, "
    "pieces INTEGER NOT NULL, digest INTEGER NOT NULL)",
    "INSERT INTO summary (id, identity, pieces, digest) VALUES (1, randomblob(16), 0, 0)"};

std::vector<std::string> withSummary(std::vector<std::string> statements) {
    statements.insert(statements.end(), summaryTable.begin(), summaryTable.end());
    return statements;
}

}  // namespace

// Step 1 turns the old single row into a one-piece layout: X'01' is `encodeLayout({1})`, and no
// layout row is made if row 1 is absent. Step 2 rebuilds the table to lose CHECK (id = 1), since a
// layout may now span several rows.
const DatabaseSchema schema{
    .version = databaseVersion,
    .creation = withSummary(
        {"CREATE TABLE piece (id INTEGER PRIMARY KEY, data TEXT NOT NULL, size INTEGER, hash INTEGER)",
         "CREATE TABLE layout (id INTEGER PRIMARY KEY, pieces BLOB NOT NULL)"}),
    .upgrades = {{1,
                  {"ALTER TABLE workspace RENAME TO piece", "ALTER TABLE piece ADD COLUMN size INTEGER",
                   "ALTER TABLE piece ADD COLUMN hash INTEGER",
                   "CREATE TABLE layout (id INTEGER PRIMARY KEY CHECK (id = 1), pieces BLOB NOT NULL)",
                   "INSERT INTO layout (id, pieces) SELECT 1, X'01' FROM piece WHERE id = 1"}},
                 {2,
                  {"CREATE TABLE runs (id INTEGER PRIMARY KEY, pieces BLOB NOT NULL)",
                   "INSERT INTO runs (id, pieces) SELECT id, pieces FROM layout", "DROP TABLE layout",
                   "ALTER TABLE runs RENAME TO layout"}},
                 {3, summaryTable}},
    .afterUpgrade = summarize,
};

// An earlier file moved to this version: every piece gets the hash that is checked from now on, and
// the summary what the layout holds now. Runs in the moving transaction, after what could be checked
// (the structure, the earlier hashes, the layout's pieces) was.
void summarize(SqlConnection& connection, qint64) {
    std::vector<qint64> all;
    for (const SqlRow& row : connection.select("SELECT id FROM piece"))
        all.push_back(std::get<qint64>(row.at(0)));
    std::unordered_map<qint64, quint64> hashes;
    const auto read = connection.prepare(pieceStatement);
    const auto update = connection.prepare("UPDATE piece SET hash = ? WHERE id = ?");
    for (const qint64 id : all) {
        read->reset();
        read->bind(1, id);
        if (!read->step()) throw damaged();
        const quint64 hash = pieceHash(
            read->blob(0), read->isNull(1) ? std::nullopt : std::optional<qint64>(read->integer(1)));
        // The hash is computed before this reset because SQLite column data lasts only until the
        // statement is reset or stepped.
        read->reset();
        update->reset();
        // The cast keeps all 64 bits, so a hash above the signed range is stored as a negative
        // number.
        update->bind(1, qint64(hash));
        update->bind(2, id);
        update->step();
        hashes.emplace(id, hash);
    }
    LayoutDigest digest(readSummary(connection).identity);
    const auto layout = connection.prepare(layoutStatement);
    while (layout->step())
        for (const qint64 id : decodeLayout(layout->blob(1))) {
            // A piece listed twice is added twice; one in no run adds nothing.
            const auto found = hashes.find(id);
            if (found == hashes.end()) throw damaged();
            digest.add(found->second);
        }
    connection.execute("UPDATE summary SET pieces = ?, digest = ? WHERE id = 1",
                       {digest.count(), digest.value()});
}

}  // namespace local_store_parts
