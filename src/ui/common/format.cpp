/*
 * Converts integer cents and scaled quantities to the texts shown to the operator, and typed text
 * back to integers. Formatting splits off the sign and works on an unsigned magnitude, so whole
 * and fractional parts come from plain division and remainder. The readers check characters and
 * length before converting digits, which bounds the result, and answer nullopt rather than a
 * partial number. They accept no sign, so the text of a negative amount does not read back.
 */
#include "ui/common/format.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QLocale& unitsFormat() {
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// The magnitude is unsigned so that the most negative amount has one too.
quint64 magnitude(qint64 value) {
    // Unsigned subtraction wraps, so -250 gives 250 and the lowest qint64 gives
    // 9223372036854775808, where a signed negation would overflow.
    return value < 0 ? quint64(0) - quint64(value) : quint64(value);
}

QString moneyOfMagnitude(quint64 m) {
    return QStringLiteral("R$ ") + unitsFormat().toString(qulonglong(m / 100)) + QLatin1Char(',') +
           QStringLiteral("%1").arg(m % 100, 2, 10, QLatin1Char('0'));
}

// [0-9] rather than \d: \d also matches other scripts' digits here.
const QRegularExpression& moneyPattern() {
    // The anchoring makes the whole text match, so trailing letters or a grouping period with a
    // decimal comma are refused. The decimals may be empty: "12," is read as 1200 cents.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,9})(?:[,.]([0-9]{0,2}))?")));
    return pattern;
}

bool isAsciiDigits(QStringView text, qsizetype minLength, qsizetype maxLength) {
    if (text.size() < minLength || text.size() > maxLength) return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

// Digits read after the bounds above were checked, so the value always fits.
qint64 digitsValue(QStringView digits) {
    qint64 value = 0;
    for (QChar c : digits) value = value * 10 + (c.unicode() - '0');
    return value;
}

}  // namespace

QString money(qint64 cents) {
    const QString text = moneyOfMagnitude(magnitude(cents));
    return cents < 0 ? QChar(0x2212) + text : text;
}

QString moneyInput(qint64 cents) {
    const quint64 m = magnitude(cents);
    const QString text = QString::number(m / 100) + QLatin1Char(',') +
                         QStringLiteral("%1").arg(m % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? QChar(0x2212) + text : text;
}

std::optional<qint64> parseMoney(QStringView text) {
    const QRegularExpressionMatch match = moneyPattern().match(text.trimmed().toString());
    if (!match.hasMatch()) return std::nullopt;
    const qint64 reais = digitsValue(match.capturedView(1));
    // Empty when nothing was typed after the whole part. Padding on the right keeps the place
    // value: "12,5" becomes 12 and "50", hence 1250, and "12" gives 1200.
    QString decimals = match.captured(2);
    while (decimals.size() < 2) decimals += QLatin1Char('0');
    return reais * 100 + digitsValue(decimals);
}

QString quantityLabel(qint64 quantity, ProductUnit unit) {
    const qint64 scale = unitScale(unit);
    if (scale == 1) return QString::number(quantity);
    // Counts the zeros of the scale, which has to be a power of ten. With a scale of 1000, 1250
    // splits into 1 and "250" and shows as "1,25"; 2000 leaves an empty fraction and shows as "2".
    int places = 0;
    for (qint64 s = scale; s > 1; s /= 10) ++places;
    const quint64 m = magnitude(quantity);
    QString fraction = QStringLiteral("%1").arg(m % quint64(scale), places, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    QString text = QString::number(m / quint64(scale));
    if (!fraction.isEmpty()) text += QLatin1Char(',') + fraction;
    return quantity < 0 ? QLatin1Char('-') + text : text;
}

std::optional<qint64> parseQuantity(QStringView text, ProductUnit unit) {
    const QString normalized = text.trimmed().toString().replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringList parts = normalized.split(QLatin1Char('.'));
    // split returns at least one part, so parts[0] exists even for empty text, which then fails
    // the minimum length.
    if (parts.size() > 2 || !isAsciiDigits(parts[0], 1, 7)) return std::nullopt;
    const qint64 scale = unitScale(unit);
    const qint64 whole = digitsValue(parts[0]) * scale;
    if (parts.size() == 1) return whole;
    // Unlike parseMoney, a separator with nothing after it is refused, and units of scale 1 take
    // no separator at all.
    if (scale == 1 || !isAsciiDigits(parts[1], 1, 3)) return std::nullopt;
    QString thousandths = parts[1];
    while (thousandths.size() < 3) thousandths += QLatin1Char('0');
    // The thousandths are added unscaled, so this relies on a scale of 1000 for measured units:
    // "1,5" gives 1000 + 500.
    return whole + digitsValue(thousandths);
}

QString orderNumber(qint64 number) {
    const QString digits = QStringLiteral("%1").arg(magnitude(number), 4, 10, QLatin1Char('0'));
    return (number < 0 ? QStringLiteral("#-") : QStringLiteral("#")) + digits;
}

// Date and time are written separately: a QDateTime of a wall-clock time that the zone skips
// would be invalid and print nothing.
QString timeLabel(const Moment& moment) {
    return dateLabel(moment) + QLatin1Char(' ') + moment.time().toString(QStringLiteral("HH:mm"));
}

QString timeLabel(const QDateTime& dateTime) {
    return dateLabel(dateTime) + QLatin1Char(' ') + dateTime.time().toString(QStringLiteral("HH:mm"));
}

QString dateLabel(const Moment& moment) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(moment.date(), QStringLiteral("dd/MM/yyyy"));
}

QString dateLabel(const QDateTime& dateTime) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(dateTime.date(), QStringLiteral("dd/MM/yyyy"));
}

// The words carry the sign, so the amount is printed from its magnitude.
QString cashDifference(qint64 difference) {
    if (difference == 0) return QStringLiteral("Sem diferença");
    const QString amount = moneyOfMagnitude(magnitude(difference));
    return amount + (difference < 0 ? QStringLiteral(" a menos") : QStringLiteral(" a mais"));
}
