/*
 * Paints status pills and icons straight onto a delegate's painter and turns a list view into rows
 * that answer a click or a key. pillSize and drawPill share the same paddings and the same
 * 12-pixel demi-bold font, so a row that reserves pillSize has room for what drawPill paints. Both
 * ways of opening a row in TapListView end in onOpen.
 */
#include "ui/register/list_rows.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"

#include <QKeyEvent>

namespace list_rows {

namespace {
constexpr int padLeft = 8, padRight = 11, padV = 4, icon = 16, gap = 5;
}

QFont font(const QFont& base, int pixelSize, QFont::Weight weight) {
    QFont out = base;
    out.setPixelSize(pixelSize);
    out.setWeight(weight);
    return out;
}

void drawIcon(QPainter* painter, const QRect& rect, QStringView name, QRgb color, int pixelSize) {
    painter->setFont(materialIconFont(pixelSize));
    painter->setPen(QColor(color));
    painter->drawText(rect, Qt::AlignCenter, materialIcon(name));
}

QSize pillSize(const QString& label, const QFont& base) {
    const QFontMetrics metrics(font(base, 12, QFont::DemiBold));
    // For a label 50 pixels wide the width is 8 + 16 + 5 + 50 + 2 + 11 = 92, of which drawPill
    // leaves 53 for the text, so the label is not elided. The height is at least 24.
    return {padLeft + icon + gap + metrics.horizontalAdvance(label) + 2 + padRight,
            2 * padV + qMax(icon, metrics.lineSpacing())};
}

void drawPill(QPainter* painter, const QRect& rect, const QString& label, StatusTone tone, const QFont& base) {
    const ToneStyle style = toneStyle(tone);
    // drawIcon leaves its own font and pen on the painter; save and restore keep them from the
    // rest of the row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(style.background));
    const qreal radius = qMin(rect.height() / 2.0, 13.0);
    painter->drawRoundedRect(QRectF(rect), radius, radius);
    drawIcon(painter, QRect(rect.left() + padLeft, rect.center().y() - icon / 2 + 1, icon, icon),
             QString::fromLatin1(style.icon), style.foreground, icon);
    const QFont text = font(base, 12, QFont::DemiBold);
    painter->setFont(text);
    painter->setPen(QColor(style.foreground));
    const int x = rect.left() + padLeft + icon + gap;
    painter->drawText(QRect(x, rect.top(), rect.right() - padRight - x + 2, rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(text).elidedText(label, Qt::ElideRight, rect.right() - padRight - x + 2));
    painter->restore();
}

TapListView::TapListView(QWidget* parent) : QListView(parent) {
    // The view measures one row and takes it for the rest, so a delegate must give its rows one
    // height.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Calling an empty std::function would throw, so a list without onOpen ignores the tap.
        if (index.isValid() && onOpen) onOpen(index.row());
    });
}

void TapListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    if (index.isValid() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        if (onOpen) onOpen(index.row());
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace list_rows
