#include "ui/restaurant_screens.h"

// Placeholder until the menu settings and the item editor land.
MenuSettings::MenuSettings(RestaurantController&, QWidget* parent) : QWidget(parent) {}
DeliverySettings::DeliverySettings(RestaurantController&, QWidget* parent) : QWidget(parent) {}
void editMenuItem(QWidget*, RestaurantController&, const MenuItemPtr&) {}
