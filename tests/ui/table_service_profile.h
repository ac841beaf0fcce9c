#pragma once

// The store the shell's tests open when they need the floor: a bakery that sells at the counter and
// serves tables.
#include "setup/profile.h"

inline StoreProfile tableServiceProfile() {
    return StoreProfile{.name = QStringLiteral("Padaria Sol"),
                        .modes = {SaleMode::counter, SaleMode::table},
                        .state = QStringLiteral("CE"),
                        .city = QStringLiteral("Fortaleza"),
                        .terminal = QStringLiteral("Caixa 1"),
                        .operator_ = QStringLiteral("Ana"),
                        .tables = true};
}
