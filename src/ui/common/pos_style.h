#pragma once

#include <QProxyStyle>

// Fusion, with the drop-down arrows drawn from the icon font.
class PosStyle : public QProxyStyle {
  public:
    explicit PosStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    // Drop-downs are drawn here rather than by the sheet, which cannot draw their arrow
    // without an image file: a filled, outlined box like the text inputs, with a chevron.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};
