#include "ui/restaurant/settings/report_kit.h"

#include "ui/common/design.h"

#include <QPushButton>

namespace report_kit {

QPushButton* toolbarButton(const QString& key, const QString& text, PosDialog::ActionStyle style) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setAutoDefault(false);
    setButtonStyle(button, style);
    return button;
}

bool managing(const RestaurantController& controller) {
    const auto duty = controller.configuration().staffOnDuty();
    return !duty || duty->role == RestaurantRole::manager;
}

}  // namespace report_kit
