#pragma once

#include <QValidator>

// Keeps an edit only when the whole new text matches ^\d{0,9}([,.]\d{0,2})?$.
class MoneyInputValidator : public QValidator {
    Q_OBJECT
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
