// The module this code was loaded in, as the loader named it to DllMain; null in a program.
#pragma once

#include "base/types.h"

namespace imgwriter {

HMODULE moduleOfThisCode();
void setModuleOfThisCode(HMODULE module);

}  // namespace imgwriter
