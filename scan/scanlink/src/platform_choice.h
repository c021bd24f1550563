// Reading the configuration that chooses a scanner platform, and making the scanner object.
#pragma once

#include <cstdint>
#include <memory>

#include "scanner.h"

namespace scanlink {

// Steps 1 to 6 of ScanLink_Open: the platform switches and the defaults from the configuration file
// and the registry, with their logs.
void readOpenSettings();
// The registry's "Save Images" under the key [TWAIN] "Registry" names: present and not "0".
class Config;
bool registrySaveImages(const Config& config);
// ScanLink_Open_N's reads: "IsSafe20", "IsQuillo", "HasOutputSourceData", "OutputTmpPath".
void readPlatformNSettings();

// The scanner class the switches now choose.
std::unique_ptr<IScanner> makeScanner();

enum class Platform { C, K, L, N };
std::unique_ptr<IScanner> makeScanner(Platform platform);

}  // namespace scanlink
