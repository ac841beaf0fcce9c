/*
 * Answers the tables workspace interface with no tables behind it: withMenu() hands back null, so
 * its caller must be ready for no workspace. The other operations give fixed answers, such as true
 * for a product's availability and an empty snapshot, and keep nothing they are given. Listeners
 * are the exception, held in the relay inside State.
 */
#include "ui/tables_workspace.h"

#include <QWidget>

// Stands in until the restaurant module joins the register; the bakery edition's tables factory
// answers none meanwhile, so none of this runs.
struct RestaurantWorkspace::State {
    Observable relay;
};

RestaurantWorkspace::RestaurantWorkspace(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, after State is complete, since destroying state_ needs the full type.
RestaurantWorkspace::~RestaurantWorkspace() = default;

std::unique_ptr<RestaurantWorkspace> RestaurantWorkspace::withMenu(PosController&, ManagementController&) {
    return nullptr;
}
Observable::Handle RestaurantWorkspace::addListener(Observable::Listener listener) {
    return state_->relay.addListener(std::move(listener));
}
void RestaurantWorkspace::removeListener(Observable::Handle handle) {
    state_->relay.removeListener(handle);
}
QWidget* RestaurantWorkspace::build(QWidget* parent) {
    return new QWidget(parent);
}
bool RestaurantWorkspace::configure(QWidget*) {
    return false;
}
bool RestaurantWorkspace::isAvailable(const Product&) const {
    return true;
}
bool RestaurantWorkspace::counterAccepts() const {
    return true;
}
void RestaurantWorkspace::counterSale(const SaleRecordPtr&) {}
void RestaurantWorkspace::startEmptyFloor() {}
json::object RestaurantWorkspace::snapshot() const {
    return {};
}
void RestaurantWorkspace::restore(const json::object&) {}
void RestaurantWorkspace::dispose() {}
