#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

// Base of every engine: listeners are told once at the end of each change.
class Observable {
  public:
    using Listener = std::function<void()>;
    using Handle = quint64;

    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    virtual ~Observable() = default;

    Handle addListener(Listener listener);
    void removeListener(Handle handle);
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

  protected:
    // Safe against listeners that add or remove listeners (themselves included) while running;
    // a listener added during a notification is first called on the next one.
    void notifyListeners();
    // For dispose(): an engine that is gone tells nobody of anything again.
    void removeAllListeners() { listeners_.clear(); }

  private:
    struct Entry {
        Handle handle;
        std::shared_ptr<Listener> listener;
    };
    std::vector<Entry> listeners_;
    Handle next_ = 1;
};
