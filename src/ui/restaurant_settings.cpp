#include "ui/restaurant_screens.h"

// Placeholder until the restaurant settings land.
RestaurantAccountPtr showRestaurantSettings(QWidget*, RestaurantController&, RestaurantSettingsArea) {
    return nullptr;
}
