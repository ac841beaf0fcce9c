/*
 * Keeps a local date and time as a calendar date plus microseconds since midnight, and converts,
 * shifts and compares that pair. Construction and wall-clock steps go through normalized(), which
 * carries excess microseconds into days and clamps to the year range. Elapsed-time work goes
 * through epochMicros() instead, so changes of the zone's offset count. Qt's times stop at
 * milliseconds, so the last three microsecond digits travel beside them and are added back after
 * each conversion.
 */
#include "common/moment.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace {
constexpr qint64 kMicrosPerDay = 86400LL * 1000000LL;

qint64 firstDay() {
    static const qint64 day = QDate(Moment::firstYear, 1, 1).toJulianDay();
    return day;
}
qint64 lastDay() {
    static const qint64 day = QDate(Moment::lastYear, 12, 31).toJulianDay();
    return day;
}
}  // namespace

Moment::Moment(QDate date, QTime time, int microsecondOfMillisecond) {
    // Returning here leaves the member defaults, the start of 1970.
    if (!date.isValid()) return;
    *this =
        normalized(date.toJulianDay(), WideInt(time.msecsSinceStartOfDay()) * 1000 + microsecondOfMillisecond);
}

Moment Moment::fromMicros(QDate date, qint64 microsecondsOfDay) {
    if (!date.isValid()) return Moment();
    return normalized(date.toJulianDay(), microsecondsOfDay);
}

Moment Moment::normalized(WideInt julianDay, WideInt micros) {
    // Division truncates toward zero, so a negative remainder borrows a day: -1 gives 0 days and
    // -1, then day -1 and 86399999999.
    WideInt days = micros / kMicrosPerDay;
    micros %= kMicrosPerDay;
    if (micros < 0) {
        micros += kMicrosPerDay;
        --days;
    }
    julianDay += days;
    Moment m;
    // The bounds are checked while the day is still 128 bits wide, so the narrowing below cannot
    // overflow. Out-of-range moments become the first midnight or the last microsecond.
    if (julianDay < firstDay()) {
        m.date_ = QDate::fromJulianDay(firstDay());
        m.micros_ = 0;
    } else if (julianDay > lastDay()) {
        m.date_ = QDate::fromJulianDay(lastDay());
        m.micros_ = kMicrosPerDay - 1;
    } else {
        m.date_ = QDate::fromJulianDay(qint64(julianDay));
        m.micros_ = qint64(micros);
    }
    return m;
}

Moment Moment::fromDateTime(const QDateTime& dateTime) {
    const QDateTime local = dateTime.toLocalTime();
    return Moment(local.date(), local.time());
}

Moment Moment::now() {
    // The clock is read once, so the milliseconds and the microseconds split from it belong to the
    // same instant.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime();
    return Moment(local.date(), local.time(), int(micros % 1000));
}

QTime Moment::time() const {
    return QTime::fromMSecsSinceStartOfDay(int(micros_ / 1000));
}

QDateTime Moment::toDateTime() const {
    return QDateTime(date_, time());
}

// toDateTime() drops the digits below a millisecond, so they are added back: 1234567 gives 1234
// ms, then 567.
WideInt Moment::epochMicros() const {
    return WideInt(toDateTime().toMSecsSinceEpoch()) * 1000 + micros_ % 1000;
}

Moment Moment::addDays(qint64 days) const {
    return normalized(WideInt(date_.toJulianDay()) + days, micros_);
}

Moment Moment::addMicroseconds(qint64 micros) const {
    return normalized(date_.toJulianDay(), WideInt(micros_) + micros);
}

