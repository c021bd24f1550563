// The UI resource library (dialog templates, texts) and the picture library, chosen by the language.
#pragma once

#include <array>
#include <string>

#include "base/types.h"

namespace driverui {

// The four names tried for a resource library ending ("enus.dll"), in order: stem + ending, stem + "ui" +
// ending without its last six characters + ".dll", stem + "enus.dll", stem + "zhcn.dll"; each in the
// library's own folder (ending with its separator).
std::array<std::u16string, 4> UiResourceCandidates(std::u16string_view folder, std::u16string_view ending);

// Loads the first candidate for the driver name's language into `library` (null when none loads) and
// makes it the module-wide reference. Always 0.
int LoadUiResourceLibrary(const WCHAR* name, HMODULE& library);

// The picture library "<folder><stem>ResBmp.dll"; null when it does not load.
HMODULE LoadPictureLibrary();

// This library's own folder as a Windows path, with its trailing separator.
std::u16string OwnFolder();

}  // namespace driverui
