#pragma once

#include "common/json_util.h"
#include "storage/snapshot_text.h"
#include "storage/stored_workspace.h"
#include "storage/database.h"
#include "storage/platform_store.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class LocalStore;
struct StoredPieces;
using LocalStorePtr = std::shared_ptr<LocalStore>;

// The workspace of one edition: the snapshot inside the envelope {"version": 1, "edition": storageId,
// "data": {...}}, kept in an SQLite file as an ordered list of pieces of its text (a save writes only
// the pieces the file does not hold yet), guarded by the edition's lock file.
//
// Requests run on the database worker and answer through futures; attach continuations that touch
// engines or widgets with future.then(context, ...), and take big results with takeResult().
// Failures of the files or the database are StorageError; a stored text that is not an envelope of
// this edition is a plain FormatError.
class LocalStore {
  public:
    // Prepares the folder, takes the lock, opens the database (creating the table and the schema
    // version on a new file) and reads the table once. On failure nothing stays open and the lock is
    // free; a second process of the same edition is refused at once (StorageError::Kind::locked).
    static QFuture<LocalStorePtr> open(const StoreLocation& location);

    ~LocalStore();  // closes what is still open, waiting for the worker
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    const QString& storageId() const { return storageId_; }

    // The stored snapshot, or nothing when no row is stored. Decoded on the worker.
    QFuture<std::optional<json::object>> load();
    // The same, read the way the register starts: the pieces are streamed from the file and the long
    // lists are restored row by row on the worker (WorkspaceReader), so neither the text nor its
    // whole tree is held. Same errors as load().
    QFuture<std::optional<StoredWorkspace>> loadWorkspace();
    // Encodes on the worker and stores the envelope in one transaction; a failure leaves the stored
    // envelope as it was. The commit is on disk when the future answers.
    QFuture<void> save(json::object snapshot);
    // The same from a workspace already in pieces (WorkspaceSaver::capture): the shared blocks the file
    // already holds are not written again.
    QFuture<void> save(EncodedText workspace);
    QFuture<void> clear();
    // Closes the database, then releases the lock, in every case; a closing error is raised after.
    QFuture<void> close();

    std::string encode(const json::object& snapshot) const;
    std::string encode(const EncodedText& workspace) const;
    // Raises FormatError: the parser's own for text that is not JSON, "Arquivo de outra edição ou
    // versão." for an envelope of another version or edition, or without an object under "data".
    // The answer lives in one arena for the whole document: read it and let it go.
    json::object decode(std::string_view text) const;
    json::object decode(const QByteArray& text) const;

  private:
    LocalStore(QString storageId, LockFile lock, std::unique_ptr<Database> database);

    QString storageId_;
    std::string edition_;  // storageId_ in UTF-8, as written into the envelope
    LockFile lock_;        // declared first: released after the database is closed
    std::unique_ptr<Database> database_;
    std::shared_ptr<std::atomic<std::size_t>>
        sizeHint_;  // length of the last envelope, shared with the worker
    std::shared_ptr<StoredPieces> pieces_;  // used on the worker only
};
