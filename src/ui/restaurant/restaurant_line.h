#pragma once

#include "pos/restaurant/restaurant.h"

#include <QWidget>

// One item as a line: quantity, name, add-ons, note, seat; with its value when priced.
class RestaurantLine : public QWidget {
    Q_OBJECT
  public:
    RestaurantLine(const TableItemPtr& item, bool priced, QWidget* parent = nullptr);
};
