#pragma once

#include "storage/local_store.h"
#include "wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <lz4.h>
#include <sqlite3.h>

#include <map>
#include <optional>

inline const QString testEdition = QStringLiteral("quamira.pdv.padarias.v1");

// The n-th document of the save loop: sizes from nothing to megabytes, its content told by n.
inline std::string killTestPayload(qint64 n) {
    static constexpr std::size_t sizes[] = {
        0, 40, 1000, std::size_t{64} * 1024, std::size_t{600} * 1024, std::size_t{2} * 1024 * 1024};
    return std::string(sizes[n % 6], char('a' + n % 26));
}

class StoreTest : public ::testing::Test {
  protected:
    StoreLocation location(const QString& storageId = testEdition) const {
        return StoreLocation{.storageId = storageId, .dataFolder = dir_.path()};
    }
    LocalStorePtr openStore(const QString& storageId = testEdition) {
        return await(LocalStore::open(location(storageId)));
    }

    QString databasePath() const { return location().databasePath(); }

    // The open store holds the file locked: read it straight between a close and a reopen.
    template <typename Read>
    auto whileClosed(LocalStorePtr& store, Read read) {
        await(store->close());
        auto out = read();
        store = openStore();
        return out;
    }

    QByteArray fileBytes(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }

    QTemporaryDir dir_;
};

// Reads one value straight from the file, without the store.
inline QString rawQuery(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return out;
}

inline void rawExecute(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The stored envelope joined straight from the file, without the store: the ids in the layout
// (LEB128), each piece's text, expanded when its size is set. Nothing when no layout is stored.
inline std::optional<std::string> rawEnvelope(const QString& path) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* layout = nullptr;
    sqlite3_stmt* piece = nullptr;
    sqlite3_prepare_v2(db, "SELECT pieces FROM layout ORDER BY id", -1, &layout, nullptr);
    sqlite3_prepare_v2(db, "SELECT data, size FROM piece WHERE id = ?", -1, &piece, nullptr);
    while (layout && piece && sqlite3_step(layout) == SQLITE_ROW) {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(layout, 0));
        const int count = sqlite3_column_bytes(layout, 0);
        if (!out) out.emplace();
        quint64 id = 0;
        int shift = 0;
        for (int i = 0; i < count; ++i) {
            id |= quint64(bytes[i] & 0x7f) << shift;
            shift += 7;
            if (bytes[i] & 0x80) continue;
            sqlite3_reset(piece);
            sqlite3_bind_int64(piece, 1, sqlite3_int64(id));
            if (sqlite3_step(piece) != SQLITE_ROW) {
                out->append("<missing piece>");
            } else {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(piece, 0));
                const int n = sqlite3_column_bytes(piece, 0);
                if (sqlite3_column_type(piece, 1) == SQLITE_NULL) {
                    out->append(data ? data : "", std::size_t(n));
                } else {
                    std::string text(std::size_t(sqlite3_column_int64(piece, 1)), '\0');
                    LZ4_decompress_safe(data, text.data(), n, int(text.size()));
                    out->append(text);
                }
            }
            id = 0;
            shift = 0;
        }
    }
    sqlite3_finalize(layout);
    sqlite3_finalize(piece);
    sqlite3_close(db);
    return out;
}

// The database file and whatever lies beside it, by suffix ("" for the file itself); what is missing
// is left out, so a file made or removed shows as a difference.
inline std::map<QString, QByteArray> filesBeside(const QString& path) {
    std::map<QString, QByteArray> out;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile file(path + QLatin1String(suffix));
        if (file.open(QIODevice::ReadOnly)) out[QLatin1String(suffix)] = file.readAll();
    }
    return out;
}

inline void writeFiles(const QString& path, const std::map<QString, QByteArray>& files) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
    for (const auto& [suffix, bytes] : files) {
        QFile file(path + suffix);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
}

// Changes the stored bytes of the first piece (of those `which` selects) that `edit` changes,
// straight in the file.
inline void editPiece(const QString& path, const char* which, const std::function<void(std::string&)>& edit) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* read = nullptr;
    const std::string select = std::string("SELECT id, data, typeof(data) FROM piece WHERE ") + which;
    ASSERT_EQ(sqlite3_prepare_v2(db, select.c_str(), -1, &read, nullptr), SQLITE_OK);
    std::optional<sqlite3_int64> id;
    std::string bytes;
    bool text = false;
    while (!id && sqlite3_step(read) == SQLITE_ROW) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(read, 1));
        bytes.assign(data ? data : "", std::size_t(sqlite3_column_bytes(read, 1)));
        const std::string before = bytes;
        edit(bytes);
        if (bytes == before) continue;
        id = sqlite3_column_int64(read, 0);
        text = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(read, 2))) == "text";
    }
    sqlite3_finalize(read);
    ASSERT_TRUE(id) << "no piece to change: " << which;
    sqlite3_stmt* write = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE piece SET data = ? WHERE id = ?", -1, &write, nullptr),
              SQLITE_OK);
    if (text)
        sqlite3_bind_text(write, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_blob(write, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(write, 2, *id);
    EXPECT_EQ(sqlite3_step(write), SQLITE_DONE);
    sqlite3_finalize(write);
    sqlite3_close(db);
}

// A list in `blocks` blocks of its own, so the stored layout has many runs.
inline EncodedText listInBlocks(int blocks, const std::vector<int>& changed = {}) {
    EncodedText out;
    out.append(R"({"pos":{"list":[)");
    for (int i = 0; i < blocks; ++i) {
        std::string text = std::to_string(i) + (i + 1 < blocks ? "," : "");
        if (std::find(changed.begin(), changed.end(), i) != changed.end()) text.insert(0, " ");
        out.appendBlock(std::make_shared<const std::string>(std::move(text)));
    }
    out.append(R"(]},"tables":null})");
    return out;
}

// A file as an earlier version of the program wrote it, in rollback-journal mode, holding `envelope`:
// one row (version 1); that row as one piece under a layout of one row (version 2); or under a layout
// of runs (version 3). The piece carries the hash those versions wrote.
inline void writeEarlierFile(const QString& path, const std::string& envelope, int version) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE workspace (id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO workspace (id, data) VALUES (1, ?)", -1, &insert, nullptr);
    sqlite3_bind_text(insert, 1, envelope.data(), int(envelope.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    if (version >= 2) {
        EXPECT_EQ(
            sqlite3_exec(db,
                         "ALTER TABLE workspace RENAME TO piece; ALTER TABLE piece ADD COLUMN size INTEGER;"
                         "ALTER TABLE piece ADD COLUMN hash INTEGER;"
                         "CREATE TABLE layout (id INTEGER PRIMARY KEY CHECK (id = 1), pieces BLOB NOT NULL);"
                         "INSERT INTO layout (id, pieces) VALUES (1, X'01'); PRAGMA user_version = 2;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        const quint64 hash = std::hash<std::string_view>{}(envelope) ^ (~quint64{0} * 0x9e3779b97f4a7c15ULL);
        EXPECT_EQ(sqlite3_exec(db, ("UPDATE piece SET hash = " + std::to_string(qint64(hash))).c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    if (version >= 3) {
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TABLE runs (id INTEGER PRIMARY KEY, pieces BLOB NOT NULL);"
                               "INSERT INTO runs (id, pieces) SELECT id, pieces FROM layout; DROP TABLE layout;"
                               "ALTER TABLE runs RENAME TO layout; PRAGMA user_version = 3;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    sqlite3_close(db);
}
