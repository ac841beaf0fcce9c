#pragma once

#include "ui/common/user_text_label.h"

// A label that screen readers announce as a heading. Headings often carry names the store typed,
// so a long one wraps.
class PosHeadingLabel : public UserTextLabel {
    Q_OBJECT
  public:
    explicit PosHeadingLabel(const QString& text, QWidget* parent = nullptr);
};
