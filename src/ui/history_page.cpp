#include "ui/history_page.h"

// Placeholder until the history screen lands.
void showSaleDetails(QWidget*, SaleRecordPtr, ManagementController&) {}
