#pragma once

#include "ui/common/pos_field.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

// Money input: label, hint "0,00", fixed prefix "R$ " and the input filter. Its text holds only
// the typed amount: read it with parseMoney, prefill it with moneyInput.
class MoneyField : public PosField {
    Q_OBJECT
  public:
    MoneyField(const QString& label, std::function<void(const QString&)> onChanged = {},
               bool autofocus = false, std::function<void(const QString&)> onSubmitted = {},
               QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool autofocus_;
    bool focused_ = false;
};

// Enter in the field moves the keyboard on to the first of next that is shown and enabled (the
// button that confirms what was typed, or a field still to fill before it) and presses nothing, so
// a second Enter confirms. With none of them ready Enter does nothing.
void enterMovesTo(QLineEdit* field, const QList<QWidget*>& next);
