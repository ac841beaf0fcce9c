#pragma once

#include "ui/restaurant/select_account.h"

#include <QWidget>

#include <memory>

class NumberedTabsPage : public QWidget {
    Q_OBJECT
  public:
    NumberedTabsPage(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);
    ~NumberedTabsPage() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
