#pragma once

#include "pos/management_records.h"

#include <QString>

class ManagementController;
class QWidget;

// The live dialog of one simulated fiscal document; returns when it closes.
void showFiscalDetails(QWidget* context, ManagementController& management, FiscalDocumentPtr document);

// The sample XML saved from the dialog, named fiscalSampleFileName: two lines, the second without
// a line feed.
QString fiscalSampleXml(const FiscalDocument& document);
QString fiscalSampleFileName(const FiscalDocument& document);
