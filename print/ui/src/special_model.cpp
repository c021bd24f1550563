// The special-model list (one model without duplex printing).
#include "driverui/special_model.h"

#include <string_view>

#include "base/text.h"

namespace driverui {

namespace {
constexpr std::u16string_view kSpecialModels[] = {u"Tavrin KQP3310 Series"};
}

BOOL IsSpecialModel(const WCHAR* name)
{
    std::u16string_view text = ps::wview(name);
    for (std::u16string_view model : kSpecialModels)
        if (text.starts_with(model)) return TRUE;
    return FALSE;
}

}  // namespace driverui
