#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>

#include <stdexcept>

// Spins the event loop until the future is done, so continuations on this thread run meanwhile.
// Answers the result, or raises the future's exception.
template <class T>
T await(QFuture<T> future, int timeoutMs = 60000) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
        if (!future.isFinished()) throw std::runtime_error("future not finished in time");
    }
    future.waitForFinished();  // raises the stored exception
    // Dropped or never started: no answer, which a test must not take for a done write.
    if (future.isCanceled()) throw std::runtime_error("future cancelled without an answer");
    if constexpr (!std::is_void_v<T>) return future.takeResult();
}
