#include "storage/database.h"

#include "storage/database_files.h"
#include "storage/storage_logging.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace database_parts {

QString sqliteText(const char* text) {
    return QString::fromUtf8(text ? text : "");
}

QString nativePath(const std::string& path) {
    return QString::fromUtf8(path.data(), qsizetype(path.size()));
}

qint64 sizeOf(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

void syncToDisk(const QString& path, bool folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(folder);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

}  // namespace database_parts

using namespace database_parts;

namespace {

// How long a request waits for another program (a backup reading the file, say) to let go.
constexpr int kBusyTimeoutMs = 5000;

// A failed SQLite call inside one statement run; worded by SqlConnection::fail.
struct SqliteFailure {
    int code;
};

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Owns the connection on the worker thread, so that it is destroyed there.
class Worker : public QObject {
  public:
    Worker(std::string path, DatabaseSchema schema) : connection(std::move(path), std::move(schema)) {}
    SqlConnection connection;
};

bool writable(const QString& path) {
    return QFileInfo(path).isWritable();
}

// What the screen is told of a failed SQLite call on the file at `path`: what is wrong, in Portuguese.
// SQLite's own text (English, and from a damaged file it may carry the file's bytes), the system's
// error and the statement go to the log.
StorageError sqliteError(int code, sqlite3* db, const std::string& path, std::string_view context) {
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    qCWarning(lcStorage).noquote() << "SQLite failed:" << sqliteText(sqlite3_errstr(code)) << "|"
                                   << (db ? sqliteText(sqlite3_errmsg(db)) : QString()) << "| system error"
                                   << systemError << "|"
                                   << QString::fromUtf8(context.data(), qsizetype(context.size()));
    using Kind = StorageError::Kind;
    const QString file = QString::fromUtf8(path.data(), qsizetype(path.size()));
    const auto damaged = [] {
        return StorageError(Kind::damaged, QStringLiteral("O banco de dados local está danificado."));
    };
    const auto full = [] {
        return StorageError(Kind::full, QStringLiteral("Não há espaço livre no disco para os dados locais."));
    };
    // Which of the two cannot be written, when one cannot.
    const auto notWritable = [&file]() -> std::optional<StorageError> {
        if (QFileInfo::exists(file) && !writable(file))
            return StorageError(Kind::readOnly, QStringLiteral("O arquivo de dados local não pode ser gravado."));
        if (!writable(QFileInfo(file).absolutePath()))
            return StorageError(Kind::readOnly,
                                QStringLiteral("A pasta dos dados locais não pode ser gravada."));
        return std::nullopt;
    };
    switch (code & 0xff) {
        case SQLITE_NOTADB:
            return StorageError(Kind::notDatabase,
                                QStringLiteral("O arquivo de dados local não é um banco de dados válido."));
        // Our statements are fixed: one that fails on a file that opened met a file that does not
        // hold what its version says (a header SQLite cannot read, a table missing or changed).
        case SQLITE_CORRUPT:
        case SQLITE_ERROR:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
            return damaged();
        case SQLITE_FULL:
            return full();
        case SQLITE_READONLY:
            if (code == SQLITE_READONLY_DBMOVED)
                return StorageError(Kind::unavailable,
                                    QStringLiteral("O arquivo de dados local foi movido ou apagado."));
            // A file and folder that can be written, which SQLite still will not write: its header
            // says it cannot be.
            return notWritable().value_or(damaged());
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return notWritable().value_or(
                StorageError(Kind::readOnly, QStringLiteral("O arquivo de dados local não pode ser gravado.")));
        case SQLITE_CANTOPEN:
            return notWritable().value_or(StorageError(
                Kind::unavailable, QStringLiteral("Não foi possível abrir o arquivo de dados local.")));
        case SQLITE_IOERR: {
            if (code == SQLITE_IOERR_NOMEM) break;
            // Shorter than its own header says.
            if (code == SQLITE_IOERR_SHORT_READ) return damaged();
            // The system's error number seldom survives to here; what the disk shows now tells.
            const QString folder = QFileInfo(file).absolutePath();
            const QStorageInfo volume(folder);
            if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < (1 << 20))
                return full();
#ifndef Q_OS_WIN
            if (systemError == ENOSPC
#ifdef EDQUOT
                || systemError == EDQUOT
#endif
            )
                return full();
            rlimit limit{};
            qint64 largest = 0;
            for (const char* suffix : {"", "-wal", "-journal"})
                largest = std::max(largest, sizeOf(file + QLatin1String(suffix)));
            if (systemError == EFBIG ||
                (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                 largest + (1 << 20) > qint64(limit.rlim_cur)))
                return StorageError(Kind::full,
                                    QStringLiteral("O arquivo de dados local chegou ao maior tamanho que o "
                                                   "sistema permite."));
#endif
            if (const auto refused = notWritable()) return *refused;
            return StorageError(Kind::database,
                                QStringLiteral("Falha de leitura ou gravação no disco dos dados locais."));
        }
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StorageError(Kind::database,
                                QStringLiteral("O arquivo de dados local está em uso por outro programa."));
        case SQLITE_TOOBIG:
            return StorageError(Kind::database,
                                QStringLiteral("Os dados passam do tamanho que o banco de dados local aceita."));
        default:
            break;
    }
    if ((code & 0xff) == SQLITE_NOMEM || code == SQLITE_IOERR_NOMEM)
        return StorageError(Kind::database,
                            QStringLiteral("Falta memória para ler ou gravar os dados locais."));
    return StorageError(Kind::database, QStringLiteral("Falha no banco de dados local (código %1).").arg(code));
}

}  // namespace

