#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <utility>

// Already finished futures, for requests answered without the worker.
template <class T>
QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return future;
}

inline QFuture<void> readyFuture() {
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.finish();
    return future;
}

template <class T = void>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

// Runs `step` now and answers its result, or its exception, as a finished future.
template <class F>
auto futureOf(F&& step) -> QFuture<decltype(step())> {
    using T = decltype(step());
    try {
        if constexpr (std::is_void_v<T>) {
            step();
            return readyFuture();
        } else {
            return readyFuture<T>(step());
        }
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
}
