// The manager's platform flags from the family ini.
#include "relay_flags.h"

#include <string>

#include "base/debug.h"
#include "base/format.h"
#include "common/relay_config.h"
#include "profile/profile.h"

namespace scanrelay {

// Collects the platform flags and adjustment defaults from the ini's TWAIN section into one
// RelayFlags value, which the event decoder and the scan thread's page logic later branch on.
// Flags are read independently, so several can be set at once.
RelayFlags ReadRelayFlags(LPCWSTR iniPath)
{
    using common::relay::ReadIniFlag;
    RelayFlags flags;
    flags.platformC = common::relay::IsPlatformC(iniPath);
    if (flags.platformC) OutputDebugStringW(u"g_bIsPlatformC = TRUE");
    flags.lumoA3 = ReadIniFlag(u"TWAIN", u"IsLumoA3", iniPath);
    if (flags.lumoA3) OutputDebugStringW(u"g_bIsLumoA3 = TRUE");
    flags.ambit = ReadIniFlag(u"TWAIN", u"IsAmbit", iniPath);
    if (flags.ambit) OutputDebugStringW(u"g_bIsAmbit = TRUE");
    flags.qt4410 = ReadIniFlag(u"TWAIN", u"IsQT4410", iniPath);
    if (flags.qt4410) OutputDebugStringW(u"g_bQT4410 = TRUE");
    std::u16string prefix = common::relay::ReadIniText(u"TWAIN", u"File Prefix", iniPath);
    // The prefix is part of the key's name, so it has to be read first: prefix "skv5700" looks up
    // "IsPlatformN(skv5700)".
    flags.platformN = ReadIniFlag(u"TWAIN", ps::format(u"IsPlatformN(%s)", prefix.c_str()).c_str(), iniPath);
    OutputDebugStringW(flags.platformN ? u"IsPlatformN = TRUE" : u"IsPlatformN = FALSE");
    // The call returns an unsigned number, and the cast turns the default back into -1. A -1
    // written in the ini therefore counts as not set.
    flags.defaultGamma = static_cast<int>(GetPrivateProfileIntW(u"TWAIN", u"DefaultGamma", -1, iniPath));
    if (flags.defaultGamma != -1)
        OutputDebugStringW(ps::format(u"ScanManager ======= DefaultGamma == %d", flags.defaultGamma).c_str());
    flags.defaultThreshold = static_cast<int>(GetPrivateProfileIntW(u"TWAIN", u"DefaultThreshold", -1, iniPath));
    if (flags.defaultThreshold != -1)
        OutputDebugStringW(
            ps::format(u"ScanManager ======= DefaultThreshold== %d", flags.defaultThreshold).c_str());
    return flags;
}

}  // namespace scanrelay
