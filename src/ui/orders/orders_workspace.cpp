/*
 * Owns the orders engine, builds its page and passes the engine's notices on to the workspace's
 * own listeners.
 */
#include "ui/orders/orders_workspace.h"

#include "ui/orders/segment_page.h"

OrdersWorkspace::OrdersWorkspace(PosController& pos, ManagementController& management)
    : pos_(pos), management_(management), controller_(pos, management) {
    relay_ = controller_.addListener([this] { notifyListeners(); });
}

OrdersWorkspace::~OrdersWorkspace() {
    dispose();
}

QWidget* OrdersWorkspace::build(QWidget* parent) {
    return new OrdersPage(controller_, pos_, management_, parent);
}

void OrdersWorkspace::dispose() {
    if (relay_) controller_.removeListener(*relay_);
    // Emptied so that a second call, as from the destructor, does not remove the listener again.
    relay_.reset();
    controller_.dispose();
}
