#pragma once

#include "pos/models.h"

class ManagementController;
class PosController;
class QWidget;

// Takes payment of a checkout in one or more parts. Answers the completed record once the sale is
// paid in full and the workspace saved; null when the operator went back to the sale, the dialog
// was dismissed or the last save failed. The caller hands the checkout back with resumeSale.
SaleRecordPtr showPaymentDialog(QWidget* context, const CheckoutPtr& checkout,
                                ManagementController& management, PosController& pos);
