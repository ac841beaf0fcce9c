#pragma once

// Money and quantity arithmetic in 128 bits: amounts and quantities are 64-bit; products and sums
// are worked in 128 bits; figures over stored history saturate, and operations refuse new input
// whose figures would not fit.

#include <QtGlobal>

#include <limits>

__extension__ using WideInt = __int128;

constexpr bool fitsInt64(WideInt value) {
    return value >= std::numeric_limits<qint64>::min() && value <= std::numeric_limits<qint64>::max();
}
constexpr qint64 saturated(WideInt value) {
    return value > std::numeric_limits<qint64>::max()   ? std::numeric_limits<qint64>::max()
           : value < std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::min()
                                                        : qint64(value);
}
constexpr qint64 addSaturated(qint64 a, qint64 b) {
    return saturated(WideInt(a) + b);
}
// a × b ÷ c truncated toward zero, saturated; c is not 0.
constexpr qint64 mulDiv(qint64 a, qint64 b, qint64 c) {
    return saturated(WideInt(a) * b / c);
}
// (a × b + c) ÷ d truncated toward zero, saturated; d is not 0.
constexpr qint64 mulAddDiv(qint64 a, qint64 b, qint64 c, qint64 d) {
    return saturated((WideInt(a) * b + c) / d);
}
