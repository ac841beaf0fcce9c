#pragma once

#include "common/format_error.h"
#include "common/moment.h"

#include <QString>

#include <boost/json.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace json = boost::json;

// ---- enumeration names ---------------------------------------------------------------------------
// Each stored enumeration specialises EnumNames with its names in declared order:
//   template <> struct EnumNames<SaleMode> { static constexpr std::array<std::string_view, 5> names{...}; };
template <class E>
struct EnumNames;

template <class E>
constexpr std::string_view enumName(E value) {
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

template <class E>
std::optional<E> enumFromName(std::string_view name) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <class E>
constexpr auto enumValues() {
    std::array<E, EnumNames<E>::names.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<E>(i);
    return out;
}

// ---- text ----------------------------------------------------------------------------------------
inline json::string toJson(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}
inline QString fromJson(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

template <class E>
json::string enumJson(E value) {
    return json::string(enumName(value));
}

// Writers of the stored documents: a moment as its text, an optional value or null.
inline json::value dateJson(const Moment& moment) {
    return toJson(moment.toText());
}
inline json::value nullable(const std::optional<qint64>& value) {
    return value ? json::value(*value) : json::value(nullptr);
}
inline json::value nullable(const std::optional<QString>& value) {
    return value ? json::value(toJson(*value)) : json::value(nullptr);
}
inline json::value nullable(const std::optional<Moment>& value) {
    return value ? dateJson(*value) : json::value(nullptr);
}

// Parses JSON text; text that is not JSON raises FormatError.
json::value parseJson(std::string_view text);
json::value parseJson(const QByteArray& text);
std::string serializeJson(const json::value& value);

// ---- strict readers ------------------------------------------------------------------------------
// A required key must be present with a value of the stated type; otherwise FormatError.
// For an optional key, absence and null are the same and give nothing.
[[noreturn]] void throwFormat(std::string_view key, const char* what);

const json::object& asObject(const json::value& value, std::string_view what = "objeto");
const json::value* lookup(const json::object& object, std::string_view key);  // null for absent or null

qint64 requireInt(const json::object& object, std::string_view key);
std::optional<qint64> optionalInt(const json::object& object, std::string_view key);
qint64 intOr(const json::object& object, std::string_view key, qint64 fallback);

QString requireString(const json::object& object, std::string_view key);
std::optional<QString> optionalString(const json::object& object, std::string_view key);

bool requireBool(const json::object& object, std::string_view key);
std::optional<bool> optionalBool(const json::object& object, std::string_view key);

const json::object& requireObject(const json::object& object, std::string_view key);
const json::object* optionalObject(const json::object& object, std::string_view key);

const json::array& requireArray(const json::object& object, std::string_view key);
const json::array* optionalArray(const json::object& object, std::string_view key);

Moment requireMoment(const json::object& object, std::string_view key);
std::optional<Moment> optionalMoment(const json::object& object, std::string_view key);

// An integer value, refusing text, booleans, null and numbers with a fraction.
std::optional<qint64> intValue(const json::value& value);

template <class E>
E requireEnum(const json::object& object, std::string_view key) {
    const json::value* v = lookup(object, key);
    if (!v || !v->is_string()) throwFormat(key, "nome esperado");
    const auto parsed = enumFromName<E>(std::string_view(v->get_string()));
    if (!parsed) throwFormat(key, "valor desconhecido");
    return *parsed;
}

template <class E>
std::optional<E> optionalEnum(const json::object& object, std::string_view key) {
    if (!lookup(object, key)) return std::nullopt;
    return requireEnum<E>(object, key);
}

// Lenient reading of raw entries held as read: a missing or malformed integer counts as 0.
qint64 looseInt(const json::object& object, std::string_view key);
QString looseString(const json::object& object, std::string_view key);
