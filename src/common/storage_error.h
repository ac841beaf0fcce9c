#pragma once

#include "common/format_error.h"

// A failure of the local files or the database, as opposed to a malformed document: callers that
// treat a bad document as empty still have to report these. Catch it before FormatError.
class StorageError : public FormatError {
  public:
    enum class Kind {
        locked,        // another process holds the lock of this edition
        unavailable,   // a folder or file cannot be created or opened
        notDatabase,   // the database file is not an SQLite database
        otherVersion,  // the database records a schema version this program cannot use
        damaged,       // the file does not hold what it records, or its log belongs to another file
        empty,         // the file exists but holds nothing
        readOnly,      // the file or its folder cannot be written
        full,          // the disk has no room left
        database,      // any other database failure
        closed,        // the store was already closed
    };

    StorageError(Kind kind, const QString& message) : FormatError(message), kind_(kind) {}
    Kind kind() const { return kind_; }

    // Another copy of the program holds this edition's data: its lock file, or the database itself.
    static StorageError lockedByOther() {
        return StorageError(Kind::locked,
                            QStringLiteral("Os dados locais desta edição estão em uso por outra janela."));
    }

  private:
    Kind kind_;
};
