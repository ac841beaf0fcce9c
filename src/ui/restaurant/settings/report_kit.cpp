/*
 * Makes toolbar buttons that can be found by object name, and tells whether management actions are
 * open.
 */
#include "ui/restaurant/settings/report_kit.h"

#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"

#include <QPushButton>

namespace report_kit {

QPushButton* toolbarButton(const QString& key, const QString& text, PosDialog::ActionStyle style) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    // Inside a dialog, an auto-default button could be pressed by Enter in another field.
    button->setAutoDefault(false);
    setButtonStyle(button, style);
    return button;
}

bool managing(const RestaurantController& controller) {
    const auto duty = controller.configuration().staffOnDuty();
    // With nobody on duty the answer is true, so a setup without staff profiles is not locked out.
    return !duty || duty->role == RestaurantRole::manager;
}

}  // namespace report_kit
