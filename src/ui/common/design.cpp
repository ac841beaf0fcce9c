/*
 * Turns the style values and status tones of the interface into Qt fonts, palette entries and
 * paint calls.
 */
#include "ui/common/design.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

void applyTextStyle(QWidget* widget, const PosTextStyle& style) {
    // Starts from the font the widget has now, so a field left unset keeps its present value; a
    // style with only a colour sets the same font again.
    QFont font = widget->font();
    if (style.pixelSize) font.setPixelSize(*style.pixelSize);
    if (style.weight) font.setWeight(*style.weight);
    widget->setFont(font);
    if (style.color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, *style.color);
        palette.setColor(QPalette::Text, *style.color);
        palette.setColor(QPalette::ButtonText, *style.color);  // children of buttons read this one
        widget->setPalette(palette);
    }
}

ToneStyle toneStyle(StatusTone tone) {
    switch (tone) {
        case StatusTone::neutral:
            return {PosColors::neutralFill, PosColors::muted, "radio_button_unchecked"};
        case StatusTone::good:
            return {PosColors::softTint, PosColors::primary, "check_circle_outline"};
        case StatusTone::caution:
            return {PosColors::cautionFill, PosColors::caution, "schedule"};
        case StatusTone::bad:
            return {PosColors::badFill, PosColors::error, "error_outline"};
    }
    // Reached only by a value outside the four tones, which a cast can produce; without it the
    // function would end with no result.
    return {PosColors::neutralFill, PosColors::muted, "radio_button_unchecked"};
}

void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(PosColors::primary), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so 1 px of inset keeps the 2 px line inside: in a box 100 wide
    // the path runs from 1 to 99 and the ink from 0 to 100.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}