// ---- connection ------------------------------------------------------------------------------------

SqlConnection::SqlConnection(std::string path, DatabaseSchema schema)
    : path_(std::move(path)), schema_(std::move(schema)) {}

SqlConnection::~SqlConnection() {
    closeQuietly();
}

void SqlConnection::fail(int code, std::string_view what) {
    throw sqliteError(code, db_, path_, what);
}


sqlite3* SqlConnection::handle() {
    if (!db_) open();
    return db_;
}

void SqlConnection::open() {
    if (db_) return;
    const QString file = nativePath(path_);
    const QString log = file + QStringLiteral("-wal");
    const QFileInfo info(file);
    if (!info.exists()) {
        createFile();
        created_ = true;
    } else {
        // Nothing in it may be a shop's file that lost its content: not taken for a new one.
        if (info.size() == 0)
            throw StorageError(StorageError::Kind::empty,
                               QStringLiteral("O arquivo de dados local está vazio."));
        if (!info.isWritable())
            throw StorageError(StorageError::Kind::readOnly,
                               QStringLiteral("O arquivo de dados local não pode ser gravado."));
        checkHotJournal();
    }
    const bool hadLog = QFileInfo::exists(log);
    const int code =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const StorageError error = sqliteError(code, db_, path_, "abertura");
        closeQuietly();
        throw error;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Until the file is judged good, closing must not move its log into it.
    if (!created_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite's own lock as well as the lock file, taken at once and held while the connection is
    // open: a second copy is refused even when the lock file was deleted. In this mode the log's
    // index stays in memory: no -shm file is made. Beginning and committing nothing writes nothing.
    if (sqlite3_exec(db_, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        const int failed = sqlite3_extended_errcode(db_);
        logMade_ = !hadLog && QFileInfo::exists(log);
        if ((failed & 0xff) == SQLITE_BUSY || (failed & 0xff) == SQLITE_LOCKED) {
            closeQuietly();
            throw StorageError::lockedByOther();
        }
        try {
            fail(failed, "trava");
        } catch (...) {
            closeQuietly();
            throw;
        }
    }
    logMade_ = !hadLog && QFileInfo::exists(log);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    try {
        found_ = userVersion();
        const bool upgradable = found_ > 0 && found_ < schema_.version && schema_.upgrades.count(int(found_));
        if (found_ != 0 && found_ != schema_.version && !upgradable)
            throw StorageError(
                StorageError::Kind::otherVersion,
                QStringLiteral("O banco de dados local tem a versão %1; esta edição usa a versão %2.")
                    .arg(found_)
                    .arg(schema_.version));
        // A file without a version is ours only while it holds nothing.
        if (found_ == 0 && selectRow("SELECT 1 FROM sqlite_master LIMIT 1"))
            throw StorageError(
                StorageError::Kind::notDatabase,
                QStringLiteral("O arquivo de dados local não é um banco de dados deste programa."));
        if (created_) prepare();
    } catch (...) {
        closeQuietly();
        throw;
    }
}

// Built under another name and moved into place once whole and on disk: a kill leaves either no file
// or a complete one.
void SqlConnection::createFile() {
    const QString file = nativePath(path_);
    const QString temp = file + QStringLiteral("-novo");
    const auto removeTemp = [&temp] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(temp + QLatin1String(suffix));
    };
    removeTemp();
    sqlite3* db = nullptr;
    const std::string tempPath = QFile::encodeName(temp).toStdString();
    const auto failed = [&](int code, std::string_view step) {
        StorageError error = sqliteError(code, db, tempPath, step);
        // What failed here is the making of a new file, not the reading of one.
        if (error.kind() == StorageError::Kind::damaged || error.kind() == StorageError::Kind::notDatabase)
            error = StorageError(StorageError::Kind::unavailable,
                                 QStringLiteral("Não foi possível criar o banco de dados local."));
        sqlite3_close_v2(db);
        removeTemp();
        return error;
    };
    if (const int code = sqlite3_open_v2(tempPath.c_str(), &db,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        code != SQLITE_OK)
        throw failed(code, "criação");
    std::vector<std::string> steps{"PRAGMA synchronous = FULL", "BEGIN IMMEDIATE"};
    steps.insert(steps.end(), schema_.creation.begin(), schema_.creation.end());
    steps.push_back("PRAGMA user_version = " + std::to_string(schema_.version));
    steps.push_back("COMMIT");
    steps.push_back("PRAGMA journal_mode = WAL");
    for (const std::string& step : steps)
        if (sqlite3_exec(db, step.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw failed(sqlite3_extended_errcode(db), step);
    if (sqlite3_close(db) != SQLITE_OK) throw failed(sqlite3_extended_errcode(db), "fechamento");
    db = nullptr;
    syncToDisk(temp, false);
    if (!QFile::rename(temp, file)) {
        qCWarning(lcStorage) << "moving the new database into place failed";
        removeTemp();
        throw StorageError(StorageError::Kind::unavailable,
                           QStringLiteral("Não foi possível criar o banco de dados local."));
    }
    syncToDisk(QFileInfo(file).absolutePath(), true);
}

qint64 SqlConnection::foundVersion() {
    handle();
    return found_;
}

qint64 SqlConnection::userVersion() {
    const auto row = selectRow("PRAGMA user_version");
    if (!row || row->empty() || !std::holds_alternative<qint64>(row->front())) return 0;
    return std::get<qint64>(row->front());
}

void SqlConnection::prepare() {
    if (prepared_) return;
    handle();
    prepared_ = true;
    try {
        // A commit must be on disk before it answers: a sale confirmed to the operator survives a power
        // cut. In WAL mode that costs one sync of the log per commit, and a commit writes only the pages
        // it changed (a rollback journal would write each of them twice, and sync twice).
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA synchronous = FULL");
        // Some builds zero every freed page; a save frees the pieces it replaced, and zeroing them would
        // write them once more. FAST zeroes only where that costs no extra write.
        execute("PRAGMA secure_delete = FAST");
        const qint64 found = userVersion();
        if (found == 0) {
            transaction([this] {
                for (const std::string& statement : schema_.creation) execute(statement);
                execute("PRAGMA user_version = " + std::to_string(schema_.version));
            });
        } else if (found != schema_.version) {
            upgrade(found);
        }
    } catch (...) {
        prepared_ = false;
        throw;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    logMade_ = false;
    played_.reset();
}

// Step by step, all in one transaction: a kill at any point leaves the old layout whole or the new one.
void SqlConnection::upgrade(qint64 from) {
    transaction([this, from] {
        for (qint64 version = userVersion(); version < schema_.version; ++version) {
            const auto steps = schema_.upgrades.find(int(version));
            if (version < from || steps == schema_.upgrades.end())
                throw StorageError(StorageError::Kind::otherVersion,
                                   QStringLiteral("O banco de dados local mudou durante a atualização."));
            for (const std::string& statement : steps->second) execute(statement);
        }
        if (schema_.afterUpgrade) schema_.afterUpgrade(*this, from);
        execute("PRAGMA user_version = " + std::to_string(schema_.version));
    });
}

void SqlConnection::transaction(const std::function<void()>& work) {
    if (!prepared_)
        throw StorageError(StorageError::Kind::database,
                           QStringLiteral("O banco de dados local ainda não foi conferido para gravação."));
    execute("BEGIN IMMEDIATE");
    try {
        work();
        execute("COMMIT");
    } catch (...) {
        if (db_ && sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
            qCWarning(lcStorage) << "rolling back failed:" << sqliteText(sqlite3_errmsg(db_));
        throw;
    }
}

namespace {

Statement prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const int code = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &raw, nullptr);
    Statement statement(raw);
    if (code != SQLITE_OK) throw SqliteFailure{code};
    return statement;
}

void bind(sqlite3_stmt* statement, const std::vector<SqlValue>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = int(i) + 1;
        int code = SQLITE_OK;
        if (const auto* n = std::get_if<qint64>(&params[i]))
            code = sqlite3_bind_int64(statement, index, *n);
        else if (const auto* text = std::get_if<std::string>(&params[i]))
            // The caller keeps the parameters alive until the statement is finalised.
            code =
                sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
        else
            code = sqlite3_bind_null(statement, index);
        if (code != SQLITE_OK) throw SqliteFailure{code};
    }
}

SqlRow readRow(sqlite3_stmt* statement) {
    const int columns = sqlite3_column_count(statement);
    SqlRow row;
    row.reserve(std::size_t(columns));
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(statement, c)) {
            case SQLITE_NULL:
                row.emplace_back(std::monostate{});
                break;
            case SQLITE_INTEGER:
                row.emplace_back(qint64(sqlite3_column_int64(statement, c)));
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(
                    std::string(text ? text : "", std::size_t(sqlite3_column_bytes(statement, c))));
            }
        }
    }
    return row;
}

// Steps through the rows, handing each to `onRow` until it answers false.
template <class OnRow>
void query(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params, OnRow onRow) {
    Statement statement = prepare(db, sql);
    bind(statement.get(), params);
    for (;;) {
        const int code = sqlite3_step(statement.get());
        if (code == SQLITE_DONE) return;
        if (code != SQLITE_ROW) throw SqliteFailure{code};
        if (!onRow(statement.get())) return;
    }
}

}  // namespace

