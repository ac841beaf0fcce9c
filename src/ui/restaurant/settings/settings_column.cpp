/*
 * Shows a scrolling settings page whose content is thrown away and filled again by a callback when
 * the engine reports a change. A notice only asks rebuild_ for a rebuild, so work started through
 * run() can finish its forms before the rows are replaced. The free functions lay out the pages,
 * button rows and panels.
 */
#include "ui/restaurant/settings/settings_column.h"

#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace restaurant_settings_kit {

SettingsColumn::SettingsColumn(RestaurantController& controller, QWidget* parent,
                               std::function<void(SettingsColumn*, QVBoxLayout*)> fill)
    : QWidget(parent), controller_(controller), fill_(std::move(fill)), rebuild_([this] { rebuild(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll_);
    // Runs fill_ inside the constructor, so scroll_ must exist by now and whatever the callback
    // captures must already be usable.
    rebuild();
    listener_ = controller_.addListener([this] { rebuild_.request(); });
}

SettingsColumn::~SettingsColumn() {
    // The listener captures this, so it has to go before the column does; the controller must
    // outlive the column.
    controller_.removeListener(listener_);
}

void SettingsColumn::rebuild() {
    const int position = scroll_->verticalScrollBar()->value();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // The settings route gives the margins; the pages line up with its other areas.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    fill_(this, column);
    column->addStretch(1);
    // setWidget() would delete the old body at once. Taking it out and deleting it later keeps a
    // row alive while its own signal handler is still running.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    scroll_->setWidget(body);
    scroll_->verticalScrollBar()->setValue(position);
}

QVBoxLayout* fillPage(QWidget* page, SettingsColumn* column) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(column);
    return layout;
}

QWidget* buttonRow(const QList<QWidget*>& buttons) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* button : buttons) layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

QWidget* panelOf(QWidget* rows) {
    return new SurfacePanel(rows);
}

// Overwrites holder without deleting what it pointed to; the new widget has no parent until the
// caller places it.
QVBoxLayout* panelRows(QWidget*& holder) {
    holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(0);
    return layout;
}

}  // namespace restaurant_settings_kit
