/*
 * Supplies blank reception and tabs pages and incoming-order calls that return at once, leaving
 * the order untouched and the SelectAccount callbacks uncalled.
 */
#include "ui/restaurant_screens.h"

// Placeholder until the reception and tabs screens land.
RestaurantReceptionPage::RestaurantReceptionPage(RestaurantController&, SelectAccount, QWidget* parent)
    : QWidget(parent) {}
NumberedTabsPage::NumberedTabsPage(RestaurantController&, SelectAccount, QWidget* parent) : QWidget(parent) {}
void reviewIncomingOrder(QWidget*, RestaurantController&, const IncomingRestaurantOrderPtr&, SelectAccount) {}
void simulateIncomingOrder(QWidget*, RestaurantController&) {}
