#pragma once

#include <QString>

// Where an edition keeps its files: "QuamiraPDV/" under the per-user data folder, with the database
// and the lock file named after the edition's storage key.
struct StoreLocation {
    QString storageId;
    // The per-user data folder; empty means the platform's (QStandardPaths::AppDataLocation).
    QString dataFolder;

    QString folder() const;
    QString databasePath() const;
    QString lockPath() const;
};

// An exclusive operating-system lock on a whole file, held while the file stays open. The file is
// opened for appending and never written, truncated or deleted, so a crash leaves nothing to clean.
class LockFile {
  public:
    LockFile() = default;
    // Refused at once (StorageError, Kind::locked) when another process holds the lock.
    static LockFile acquire(const QString& path);

    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    bool isHeld() const;
    // Closes the file, which gives up the lock.
    void release() noexcept;

  private:
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The folder prepared and the lock taken; the database file is opened by its worker later.
struct PlatformStore {
    QString databasePath;
    LockFile lock;
};

// Creates the folder with its parents and takes the lock. Raises StorageError and holds nothing
// when either fails.
PlatformStore openPlatformStore(const StoreLocation& location);
