#pragma once

#include "storage/local_store.h"
#include "wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

inline const QString testEdition = QStringLiteral("quamira.pdv.padarias.v1");

// The n-th document of the save loop: sizes from nothing to megabytes, its content told by n.
inline std::string killTestPayload(qint64 n) {
    static constexpr std::size_t sizes[] = {0, 40, 1000, 64 * 1024, 600 * 1024, 2 * 1024 * 1024};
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
