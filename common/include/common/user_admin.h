// Whether the user running the process may change machine-wide settings: the driver's device page and
// setup both ask before they change what every user of the machine shares.
#pragma once

#include "base/types.h"

namespace common {

// TRUE when the process token holds the built-in Administrators group (S-1-5-32-544) enabled and not
// for deny only, as access checks count it; FALSE when the token cannot be read.
BOOL IsUserAdmin();

}  // namespace common
