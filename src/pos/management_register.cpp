#include "pos/controller.h"
#include "pos/management.h"

void ManagementController::onSaleChange() {}
