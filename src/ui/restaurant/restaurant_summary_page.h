#pragma once

#include "ui/restaurant/select_account.h"

#include <QWidget>

class RestaurantSummaryPage : public QWidget {
    Q_OBJECT
  public:
    RestaurantSummaryPage(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);
};
