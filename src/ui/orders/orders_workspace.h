#pragma once

#include "common/json_util.h"
#include "common/observable.h"
#include "pos/orders.h"

class ManagementController;
class PosController;
class QWidget;

// A segment's workspace as the register shell sees it: its screen, its saved state under
// "segment", and a notice on every change of its engine.
class SegmentWorkspace : public Observable {
  public:
    // The screen of the area; the caller owns it.
    virtual QWidget* build(QWidget* parent = nullptr) = 0;
    virtual json::object snapshot() const = 0;
    // Raises FormatError for a map it cannot read.
    virtual void restore(const json::object& map) = 0;
    // Safe to call more than once.
    virtual void dispose() = 0;
};

// The counter orders ("Encomendas") of the bakery edition.
class OrdersWorkspace : public SegmentWorkspace {
  public:
    OrdersWorkspace(PosController& pos, ManagementController& management);
    ~OrdersWorkspace() override;

    OrdersController& controller() { return controller_; }

    QWidget* build(QWidget* parent = nullptr) override;
    json::object snapshot() const override { return controller_.snapshot(); }
    void restore(const json::object& map) override { controller_.restore(map); }
    void dispose() override;

  private:
    PosController& pos_;
    ManagementController& management_;
    OrdersController controller_;
    std::optional<Handle> relay_;
};
