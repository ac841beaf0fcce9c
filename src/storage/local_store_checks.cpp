#include "storage/local_store_internal.h"

#include <sqlite3.h>

#include <QFileInfo>

#include <cctype>

namespace local_store_parts {

StorageError damaged(const char* what) {
    return StorageError(
        StorageError::Kind::damaged,
        QStringLiteral("O banco de dados local está danificado (%1).").arg(QString::fromUtf8(what)));
}

// ---- what the file must add up to --------------------------------------------------------------

// The hash of a piece as stored: its bytes, and whether and to what length they expand.
quint64 pieceHash(std::string_view bytes, std::optional<qint64> size) {
    return ContentHash::of(bytes, size ? quint64(*size) + 1 : 0);
}

// The hash that earlier versions wrote; it depends on the build, so it is only checked before such a
// file is moved to this version, by the build that wrote it.
quint64 earlierHash(std::string_view bytes, std::optional<qint64> size) {
    const quint64 h = std::hash<std::string_view>{}(bytes);
    return h ^ (quint64(size.value_or(-1)) * 0x9e3779b97f4a7c15ULL);
}

Summary readSummary(SqlConnection& connection) {
    const auto row = connection.prepare(summaryStatement);
    if (!row->step()) throw damaged("resumo ausente");
    return Summary{
        .identity = std::string(row->blob(0)), .pieces = row->integer(1), .digest = row->integer(2)};
}

// ---- judging a file before anything is written to it -----------------------------------------------

void quickCheck(SqlConnection& connection) {
    const std::vector<SqlRow> rows = connection.select("PRAGMA quick_check");
    const auto* verdict = rows.size() == 1 ? std::get_if<std::string>(&rows.front().front()) : nullptr;
    if (!verdict || *verdict != "ok") throw damaged("estrutura");
}

// Reads the whole stored text without keeping it: it must be what the file records.
void judgeStored(SqlConnection& connection, Check check) {
    readPieces(
        connection, [](std::string_view, const StoredPiece*) {}, check, check == Check::earlier);
}

namespace {

// The main file read alone, its log left out: its identity, when it records one.
std::optional<std::string> identityWithoutLog(const std::string& path, qint64& version) {
    // A URI, so that SQLite reads the file as it is: no lock, no log, nothing written beside it.
    std::string uri = "file:";
    QString native = QString::fromUtf8(path.data(), qsizetype(path.size()));
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (native.size() > 1 && native.at(1) == QLatin1Char(':')) uri += '/';
    for (const char c : native.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == ':' || c == '~') {
            uri += c;
        } else {
            static const char digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 15];
        }
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    std::optional<std::string> identity;
    version = 0;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT identity FROM summary WHERE id = 1", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            identity.emplace(bytes ? bytes : "", std::size_t(sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return identity;
}

}  // namespace

// A log beside the file is played by SQLite whatever file wrote it, as long as its frames agree with
// its own header. The file's identity is read twice, from the main file alone and through the log:
// a log that carries another identity, or any log over a file of this version without one, belongs
// elsewhere. A log of this very file laid over an older copy of it keeps the identity; that is
// caught by the summary and the pieces' hashes, which must hold for the text read through it.
bool checkLogBelongs(SqlConnection& connection) {
    const QString log = QString::fromStdString(connection.path()) + QStringLiteral("-wal");
    if (QFileInfo(log).size() <= 0) return false;
    qint64 mainVersion = 0;
    const std::optional<std::string> main = identityWithoutLog(connection.path(), mainVersion);
    const std::string seen = readSummary(connection).identity;
    if (main ? *main != seen : mainVersion >= databaseVersion) throw damaged("registro de outro arquivo");
    quickCheck(connection);
    return true;
}

std::optional<std::string> readEnvelope(SqlConnection& connection) {
    std::string text;
    if (!readPieces(connection, [&text](std::string_view piece, const StoredPiece*) { text.append(piece); }))
        return std::nullopt;
    return text;
}

}  // namespace local_store_parts
