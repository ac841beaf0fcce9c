#pragma once

#include "storage/snapshot_text.h"
#include "storage/local_store.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>

class PosController;
class ManagementController;
template <class T>
class QPromise;

// The one path from the engines to the stored workspace {"pos", "management", "tables", "segment"}.
//
// capture() runs on the engines' thread and costs what changed since the previous capture: history
// records (sales, receipts, closings, movements, returns, titles, documents, stock, logs...) are
// encoded once and kept as shared blocks, and only new or changed ones are encoded again. The store
// keeps the blocks as pieces of the file and writes only those it does not hold yet. The text is byte
// for byte what json::serialize gives for the engines' snapshot() maps.
//
// The restaurant and counter-orders workspaces join through setTables/setSegment; a section answers
// its object's text (sectionOf wraps a snapshot() tree, serialised on the worker).
class WorkspaceSaver {
  public:
    using Section = std::function<EncodedText()>;

    // `stored`: the text the start read, which the engines were just restored from; the history it
    // holds is taken as it is, not encoded again.
    WorkspaceSaver(PosController& pos, ManagementController& management,
                   std::shared_ptr<const StoredHistoryText> stored = nullptr);
    ~WorkspaceSaver();
    WorkspaceSaver(const WorkspaceSaver&) = delete;
    WorkspaceSaver& operator=(const WorkspaceSaver&) = delete;

    using Snapshot = std::function<json::value()>;

    // Empty: the key is written as null. `snapshot`, when given, is the tree the section's text must
    // serialise (checked after each save in test builds).
    void setTables(Section section, Snapshot snapshot = {}) {
        tables_ = std::move(section);
        tablesSnapshot_ = std::move(snapshot);
    }
    void setSegment(Section section, Snapshot snapshot = {}) {
        segment_ = std::move(section);
        segmentSnapshot_ = std::move(snapshot);
    }
    static Section sectionOf(std::function<json::value()> snapshot);
    // A section's encoding of the history read at start: saves wait for it without blocking.
    void waitFor(const QFuture<void>& prepared);

    // The workspace map as it is now, in pieces. Made before the start-up encoding has ended, it waits
    // for it (a backup asked for at once); saves do not.
    EncodedText capture();

    // Captures and stores. At most one write is in flight: asked again meanwhile, one more write is
    // queued for when it ends, capturing the workspace at that moment; every request made during the
    // same write shares it. Until the start-up encoding has ended, the first write waits for it the
    // same way, so the calling thread never blocks. The future fails with the store's error.
    QFuture<void> save(const LocalStorePtr& store);

  private:
    QFuture<void> write(const LocalStorePtr& store);
    void checkCapture(const EncodedText& captured);

    // Read only by the save check of test builds.
    [[maybe_unused]] PosController& posEngine_;
    [[maybe_unused]] ManagementController& managementEngine_;
    std::unique_ptr<PosSnapshotText> pos_;
    std::unique_ptr<ManagementSnapshotText> management_;
    Section tables_;
    Section segment_;
    Snapshot tablesSnapshot_, segmentSnapshot_;
    QObject context_;  // continuations after a write run on the engines' thread, while the saver lives
    QFuture<void> writing_;
    std::shared_ptr<QPromise<void>> queued_;
    QFuture<void> queuedFuture_;
};
