#pragma once

// Small pieces shared by the files that build the restaurant's account view.

#include "ui/common/design.h"
#include "ui/common/pos_dialog.h"

#include <QRgb>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace account_parts {

QLabel* plain(const QString& text, QWidget* parent, QRgb color = PosColors::onSurface, bool bold = false,
              int size = 0);
QPushButton* actionButton(const QString& text, PosDialog::ActionStyle style, QWidget* parent,
                          std::function<void()> onClick);
QFrame* divider(QWidget* parent);
// Scrolls content vertically, with no stop of its own in the Tab order.
QScrollArea* scrolling(QWidget* content, QWidget* parent);

}  // namespace account_parts
