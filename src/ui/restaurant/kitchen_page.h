#pragma once

#include "pos/restaurant/restaurant.h"
#include "ui/common/design.h"

#include <QWidget>

#include <optional>

class KitchenPage : public QWidget {
    Q_OBJECT
  public:
    explicit KitchenPage(RestaurantController& controller, QWidget* parent = nullptr);
};
StatusTone kitchenTone(KitchenStatus status);
// The station ticket of one order in the preview; returns when the preview closes.
void printKitchenTicket(QWidget* context, RestaurantController& controller,
                        const RestaurantController::KitchenTicket& ticket, std::optional<qint64> station);
