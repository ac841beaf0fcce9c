#pragma once

// Building blocks shared by the back office's fiscal, reports and settings areas.

#include "ui/common/flow_layout.h"
#include "ui/common/pos_dialog.h"

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace office {

QLabel* plainLabel(const QString& text, QWidget* parent, bool muted = false, bool bold = false);

// A titled panel appended to column; answers the layout that takes the panel's children.
QVBoxLayout* addSection(QVBoxLayout* column, QWidget* content, const QString& title, const QString& key);

QPushButton* button(const QString& text, PosDialog::ActionStyle style, QWidget* parent,
                    std::function<void()> onClick);

// A filter chip: checkable look, but a click only reports; the area decides the selection.
QPushButton* chip(const QString& text, bool selected, const QString& key, QWidget* parent,
                  std::function<void()> onClick);

// A tappable list row: its children only show, the row takes the clicks; highlighted under the
// pointer or with focus, with rounded corners unless square.
class TapRowButton : public QAbstractButton {
  public:
    explicit TapRowButton(QWidget* parent = nullptr, bool rounded = true);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool rounded_;
};

// A list row with a first line, a muted second line and an optional trailing widget.
// A tappable row is a button whose children only show.
QAbstractButton* tapRow(const QString& first, const QString& second, QWidget* trailing, QWidget* parent);
QWidget* row(const QString& first, const QString& second, QWidget* trailing, QWidget* parent);

QLabel* chevron(QWidget* parent);

}  // namespace office