void SqlConnection::execute(std::string_view sql, const std::vector<SqlValue>& params) {
    sqlite3* db = handle();
    try {
        query(db, sql, params, [](sqlite3_stmt*) { return true; });
    } catch (const SqliteFailure& failure) {
        fail(failure.code, sql);
    }
}

std::vector<SqlRow> SqlConnection::select(std::string_view sql, const std::vector<SqlValue>& params) {
    sqlite3* db = handle();
    std::vector<SqlRow> rows;
    try {
        query(db, sql, params, [&](sqlite3_stmt* s) {
            rows.push_back(readRow(s));
            return true;
        });
    } catch (const SqliteFailure& failure) {
        fail(failure.code, sql);
    }
    return rows;
}

std::optional<SqlRow> SqlConnection::selectRow(std::string_view sql, const std::vector<SqlValue>& params) {
    sqlite3* db = handle();
    std::optional<SqlRow> row;
    try {
        query(db, sql, params, [&](sqlite3_stmt* s) {
            row = readRow(s);
            return false;
        });
    } catch (const SqliteFailure& failure) {
        fail(failure.code, sql);
    }
    return row;
}

bool SqlConnection::readCell(const char* table, const char* column, qint64 rowid,
                             const std::function<void(std::string_view)>& piece) {
    sqlite3* db = handle();
    const std::string probe = std::string("SELECT typeof(") + column + ") FROM " + table + " WHERE rowid = ?";
    const std::optional<SqlRow> kind = selectRow(probe, {rowid});
    if (!kind) return false;
    const auto* type = kind->empty() ? nullptr : std::get_if<std::string>(&kind->front());
    if (!type || (*type != "text" && *type != "blob")) return true;

    sqlite3_blob* blob = nullptr;
    int code = sqlite3_blob_open(db, "main", table, column, rowid, 0, &blob);
    if (code != SQLITE_OK) {
        sqlite3_blob_close(blob);
        fail(code, "leitura");
    }
    const int size = sqlite3_blob_bytes(blob);
    std::string buffer(std::size_t(std::min(size, 1 << 20)), '\0');
    try {
        for (int offset = 0; offset < size;) {
            const int n = std::min(size - offset, int(buffer.size()));
            code = sqlite3_blob_read(blob, buffer.data(), n, offset);
            if (code != SQLITE_OK) fail(code, "leitura");
            piece(std::string_view(buffer.data(), std::size_t(n)));
            offset += n;
        }
    } catch (...) {
        sqlite3_blob_close(blob);
        throw;
    }
    sqlite3_blob_close(blob);
    return true;
}

