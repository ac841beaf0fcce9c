/*
 * Declares the settings page that lists and edits delivery areas.
 */
#pragma once

#include "pos/restaurant/restaurant.h"

#include <QWidget>

class DeliverySettings : public QWidget {
    Q_OBJECT
  public:
    explicit DeliverySettings(RestaurantController& controller, QWidget* parent = nullptr);
};
