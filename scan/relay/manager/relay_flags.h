// The platform flags and adjustment defaults the manager reads from the family ini once at start.
#pragma once

#include "base/types.h"

namespace scanrelay {

struct RelayFlags {
    bool platformC = false;     // File Prefix "skv5700"
    bool lumoA3 = false;        // [TWAIN] "IsLumoA3"
    bool ambit = false;         // [TWAIN] "IsAmbit"
    bool qt4410 = false;        // [TWAIN] "IsQT4410"
    bool platformN = false;     // [TWAIN] "IsPlatformN(<File Prefix>)"
    int defaultGamma = -1;      // gamma times 10; -1 not set
    int defaultThreshold = -1;  // black-and-white threshold; -1 not set
};

// Reads every flag and default, logging each flag that is set (platform N also when it is not).
RelayFlags ReadRelayFlags(LPCWSTR iniPath);

}  // namespace scanrelay
