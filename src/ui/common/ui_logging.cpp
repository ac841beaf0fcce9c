/*
 * Defines, once for the program, the logging categories the header declares.
 */
#include "ui/common/ui_logging.h"

Q_LOGGING_CATEGORY(lcUi, "pdv.ui")
Q_LOGGING_CATEGORY(lcUiRegister, "pdv.ui.register")
Q_LOGGING_CATEGORY(lcUiManagement, "pdv.ui.management")
Q_LOGGING_CATEGORY(lcUiRestaurant, "pdv.ui.restaurant")
