#pragma once

// Painting helpers for the register's list delegates: the rows draw the same elements as the
// widgets of design.h (a status pill, an icon, a label's font) without a widget per row.

#include "ui/common/design.h"

#include <QFont>
#include <QListView>
#include <QPainter>
#include <QRect>
#include <QString>

#include <functional>

namespace list_rows {

QFont font(const QFont& base, int pixelSize, QFont::Weight weight = QFont::Normal);
void drawIcon(QPainter* painter, const QRect& rect, QStringView name, QRgb color, int pixelSize);
// A one-line StatusPill.
QSize pillSize(const QString& label, const QFont& base);
void drawPill(QPainter* painter, const QRect& rect, const QString& label, StatusTone tone, const QFont& base);

// A list of tappable rows: a click or Enter on a row runs onOpen with its row. The rows paint
// through the view's delegate; the view keeps Qt's keyboard movement between rows.
class TapListView : public QListView {
    Q_OBJECT
  public:
    explicit TapListView(QWidget* parent = nullptr);
    std::function<void(int row)> onOpen;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace list_rows
