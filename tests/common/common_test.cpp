/*
 * Pins down the shared base code: listener notification, error texts, local date-times,
 * insertion-ordered containers and JSON reading. The tests mostly build small values and compare
 * them with texts or lists written out by hand. Two helpers change process-wide state while they
 * live, LocalZone the TZ variable and LogCapture Qt's message handler, and both put the former
 * state back in their destructors, so a failed assertion that leaves a test early does not disturb
 * the next one.
 */
#include "common/format_error.h"
#include "common/json_util.h"
#include "common/logging.h"
#include "common/moment.h"
#include "common/observable.h"
#include "common/ordered_map.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace {

// Runs the test body in another local time zone, restoring the one before.
class LocalZone {
  public:
    // Both members read the environment before the body overwrites TZ. had_ is needed because
    // qgetenv() gives an empty array for an unset variable as well as for an empty one.
    explicit LocalZone(const char* zone) : before_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        if (had_)
            qputenv("TZ", before_);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it last read, so each change of TZ needs its own tzset().
        tzset();
    }

  private:
    QByteArray before_;
    bool had_;
};

// Opens notifyListeners() to the tests, which call it through change().
class Counter : public Observable {
  public:
    void change() { notifyListeners(); }
};

TEST(Observable, ListenersAddedOrRemovedDuringNotificationAreSafe) {
    Counter c;
    int a = 0, b = 0, late = 0;
    Observable::Handle hb = 0;
    // hb is captured by reference and gets its value only after this listener is registered, so
    // the first one can remove the second while a round is running.
    const Observable::Handle ha = c.addListener([&] {
        ++a;
        c.removeListener(hb);            // removed before its turn: not called
        c.addListener([&] { ++late; });  // added now: first called next round
    });
    hb = c.addListener([&] { ++b; });
    c.change();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(late, 0);
    c.removeListener(ha);
    // In the second round only the listener added during the first is left: late goes from 0 to 1
    // and a stays at 1.
    c.change();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(late, 1);
}

// The throw must neither leave change() nor keep the next listener from its turn: two rounds give
// after = 2, while the listener that removed itself before throwing ran once.
TEST(Observable, ListenerRemovingItselfAndThrowingListener) {
    Counter c;
    int calls = 0, after = 0;
    Observable::Handle self = 0;
    self = c.addListener([&] {
        ++calls;
        c.removeListener(self);
        throw std::runtime_error("boom");
    });
    c.addListener([&] { ++after; });
    c.change();
    c.change();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(after, 2);
}

// Records the messages logged while it lives.
class LogCapture {
  public:
    LogCapture() {
        // A Qt message handler is a plain function pointer, so the lambda captures nothing and
        // finds its object through active_. That is set before the handler is installed and
        // cleared after it is taken out, so no message meets a null pointer. Captures must not
        // overlap, as they share this one pointer.
        active_ = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            active_->lines.append(QString::fromLatin1(context.category) + QStringLiteral(": ") + text);
        });
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    QStringList lines;

  private:
    static inline LogCapture* active_ = nullptr;
    QtMessageHandler previous_;
};

TEST(Logging, AFailedListenerLeavesATraceAndCaughtErrorsSayWhat) {
    LogCapture log;
    Counter c;
    c.addListener([] { throw FormatError(QStringLiteral("Código inválido.")); });
    c.change();
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("pdv.pos: a listener failed:"))) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("Código inválido."))) << log.lines[0].toStdString();

    // Throws a copy of the value and asks for its text inside the handler, while the exception is
    // still the current one. An int carries no message, hence "unknown error" for 42.
    const auto caught = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return caughtError();
        }
    };
    EXPECT_EQ(caught(std::runtime_error("disk full")), QStringLiteral("disk full"));
    EXPECT_EQ(caught(42), QStringLiteral("unknown error"));
    EXPECT_EQ(caughtError(nullptr), QStringLiteral("no error"));
}

// The fraction is written with three digits when whole milliseconds suffice and with six
// otherwise: .120 stays .120, while .1205 is 120500 microseconds and comes back as .120500.
TEST(Moment, TextRoundTripsWithMicroseconds) {
    for (const char* text : {"2026-03-05T09:07:03.120500", "2026-03-05T09:07:03.120",
                             "1999-12-31T23:59:59.999999", "2026-01-01T00:00:00.000"}) {
        const auto m = Moment::parse(QString::fromLatin1(text));
        ASSERT_TRUE(m) << text;
        EXPECT_EQ(m->toText(), QString::fromLatin1(text));
    }
    const Moment a = *Moment::parse(u"2026-03-05T09:07:03.1205");
    EXPECT_EQ(a.toText(), QStringLiteral("2026-03-05T09:07:03.120500"));
}

