#pragma once

#include "pos/restaurant/restaurant.h"

#include <QWidget>

class MenuSettings : public QWidget {
    Q_OBJECT
  public:
    explicit MenuSettings(RestaurantController& controller, QWidget* parent = nullptr);
};
// A new item when item is null; returns when the dialog closes.
void editMenuItem(QWidget* context, RestaurantController& controller, const MenuItemPtr& item);
