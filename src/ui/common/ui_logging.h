#pragma once

// Logging categories of the screens, one per area (see common/logging.h). A failure the screen
// words on screen in general terms ("Não foi possível salvar.") is logged with its own message.

#include "common/logging.h"

Q_DECLARE_LOGGING_CATEGORY(lcUi)                // pdv.ui: the common building blocks
Q_DECLARE_LOGGING_CATEGORY(lcUiRegister)        // pdv.ui.register
Q_DECLARE_LOGGING_CATEGORY(lcUiManagement)      // pdv.ui.management
Q_DECLARE_LOGGING_CATEGORY(lcUiRestaurant)      // pdv.ui.restaurant
