#pragma once

// The logging category of the store and the save path (see pos/common/logging.h).

#include "pos/common/logging.h"

Q_DECLARE_LOGGING_CATEGORY(lcStorage)  // pdv.storage
