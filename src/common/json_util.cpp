/*
 * Parses and writes JSON with Boost.JSON and reads typed fields out of its objects, reporting bad
 * input as FormatError. Named fields are found through lookup, which treats an explicit null like
 * an absent key. The require functions throw on absence or a wrong type; the optional ones answer
 * nothing on absence but still throw on a wrong type; the loose ones fall back to zero or an empty
 * string. Objects and arrays are answered as references or pointers into the caller's document, so
 * they hold only while it lives unchanged.
 */
#include "common/json_util.h"

#include <limits>

json::value parseJson(std::string_view text) {
    boost::system::error_code ec;
    // With an error code, bad syntax does not raise Boost's own exception, and callers meet it as
    // FormatError.
    json::value value = json::parse(text, ec);
    if (ec) throw FormatError(QStringLiteral("Arquivo inválido: o texto não é JSON."));
    return value;
}

json::value parseJson(const QByteArray& text) {
    return parseJson(std::string_view(text.constData(), std::size_t(text.size())));
}

std::string serializeJson(const json::value& value) {
    return json::serialize(value);
}

// Never returns, which is why callers use their pointer or optional right after the check. Both
// arguments go into one arg call, so a key that itself contains "%2" is not substituted again.
void throwFormat(std::string_view key, const char* what) {
    throw FormatError(
        QStringLiteral("Arquivo inválido: campo \"%1\" (%2).").arg(fromJson(key), QString::fromUtf8(what)));
}

const json::object& asObject(const json::value& value, std::string_view what) {
    if (!value.is_object()) throwFormat(what, "objeto esperado");
    return value.get_object();
}

// Rows are read in the order they were written, and an optional key is often asked for twice, so the
// key wanted is usually the one after the last found in the same object, or that one again: those two
// places are tried before the object is searched.
const json::value* lookup(const json::object& object, std::string_view key) {
    // The remembered place is kept per thread, so it needs no lock. Another object may later
    // occupy the same address; the bounds and key checks below then turn the stale place into a
    // failed guess followed by a normal search.
    thread_local const json::object* lastObject = nullptr;
    thread_local std::size_t last = 0;
    const json::value* v = nullptr;
    if (&object == lastObject) {
        const json::key_value_pair* entries = object.begin();
        // After a hit at entry 3, entry 4 is tried, then entry 3 again, and only then the search.
        if (last + 1 < object.size() && entries[last + 1].key() == key)
            v = &entries[++last].value();
        else if (last < object.size() && entries[last].key() == key)
            v = &entries[last].value();
    }
    if (!v) {
        const auto found = object.find(key);
        // A miss leaves the remembered place alone, so asking for an absent optional key does not
        // spoil the guess for the next one.
        if (found == object.end()) return nullptr;
        lastObject = &object;
        last = std::size_t(found - object.begin());
        v = &found->value();
    }
    if (v->is_null()) return nullptr;
    return v;
}

std::optional<qint64> intValue(const json::value& value) {
    if (value.is_int64()) return value.get_int64();
    // An unsigned value is accepted only up to 9223372036854775807; one more would not fit qint64
    // and gives nothing. Floating-point values are refused too, even whole ones such as 5.0.
    if (value.is_uint64() && value.get_uint64() <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(value.get_uint64());
    return std::nullopt;
}

qint64 requireInt(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v) throwFormat(key, "inteiro ausente");
    const auto n = intValue(*v);
    if (!n) throwFormat(key, "inteiro esperado");
    return *n;
}

std::optional<qint64> optionalInt(const json::object& object, std::string_view key) {
    if (!lookup(object, key)) return std::nullopt;
    return requireInt(object, key);
}

// The fallback covers only an absent or null key: a number written as text still throws.
qint64 intOr(const json::object& object, std::string_view key, qint64 fallback) {
    return optionalInt(object, key).value_or(fallback);
}

QString requireString(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    // Absent, null and wrongly typed values share one message here, unlike requireInt, which tells
    // absence apart.
    if (!v || !v->is_string()) throwFormat(key, "texto esperado");
    return fromJson(v->get_string());
}

std::optional<QString> optionalString(const json::object& object, std::string_view key) {
    if (!lookup(object, key)) return std::nullopt;
    return requireString(object, key);
}

bool requireBool(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v || !v->is_bool()) throwFormat(key, "booleano esperado");
    return v->get_bool();
}

std::optional<bool> optionalBool(const json::object& object, std::string_view key) {
    if (!lookup(object, key)) return std::nullopt;
    return requireBool(object, key);
}

const json::object& requireObject(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v || !v->is_object()) throwFormat(key, "objeto esperado");
    return v->get_object();
}

const json::object* optionalObject(const json::object& object, std::string_view key) {
    if (!lookup(object, key)) return nullptr;
    return &requireObject(object, key);
}

const json::array& requireArray(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v || !v->is_array()) throwFormat(key, "lista esperada");
    return v->get_array();
}

const json::array* optionalArray(const json::object& object, std::string_view key) {
    if (!lookup(object, key)) return nullptr;
    return &requireArray(object, key);
}

namespace {

// The form the snapshot writes (yyyy-MM-ddTHH:mm:ss.mmm, optionally three more digits), read without
// the general ISO-8601 pattern: a year of history holds hundreds of thousands of dates. Any other
// form goes to Moment::parse, which answers the same for this one.
std::optional<Moment> storedMoment(std::string_view text) {
    // 23 characters are 19 of date and time, the point and three digits; 26 have six digits.
    // Checking the length first keeps the fixed positions read below within the text.
    if (text.size() != 23 && text.size() != 26) return std::nullopt;
    // Answers -1 at the first character that is not a digit, which also rules out signs and
    // spaces. At most six digits are read, so the int cannot overflow.
    const auto digits = [&](std::size_t at, std::size_t count) -> int {
        int n = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text[19] != '.')
        return std::nullopt;
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    const int fraction = digits(20, text.size() - 20);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || fraction < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    // Out-of-range parts are not refused here: a second of 60, for instance, is left to
    // Moment::parse to judge.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // 01:02:03.456 is 3723 seconds, and its fraction counts as 456000, giving 3723456000
    // microseconds. With six digits, as in .456789, the fraction is already in microseconds and is
    // added as it is.
    const qint64 micros =
        ((hour * 60LL + minute) * 60 + second) * 1000000 + (text.size() == 23 ? fraction * 1000LL : fraction);
    return Moment::fromMicros(date, micros);
}

}  // namespace

Moment requireMoment(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v || !v->is_string()) throwFormat(key, "data esperada");
    const std::string_view text = v->get_string();
    // The fast form goes first and works on the document's own characters; a QString is built only
    // for the general parse.
    if (const auto stored = storedMoment(text)) return *stored;
    // No date in any form is longer than this; a longer text is refused before it is parsed.
    if (text.size() > 64) throwFormat(key, "data inválida");
    const auto m = Moment::parse(fromJson(text));
    if (!m) throwFormat(key, "data inválida");
    return *m;
}

std::optional<Moment> optionalMoment(const json::object& object, std::string_view key) {
    if (!lookup(object, key)) return std::nullopt;
    return requireMoment(object, key);
}

// Text, fractions and integers beyond qint64 also give 0, so the caller cannot tell them from a
// stored zero.
qint64 looseInt(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v) return 0;
    return intValue(*v).value_or(0);
}

// A number is not converted to text: any value other than a string gives an empty result.
QString looseString(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v || !v->is_string()) return {};
    return fromJson(v->get_string());
}
