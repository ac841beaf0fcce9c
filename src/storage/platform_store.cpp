/*
 * Works out where a store's files live and takes an exclusive lock before handing out the database
 * path. Opening creates the folder, then locks a file beside the database; the returned object
 * owns that lock, and destroying it lets the store go. The lock has one implementation for Windows
 * and one for POSIX systems, both of which fail at once instead of waiting. Failures become
 * storage errors that tell a store in use elsewhere from a file that can't be opened.
 */
#include "storage/platform_store.h"

#include "common/storage_error.h"
#include "storage/storage_logging.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

// The subfolder is appended to a given `dataFolder` too, not just to the default location.
QString StoreLocation::folder() const {
    const QString base =
        dataFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : dataFolder;
    return QDir(base).filePath(QStringLiteral("QuamiraPDV"));
}

QString StoreLocation::databasePath() const {
    return QDir(folder()).filePath(storageId + QStringLiteral(".sqlite"));
}

// Shares `storageId` with the database name, so "a" gives a.sqlite and a.lock: stores with
// different ids in one folder don't block each other.
QString StoreLocation::lockPath() const {
    return QDir(folder()).filePath(storageId + QStringLiteral(".lock"));
}

namespace {

// The system's own text goes to the log; the screen is told what is wrong, in Portuguese.
StorageError lockUnavailable(const QString& path, const QString& detail, int systemError = 0) {
    qCWarning(lcStorage) << "opening the lock file" << path << "failed:" << detail;
    const QString where = QDir::toNativeSeparators(path);
#ifndef Q_OS_WIN
    if (systemError == ENOSPC
#ifdef EDQUOT
        || systemError == EDQUOT
#endif
    )
        return StorageError(StorageError::Kind::full,
                            QStringLiteral("Não há espaço livre no disco para os dados locais."));
    if (systemError == EROFS || systemError == EACCES || systemError == EPERM)
        return StorageError(StorageError::Kind::readOnly,
                            QStringLiteral("O arquivo de trava %1 não pode ser gravado.").arg(where));
#else
    // Windows callers pass their error number only as text, so every failure there ends as
    // `unavailable`.
    Q_UNUSED(systemError);
#endif
    return StorageError(StorageError::Kind::unavailable,
                        QStringLiteral("Não foi possível abrir o arquivo de trava %1.").arg(where));
}

StorageError lockedError() {
    return StorageError::lockedByOther();
}

}  // namespace

#ifdef Q_OS_WIN

LockFile LockFile::acquire(const QString& path) {
    // Full sharing lets a second process open the file too, so contention shows up in LockFileEx
    // as "locked" and not here as a failed open.
    HANDLE handle =
        CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                    GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw lockUnavailable(path, QStringLiteral("erro %1").arg(GetLastError()));
    // Zeroed, it makes the locked range start at offset 0; the two MAXDWORD values are the low and
    // high halves of its length.
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole)) {
        // Read before CloseHandle, which may overwrite the thread's last error.
        const DWORD error = GetLastError();
        CloseHandle(handle);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) throw lockedError();
        throw lockUnavailable(path, QStringLiteral("erro %1").arg(error));
    }
    LockFile lock;
    lock.handle_ = handle;
    return lock;
}

// The source is left with no handle, so only one object ever closes it.
LockFile::LockFile(LockFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        // Drops the lock already held, which would otherwise leak when the handle is overwritten.
        release();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

bool LockFile::isHeld() const {
    return handle_ != nullptr;
}

void LockFile::release() noexcept {
    // Closing the handle also ends the lock; the file itself stays on disk.
    if (handle_) CloseHandle(static_cast<HANDLE>(std::exchange(handle_, nullptr)));
}

#else

LockFile LockFile::acquire(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise keep
        // the lock alive after this process closes it.
        fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        throw lockUnavailable(path, QString::fromLocal8Bit(std::strerror(error)), error);
    }
    int result = 0;
    do {
        // flock ties the lock to this open of the file, so a second acquire is refused even within
        // the same process. LOCK_NB makes it return at once, and only an interrupting signal
        // causes a retry.
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first because close may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) throw lockedError();
        throw lockUnavailable(path, QString::fromLocal8Bit(std::strerror(error)), error);
    }
    LockFile lock;
    lock.fd_ = fd;
    return lock;
}

LockFile::LockFile(LockFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool LockFile::isHeld() const {
    return fd_ >= 0;
}

// Can be called repeatedly: the descriptor is swapped for -1 as it is closed, so a number the
// system has since reused is never closed by mistake.
void LockFile::release() noexcept {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

#endif

LockFile::~LockFile() {
    release();
}

// The folder has to exist before the lock file can be created in it. Callers must keep the result
// alive while they use the database, as the lock goes with it.
PlatformStore openPlatformStore(const StoreLocation& location) {
    const QString folder = location.folder();
    if (!QDir().mkpath(folder))
        throw StorageError(
            StorageError::Kind::unavailable,
            QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(folder)));
    return PlatformStore{.databasePath = location.databasePath(),
                         .lock = LockFile::acquire(location.lockPath())};
}
