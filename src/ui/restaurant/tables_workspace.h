#pragma once

#include "common/json_util.h"
#include "pos/models.h"
#include "common/observable.h"
#include "storage/snapshot_text.h"

#include <memory>

class ManagementController;
class PosController;
class QWidget;
class RestaurantController;

// The restaurant module as the register shell hosts it: its screen, its settings, the counter
// sales it hears of, and its saved state under "tables".
class RestaurantWorkspace {
  public:
    static std::unique_ptr<RestaurantWorkspace> withMenu(PosController& pos,
                                                         ManagementController& management);
    ~RestaurantWorkspace();
    RestaurantWorkspace(const RestaurantWorkspace&) = delete;
    RestaurantWorkspace& operator=(const RestaurantWorkspace&) = delete;

    // Listeners hear every change of the restaurant engine.
    Observable::Handle addListener(Observable::Listener listener);
    void removeListener(Observable::Handle handle);

    // The restaurant screen, opened on the pending account once.
    QWidget* build(QWidget* parent = nullptr);
    // Opens the restaurant settings over context; true when they handed back an account to open.
    bool configure(QWidget* context);
    bool isAvailable(const Product& product) const;
    bool counterAccepts() const;
    void counterSale(const SaleRecordPtr& record);
    void startEmptyFloor();
    json::object snapshot() const;
    // The text of snapshot() for the workspace's save, costing what changed since the previous call.
    // prepareCapture() takes the history's text as the start read it (`stored`), or encodes the
    // history held now beside the screens, for the first capture; a capture made before the answer
    // waits for it.
    QFuture<void> prepareCapture(const StoredHistoryText* stored = nullptr);
    EncodedText capture();
    // Raises FormatError for a map it cannot read.
    void restore(const json::object& map);
    void dispose();

    RestaurantController& controller() const;

  private:
    struct State;
    explicit RestaurantWorkspace(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
