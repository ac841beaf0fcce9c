#pragma once

#include "pos/models.h"
#include "common/moment.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// The texts that screens and printed documents show for amounts, quantities, numbers and
// date-times, and the readers of what the operator types. Integer arithmetic only.

// "R$ 1.234,56"; a negative amount starts with U+2212 in front of the prefix ("−R$ 2,50").
QString money(qint64 cents);
// The editable form of an amount, without prefix or grouping ("1234,56").
QString moneyInput(qint64 cents);
// Reads "12", "12,5", "12.05", " 7,30 ": up to nine digits of reais and up to two decimals after
// one comma or period. Anything else answers nothing.
std::optional<qint64> parseMoney(QStringView text);

// Whole units as plain digits; measured units with a decimal comma and up to three decimals.
QString quantityLabel(qint64 quantity, ProductUnit unit);
// Up to seven whole digits; measured units take up to three decimals after "," or ".".
std::optional<qint64> parseQuantity(QStringView text, ProductUnit unit);

// "#0007", "#12345".
QString orderNumber(qint64 number);

// "05/03/2024 14:07" and "05/03/2024", written as held (local wall-clock time).
QString timeLabel(const Moment& moment);
QString timeLabel(const QDateTime& dateTime);
QString dateLabel(const Moment& moment);
QString dateLabel(const QDateTime& dateTime);

// "Sem diferença", "R$ 2,50 a menos", "R$ 10,00 a mais".
QString cashDifference(qint64 difference);
