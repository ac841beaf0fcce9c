#pragma once

// The disk under the store, which a test can fill: while full, every write that SQLite makes to a
// file fails as on a full disk (SQLITE_FULL); reads, locks, syncs and deletes go on. It stands
// between SQLite and the system's own file layer, installed once per process as the default, before
// a store opens.

#include <sqlite3.h>

#include <atomic>

namespace failing_disk {

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the system layer's file, in the same allocation, just after this
};

inline std::atomic<bool> fullNow{false};
inline std::atomic<int> refused{0};
inline sqlite3_vfs* system = nullptr;
inline sqlite3_vfs layer{};
inline sqlite3_io_methods methods{};

inline sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->real;
}
inline const sqlite3_io_methods& of(sqlite3_file* file) {
    return *real(file)->pMethods;
}

inline void buildMethods() {
    methods.iVersion = 3;
    methods.xClose = [](sqlite3_file* f) { return of(f).xClose(real(f)); };
    methods.xRead = [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
        return of(f).xRead(real(f), out, n, at);
    };
    methods.xWrite = [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
        if (fullNow.load()) {
            ++refused;
            return SQLITE_FULL;
        }
        return of(f).xWrite(real(f), in, n, at);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return of(f).xTruncate(real(f), size); };
    methods.xSync = [](sqlite3_file* f, int flags) { return of(f).xSync(real(f), flags); };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return of(f).xFileSize(real(f), size); };
    methods.xLock = [](sqlite3_file* f, int level) { return of(f).xLock(real(f), level); };
    methods.xUnlock = [](sqlite3_file* f, int level) { return of(f).xUnlock(real(f), level); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return of(f).xCheckReservedLock(real(f), out);
    };
    methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return of(f).xFileControl(real(f), op, arg);
    };
    methods.xSectorSize = [](sqlite3_file* f) { return of(f).xSectorSize(real(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) { return of(f).xDeviceCharacteristics(real(f)); };
    methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return of(f).xShmMap(real(f), region, size, extend, out);
    };
    methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return of(f).xShmLock(real(f), offset, n, flags);
    };
    methods.xShmBarrier = [](sqlite3_file* f) { of(f).xShmBarrier(real(f)); };
    methods.xShmUnmap = [](sqlite3_file* f, int remove) { return of(f).xShmUnmap(real(f), remove); };
    methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return of(f).xFetch(real(f), at, n, out);
    };
    methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* page) {
        return of(f).xUnfetch(real(f), at, page);
    };
}

// Fills the disk (true) or frees it (false); installs the layer on first use.
inline void setFull(bool full) {
    if (!system) {
        system = sqlite3_vfs_find(nullptr);
        buildMethods();
        layer = *system;
        layer.zName = "failing-disk";
        layer.pNext = nullptr;
        layer.szOsFile = int(sizeof(File)) + system->szOsFile;
        layer.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
            auto* own = reinterpret_cast<File*>(file);
            own->real = reinterpret_cast<sqlite3_file*>(own + 1);
            const int code = system->xOpen(system, name, own->real, flags, outFlags);
            // The system layer's files all have the third version of the methods on Linux.
            own->base.pMethods =
                own->real->pMethods && own->real->pMethods->iVersion >= 3 ? &methods : nullptr;
            if (own->real->pMethods && !own->base.pMethods) own->real->pMethods->xClose(own->real);
            return own->base.pMethods || code != SQLITE_OK ? code : SQLITE_CANTOPEN;
        };
        layer.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
            return system->xDelete(system, name, sync);
        };
        layer.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return system->xAccess(system, name, flags, out);
        };
        layer.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return system->xFullPathname(system, name, n, out);
        };
        sqlite3_vfs_register(&layer, 1);
    }
    fullNow.store(full);
}

}  // namespace failing_disk
