#pragma once

#include "ui/common/pos_field.h"

#include <QString>
#include <QWidget>

#include <functional>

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
