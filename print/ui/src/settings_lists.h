// The common Reset of the settings file over a chosen set of lists under "UIParam".
#pragma once

#include <initializer_list>
#include <string_view>

#include "base/types.h"

namespace driverui {

BOOL ResetSettingsLists(std::initializer_list<std::u16string_view> lists);

}  // namespace driverui
