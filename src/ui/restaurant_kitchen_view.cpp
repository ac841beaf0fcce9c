/*
 * Builds the kitchen page and its lines as blank widgets, gives every kitchen status the neutral
 * tone and lets a print request do nothing.
 */
#include "ui/restaurant_screens.h"

// Placeholder until the kitchen screen lands.
KitchenPage::KitchenPage(RestaurantController&, QWidget* parent) : QWidget(parent) {}
RestaurantLine::RestaurantLine(const TableItemPtr&, bool, QWidget* parent) : QWidget(parent) {}
StatusTone kitchenTone(KitchenStatus) { return StatusTone::neutral; }
void printKitchenTicket(QWidget*, RestaurantController&, const RestaurantController::KitchenTicket&,
                        std::optional<qint64>) {}
