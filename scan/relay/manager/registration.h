// The manager's "-INS" and "-UNI": the push-scan registration library's standard entry points.
#pragma once

#include <string_view>

namespace scanrelay {

// Loads <module folder><File Prefix>Vindle.dll, calls DllRegisterServer (or DllUnregisterServer) when
// it is there, unloads it and logs "Scan Manager:ins out\n" (or "...:uni out\n"). Nothing the library
// answers is used; a library that can't be loaded does nothing.
void RunRegistration(std::u16string_view moduleFolder, std::u16string_view prefix, bool unregister);

}  // namespace scanrelay
