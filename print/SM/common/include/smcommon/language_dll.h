// The language resource library of the status programs, and the folder they and their libraries
// are installed in.
#pragma once

#include <string>

#include "base/types.h"

// The running program's folder with its closing backslash; empty when its path names no folder.
std::u16string ProgramFolder();

// The full path of the resource library for the user's UI language, into 260 units: the program's
// folder, "StatusWatch", the language's suffix ("enus" when it has none) and ".dll".
void ChooseLanguageDll(LPWSTR path);