TEST(Moment, ParserAcceptsIsoFormsAndRefusesImpossibleDates) {
    EXPECT_EQ(Moment::parse(u"2026-03-05 09:07")->toText(), QStringLiteral("2026-03-05T09:07:00.000"));
    EXPECT_EQ(Moment::parse(u"20260305T090703")->toText(), QStringLiteral("2026-03-05T09:07:03.000"));
    EXPECT_EQ(Moment::parse(u"2026-03-05")->toText(), QStringLiteral("2026-03-05T00:00:00.000"));
    const auto utc = Moment::parse(u"2026-03-05T12:00:00Z");
    ASSERT_TRUE(utc);
    // QDateTime compares instants, so this holds whatever zone the machine is in.
    EXPECT_EQ(utc->toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC).toLocalTime());
    for (const char* bad : {"2026-02-30T10:00:00", "2026-13-01", "2026-03-05T24:00:00", "ontem", "",
                            "2026-03-05T09:07:03\n", "2026-03-05T09:61"})
        EXPECT_FALSE(Moment::parse(QString::fromLatin1(bad))) << bad;
}

TEST(Moment, OrderingAndArithmetic) {
    // The last argument counts microseconds below the millisecond: 23:59:59.999 and 500 more is
    // half a millisecond short of midnight, so adding 500 carries into the next day and month.
    const Moment a(QDate(2026, 1, 31), QTime(23, 59, 59, 999), 500);
    const Moment b = a.addMicroseconds(500);
    EXPECT_EQ(b.toText(), QStringLiteral("2026-02-01T00:00:00.000"));
    EXPECT_LT(a, b);
    EXPECT_EQ(a.secsTo(a.addSecs(90)), 90);
    EXPECT_EQ(a.addDays(1).date(), QDate(2026, 2, 1));
}

