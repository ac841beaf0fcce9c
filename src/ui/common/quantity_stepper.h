#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;

// Minus button, quantity, plus button; only as wide as its content.
class QuantityStepper : public QWidget {
    Q_OBJECT
  public:
    QuantityStepper(const QString& itemName, qint64 quantity, std::function<void()> onDecrease = {},
                    std::function<void()> onIncrease = {}, const QString& quantityLabel = {},
                    QWidget* parent = nullptr);
    QToolButton* decreaseButton() const { return decrease_; }
    QToolButton* increaseButton() const { return increase_; }
    QLabel* quantityText() const { return quantity_; }

  private:
    QToolButton* decrease_;
    QLabel* quantity_;
    QToolButton* increase_;
};

// The round 44 x 44 primary icon button of the quantity controls.
QToolButton* createQuantityButton(const QString& icon, const QString& tooltip, std::function<void()> onClick,
                                  QWidget* parent = nullptr);
