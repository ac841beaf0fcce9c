#pragma once

#include <QColor>
#include <QFont>

#include <optional>

class QPainter;
class QRectF;
class QWidget;

// Colours that carry meaning, as opaque RGB.
struct PosColors {
    static constexpr QRgb primary = 0xFF145D49;
    static constexpr QRgb softTint = 0xFFE7F3EC;
    static constexpr QRgb muted = 0xFF4D6258;
    static constexpr QRgb error = 0xFF9D302D;
    static constexpr QRgb surface = 0xFFFFFFFF;
    static constexpr QRgb background = 0xFFF6F8F7;
    static constexpr QRgb border = 0xFFDCE4E0;
    static constexpr QRgb outline = 0xFFA9B9B1;
    static constexpr QRgb onSurface = 0xFF17211D;
    static constexpr QRgb neutralFill = 0xFFF3F6F4;
    static constexpr QRgb cautionFill = 0xFFFFF4D9;
    static constexpr QRgb caution = 0xFF755013;
    static constexpr QRgb badFill = 0xFFFCEDEA;
};

enum class StatusTone { neutral, good, caution, bad };

struct ToneStyle {
    QRgb background;
    QRgb foreground;
    const char* icon;  // Material icon name
};
ToneStyle toneStyle(StatusTone tone);

// Overrides merged over an element's own text style.
struct PosTextStyle {
    std::optional<int> pixelSize;
    std::optional<QFont::Weight> weight;
    std::optional<QColor> color;
};
// Merges style over widget's font and text colours.
void applyTextStyle(QWidget* widget, const PosTextStyle& style);

// The mark of the control that has the keyboard, for controls that paint themselves (tiles, rows):
// a 2 px ring in the primary colour just inside box.
void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius);
