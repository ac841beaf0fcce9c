/*
 * Declares the operation summary page; its select callback is passed on to the embedded reports.
 */
#pragma once

#include "ui/restaurant/settings/select_account.h"

#include "ui/restaurant/built_page.h"

#include <QWidget>

class RestaurantSummaryPage : public BuiltPage {
    Q_OBJECT
  public:
    RestaurantSummaryPage(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);
};
