/*
 * Draws drop-downs by hand over a base style: a rounded box, its outline and an icon-font chevron,
 * with the other controls passed on to QProxyStyle. The arrow area, the text area and the size
 * hint share the same insets, so a change to the padding or the arrow width in one has to be
 * carried to the others.
 */
#include "ui/common/pos_style.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"

#include <QComboBox>
#include <QPainter>
#include <QStyleOption>

// Covers the case where the arrow is requested on its own and not as part of the whole control.
// The cast limits it to combo boxes, so other widgets keep the base style's arrow.
void PosStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (element == PE_IndicatorArrowDown && qobject_cast<const QComboBox*>(widget)) {
        const bool enabled = option->state & State_Enabled;
        const QColor colour = enabled ? QColor(PosColors::muted) : QColor(0xFFA7B5AE);
        // The sheet's arrow box is smaller than a legible glyph; the glyph centres on it.
        const QRect arrow(option->rect.center() - QPoint(11, 11), QSize(22, 22));
        painter->save();
        painter->setFont(materialIconFont(22));
        painter->setPen(colour);
        painter->drawText(arrow, Qt::AlignCenter, materialIcon(u"expand_more"));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void PosStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const {
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (control != CC_ComboBox || !combo) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (combo->frame) {
        const bool focused = option->state & State_HasFocus;
        const qreal width = focused ? 2 : 1;
        painter->setPen(QPen(focused ? QColor(PosColors::primary) : QColor(PosColors::outline), width));
        painter->setBrush(enabled ? QColor(0xFFF4F7F5) : QColor(PosColors::background));
        // The pen is centred on the path, so the box shrinks by half its width on each side: 1 px
        // for the 2 px focus outline, which keeps the stroke inside the rect.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(width / 2, width / 2, -width / 2, -width / 2),
                                 8, 8);
    }
    const QRect part = subControlRect(control, option, SC_ComboBoxArrow, widget);
    painter->setFont(materialIconFont(22));
    painter->setPen(enabled ? QColor(PosColors::muted) : QColor(0xFFA7B5AE));
    painter->drawText(QRect(part.center() - QPoint(11, 11), QSize(22, 22)), Qt::AlignCenter,
                      materialIcon(u"expand_more"));
    painter->restore();
}

// For a framed box 200 wide starting at 0, right() is 199, so the arrow starts at 199 - 12 - 24 =
// 163 and the text runs from 12 to 157, clear of it.
QRect PosStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                               const QWidget* widget) const {
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (control != CC_ComboBox || !combo) return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect box = option->rect;
    const int pad = combo->frame ? 12 : 0;
    switch (part) {
        case SC_ComboBoxArrow:
            return QRect(box.right() - pad - 24, box.top(), 28, box.height());
        case SC_ComboBoxEditField:
            return box.adjusted(pad, 0, -(pad + 30), 0);
        case SC_ComboBoxFrame:
            return box;
        default:
            return QProxyStyle::subControlRect(control, option, part, widget);
    }
}

QSize PosStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_ComboBox) {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        const bool frame = combo && combo->frame;
        // Replaces the base result. The extra 54 are the text area's insets, 12 on the left and 12
        // + 30 on the right; without a frame just the 30 remains.
        result = QSize(size.width() + (frame ? 54 : 30), qMax(size.height() + 4, frame ? 44 : 24));
    }
    return result;
}
