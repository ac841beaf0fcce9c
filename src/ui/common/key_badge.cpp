/*
 * Draws a short key name in a rounded box, translucent white when inverted and in the surface
 * colours otherwise. Measuring and painting both take their font from badgeFont, so the box fits
 * the text as drawn.
 */
#include "ui/common/key_badge.h"

#include "ui/common/design.h"

#include <QFontMetrics>
#include <QPainter>

KeyBadge::KeyBadge(const QString& key, bool inverted, QWidget* parent)
    : QWidget(parent), key_(key), inverted_(inverted) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(key);
}

QFont KeyBadge::badgeFont() const {
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize KeyBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    // Leaves 6 pixels on either side but is never narrower than high: a text 7 wide gives 20, one
    // 30 wide gives 42.
    return {qMax(metrics.horizontalAdvance(key_) + 12, 20), 20};
}

void KeyBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = inverted_ ? QColor(255, 255, 255, 46) : QColor(PosColors::surface);
    const QColor border = inverted_ ? QColor(255, 255, 255, 120) : QColor(PosColors::border);
    const QColor text = inverted_ ? QColor(Qt::white) : QColor(PosColors::muted);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The half pixel inwards keeps the 1-pixel border whole and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.setFont(badgeFont());
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, key_);
}
