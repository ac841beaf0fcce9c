/*
 * Builds the widget for each area of the register shell. Sale, history, cash and management pages
 * work directly on the shell's controllers, while tables and orders build their own widget. Where
 * one of those two workspaces was not created, an empty widget takes its place.
 */
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/register/cash_page.h"
#include "ui/register/history_page.h"
#include "ui/management/management_areas.h"
#include "ui/management/management_page.h"
#include "ui/shell/register_shell.h"
#include "ui/register/sale_page.h"
#include "ui/orders/orders_workspace.h"
#include "ui/restaurant/tables_workspace.h"

#include <QPointer>

QWidget* RegisterShell::buildArea(Area area) {
    switch (area) {
        case Area::tables:
            return tables_ ? tables_->build() : new QWidget;
        case Area::operations:
            return operations_ ? operations_->build() : new QWidget;
        case Area::sale: {
            std::function<bool()> counterAccepts;
            // Without a restaurant workspace counterAccepts stays an empty std::function, and
            // SalePage receives it that way.
            if (RestaurantWorkspace* tables = tables_.get())
                counterAccepts = [tables] { return tables->counterAccepts(); };
            return new SalePage(*pos_, productsOffered(), *management_, counterAccepts);
        }
        case Area::history:
            return new HistoryPage(*pos_, *management_);
        case Area::cash:
            return new CashPage(*pos_, *management_);
        case Area::management: {
            ManagementPageOptions options;
            options.storageLabel =
                store_ ? QStringLiteral("Dados salvos neste dispositivo") : QStringLiteral("Sessão de teste");
            // Without a store both backup callbacks stay unset, in line with importBackup, which
            // fails in that case.
            if (store_) {
                options.onExportBackup = [this] { return backupText(); };
                options.onImportBackup = [this](const QString& text) { return importBackup(text); };
            }
            if (tables_) {
                QPointer<RegisterShell> self(this);
                options.onConfigureRestaurant = [self](QWidget* context) {
                    if (!self || !self->tables_) return;
                    const bool handedBack = self->tables_->configure(context);
                    // The shell is checked again because it may be gone once configure returns.
                    // The tables area opens only after a true result and with tables enabled.
                    if (handedBack && self && self->tablesEnabled_) self->select(Area::tables);
                };
            }
            return new ManagementPage(*management_, std::move(options));
        }
    }
    return new QWidget;
}