Moment Moment::addSecs(qint64 seconds) const {
    // The limits are compared on the epoch scale before converting back, so the millisecond count
    // always fits 64 bits.
    static const Moment earliest = normalized(firstDay(), 0);
    static const Moment latest = normalized(lastDay(), kMicrosPerDay - 1);
    const WideInt target = epochMicros() + WideInt(seconds) * 1000000;
    if (target <= earliest.epochMicros()) return earliest;
    if (target >= latest.epochMicros()) return latest;
    WideInt millis = target / 1000;
    WideInt rest = target % 1000;
    // Before 1970 the remainder can be negative, but the constructor needs 0 to 999 beside the
    // floored millisecond: -1 becomes millisecond -1 and rest 999.
    if (rest < 0) {
        rest += 1000;
        --millis;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(millis));
    return Moment(local.date(), local.time(), int(rest));
}

// Part seconds are dropped toward zero in both directions: 1.9 s gives 1 and -1.9 s gives -1.
qint64 Moment::secsTo(const Moment& other) const {
    // Both ends lie within ten thousand years, so the difference fits.
    return qint64((other.epochMicros() - epochMicros()) / 1000000);
}

std::strong_ordering Moment::operator<=>(const Moment& other) const {
    if (auto c = date_.toJulianDay() <=> other.date_.toJulianDay(); c != 0) return c;
    return micros_ <=> other.micros_;
}

QString Moment::toText() const {
    const qint64 seconds = micros_ / 1000000;
    const qint64 fraction = micros_ % 1000000;
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(date_.year(), 4, 10, QLatin1Char('0'))
                       .arg(date_.month(), 2, 10, QLatin1Char('0'))
                       .arg(date_.day(), 2, 10, QLatin1Char('0'))
                       .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                       .arg(fraction / 1000, 3, 10, QLatin1Char('0'));
    // A fraction of 120005 is written .120005, while 120000 stays .120.
    if (fraction % 1000 != 0) text += QStringLiteral("%1").arg(fraction % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<Moment> Moment::parse(QStringView text) {
    // Groups 1 to 3 are the date, 4 to 7 the time with its fraction, 8 the whole zone and 9 to 11
    // its sign, hours and minutes. In basic form the year backtracks to four digits, so 20240131
    // reads as 2024, 01, 31.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?)")));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // Parts left out count as 0, so a time of just "10" means 10:00:00.
    auto num = [&](int group) { return m.capturedView(group).isEmpty() ? 0 : m.capturedView(group).toInt(); };
    const QDate date(num(1), num(2), num(3));
    const auto inRange = [](QDate d) { return d.isValid() && d.year() >= firstYear && d.year() <= lastYear; };
    if (!inRange(date)) return std::nullopt;
    const int hour = num(4), minute = num(5), second = num(6);
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    qint64 fraction = 0;
    // The fraction is cut or right-padded to six digits: "5" is 500000 and "1234567" is 123456.
    if (m.hasCaptured(7)) {
        QString digits = m.captured(7).left(6);
        while (digits.size() < 6) digits += QLatin1Char('0');
        fraction = digits.toLongLong();
    }
    const qint64 micros = ((hour * 60LL + minute) * 60 + second) * 1000000 + fraction;
    Moment local = fromMicros(date, micros);
    if (!m.hasCaptured(8)) return local;

    // A zone designator: the wall-clock value is in that zone; bring it to local time.
    qint64 offsetSeconds = 0;
    // Z fills group 8 but not group 9, so its offset stays 0; -03:00 gives -10800.
    if (m.hasCaptured(9)) {
        const int oh = num(10), om = num(11);
        if (oh > 23 || om > 59) return std::nullopt;
        offsetSeconds = (oh * 60LL + om) * 60 * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    const QDateTime zoned(date, QTime::fromMSecsSinceStartOfDay(int(micros / 1000)),
                          QTimeZone(int(offsetSeconds)));
    if (!zoned.isValid()) return std::nullopt;
    const QDateTime converted = zoned.toLocalTime();
    // The shift to local time can cross the first or last year, and the constructor would clamp
    // such a result instead of refusing it.
    if (!inRange(converted.date())) return std::nullopt;
    return Moment(converted.date(), converted.time(), int(fraction % 1000));
}
