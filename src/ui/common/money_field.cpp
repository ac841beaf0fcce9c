#include "ui/common/money_field.h"

#include "ui/common/money_input_validator.h"

#include <QLineEdit>

MoneyField::MoneyField(const QString& label, std::function<void(const QString&)> onChanged, bool autofocus,
                       std::function<void(const QString&)> onSubmitted, QWidget* trailing, QWidget* parent)
    : PosField(label, new QLineEdit, parent), autofocus_(autofocus) {
    QLineEdit* edit = lineEdit();
    edit->setValidator(new MoneyInputValidator(edit));
    edit->setPlaceholderText(QStringLiteral("0,00"));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setPrefix(QStringLiteral("R$ "));
    setTrailing(trailing);
    if (onChanged)
        connect(edit, &QLineEdit::textEdited, this, [onChanged = std::move(onChanged)](const QString& text) { onChanged(text); });
    if (onSubmitted) {
        connect(edit, &QLineEdit::returnPressed, this, [edit, onSubmitted = std::move(onSubmitted)] { onSubmitted(edit->text()); });
    }
}

QString MoneyField::text() const {
    return lineEdit()->text();
}

void MoneyField::setText(const QString& text) {
    lineEdit()->setText(text);
}

void MoneyField::showEvent(QShowEvent* event) {
    PosField::showEvent(event);
    if (autofocus_ && !focused_) {
        focused_ = true;
        lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}
