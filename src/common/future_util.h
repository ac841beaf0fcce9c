/*
 * Packs an outcome that is already known, a value or an exception, into a finished QFuture, so
 * that synchronous work can be handed to callers that expect a future.
 */
#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <utility>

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
        // A void step has no value to pass on, so it needs its own branch to compile.
        if constexpr (std::is_void_v<T>) {
            step();
            return QtFuture::makeReadyFuture();
        } else {
            return QtFuture::makeReadyFuture(step());
        }
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
}
