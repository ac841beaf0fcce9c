#include "ui/restaurant/restaurant_line.h"

#include "ui/common/design.h"
#include "ui/restaurant/item_text.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"

#include <QVBoxLayout>

using namespace item_text;

RestaurantLine::RestaurantLine(const TableItemPtr& item, bool priced, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, priced ? 0 : 8);
    column->setSpacing(2);
    // No alignment on the column: an aligned layout keeps its preferred height even when its wrapped
    // note needs more lines at the width it is given, and the note was cut. A stretch at the end
    // keeps the lines at the top instead.
    if (!item) return;
    if (priced)
        column->addWidget(new SummaryRow(quantityAndName(*item), item->subtotalCents(), false, this));
    else
        column->addWidget(textLine(quantityAndName(*item), this, PosColors::onSurface, 16, QFont::Medium));
    if (const QStringList names = addonNames(*item); !names.isEmpty())
        column->addWidget(mutedLine(names.join(QStringLiteral(", ")), this));
    if (!item->note.isEmpty()) column->addWidget(mutedLine(item->note, this));
    if (item->seat) column->addWidget(mutedLine(QStringLiteral("Pessoa %1").arg(*item->seat), this));
    if (item->canceled())
        column->addWidget(
            textLine(QStringLiteral("Cancelado · ") + *item->reason, this, PosColors::error, 13));
    column->addStretch(1);
}
