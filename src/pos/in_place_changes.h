#pragma once

#include <QSet>

#include <functional>
#include <utility>

// The records an engine changes where they stand (titles, documents, archived accounts...), told to
// the saved-state text that follows the engine, so it re-encodes only their blocks. While that text
// still reads the records on another thread, a change waits for it first.
class InPlaceChanges {
  public:
    // Called by the engine before it changes a record where it stands.
    void aboutToChange() const {
        if (waitForReader_) waitForReader_();
    }
    // Called by the engine once it did; kept only while a text follows the engine.
    void changed(const void* record) {
        if (followed_) changed_.insert(record);
    }

    // For the text that follows the engine.
    void follow() {
        followed_ = true;
        changed_.clear();
    }
    void unfollow() {
        waitForReader_ = nullptr;
        followed_ = false;
        changed_.clear();
    }
    void setWaitForReader(std::function<void()> wait) { waitForReader_ = std::move(wait); }
    QSet<const void*> take() { return std::exchange(changed_, {}); }
    void clear() { changed_.clear(); }

  private:
    bool followed_ = false;
    QSet<const void*> changed_;
    std::function<void()> waitForReader_;
};
