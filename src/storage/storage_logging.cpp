/*
 * Gives the lcStorage category declared in the header its one definition.
 */
#include "storage/storage_logging.h"

Q_LOGGING_CATEGORY(lcStorage, "pdv.storage")
