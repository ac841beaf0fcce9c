#pragma once

#include <QFrame>

// White panel with rounded corners and a thin light border, framing a page section.
class SurfacePanel : public QFrame {
    Q_OBJECT
  public:
    explicit SurfacePanel(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* child_;
};
