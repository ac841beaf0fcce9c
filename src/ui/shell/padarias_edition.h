#pragma once

#include "setup/edition.h"

// The bakery and café edition shipped in this build.
const PdvEdition& padariasEdition();
