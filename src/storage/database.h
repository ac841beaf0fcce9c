#pragma once

#include "common/storage_error.h"

#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QByteArray>
#include <QString>

#include <memory>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class QThread;
class SqlConnection;
struct sqlite3;
struct sqlite3_stmt;

// A value bound to or read from a statement: null, an integer or UTF-8 text.
using SqlValue = std::variant<std::monostate, qint64, std::string>;
using SqlRow = std::vector<SqlValue>;

// How a file is prepared. A missing file is built beside its place, with the creation statements and
// the version, and moved into place whole, so no start ever finds a file of ours half made or empty.
// A file that exists is only read until its owner judges it good (prepare()): then a file at an older
// version that `upgrades` covers is brought up to `version` in one transaction (upgrades[v] takes
// version v to v + 1, then `afterUpgrade` runs in the same transaction). Any other version is refused
// and left untouched. Files this program writes are kept in WAL mode with synchronous=FULL: a commit
// is on disk when it answers.
struct DatabaseSchema {
    int version = 1;
    std::vector<std::string> creation;
    std::map<int, std::vector<std::string>> upgrades;
    std::function<void(SqlConnection&, qint64 from)> afterUpgrade;
};

// One prepared statement of a connection, for loops that would otherwise prepare the same SQL again
// and again. Bound text and blobs are not copied: they must outlive the step that uses them.
class SqlStatement {
  public:
    SqlStatement(SqlConnection& connection, std::string_view sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    SqlStatement& bind(int index, qint64 value);
    SqlStatement& bindBlob(int index, std::string_view bytes);
    SqlStatement& bindNull(int index);
    // True when a row is ready; raises StorageError on failure.
    bool step();
    void reset();  // for the next binding; bindings are cleared too
    bool isNull(int column) const;
    qint64 integer(int column) const;
    std::string_view blob(int column) const;  // valid until the next step or reset

  private:
    [[noreturn]] void fail(int code) const;
    SqlConnection& connection_;
    sqlite3_stmt* statement_ = nullptr;
    std::string sql_;
};

// The connection itself. Used only on the worker thread of its Database.
//
// A file that was there before this start is opened without being written: its log is read but never
// checkpointed, and nothing is written (transaction() refuses) until prepare(). A file refused before
// that is left byte for byte as it was found, log included.
class SqlConnection {
  public:
    SqlConnection(std::string path, DatabaseSchema schema);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    void execute(std::string_view sql, const std::vector<SqlValue>& params = {});
    std::vector<SqlRow> select(std::string_view sql, const std::vector<SqlValue>& params = {});
    // The first row, if any; the rest are not read.
    std::optional<SqlRow> selectRow(std::string_view sql, const std::vector<SqlValue>& params = {});
    // Hands the text of one cell to `piece` a part at a time, so a large value is never held whole;
    // a cell that is neither text nor a blob reads as empty. False when the row does not exist.
    bool readCell(const char* table, const char* column, qint64 rowid,
                  const std::function<void(std::string_view)>& piece);
    std::unique_ptr<SqlStatement> prepare(std::string_view sql);
    qint64 lastInsertId();
    // Runs `work` inside BEGIN IMMEDIATE ... COMMIT; any failure rolls the whole of it back.
    void transaction(const std::function<void()>& work);

    // Opens the file when it is not open yet (the first request does as well).
    void open();
    // The file's schema version as it was found (0 for a file without one).
    qint64 foundVersion();
    // True when this connection built the file: there was nothing to judge.
    bool createdFile() const { return created_; }
    // The file judged good: takes it to this program's settings and version. Writing is allowed after.
    void prepare();
    bool isPrepared() const { return prepared_; }
    // The path of the main file, for a second look at it without its log.
    const std::string& path() const { return path_; }

    void close();         // raises StorageError when SQLite refuses; the handle is gone either way
    void closeQuietly();  // for cleanup after another failure

  private:
    friend class SqlStatement;
    sqlite3* handle();  // opens the file on first use
    void createFile();
    void checkHotJournal();
    void upgrade(qint64 from);
    qint64 userVersion();
    void forgetLogWeMade();
    void putBackPlayedJournal();
    [[noreturn]] void fail(int code, std::string_view what);

    std::string path_;
    DatabaseSchema schema_;
    sqlite3* db_ = nullptr;
    qint64 found_ = -1;
    bool created_ = false;
    bool prepared_ = false;
    bool logMade_ = false;  // this connection made the empty log beside a file it has not written
    // The file's page 1 and the journal of its move to WAL as found, which SQLite plays back when it
    // opens the file: put back when the file is let go unwritten, so that it stays as it was found.
    std::optional<std::pair<QByteArray, QByteArray>> played_;
};

// One SQLite connection served by one background thread. Requests run on that thread in the order
// they were sent and answer through futures; the file is opened by the first request.
class Database {
  public:
    Database(const QString& path, DatabaseSchema schema);
    // Ends the worker, closing the connection; may run on any thread, the worker's own included.
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs job(SqlConnection&) on the worker. Its result or exception reaches the future.
    template <class F>
    auto run(F job) -> QFuture<std::invoke_result_t<F&, SqlConnection&>>;

    QFuture<void> execute(std::string sql, std::vector<SqlValue> params = {});
    QFuture<std::vector<SqlRow>> select(std::string sql, std::vector<SqlValue> params = {});
    QFuture<std::optional<SqlRow>> selectRow(std::string sql, std::vector<SqlValue> params = {});

    // Closes the connection after the requests already sent, then runs `after` on the worker, even
    // when closing failed, and ends the worker. A closing error, else an error of `after`, is raised.
    // Later requests fail at once.
    QFuture<void> close(std::function<void()> after = {});
    bool isClosed() const { return closed_; }

  private:
    static StorageError closedError();

    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;            // lives on thread_, owns the connection
    SqlConnection* connection_ = nullptr;  // owned by worker_
    bool closed_ = false;
};

template <class F>
auto Database::run(F job) -> QFuture<std::invoke_result_t<F&, SqlConnection&>> {
    using T = std::invoke_result_t<F&, SqlConnection&>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    if (closed_) {
        promise->setException(std::make_exception_ptr(closedError()));
        promise->finish();
        return future;
    }
    SqlConnection* connection = connection_;
    // A request dropped unrun (the worker ended first) cancels its future through ~QPromise.
    QMetaObject::invokeMethod(
        worker_,
        [promise, connection, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    job(*connection);
                } else {
                    promise->addResult(job(*connection));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}
