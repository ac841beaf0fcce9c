#pragma once

// The settings areas of the restaurant route besides the floor (restaurant_configuration_view.cpp).
// Each is built from the engine as it is now; the route builds it again on every notification.

#include "pos/restaurant/restaurant.h"

#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class QWidget;

QWidget* buildTeamSettings(RestaurantController& controller, QWidget* parent);
QWidget* buildPrepSettings(RestaurantController& controller, QWidget* parent);

// "HH:MM" (one or two hour digits) as minutes after midnight; none when it is no time of day.
std::optional<qint64> settingsMinutes(const QString& text);
QString settingsClock(std::optional<qint64> minutes);

// Shared looks of the settings lists.
QLabel* settingsSectionHeading(const QString& text);
// A list inside a panel; the rows it takes are padded so a highlight has room around the text.
QVBoxLayout* settingsPanelRows(QVBoxLayout* column, const QString& key);
QWidget* padSettingsRow(QWidget* row);
// The selected or on-duty row, tinted without tinting its children.
void highlightSettingsRow(QWidget* row);
// A button trailing a tappable row answers clicks itself instead of passing them to the row.
void keepClickable(QWidget* trailing);
