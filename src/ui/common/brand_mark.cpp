/*
 * Paints the brand tile from a single size: corner radius and icon scale with it, so 40 gives a
 * radius of 9.6 and an icon font of 22.
 */
#include "ui/common/brand_mark.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"

#include <QPainter>

BrandMark::BrandMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    // Rounded up so a fractional size is not cut off: 40.5 needs 41 pixels.
    const int side = qCeil(size);
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Quamira PDV"));
}

QSize BrandMark::sizeHint() const {
    return {qCeil(size_), qCeil(size_)};
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(PosColors::primary));
    const QRectF tile(0, 0, size_, size_);
    painter.drawRoundedRect(tile, size_ * 0.24, size_ * 0.24);
    painter.setFont(materialIconFont(size_ * 0.55));
    // The tile was filled without a pen, but text is drawn with one.
    painter.setPen(Qt::white);
    painter.drawText(tile, Qt::AlignCenter, materialIcon(u"point_of_sale"));
}
