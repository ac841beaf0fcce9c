#pragma once

#include "pos/models.h"

#include <memory>
#include <vector>

class ManagementController;
class PosController;
class QKeyEvent;
class QWidget;

// Keys typed while the payment that completed the sale was being saved: they belong to the next
// customer, so the caller hands them on to its search.
using TypedAhead = std::vector<std::unique_ptr<QKeyEvent>>;

// Takes payment of a checkout in one or more parts. Answers the completed record once the sale is
// paid in full, with saved telling whether the workspace was saved too; null when the operator went
// back to the sale or the dialog was dismissed. The caller hands the checkout back with resumeSale.
SaleRecordPtr showPaymentDialog(QWidget* context, const CheckoutPtr& checkout,
                                ManagementController& management, PosController& pos,
                                bool* saved = nullptr, TypedAhead* typedAhead = nullptr);
