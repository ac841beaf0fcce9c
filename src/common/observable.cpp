/*
 * Keeps listeners under increasing handles and calls them in the order they were added, logging a
 * std::exception from one and carrying on.
 */
#include "common/observable.h"

#include "common/logging.h"

#include <algorithm>
#include <exception>

Observable::Handle Observable::addListener(Listener listener) {
    const Handle handle = next_++;
    listeners_.push_back({handle, std::make_shared<Listener>(std::move(listener))});
    return handle;
}

void Observable::removeListener(Handle handle) {
    std::erase_if(listeners_, [handle](const Entry& e) { return e.handle == handle; });
}

void Observable::notifyListeners() {
    // The copy shares ownership of each callable, so a listener that removes itself is not
    // destroyed while it runs.
    const std::vector<Entry> round = listeners_;
    for (const Entry& entry : round) {
        // Checked again before each call, because an earlier listener may have removed this one.
        const bool stillThere = std::any_of(listeners_.begin(), listeners_.end(),
                                            [&](const Entry& e) { return e.handle == entry.handle; });
        if (!stillThere || !*entry.listener) continue;
        try {
            (*entry.listener)();
        } catch (const std::exception&) {
            // One faulty listener must not keep the others from hearing of the change.
            qCWarning(lcPos) << "a listener failed:" << caughtError();
        }
    }
}
