/*
 * Declares the menu availability page, which keeps a reference to the controller, so the
 * controller must outlive it.
 */
#pragma once

#include "pos/restaurant/restaurant.h"

#include "ui/restaurant/built_page.h"

#include <QWidget>

#include <functional>

class MenuAvailabilityPage : public BuiltPage {
    Q_OBJECT
  public:
    // configure is empty for non-managers.
    MenuAvailabilityPage(RestaurantController& controller, std::function<void()> configure,
                         QWidget* parent = nullptr);
};
