// The rows of the predefined window classes.
#include "system_classes.h"

namespace ps::ui::detail {

std::vector<SystemClass> systemClassTable()
{
    return {};
}

}  // namespace ps::ui::detail
