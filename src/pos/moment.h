#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <compare>
#include <optional>

// A local wall-clock date and time with microseconds. QDateTime keeps only milliseconds,
// so the stored text would not survive a round trip through it.
class Moment {
  public:
    Moment() = default;  // 1970-01-01T00:00:00.000
    Moment(QDate date, QTime time, int microsecondOfMillisecond = 0);
    static Moment fromMicros(QDate date, qint64 microsecondsOfDay);
    // Taken as local time; a date-time in another zone is converted.
    static Moment fromDateTime(const QDateTime& dateTime);
    static Moment now();

    // The stored form: yyyy-MM-ddTHH:mm:ss.mmm, plus three digits when the microseconds are not zero.
    QString toText() const;
    // Reads ISO-8601 text: extended or basic form, a space or T, optional seconds and fraction,
    // an optional Z or offset (converted to local time). Impossible dates and times answer nothing.
    static std::optional<Moment> parse(QStringView text);

    QDate date() const { return date_; }
    QTime time() const;
    qint64 microsecondsOfDay() const { return micros_; }
    QDateTime toDateTime() const;  // local time, to the millisecond

    Moment addDays(qint64 days) const { return fromMicros(date_.addDays(days), micros_); }
    Moment addSecs(qint64 seconds) const { return addMicroseconds(seconds * 1000000); }
    Moment addMicroseconds(qint64 micros) const;
    // Signed distance in whole seconds from this moment to other, on the wall clock.
    qint64 secsTo(const Moment& other) const;

    bool operator==(const Moment& other) const = default;
    std::strong_ordering operator<=>(const Moment& other) const;

  private:
    QDate date_{1970, 1, 1};
    qint64 micros_ = 0;  // microseconds since local midnight
};
