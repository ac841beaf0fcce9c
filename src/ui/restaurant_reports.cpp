#include "ui/restaurant_screens.h"

// Placeholder until the restaurant reports land.
RestaurantReports::RestaurantReports(RestaurantController&, SelectAccount, QWidget* parent) : QWidget(parent) {}
