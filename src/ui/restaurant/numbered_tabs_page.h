/*
 * Declares the page of numbered tabs, whose working parts sit in State so that includers need not
 * know them.
 */
#pragma once

#include "ui/restaurant/settings/select_account.h"

#include "ui/restaurant/built_page.h"

#include <QWidget>

#include <memory>

class NumberedTabsPage : public BuiltPage {
    Q_OBJECT
  public:
    NumberedTabsPage(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);
    ~NumberedTabsPage() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
