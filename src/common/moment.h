#pragma once

#include "common/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <compare>
#include <optional>

// A local wall-clock date and time with microseconds. QDateTime keeps only milliseconds,
// so the stored text would not survive a round trip through it.
//
// Years run from 1 to 9999, the years the stored text holds in four digits: construction and
// arithmetic stop at either end, and an invalid date gives the default moment, so whatever is
// written can be read back.
class Moment {
  public:
    static constexpr int firstYear = 1;
    static constexpr int lastYear = 9999;

    Moment() = default;  // 1970-01-01T00:00:00.000
    Moment(QDate date, QTime time, int microsecondOfMillisecond = 0);
    // Microseconds outside the day carry into the neighbouring days.
    static Moment fromMicros(QDate date, qint64 microsecondsOfDay);
    // Taken as local time; a date-time in another zone is converted.
    static Moment fromDateTime(const QDateTime& dateTime);
    static Moment now();

    // The stored form: yyyy-MM-ddTHH:mm:ss.mmm, plus three digits when the microseconds are not zero.
    QString toText() const;
    // Reads ISO-8601 text: extended or basic form, a space or T, optional seconds and fraction,
    // an optional Z or offset (converted to local time). Impossible dates and times, and years
    // outside firstYear..lastYear, answer nothing.
    static std::optional<Moment> parse(QStringView text);

    QDate date() const { return date_; }
    QTime time() const;
    qint64 microsecondsOfDay() const { return micros_; }
    QDateTime toDateTime() const;  // local time, to the millisecond

    // Calendar days: the same wall-clock time on another day.
    Moment addDays(qint64 days) const;
    // Elapsed seconds: the local time that many seconds later, so a day across a daylight-saving
    // change is still 86 400 seconds.
    Moment addSecs(qint64 seconds) const;
    // On the wall clock, for steps within a day.
    Moment addMicroseconds(qint64 micros) const;
    // Signed elapsed time in whole seconds from this moment to other.
    qint64 secsTo(const Moment& other) const;

    bool operator==(const Moment& other) const = default;
    std::strong_ordering operator<=>(const Moment& other) const;

  private:
    // The moment `micros` after the start of the given Julian day, kept within the years.
    static Moment normalized(WideInt julianDay, WideInt micros);
    // Microseconds since the epoch of this local wall-clock time.
    WideInt epochMicros() const;

    QDate date_{1970, 1, 1};
    qint64 micros_ = 0;  // microseconds since local midnight
};
