#pragma once

#include "ui/common/design.h"

#include <QString>
#include <QStringList>
#include <QWidget>

// Rounded label in the tone's colours with its icon; at most two lines, cut with an ellipsis.
// Only as wide as its content; it keeps its own height when its row is taller.
class StatusPill : public QWidget {
    Q_OBJECT
  public:
    StatusPill(const QString& label, StatusTone tone, QWidget* parent = nullptr);
    QString label() const { return label_; }
    StatusTone tone() const { return tone_; }
    // The lines as drawn at the current width.
    QStringList visibleLines() const;
    // The painted pill inside the widget.
    QWidget* body() const;

  private:
    class Body;
    QString label_;
    StatusTone tone_;
    Body* body_;
};
