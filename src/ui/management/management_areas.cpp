/*
 * Gives an area one outer layout and subscribes it to the management engine, whose notices then
 * lead to refresh(). freshColumn() swaps the content widget for an empty one.
 */
#include "ui/management/management_areas.h"

#include "pos/controller.h"
#include "pos/management.h"

#include <QVBoxLayout>

// ---- ManagementArea -----------------------------------------------------------------------------

ManagementArea::ManagementArea(ManagementController& management, QWidget* parent)
    : ScreenArea(parent), management_(management) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    listen(management_);
}

QVBoxLayout* ManagementArea::freshColumn() {
    // Taken out of layout_ before the new content goes in, though its deletion may come later.
    retire(content_);
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    layout_->addWidget(content_);
    return column;
}
