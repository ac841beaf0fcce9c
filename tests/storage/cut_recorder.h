#pragma once

// Stands between SQLite and the files of one database while it lives, and before every sync and every
// delete of the database, its journal or its log notes what the disk would hold after a kill and after
// a power cut at that moment:
// - a kill leaves every write made so far, deletes included;
// - a power cut keeps a file as of its last sync, leaves out a file never synced, and keeps a deleted
//   file until the folder is synced (SQLite syncs it with the first sync of a journal or log it has
//   just made); writes made since the last sync may also have reached the disk, so that state (every
//   write, deletes undone) is noted as well.
// The recorder installs itself as SQLite's default file system; connections opened meanwhile use it
// until they close. One at a time.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

class CutRecorder {
  public:
    using Files = std::map<QString, QByteArray>;  // by suffix, "" for the database itself

    explicit CutRecorder(const QString& database) {
        const QFileInfo info(database);
        const QString base = QDir(info.absolutePath()).canonicalPath() + QLatin1Char('/') + info.fileName();
        for (std::size_t i = 0; i < suffixes.size(); ++i) {
            paths_[i] = (base + QLatin1String(suffixes[i])).toStdString();
            durable_[i] = contents(i);
        }
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.szOsFile = int(sizeof(Shim)) + real_->szOsFile;
        vfs_.zName = "cut-recorder";
        vfs_.pNext = nullptr;
        vfs_.xOpen = &CutRecorder::open;
        vfs_.xDelete = &CutRecorder::remove;
        active() = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~CutRecorder() {
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
        active() = nullptr;
    }
    CutRecorder(const CutRecorder&) = delete;
    CutRecorder& operator=(const CutRecorder&) = delete;

    // Every state noted so far, once each, with the state after the last step.
    std::set<Files> states() {
        const std::lock_guard lock(mutex_);
        note();
        return states_;
    }
    int points() const { return points_; }

  private:
    static constexpr std::array<const char*, 3> suffixes{"", "-journal", "-wal"};

    struct Shim {
        sqlite3_file base;
        sqlite3_file* real;
        int which;      // index in suffixes, -1 for a file not watched
        bool syncsDir;  // made by this open as a journal or log: its first sync syncs the folder
    };

    static CutRecorder*& active() {
        static CutRecorder* recorder = nullptr;
        return recorder;
    }
    static Shim* shim(sqlite3_file* file) { return reinterpret_cast<Shim*>(file); }
    static sqlite3_file* real(sqlite3_file* file) { return shim(file)->real; }

    int watched(const char* path) const {
        if (!path) return -1;
        for (std::size_t i = 0; i < suffixes.size(); ++i)
            if (paths_[i] == path) return int(i);
        return -1;
    }
    std::optional<QByteArray> contents(std::size_t which) const {
        QFile file(QString::fromStdString(paths_[which]));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    }

    // Called before a sync or a delete, with the lock held.
    void note() {
        ++points_;
        Files killed, cut, cutLate;
        for (std::size_t i = 0; i < suffixes.size(); ++i) {
            const QString suffix = QLatin1String(suffixes[i]);
            const std::optional<QByteArray> now = contents(i);
            if (now) killed[suffix] = *now;
            if (durable_[i]) cut[suffix] = *durable_[i];
            if (now)
                cutLate[suffix] = *now;
            else if (deleted_.count(i) && durable_[i])
                cutLate[suffix] = *durable_[i];
        }
        states_.insert(std::move(killed));
        states_.insert(std::move(cut));
        states_.insert(std::move(cutLate));
    }
    void synced(int which, bool folder) {
        durable_[std::size_t(which)] = contents(std::size_t(which));
        if (!folder) return;
        for (const std::size_t gone : deleted_) durable_[gone].reset();
        deleted_.clear();
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        CutRecorder* self = active();
        Shim* s = shim(file);
        s->real = reinterpret_cast<sqlite3_file*>(s + 1);
        s->which = self->watched(name);
        s->syncsDir = (flags & SQLITE_OPEN_CREATE) && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL));
        const int code = self->real_->xOpen(self->real_, name, s->real, flags, outFlags);
        if (code != SQLITE_OK || !s->real->pMethods) {
            s->base.pMethods = nullptr;
            return code;
        }
        s->base.pMethods = methods(s->real->pMethods->iVersion);
        return SQLITE_OK;
    }
    static int remove(sqlite3_vfs*, const char* name, int syncDir) {
        CutRecorder* self = active();
        const int which = self->watched(name);
        if (which < 0) return self->real_->xDelete(self->real_, name, syncDir);
        const std::lock_guard lock(self->mutex_);
        self->note();
        const int code = self->real_->xDelete(self->real_, name, syncDir);
        if (code == SQLITE_OK) {
            if (syncDir)
                self->durable_[std::size_t(which)].reset();
            else
                self->deleted_.insert(std::size_t(which));
        }
        return code;
    }

    static int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
    static int read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xRead(real(f), out, n, at);
    }
    static int write(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xWrite(real(f), in, n, at);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
    }
    static int sync(sqlite3_file* f, int flags) {
        Shim* s = shim(f);
        CutRecorder* self = active();
        if (s->which < 0 || !self) return real(f)->pMethods->xSync(real(f), flags);
        const std::lock_guard lock(self->mutex_);
        self->note();
        const int code = real(f)->pMethods->xSync(real(f), flags);
        if (code == SQLITE_OK) self->synced(s->which, std::exchange(s->syncsDir, false));
        return code;
    }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
    }
    static int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
    static int unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
    static int checkReserved(sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    }
    static int control(sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int characteristics(sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
    }
    static int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file* f, int deleteFlag) {
        return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
    }
    static int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), at, n, out);
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), at, p);
    }

    // The forwarding methods, at the version of the file system underneath.
    static const sqlite3_io_methods* methods(int version) {
        static const std::array<sqlite3_io_methods, 4> all = [] {
            std::array<sqlite3_io_methods, 4> out{};
            for (int v = 0; v < 4; ++v) {
                sqlite3_io_methods m{};
                m.iVersion = v;
                m.xClose = &close;
                m.xRead = &read;
                m.xWrite = &write;
                m.xTruncate = &truncate;
                m.xSync = &sync;
                m.xFileSize = &fileSize;
                m.xLock = &lock;
                m.xUnlock = &unlock;
                m.xCheckReservedLock = &checkReserved;
                m.xFileControl = &control;
                m.xSectorSize = &sectorSize;
                m.xDeviceCharacteristics = &characteristics;
                if (v >= 2) {
                    m.xShmMap = &shmMap;
                    m.xShmLock = &shmLock;
                    m.xShmBarrier = &shmBarrier;
                    m.xShmUnmap = &shmUnmap;
                }
                if (v >= 3) {
                    m.xFetch = &fetch;
                    m.xUnfetch = &unfetch;
                }
                out[std::size_t(v)] = m;
            }
            return out;
        }();
        return &all[std::size_t(std::clamp(version, 1, 3))];
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    std::array<std::string, suffixes.size()> paths_;
    std::array<std::optional<QByteArray>, suffixes.size()> durable_;
    std::set<std::size_t> deleted_;  // deleted since the folder was last synced
    std::set<Files> states_;
    int points_ = 0;
    std::mutex mutex_;
};
