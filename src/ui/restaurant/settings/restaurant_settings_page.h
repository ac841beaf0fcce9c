#pragma once

#include "pos/restaurant/restaurant.h"

#include <QWidget>

#include <functional>
#include <memory>

enum class RestaurantSettingsArea { floor, team, menu, prep, delivery };
// The full-window settings over context's window; answers the account a table's service action
// chose, or none when left by the back button.
RestaurantAccountPtr showRestaurantSettings(QWidget* context, RestaurantController& controller,
                                            RestaurantSettingsArea area = RestaurantSettingsArea::floor);
QString settingsAreaLabel(RestaurantSettingsArea area);
// The route's page. service is called with the account a table's service action chose.
class RestaurantSettingsPage : public QWidget {
    Q_OBJECT
  public:
    RestaurantSettingsPage(RestaurantController& controller, RestaurantSettingsArea area,
                           std::function<void(const RestaurantAccountPtr&)> service, QWidget* parent = nullptr);
    ~RestaurantSettingsPage() override;
    RestaurantSettingsArea shownArea() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct State;
    std::unique_ptr<State> d_;
};
