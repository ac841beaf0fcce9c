#pragma once

// The logging category of the store and the save path (see common/logging.h).

#include "common/logging.h"

Q_DECLARE_LOGGING_CATEGORY(lcStorage)  // pdv.storage
