#pragma once

#include "ui/common/design.h"

#include <QLabel>

// money() of an amount, aligned to the end with tabular figures.
class MoneyText : public QLabel {
    Q_OBJECT
  public:
    explicit MoneyText(qint64 cents, const PosTextStyle& style = {}, QWidget* parent = nullptr);
    qint64 cents() const { return cents_; }

  private:
    qint64 cents_;
};
