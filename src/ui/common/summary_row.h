#pragma once

#include "ui/common/money_text.h"

#include <QLabel>
#include <QString>
#include <QWidget>

// A muted label taking the free width and the amount, bold when emphasised.
class SummaryRow : public QWidget {
    Q_OBJECT
  public:
    SummaryRow(const QString& label, qint64 cents, bool emphasised = false, QWidget* parent = nullptr);
    QLabel* labelWidget() const { return label_; }
    MoneyText* amount() const { return amount_; }

  private:
    QLabel* label_;
    MoneyText* amount_;
};
