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

// The confirmation of a completed sale, with its details and its receipt; returns when it closes.
// With a typing target, printable keys go to the target, and it closes at their Enter or at a pause.
// An unsaved sale says so beside its change.
void showSaleConfirmation(QWidget* context, const SaleRecordPtr& record, ManagementController& management,
                          QWidget* typingTarget = nullptr, bool saved = true);
