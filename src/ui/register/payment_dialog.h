#pragma once

#include "pos/models.h"

class ManagementController;
class PosController;
class QWidget;

// Takes payment of a checkout in one or more parts. Answers the completed record once the sale is
// paid in full, with saved telling whether the workspace was saved too; null when the operator went
// back to the sale or the dialog was dismissed. The caller hands the checkout back with resumeSale.
SaleRecordPtr showPaymentDialog(QWidget* context, const CheckoutPtr& checkout,
                                ManagementController& management, PosController& pos,
                                bool* saved = nullptr);
