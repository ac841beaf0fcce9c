#pragma once

#include <QSize>
#include <QWidget>

// Square primary-green tile with a white point-of-sale terminal icon.
class BrandMark : public QWidget {
    Q_OBJECT
  public:
    explicit BrandMark(qreal size = 40, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal size_;
};
