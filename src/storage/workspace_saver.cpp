#include "storage/workspace_saver.h"

#include "storage/when_finished.h"

#include "pos/controller.h"
#include "pos/management.h"

#include "storage/future_util.h"

#include <QPromise>

WorkspaceSaver::WorkspaceSaver(PosController& pos, ManagementController& management)
    : pos_(std::make_unique<PosSnapshotText>(pos)),
      management_(std::make_unique<ManagementSnapshotText>(management)) {
    // Made right after the engines are restored: the history read at start is encoded beside the
    // screens, not in the first save.
    pos_->prepare();
    management_->prepare();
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

QFuture<void> WorkspaceSaver::write(const LocalStorePtr& store) {
    try {
        writing_ = store->save(capture());
    } catch (...) {
        writing_ = failedFuture(std::current_exception());
    }
    return writing_;
}

QFuture<void> WorkspaceSaver::save(const LocalStorePtr& store) {
    if (!writing_.isValid() || writing_.isFinished()) return write(store);
    if (queued_) return queuedFuture_;

    queued_ = std::make_shared<QPromise<void>>();
    queued_->start();
    queuedFuture_ = queued_->future();
    whenFinished(writing_, &context_, [this, store](QFuture<void>) {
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
    return queuedFuture_;
}
