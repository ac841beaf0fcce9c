/*
 * Ties the restaurant engine to the register shell: most calls pass straight to the controller
 * held in State. An account chosen in the settings waits in pending between configure() and the
 * next build(). The hook that withMenu() puts into the back office reaches into this controller,
 * so dispose() has to take it out while the controller still exists.
 */
#include "ui/common/design.h"
#include "ui/restaurant/tables_workspace.h"

#include "pos/management.h"
#include "pos/restaurant/restaurant.h"
#include "storage/restaurant_snapshot_text.h"
#include "ui/restaurant/restaurant_page.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"

#include <QPointer>

struct RestaurantWorkspace::State {
    State(PosController& pos, ManagementController& management)
        : management(management), controller(pos, management) {}
    ManagementController& management;
    RestaurantController controller;
    std::unique_ptr<RestaurantSnapshotText> text;  // goes before the controller
    RestaurantAccountPtr pending;
    bool disposed = false;
};

RestaurantWorkspace::RestaurantWorkspace(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The body runs before state_ is destroyed, so the hook is gone by the time the controller is.
RestaurantWorkspace::~RestaurantWorkspace() {
    dispose();
}

std::unique_ptr<RestaurantWorkspace> RestaurantWorkspace::withMenu(PosController& pos,
                                                                   ManagementController& management) {
    std::unique_ptr<RestaurantWorkspace> workspace(
        new RestaurantWorkspace(std::make_unique<State>(pos, management)));
    RestaurantController& controller = workspace->state_->controller;
    // The captured reference stays good after the workspace is returned, because the controller
    // lives in the heap-allocated State and moving the owner does not move it.
    management.reservedDuringPaymentHook = [&controller](const QString& code) {
        return controller.reservedDuringPayment(code);
    };
    return workspace;
}

RestaurantController& RestaurantWorkspace::controller() const {
    return state_->controller;
}
Observable::Handle RestaurantWorkspace::addListener(Observable::Listener listener) {
    return state_->controller.addListener(std::move(listener));
}
void RestaurantWorkspace::removeListener(Observable::Handle handle) {
    state_->controller.removeListener(handle);
}
QWidget* RestaurantWorkspace::build(QWidget* parent) {
    // Taken out rather than copied, so a second build() without another configure() starts with no
    // account.
    RestaurantAccountPtr first = std::move(state_->pending);
    state_->pending.reset();
    return new RestaurantPage(state_->controller, first, parent);
}
bool RestaurantWorkspace::configure(QWidget* context) {
    // Overwrites pending even when the answer is none, so leaving the settings by the back button
    // also drops an account chosen earlier and not yet opened.
    state_->pending = showRestaurantSettings(context, state_->controller);
    return state_->pending != nullptr;
}
bool RestaurantWorkspace::isAvailable(const Product& product) const {
    return state_->controller.isAvailable(product.code, SaleMode::counter);
}
bool RestaurantWorkspace::counterAccepts() const {
    return state_->controller.configuration().channelAccepts(SaleMode::counter);
}
void RestaurantWorkspace::counterSale(const SaleRecordPtr& record) {
    state_->controller.reception().prepareCounterSale(record);
}
void RestaurantWorkspace::startEmptyFloor() {
    state_->controller.floor().startEmptyFloor();
}
json::object RestaurantWorkspace::snapshot() const {
    return state_->controller.snapshot();
}
QFuture<void> RestaurantWorkspace::prepareCapture(const StoredHistoryText* stored) {
    // Made on first use by whichever of prepareCapture() and capture() comes first, then kept,
    // since both must work on the same encoder for one capture to build on the previous.
    if (!state_->text) state_->text = std::make_unique<RestaurantSnapshotText>(state_->controller);
    state_->text->prepare(stored);
    return state_->text->prepared();
}
EncodedText RestaurantWorkspace::capture() {
    if (!state_->text) state_->text = std::make_unique<RestaurantSnapshotText>(state_->controller);
    return state_->text->capture();
}
void RestaurantWorkspace::restore(const json::object& map) {
    state_->controller.restore(map);
}
void RestaurantWorkspace::dispose() {
    // The destructor calls this again after an explicit dispose(). Without the flag, that second
    // call could clear a hook which a newer workspace had since set on the same back office.
    if (state_->disposed) return;
    state_->disposed = true;
    // The back office outlives the workspace; it must stop asking a controller that goes away.
    state_->management.reservedDuringPaymentHook = {};
}
