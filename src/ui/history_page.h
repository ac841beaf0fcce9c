#pragma once

#include "pos/models.h"

class ManagementController;
class QWidget;

// The live details of a completed sale (second copy, fiscal documents, return); returns when the
// dialog closes.
void showSaleDetails(QWidget* context, SaleRecordPtr record, ManagementController& management);