TEST(Moment, OnlyYearsOneToNineThousandNineHundredNinetyNineAreReadAndWritten) {
    for (const char* text : {"0001-01-01T00:00:00.000", "9999-12-31T23:59:59.999999"}) {
        const auto m = Moment::parse(QString::fromLatin1(text));
        ASSERT_TRUE(m) << text;
        EXPECT_EQ(m->toText(), QString::fromLatin1(text));
    }
    for (const char* text : {"-0001-06-01T10:00:00.000", "0000-06-01T10:00:00.000",
                             "10000-01-01T00:00:00.000", "+1234567-01-01", "-999999-01-01"})
        EXPECT_FALSE(Moment::parse(QString::fromLatin1(text))) << text;

    // Whatever arithmetic or construction gives is written in a form the reader takes back.
    const Moment base(QDate(2026, 3, 5), QTime(9, 0));
    // The extreme steps would overflow a plain 64-bit sum of times, so these cases show that
    // results stop at the first or last writable moment instead of wrapping round.
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    constexpr qint64 small = std::numeric_limits<qint64>::min();
    // Dates out of range go to the nearer end, invalid ones to the start of 1970. A negative count
    // of microseconds borrows from the day before: -1 on 1 January is the last microsecond of 31
    // December.
    const struct {
        const char* what;
        Moment moment;
        const char* text;
    } cases[] = {
        {"days forward", base.addDays(big), "9999-12-31T23:59:59.999999"},
        {"days back", base.addDays(small), "0001-01-01T00:00:00.000"},
        {"seconds forward", base.addSecs(big), "9999-12-31T23:59:59.999999"},
        {"seconds back", base.addSecs(small), "0001-01-01T00:00:00.000"},
        {"microseconds back", base.addMicroseconds(small), "0001-01-01T00:00:00.000"},
        {"past the last day", Moment(QDate(9999, 12, 31), QTime(23, 0)).addSecs(7200),
         "9999-12-31T23:59:59.999999"},
        {"year before the first", Moment(QDate(-1, 6, 1), QTime(10, 0)), "0001-01-01T00:00:00.000"},
        {"year after the last", Moment(QDate(20000, 6, 1), QTime(10, 0)), "9999-12-31T23:59:59.999999"},
        {"invalid date", Moment(QDate(), QTime(10, 0)), "1970-01-01T00:00:00.000"},
        {"invalid date-time", Moment::fromDateTime(QDateTime()), "1970-01-01T00:00:00.000"},
        {"microseconds carried", Moment::fromMicros(QDate(2026, 1, 1), -1), "2025-12-31T23:59:59.999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.moment.toText(), QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(Moment::parse(c.moment.toText()), c.moment) << c.what;
    }
}

TEST(Moment, SecondsAreElapsedTimeAcrossDaylightSavingChanges) {
    // Clocks went forward at midnight on 2018-11-04 and back at midnight on 2019-02-17.
    LocalZone zone("America/Sao_Paulo");
    const Moment spring(QDate(2018, 11, 3), QTime(12, 0), 250);
    // The hour after midnight was skipped, so 24 elapsed hours from noon read 13:00. addDays()
    // keeps the clock reading instead, and noon to noon is then only 23 hours, 82800 seconds.
    EXPECT_EQ(spring.addSecs(86400).toText(), QStringLiteral("2018-11-04T13:00:00.000250"));
    EXPECT_EQ(spring.secsTo(spring.addSecs(86400)), 86400);
    EXPECT_EQ(spring.addDays(1).toText(), QStringLiteral("2018-11-04T12:00:00.000250"));
    EXPECT_EQ(spring.secsTo(spring.addDays(1)), 86400 - 3600);

    const Moment autumn(QDate(2019, 2, 16), QTime(12, 0));
    // Here an hour was lived twice, so 24 elapsed hours end at 11:00. Thirty days cross the same
    // single change and are also one hour off; going back a day crosses none.
    EXPECT_EQ(autumn.addSecs(86400).toText(), QStringLiteral("2019-02-17T11:00:00.000"));
    EXPECT_EQ(autumn.addSecs(qint64{30} * 86400).toText(), QStringLiteral("2019-03-18T11:00:00.000"));
    EXPECT_EQ(autumn.addSecs(-86400).toText(), QStringLiteral("2019-02-15T12:00:00.000"));
}

TEST(OrderedMap, KeepsFirstInsertionOrder) {
    OrderedMap<QString, int> m;
    m.insert(QStringLiteral("b"), 1);
    m.insert(QStringLiteral("a"), 2);
    // Writing to a key already present changes its value in place, 1 + 5 = 6, and leaves its
    // position alone. Only removing and inserting again sends it to the back.
    m[QStringLiteral("b")] += 5;
    EXPECT_EQ(m.keys(), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(m.value(QStringLiteral("b")), 6);
    EXPECT_EQ(m.value(QStringLiteral("z"), -1), -1);
    m.remove(QStringLiteral("b"));
    m.insert(QStringLiteral("b"), 0);
    EXPECT_EQ(m.keys().back(), QStringLiteral("b"));
    OrderedSet<int> s{3, 1, 3, 2};
    EXPECT_EQ(s.values(), (std::vector<int>{3, 1, 2}));
}

// Removing from the middle moves the later entries up: every key must still find its own value.
TEST(OrderedMap, LookupsFollowRemovalsAndCopies) {
    OrderedMap<qint64, qint64> m;
    // Ten entries, then 3 and 0 go: key 9 moves from position 9 to 8 and then to 7, and a lookup
    // still using the old position would miss it.
    for (qint64 k = 0; k < 10; ++k) m.insert(k, k * 10);
    EXPECT_TRUE(m.remove(3));
    EXPECT_FALSE(m.remove(3));
    EXPECT_TRUE(m.remove(0));
    m.insert(3, 99);
    EXPECT_EQ(m.keys(), (std::vector<qint64>{1, 2, 4, 5, 6, 7, 8, 9, 3}));
    for (qint64 k : m.keys()) {
        EXPECT_EQ(m.find(k)->first, k);
        EXPECT_EQ(m.value(k), k == 3 ? 99 : k * 10);
    }
    EXPECT_FALSE(m.contains(0));
    // The copy must look things up in its own entries: writing 70 over with 1 there leaves the
    // source alone, and after clear() its find() answers its own end().
    OrderedMap<qint64, qint64> copy = m;
    copy[7] = 1;
    EXPECT_EQ(m.value(7), 70);
    EXPECT_EQ(copy.get(7), 1);
    EXPECT_NE(copy, m);
    copy.clear();
    EXPECT_FALSE(copy.contains(1));
    EXPECT_EQ(copy.find(1), copy.end());
}

// Three degrees of strictness: requireInt() throws for anything but an integer in range, and "big"
// is 2^64 - 1, too large for qint64. optionalInt() lets a missing or null value pass as absent but
// still throws on a wrong type, and looseInt() turns the text "5" into 0 rather than converting
// it.
TEST(JsonRead, RequiredIntegerRefusesOtherTypes) {
    const json::object o =
        parseJson(std::string_view(R"({"n":5,"s":"5","f":5.5,"b":true,"z":null,"big":18446744073709551615})"))
            .as_object();
    EXPECT_EQ(requireInt(o, "n"), 5);
    for (const char* key : {"s", "f", "b", "z", "missing", "big"})
        EXPECT_THROW(requireInt(o, key), FormatError) << key;
    EXPECT_FALSE(optionalInt(o, "z"));
    EXPECT_FALSE(optionalInt(o, "missing"));
    EXPECT_THROW(optionalInt(o, "s"), FormatError);
    EXPECT_EQ(looseInt(o, "s"), 0);
    EXPECT_EQ(looseInt(o, "n"), 5);
    EXPECT_THROW(parseJson(std::string_view("{nope")), FormatError);
}

TEST(JsonRead, KeepsKeyOrderAndUtf8) {
    json::object o;
    o["z"] = toJson(QStringLiteral("pão"));
    o["a"] = 1;
    const std::string text = serializeJson(o);
    // Keys come out as inserted, not sorted, and the accented letter is written as plain UTF-8
    // rather than as an escape.
    EXPECT_EQ(text, "{\"z\":\"pão\",\"a\":1}");
    EXPECT_EQ(requireString(parseJson(text).as_object(), "z"), QStringLiteral("pão"));
}

}  // namespace
