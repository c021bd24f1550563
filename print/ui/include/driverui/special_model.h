// The models that differ from the family: a device or printer name that begins with one of their names.
#pragma once

#include "base/types.h"

namespace driverui {

// TRUE when the name begins with "Tavrin KQP3310 Series" (case-sensitive).
BOOL IsSpecialModel(const WCHAR* name);

}  // namespace driverui
