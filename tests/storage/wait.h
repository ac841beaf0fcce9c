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
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();  // raises the stored exception
    } else {
        return future.takeResult();
    }
}
