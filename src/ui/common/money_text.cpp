/*
 * Turns an amount in cents into a right-aligned label that keeps the number.
 */
#include "ui/common/money_text.h"

#include "ui/common/format.h"

MoneyText::MoneyText(qint64 cents, const PosTextStyle& style, QWidget* parent)
    : QLabel(money(cents), parent), cents_(cents) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    applyTextStyle(this, style);
}
