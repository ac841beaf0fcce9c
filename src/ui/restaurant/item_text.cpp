/*
 * Turns a table item into the label widgets and plain strings that kitchen cards and printed
 * tickets show.
 */
#include "ui/restaurant/item_text.h"
#include "ui/common/sale_widgets.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"

#include <QLabel>

namespace item_text {

QLabel* textLine(const QString& text, QWidget* parent, QRgb colour, int pixelSize, QFont::Weight weight) {
    return sale_ui::nameLabel(text, pixelSize, weight, colour, parent);
}

QLabel* mutedLine(const QString& text, QWidget* parent) {
    return textLine(text, parent, PosColors::muted, 13);
}

// Names keep the order in which the add-ons are stored on the item.
QStringList addonNames(const TableItem& item) {
    QStringList names;
    for (const MenuAddon& addon : item.addons) names.append(addon.name);
    return names;
}

QString quantityAndName(const TableItem& item) {
    // An item without a menu entry keeps its quantity and the separator, followed by an empty
    // name.
    return QString::number(item.quantity) + QStringLiteral(" × ") + (item.menu ? item.menu->name : QString());
}

}  // namespace item_text
