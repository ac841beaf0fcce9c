/*
 * Picks the widget that fills an area of the register shell.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/cash_page.h"
#include "ui/history_page.h"
#include "ui/management_areas.h"
#include "ui/management_page.h"
#include "ui/register_shell.h"
#include "ui/sale_page.h"
#include "ui/segments/orders_workspace.h"
#include "ui/tables_workspace.h"

#include <QLabel>

// The tables and operations areas come from their workspaces, or are an empty widget when the
// workspace is null; any other area gets a centred label with its name.
QWidget* RegisterShell::buildArea(Area area) {
    switch (area) {
        case Area::tables:
            return tables_ ? tables_->build() : new QWidget;
        case Area::operations:
            return operations_ ? operations_->build() : new QWidget;
        default:
            break;
    }
    auto* placeholder = new QLabel(areaLabel(area));
    placeholder->setObjectName(QStringLiteral("area-placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    return placeholder;
}
