/*
 * Sets up a line edit for money amounts and lets Enter carry the keyboard to another widget.
 * MoneyField reports typing and submitting through optional callbacks. EnterMovesOn sits in front
 * of the line edit as an event filter, so on a field that has both, a plain Enter moves on and
 * onSubmitted does not run.
 */
#include "ui/common/money_field.h"

#include "ui/common/money_input_validator.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

class EnterMovesOn : public QObject {
  public:
    EnterMovesOn(QLineEdit* field, const QList<QWidget*>& next) : QObject(field) {
        // Held as guarded pointers, since these widgets may be deleted before the field is.
        for (QWidget* widget : next) next_.append(widget);
        field->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Enter on the numeric keypad carries KeypadModifier and still counts; Ctrl+Enter or
        // Shift+Enter passes through.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        for (const QPointer<QWidget>& widget : next_) {
            if (widget && widget->isVisible() && widget->isEnabled()) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        // Enter is consumed even when no widget was ready, so returnPressed is not emitted.
        return true;
    }

  private:
    QList<QPointer<QWidget>> next_;
};

}  // namespace

MoneyField::MoneyField(const QString& label, std::function<void(const QString&)> onChanged, bool autofocus,
                       std::function<void(const QString&)> onSubmitted, QWidget* trailing, QWidget* parent)
    : PosField(label, new QLineEdit, parent), autofocus_(autofocus) {
    QLineEdit* edit = lineEdit();
    edit->setValidator(new MoneyInputValidator(edit));
    edit->setPlaceholderText(QStringLiteral("0,00"));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setPrefix(QStringLiteral("R$ "));
    setTrailing(trailing);
    // textEdited reports the user's edits only, so setText does not call onChanged.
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
    // Focus is taken on the first show only; showing the field again leaves the keyboard where it
    // is.
    if (autofocus_ && !focused_) {
        focused_ = true;
        lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

void enterMovesTo(QLineEdit* field, const QList<QWidget*>& next) {
    if (field) new EnterMovesOn(field, next);
}
