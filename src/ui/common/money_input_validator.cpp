#include "ui/common/money_input_validator.h"

#include <QRegularExpression>

QValidator::State MoneyInputValidator::validate(QString& input, int&) const {
    // [0-9] rather than \d: \d also matches other scripts' digits here.
    static const QRegularExpression editable(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{0,9}([,.][0-9]{0,2})?")));
    return editable.match(input).hasMatch() ? Acceptable : Invalid;
}
