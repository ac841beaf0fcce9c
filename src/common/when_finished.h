#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include "common/storage_error.h"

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

// The result of a finished future: raises its exception, or StorageError when it was dropped
// without an answer (its producer went away).
template <class T>
T takeFinished(QFuture<T>& future) {
    future.waitForFinished();  // raises the stored exception
    if (future.isCanceled() || future.resultCount() == 0)
        throw StorageError(StorageError::Kind::closed, QStringLiteral("Armazenamento indisponível."));
    return future.takeResult();
}

inline void takeFinished(QFuture<void>& future) {
    future.waitForFinished();
    if (future.isCanceled())
        throw StorageError(StorageError::Kind::closed, QStringLiteral("Armazenamento indisponível."));
}
