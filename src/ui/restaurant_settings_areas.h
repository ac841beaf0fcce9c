#pragma once

// The settings areas of the restaurant route besides the floor (restaurant_configuration_view.cpp).
// Each is built from the engine as it is now; the route builds it again on every notification.

#include "pos/restaurant.h"

#include <QString>

#include <optional>

class QWidget;

QWidget* buildTeamSettings(RestaurantController& controller, QWidget* parent);
QWidget* buildPrepSettings(RestaurantController& controller, QWidget* parent);

// "HH:MM" (one or two hour digits) as minutes after midnight; none when it is no time of day.
std::optional<qint64> settingsMinutes(const QString& text);
QString settingsClock(std::optional<qint64> minutes);
