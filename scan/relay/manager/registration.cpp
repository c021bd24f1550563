// Registering the push-scan registration library.
#include "registration.h"

#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"
#include "module/library.h"

namespace scanrelay {

// Loads the prefixed registration library, calls its register or unregister entry point and
// unloads it, logging the same line whether or not the library or the entry was found.
void RunRegistration(std::u16string_view moduleFolder, std::u16string_view prefix, bool unregister)
{
    // Nothing is put between the parts, so moduleFolder must already end with a separator.
    std::u16string path = ps::format(u"%s%sVindle.dll", std::u16string(moduleFolder).c_str(),
                                     std::u16string(prefix).c_str());
    if (HMODULE library = LoadLibraryW(path.c_str())) {
        using Entry = HRESULT (*)();
        auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(
            GetProcAddress(library, unregister ? "DllUnregisterServer" : "DllRegisterServer")));
        if (entry) entry();
        FreeLibrary(library);
    }
    OutputDebugStringW(unregister ? u"Scan Manager:uni out\n" : u"Scan Manager:ins out\n");
}

}  // namespace scanrelay
