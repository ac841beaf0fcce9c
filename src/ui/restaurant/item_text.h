#pragma once

// How an item reads on the kitchen's cards and tickets and on an account's lines.

#include "pos/restaurant/restaurant.h"
#include "ui/common/design.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace item_text {

QLabel* textLine(const QString& text, QWidget* parent, QRgb colour = PosColors::onSurface, int pixelSize = 14,
                 QFont::Weight weight = QFont::Normal);
QLabel* mutedLine(const QString& text, QWidget* parent);
QStringList addonNames(const TableItem& item);
// The stored quantity as typed in the kitchen: 450 g of a kilogram item reads 450.
QString quantityAndName(const TableItem& item);

}  // namespace item_text
