// The language resource library of the status programs.
#pragma once

#include "base/types.h"

// The full path of the resource library for the user's UI language, into 260 units: the program's
// folder, "StatusWatch", the language's suffix ("enus" when it has none) and ".dll".
void ChooseLanguageDll(LPWSTR path);
