#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

// Runs done(future) once the future has finished: at once when it already has, otherwise from the
// event loop while receiver lives (an answer arriving after the receiver is gone is dropped).
template <class T, class F>
void whenFinished(QFuture<T> future, QObject* receiver, F done) {
    if (future.isFinished()) {
        done(future);
        return;
    }
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, future, done]() mutable {
        watcher->deleteLater();
        done(future);
    });
    watcher->setFuture(future);
}
