// A queue's printer-driver UI module, loaded by the name the queue's driver gives for the length of
// a call into it.
#pragma once

#include "base/types.h"
#include "module/library.h"

namespace ps::spool {

class UiModule {
public:
    // Loads the configuration file of the printer's driver; without one, every entry is absent.
    explicit UiModule(HANDLE printer);
    ~UiModule();
    UiModule(const UiModule&) = delete;
    UiModule& operator=(const UiModule&) = delete;

    // The export `name` as a function of type F, or null.
    template <class F>
    F entry(const char* name) const
    {
        return module_ ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name))) : nullptr;
    }

private:
    HMODULE module_ = nullptr;
};

}  // namespace ps::spool
