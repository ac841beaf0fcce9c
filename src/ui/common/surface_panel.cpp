/*
 * Paints the frame itself and holds one optional child in a layout; a null child leaves an empty
 * panel.
 */
#include "ui/common/surface_panel.h"

#include "ui/common/design.h"

#include <QPainter>
#include <QVBoxLayout>

SurfacePanel::SurfacePanel(QWidget* child, QWidget* parent) : QFrame(parent), child_(child) {
    auto* layout = new QVBoxLayout(this);
    // One pixel on each side keeps the child off the border line.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);
}

void SurfacePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(PosColors::border), 1));
    painter.setBrush(QColor(PosColors::surface));
    // The half-pixel inset keeps the whole one-pixel pen inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
