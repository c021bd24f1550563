// The module this code was loaded in.
#include "module_self.h"

#include <atomic>

namespace imgwriter {

namespace {
std::atomic<HMODULE> self{nullptr};
}

HMODULE moduleOfThisCode()
{
    return self.load();
}

void setModuleOfThisCode(HMODULE module)
{
    self.store(module);
}

}  // namespace imgwriter
