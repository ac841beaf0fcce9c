#pragma once

// Building blocks shared by the back office's fiscal, reports and settings areas.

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

// A list row with a first line, a muted second line and an optional trailing widget.
// A tappable row is a button whose children only show.
QAbstractButton* tapRow(const QString& first, const QString& second, QWidget* trailing, QWidget* parent);
QWidget* row(const QString& first, const QString& second, QWidget* trailing, QWidget* parent);

QLabel* chevron(QWidget* parent);

// Lays its items in rows, wrapping to the next row when the width runs out, so a long set of
// chips fits a narrow window.
class FlowLayout : public QLayout {
  public:
    explicit FlowLayout(int spacing = 8) : spacing_(spacing) { setContentsMargins(0, 0, 0, 0); }
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int spacing_;
};

}  // namespace office
