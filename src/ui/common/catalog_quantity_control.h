#pragma once

#include "ui/common/quantity_stepper.h"

#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;

// The quantity control of a catalogue row: a round plus button while the item is not in the
// basket, otherwise a stepper on a soft-green background.
class CatalogQuantityControl : public QWidget {
    Q_OBJECT
  public:
    CatalogQuantityControl(const QString& itemLabel, qint64 quantity, std::function<void()> onDecrease = {},
                           std::function<void()> onIncrease = {}, const QString& quantityLabel = {},
                           QWidget* parent = nullptr);
    // The plus button at quantity 0, else null.
    QToolButton* addButton() const { return add_; }
    // The stepper at any other quantity, else null.
    QuantityStepper* stepper() const { return stepper_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QToolButton* add_ = nullptr;
    QuantityStepper* stepper_ = nullptr;
};
