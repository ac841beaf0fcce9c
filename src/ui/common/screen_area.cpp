/*
 * Two flags carry the work: stale_ says a refresh is owed, queued_ that a runQueued() call is
 * already posted. Notices reach refreshIfStale() through invalidate() or refreshNow(), and
 * showEvent() picks up what was left while hidden. Replaced widgets gather in retired_ until
 * sweep() finds no guarded handler and no modal dialog.
 */
#include "ui/common/screen_area.h"

#include <QApplication>
#include <QLayout>
#include <QMetaObject>

ScreenArea::ScreenArea(QWidget* parent) : QWidget(parent) {}

ScreenArea::~ScreenArea() {
    for (const auto& [engine, handle] : listeners_) engine->removeListener(handle);
}

void ScreenArea::listen(Observable& engine, std::function<bool()> changed, Follow follow) {
    QPointer<ScreenArea> self(this);
    const Observable::Handle handle = engine.addListener([self, changed = std::move(changed), follow] {
        if (!self || (changed && !changed())) return;
        if (follow == Follow::atOnce)
            self->refreshNow();
        else
            self->invalidate();
    });
    listeners_.emplace_back(&engine, handle);
}

void ScreenArea::invalidate() {
    stale_ = true;
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, &ScreenArea::runQueued, Qt::QueuedConnection);
}

void ScreenArea::runQueued() {
    queued_ = false;
    refreshIfStale();
}

void ScreenArea::refreshIfStale() {
    // Out of sight the area waits for showEvent.
    if (!stale_ || !isVisible()) return;
    // Cleared before refresh(), so a notice raised during it marks the area stale again instead of
    // being lost.
    stale_ = false;
    refresh();
    sweep();
}

void ScreenArea::refreshNow() {
    stale_ = true;
    refreshIfStale();
}

bool ScreenArea::guarded(const std::function<void()>& work) {
    QPointer<ScreenArea> self(this);
    ++depth_;
    work();
    // work() may have destroyed the area, so no member may be touched before this check.
    if (!self) return false;
    --depth_;
    sweep();
    return true;
}

void ScreenArea::retire(QWidget* old) {
    if (!old) return;
    old->hide();
    if (QWidget* parent = old->parentWidget(); parent && parent->layout()) parent->layout()->removeWidget(old);
    retired_.append(old);
    sweep();
}

void ScreenArea::sweep() {
    // A modal dialog may be parented inside retired content, and a guarded handler may be running
    // from a button in it: both keep the content alive until they end.
    if (depth_ > 0 || QApplication::activeModalWidget()) return;
    // The list is emptied before the loop, and deleteLater() leaves the widgets alive until
    // control is back in the event loop.
    for (const QPointer<QWidget>& old : std::exchange(retired_, {}))
        if (old) old->deleteLater();
}

void ScreenArea::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshIfStale();
}