std::unique_ptr<SqlStatement> SqlConnection::prepare(std::string_view sql) {
    return std::make_unique<SqlStatement>(*this, sql);
}

qint64 SqlConnection::lastInsertId() {
    return sqlite3_last_insert_rowid(handle());
}

// ---- statement -------------------------------------------------------------------------------------

SqlStatement::SqlStatement(SqlConnection& connection, std::string_view sql)
    : connection_(connection), sql_(sql) {
    sqlite3* db = connection_.handle();
    const int code = sqlite3_prepare_v2(db, sql_.data(), int(sql_.size()), &statement_, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(std::exchange(statement_, nullptr));
        fail(code);
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(statement_);
}

void SqlStatement::fail(int code) const {
    connection_.fail(code, sql_);
}

SqlStatement& SqlStatement::bind(int index, qint64 value) {
    if (const int code = sqlite3_bind_int64(statement_, index, value); code != SQLITE_OK) fail(code);
    return *this;
}

SqlStatement& SqlStatement::bindBlob(int index, std::string_view bytes) {
    // A zero-length blob still has to be a blob, not null: SQLite takes a null pointer as null.
    static const char none = 0;
    const int code = sqlite3_bind_blob64(statement_, index, bytes.empty() ? &none : bytes.data(),
                                         bytes.size(), SQLITE_STATIC);
    if (code != SQLITE_OK) fail(code);
    return *this;
}

SqlStatement& SqlStatement::bindNull(int index) {
    if (const int code = sqlite3_bind_null(statement_, index); code != SQLITE_OK) fail(code);
    return *this;
}

bool SqlStatement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    sqlite3_reset(statement_);
    fail(code);
}

void SqlStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool SqlStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

qint64 SqlStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string_view SqlStatement::blob(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::string_view(static_cast<const char*>(bytes), std::size_t(size)) : std::string_view();
}

// ---- connection, continued -------------------------------------------------------------------------

// The empty log that reading a file in WAL mode makes goes with the connection, so a file that was
// only read is left with exactly the files it had.
void SqlConnection::forgetLogWeMade() {
    if (!std::exchange(logMade_, false) || prepared_) return;
    const QString log = nativePath(path_) + QStringLiteral("-wal");
    if (sizeOf(log) == 0) QFile::remove(log);
}

void SqlConnection::close() {
    if (!db_) return;
    sqlite3* db = std::exchange(db_, nullptr);
    const int code = sqlite3_close(db);
    forgetLogWeMade();
    putBackPlayedJournal();
    if (code != SQLITE_OK) {
        qCWarning(lcStorage) << "closing the database failed:" << sqliteText(sqlite3_errmsg(db));
        sqlite3_close_v2(db);  // let SQLite finish it once nothing holds it
        throw StorageError(StorageError::Kind::database,
                           QStringLiteral("Não foi possível fechar o banco de dados local."));
    }
}

void SqlConnection::closeQuietly() {
    if (!db_) return;
    // Already after another failure, which the caller reports; this one only leaves a trace.
    if (const int code = sqlite3_close_v2(std::exchange(db_, nullptr)); code != SQLITE_OK)
        qCWarning(lcStorage) << "closing the database failed:" << sqliteText(sqlite3_errstr(code));
    forgetLogWeMade();
    putBackPlayedJournal();
}

