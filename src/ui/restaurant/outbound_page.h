/*
 * Declares a page that hands account selection, creation and order review to callbacks, and a
 * function whose outbound details may be absent.
 */
#pragma once

#include "ui/restaurant/settings/select_account.h"

#include "ui/restaurant/built_page.h"

#include <QWidget>

#include <functional>
#include <optional>

// A default value means pickup with empty customer, address and coverage texts.
struct OutboundDetails {
    SaleMode origin = SaleMode::pickup;
    QString customer;
    QString address;
    QString coverage;
};
std::optional<OutboundDetails> showOutboundDetails(QWidget* context, RestaurantController& controller);
QString dispatchLabel(const RestaurantAccount& account);
class OutboundPage : public BuiltPage {
    Q_OBJECT
  public:
    // simulate is empty while digital orders of test are off.
    OutboundPage(RestaurantController& controller, SelectAccount select, std::function<void()> create,
                 std::function<void(const IncomingRestaurantOrderPtr&)> review,
                 std::function<void()> simulate, QWidget* parent = nullptr);
};
