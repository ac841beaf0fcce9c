#include "storage/database.h"

#include "storage/database_files.h"
#include "storage/storage_logging.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace database_parts;

namespace {

quint32 bigEndian(const QByteArray& bytes, qsizetype at) {
    quint32 n = 0;
    for (qsizetype i = at; i < at + 4; ++i) n = (n << 8) | quint32(static_cast<unsigned char>(bytes.at(i)));
    return n;
}

// The journal SQLite writes while it moves a file in rollback mode to WAL: page 1 alone, as it was,
// with the file then saying WAL. A kill or power cut after page 1 reached the disk and before the
// journal was deleted leaves the pair. The journal is this file's own when its one page is the file's
// page 1 but for the two format bytes (1 in the journal, 2 in the file) and what every commit rewrites.
// Answers the file's page 1 and the journal when it is.
std::optional<std::pair<QByteArray, QByteArray>> ownMoveToWal(const QString& file,
                                                              const QString& journalPath) {
    QFile main(file);
    if (!main.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray page = main.read(100);
    if (page.size() < 100) return std::nullopt;
    const quint32 pageSize = page.at(16) == 0 && page.at(17) == 1 ? 65536 : (bigEndian(page, 14) & 0xffff);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
    page += main.read(pageSize - 100);
    if (page.size() != qsizetype(pageSize) || main.size() % pageSize != 0) return std::nullopt;

    QFile journalFile(journalPath);
    if (!journalFile.open(QIODevice::ReadOnly) || journalFile.size() > 2 * 65536 + 16) return std::nullopt;
    QByteArray journal = journalFile.readAll();
    static const char magic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    if (journal.size() < 28 || !journal.startsWith(QByteArray(magic, 8))) return std::nullopt;
    const quint32 records = bigEndian(journal, 8);
    const quint32 nonce = bigEndian(journal, 12);
    const quint32 pages = bigEndian(journal, 16);
    const quint32 sector = bigEndian(journal, 20);
    if (records != 1 || bigEndian(journal, 24) != pageSize || qint64(pages) * pageSize != main.size() ||
        sector < 512 || sector > 65536 || (sector & (sector - 1)) != 0)
        return std::nullopt;
    if (journal.size() != qsizetype(sector) + 4 + qsizetype(pageSize) + 4 ||
        bigEndian(journal, qsizetype(sector)) != 1)
        return std::nullopt;
    const QByteArray image = journal.mid(qsizetype(sector) + 4, qsizetype(pageSize));
    // SQLite's own check of a journaled page: the nonce plus every 200th byte from the end.
    quint32 sum = nonce;
    for (qint64 i = qint64(pageSize) - 200; i > 0; i -= 200) sum += static_cast<unsigned char>(image.at(i));
    if (sum != bigEndian(journal, qsizetype(sector) + 4 + qsizetype(pageSize))) return std::nullopt;
    if (image.at(18) != 1 || image.at(19) != 1 || page.at(18) != 2 || page.at(19) != 2) return std::nullopt;
    for (qsizetype i = 0; i < qsizetype(pageSize); ++i) {
        // The change counter, the size in pages and the version those are valid for: rewritten by
        // every commit.
        const bool counter = (i >= 24 && i < 32) || (i >= 92 && i < 96);
        if (i != 18 && i != 19 && !counter && image.at(i) != page.at(i)) return std::nullopt;
    }
    return std::make_pair(std::move(page), std::move(journal));
}

}  // namespace

// A rollback journal beside the file would be played into it by the first read. It is tried on a copy
// first: only a journal that leaves a sound file there may touch the original. The file's own journal
// is played back, as SQLite plays it; one from elsewhere is refused, with the file left as it was.
void SqlConnection::checkHotJournal() {
    const QString file = nativePath(path_);
    const QString journal = file + QStringLiteral("-journal");
    if (sizeOf(journal) <= 0) return;
    // A journal whose first byte is zero is not played: SQLite leaves it where it is (in exclusive
    // locking mode it clears the header of a journal it is done with rather than deleting it).
    {
        QFile file(journal);
        char first = 0;
        if (file.open(QIODevice::ReadOnly) && file.read(&first, 1) == 1 && first == 0) return;
    }
    // A file in WAL mode writes no journal but the one of its own move to WAL.
    QFile main(file);
    const QByteArray header = main.open(QIODevice::ReadOnly) ? main.read(20) : QByteArray();
    main.close();
    const bool wal = header.size() >= 20 && (header.at(18) == 2 || header.at(19) == 2);
    std::optional<std::pair<QByteArray, QByteArray>> own;
    if (wal) own = ownMoveToWal(file, journal);
    if (header.size() < 20 || (wal && !own))
        throw StorageError(
            StorageError::Kind::damaged,
            QStringLiteral("O banco de dados local está danificado (diário de outro arquivo)."));
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("copia.sqlite"));
    if (!scratch.isValid() || !QFile::copy(file, copy) ||
        !QFile::copy(journal, copy + QStringLiteral("-journal")))
        throw StorageError(StorageError::Kind::unavailable,
                           QStringLiteral("Não foi possível conferir o diário do banco de dados local."));
    sqlite3* db = nullptr;
    QString verdict;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            verdict = sqliteText(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    if (verdict != QStringLiteral("ok"))
        throw StorageError(StorageError::Kind::damaged,
                           QStringLiteral("O banco de dados local está danificado (diário inválido)."));
    played_ = std::move(own);
}

// Page 1 as the move to WAL left it, and that move's journal: the file as found, which reads as the
// same. The journal goes first, so that a kill between the two leaves the played page beside it.
void SqlConnection::putBackPlayedJournal() {
    if (!played_ || prepared_) return;
    const auto [page, journal] = *std::exchange(played_, std::nullopt);
    const QString file = nativePath(path_);
    const QString journalPath = file + QStringLiteral("-journal");
    const auto write = [](const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
        QFile out(path);
        const bool written = out.open(mode) && out.write(bytes) == bytes.size() && out.flush();
        out.close();
        if (written) syncToDisk(path, false);
        return written;
    };
    if (!write(journalPath, journal, QIODevice::WriteOnly | QIODevice::Truncate) ||
        !write(file, page, QIODevice::ReadWrite)) {
        qCWarning(lcStorage) << "putting back the journal of the move to WAL failed";
        return;
    }
    syncToDisk(QFileInfo(file).absolutePath(), true);
}
