#include "ui/management_areas.h"

// Placeholders until the fiscal, reports and settings areas land.
FiscalArea::FiscalArea(ManagementController&, QWidget* parent) : QWidget(parent) {}
ReportsArea::ReportsArea(ManagementController&, QWidget* parent) : QWidget(parent) {}
SettingsArea::SettingsArea(ManagementController&, ManagementPageOptions, QWidget* parent) : QWidget(parent) {}
void choosePosBackup(QWidget*, std::function<QFuture<void>(const QString&)>) {}
