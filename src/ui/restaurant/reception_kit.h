#pragma once

// Pieces shared by the reception and numbered tabs pages.

#include "pos/restaurant/restaurant.h"

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace reception_kit {

std::optional<qint64> wholeNumber(const QString& text);
QString tableLabel(const RestaurantController& controller, std::optional<qint64> table);
QLabel* titleLabel(const QString& text, QWidget* parent);
QPushButton* addButton(const QString& text, QWidget* parent);
QWidget* pageContent(QVBoxLayout*& layout);

}  // namespace reception_kit
