// What setup derives from its package configuration directly: the language library's path, the copy
// kept for the uninstaller, and three switches.
#include <cstdlib>

#include "base/debug.h"
#include "base/text.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/file_copy.h"
#include "setup/paths.h"
#include "setup/product_keys.h"
#include "setup/setup_cfg.h"

namespace ps::setup {

std::u16string GetSetupDllPath(std::u16string_view key)
{
    return packageFolder() + replaceSystembit(cfgTextByKey(cfg::kSetupDll, key));
}

void CopySetupCFGToSystemDir()
{
    std::u16string source = joinPath(packageFolder(), u"Setup\\SetupCFG.xml");
    copyFileWithRetry(source, joinPath(uninstallerFolder(), u"SetupCFG.xml"));
}

int IsPrinterType1700()
{
    if (cfgText(cfg::kPrinterType) != u"1700") return 0;
    OutputDebugStringW(u"PRINTERTYPE -> 1700");
    return 1;
}

int GetWPAMode()
{
    // Read as a decimal number the way the C library reads one: leading digits, anything after ignored.
    int mode = std::atoi(to_utf8(cfgText(cfg::kWpaMode)).c_str());
    return mode == 0 ? 14 : mode;
}

int IsSupport5G()
{
    if (cfgText(cfg::kWifiSupport) != u"5G") return 0;
    OutputDebugStringW(u"This Package Support 5G");
    return 1;
}

}  // namespace ps::setup
