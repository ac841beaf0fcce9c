#pragma once

// Pieces shared by the menu and delivery settings pages.

#include "pos/restaurant/restaurant.h"
#include "ui/common/management_parts.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace restaurant_settings_kit {

// The scrolling column both pages rebuild on every notice of the engine; work started from one
// of its rows defers the rebuild until its forms return.
class SettingsColumn : public QWidget {
  public:
    SettingsColumn(RestaurantController& controller, QWidget* parent,
                   std::function<void(SettingsColumn*, QVBoxLayout*)> fill);
    ~SettingsColumn() override;

    RestaurantController& controller() { return controller_; }
    void run(const std::function<void()>& work) { rebuild_.nested(this, work); }

  private:
    void rebuild();

    RestaurantController& controller_;
    std::function<void(SettingsColumn*, QVBoxLayout*)> fill_;
    OfficeRebuild rebuild_;
    QScrollArea* scroll_;
    Observable::Handle listener_ = 0;
};

QVBoxLayout* fillPage(QWidget* page, SettingsColumn* column);
QWidget* buttonRow(const QList<QWidget*>& buttons);
QWidget* panelOf(QWidget* rows);
QVBoxLayout* panelRows(QWidget*& holder);

}  // namespace restaurant_settings_kit
