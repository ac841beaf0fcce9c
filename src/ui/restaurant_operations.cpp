/*
 * Makes the pickup, delivery, availability and summary pages blank widgets; the callbacks they are
 * handed are dropped without being called.
 */
#include "ui/restaurant_screens.h"

// Placeholder until the pickup and delivery, availability and summary screens land.
std::optional<OutboundDetails> showOutboundDetails(QWidget*, RestaurantController&) { return std::nullopt; }
// The null QString counts as empty, so a caller can test isEmpty() whatever the account's state.
QString dispatchLabel(const RestaurantAccount&) { return {}; }
OutboundPage::OutboundPage(RestaurantController&, SelectAccount, std::function<void()>,
                           std::function<void(const IncomingRestaurantOrderPtr&)>, std::function<void()>,
                           QWidget* parent)
    : QWidget(parent) {}
MenuAvailabilityPage::MenuAvailabilityPage(RestaurantController&, std::function<void()>, QWidget* parent)
    : QWidget(parent) {}
RestaurantSummaryPage::RestaurantSummaryPage(RestaurantController&, SelectAccount, QWidget* parent)
    : QWidget(parent) {}