// ---- database --------------------------------------------------------------------------------------

Database::Database(const QString& path, DatabaseSchema schema) {
#ifdef SIGXFSZ
    // Past a file-size limit the write must fail and reach the caller as a storage error; the
    // signal's default action would end the program instead.
    static std::once_flag ignoreFileSizeSignal;
    std::call_once(ignoreFileSizeSignal, [] { std::signal(SIGXFSZ, SIG_IGN); });
#endif
    auto* worker = new Worker(path.toStdString(), std::move(schema));
    connection_ = &worker->connection;
    worker_ = worker;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("database"));
    worker->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, worker, &QObject::deleteLater);
    thread_->start();
}

Database::~Database() {
    if (QThread::currentThread() == thread_) {
        // Dropped by one of its own requests: finish here, and let the thread object go once it ends.
        connection_->closeQuietly();
        QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
        thread_->quit();
        return;
    }
    if (!closed_) {
        SqlConnection* connection = connection_;
        QMetaObject::invokeMethod(
            worker_,
            [connection] {
                connection->closeQuietly();
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
    }
    thread_->wait();
    delete thread_;
}

StorageError Database::closedError() {
    return StorageError(StorageError::Kind::closed, QStringLiteral("O armazenamento local já foi fechado."));
}

QFuture<void> Database::execute(std::string sql, std::vector<SqlValue> params) {
    return run(
        [sql = std::move(sql), params = std::move(params)](SqlConnection& c) { c.execute(sql, params); });
}

QFuture<std::vector<SqlRow>> Database::select(std::string sql, std::vector<SqlValue> params) {
    return run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) {
        return c.select(sql, params);
    });
}

QFuture<std::optional<SqlRow>> Database::selectRow(std::string sql, std::vector<SqlValue> params) {
    return run([sql = std::move(sql), params = std::move(params)](SqlConnection& c) {
        return c.selectRow(sql, params);
    });
}

QFuture<void> Database::close(std::function<void()> after) {
    if (closed_) return run([](SqlConnection&) {});  // answers the closed error
    QFuture<void> done = run([after = std::move(after)](SqlConnection& c) {
        std::exception_ptr error;
        try {
            c.close();
        } catch (...) {
            error = std::current_exception();
        }
        try {
            if (after) after();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        QThread::currentThread()->quit();
        if (error) std::rethrow_exception(error);
    });
    closed_ = true;
    return done;
}
