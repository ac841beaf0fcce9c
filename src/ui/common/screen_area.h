#pragma once

#include "common/observable.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

// The base of every screen area that shows engine data.
//
// A notice of an engine only marks the area stale and queues one refresh, so a burst of notices
// (a sale books a receipt, a document and a title) costs one refresh in the next turn of the event
// loop. A hidden area stays stale until it is shown. refresh() brings the widgets up to date in
// place; content that must be replaced goes through retire(), which never deletes a widget whose
// handler is still on the stack (guarded()) or a page under an open modal dialog.
class ScreenArea : public QWidget {
    Q_OBJECT
  public:
    ~ScreenArea() override;

    bool isStale() const { return stale_; }
    // Marks the area stale and queues one refresh.
    void invalidate();
    // Refreshes now if the area is stale and shown: for the tests and for handlers that need the
    // result of their own change at once.
    void refreshIfStale();
    // After a change of the area's own state (a filter): refreshes at once when shown.
    void refreshNow();

  protected:
    explicit ScreenArea(QWidget* parent = nullptr);

    // How a shown area follows a notice: queued, once per turn of the event loop, or at once, within
    // the notice, for an area whose figures the operator reads right after an action of their own
    // (the till's expected cash, the row of a new order). Hidden areas wait for showEvent either way.
    enum class Follow { queued, atOnce };

    // Invalidates the area on each notice of engine for which changed answers true (always when
    // empty), until the area is destroyed. The engine must outlive the area.
    void listen(Observable& engine, std::function<bool()> changed = {}, Follow follow = Follow::queued);

    // Brings what the area shows up to date with the engines. Called at most once per turn of the
    // event loop, only while the area is visible; also call it once from the constructor.
    virtual void refresh() = 0;

    // Runs a handler that may open dialogs (a nested event loop). Content retired meanwhile lives
    // until it returns. Answers false when the area was destroyed meanwhile.
    bool guarded(const std::function<void()>& work);
    bool isGuarded() const { return depth_ > 0; }

    // Takes a replaced content widget out of sight and deletes it once nothing may run from it.
    void retire(QWidget* old);

    void showEvent(QShowEvent* event) override;

  private:
    void runQueued();
    void sweep();

    std::vector<std::pair<Observable*, Observable::Handle>> listeners_;
    QList<QPointer<QWidget>> retired_;
    bool stale_ = false;
    bool queued_ = false;
    int depth_ = 0;
};
