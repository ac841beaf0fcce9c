#include "storage/workspace_saver.h"

#include "common/when_finished.h"

#include "pos/controller.h"
#include "pos/management.h"

#include "common/future_util.h"

#include <QPromise>

WorkspaceSaver::WorkspaceSaver(PosController& pos, ManagementController& management,
                               std::shared_ptr<const StoredHistoryText> stored)
    : posEngine_(pos),
      managementEngine_(management),
      pos_(std::make_unique<PosSnapshotText>(pos)),
      management_(std::make_unique<ManagementSnapshotText>(management)) {
    // Made right after the engines are restored: the history read at start is taken as the start read
    // it; what it did not hold whole is encoded beside the screens, not in the first save, which
    // waits for it as it would for a write in flight.
    pos_->prepare(stored.get());
    management_->prepare(stored.get());
    writing_ = pos_->prepared();
    waitFor(management_->prepared());
}

// isFinished() alone tells whether something is in flight: a default future counts as finished, and
// a continuation's future reads as not valid until it starts, so isValid() would let a save run
// before the start-up encoding and wait for it on the screen's thread.
void WorkspaceSaver::waitFor(const QFuture<void>& prepared) {
    if (prepared.isFinished()) return;
    if (writing_.isFinished()) {
        writing_ = prepared;
        return;
    }
    QList<QFuture<void>> both{writing_, prepared};
    writing_ = QtFuture::whenAll(both.begin(), both.end()).then([](const QList<QFuture<void>>&) {});
}

WorkspaceSaver::~WorkspaceSaver() = default;

WorkspaceSaver::Section WorkspaceSaver::sectionOf(std::function<json::value()> snapshot) {
    return [snapshot = std::move(snapshot)] {
        EncodedText out;
        out.appendTree(snapshot());
        return out;
    };
}

EncodedText WorkspaceSaver::capture() {
    const auto section = [](EncodedText& out, const Section& producer) {
        if (producer)
            out.appendAll(producer());
        else
            out.append("null");
    };
    EncodedText out;
    out.append("{\"pos\":");
    out.appendAll(pos_->capture());
    out.append(",\"management\":");
    out.appendAll(management_->capture());
    out.append(",\"tables\":");
    section(out, tables_);
    out.append(",\"segment\":");
    section(out, segment_);
    out.append("}");
    return out;
}

#ifdef PDV_CHECK_SAVES
// Test builds: every save is checked against the engines' own snapshots, so every test that saves
// checks the save path too.
void WorkspaceSaver::checkCapture(const EncodedText& captured) {
    const auto section = [](const Section& producer, const Snapshot& snapshot) -> std::string {
        if (snapshot) return jsonText(snapshot());
        if (producer) return producer().text();
        return "null";
    };
    std::string expected = "{\"pos\":" + jsonText(json::value(posEngine_.snapshot())) +
                           ",\"management\":" + jsonText(json::value(managementEngine_.snapshot())) +
                           ",\"tables\":" + section(tables_, tablesSnapshot_) +
                           ",\"segment\":" + section(segment_, segmentSnapshot_) + "}";
    const std::string text = captured.text();
    if (text == expected) return;
    std::size_t at = 0;
    while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
    const std::size_t from = at > 80 ? at - 80 : 0;
    qFatal("the saved text differs from the engines' snapshots at byte %zu:\n saved: %s\n wanted: %s", at,
           text.substr(from, 200).c_str(), expected.substr(from, 200).c_str());
}
#else
void WorkspaceSaver::checkCapture(const EncodedText&) {}
#endif

QFuture<void> WorkspaceSaver::write(const LocalStorePtr& store) {
    try {
        EncodedText captured = capture();
        checkCapture(captured);
        writing_ = store->save(std::move(captured));
    } catch (...) {
        writing_ = failedFuture(std::current_exception());
    }
    return writing_;
}

QFuture<void> WorkspaceSaver::save(const LocalStorePtr& store) {
    if (writing_.isFinished()) return write(store);
    if (queued_) return queuedFuture_;

    queued_ = std::make_shared<QPromise<void>>();
    queued_->start();
    queuedFuture_ = queued_->future();
    // Taken before whenFinished: a write in flight that ends meanwhile runs the handover at once,
    // which clears queuedFuture_, and a cleared future reads as finished before anything is written.
    const QFuture<void> queued = queuedFuture_;
    whenFinished(writing_, &context_, [this, store](const QFuture<void>&) {
        const std::shared_ptr<QPromise<void>> promise = std::exchange(queued_, nullptr);
        queuedFuture_ = QFuture<void>();
        whenFinished(write(store), &context_, [promise](QFuture<void> done) {
            try {
                takeFinished(done);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    return queued;
}
