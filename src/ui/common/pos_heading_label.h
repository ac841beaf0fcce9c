#pragma once

#include <QLabel>

// A label that screen readers announce as a heading.
class PosHeadingLabel : public QLabel {
    Q_OBJECT
  public:
    explicit PosHeadingLabel(const QString& text, QWidget* parent = nullptr);
};
