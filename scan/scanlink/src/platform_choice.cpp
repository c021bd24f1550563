// The platform choice of ScanLink_Open: configuration keys, the registry's "Save Images", and which
// scanner class the switches select.
#include "platform_choice.h"

#include <algorithm>
#include <string>

#include "ct_scanner.h"
#include "debug_print.h"
#include "platform_c/scanner_c.h"
#include "platform_k/scanner_k.h"
#include "platform_l/scanner_l.h"
#include "platform_n/scanner_n.h"
#include "registry/registry.h"
#include "settings.h"
#include "switches.h"

namespace scanlink {
namespace {

// The output-source switches both opens read.
void readOutputSource(const Config& config)
{
    // The switch is only ever raised here, so a key missing from a later configuration does not
    // take it back.
    if (config.flag(u"TWAIN", u"HasOutputSourceData")) {
        g_bOutputSourceData = true;
    } else {
        DebugPrintA("LLD::IsOutputSourceData = false");
    }
    // Tests the global and not the key, so the path is read again even if an earlier open raised
    // the switch.
    if (!g_bOutputSourceData) return;
    // Emptied first, so that without the key no path from an earlier read remains.
    g_strTmpPath[0] = 0;
    std::u16string path = config.text(u"TWAIN", u"OutputTmpPath");
    if (!path.empty()) {
        std::copy(path.begin(), path.end(), g_strTmpPath);
        g_strTmpPath[path.size()] = 0;
    }
    DebugPrintA("LLD::IsOutputSourceData = %d, g_strTmpPath=%s", g_bOutputSourceData ? 1 : 0,
                utf8(g_strTmpPath).c_str());
}

// "Save Images" under the key [TWAIN] "Registry" names: present and not "0" keeps page files.
void readKeepImageFiles(const Config& config) { g_bKeepImageFiles = registrySaveImages(config); }

}  // namespace

// A key or value that cannot be read gives false, and so does a value of more than 256 bytes,
// because the query then fails.
bool registrySaveImages(const Config& config)
{
    std::u16string keyName = config.text(u"TWAIN", u"Registry");
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    bool set = false;
    BYTE value[258] = {};
    DWORD size = 256, type = 0;
    if (RegQueryValueExW(key, u"Save Images", nullptr, &type, value, &size) == ERROR_SUCCESS) {
        size = std::min<DWORD>(size, 256);
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // size counts bytes, two to a character. A "0" stored with its terminator has 4 bytes
            // and gives two characters; the trailing zero must go before the comparison, or "0"
            // would count as set.
            std::u16string text(reinterpret_cast<const char16_t*>(value), size / 2);
            while (!text.empty() && text.back() == 0) text.pop_back();
            set = text != u"0";
        } else {
            // Values of other types are compared byte by byte as narrow text, so only the single
            // character 0 turns the setting off.
            std::string text(reinterpret_cast<char*>(value), size);
            while (!text.empty() && text.back() == 0) text.pop_back();
            set = text != "0";
        }
    }
    RegCloseKey(key);
    return set;
}

void readOpenSettings()
{
    WCHAR iniPath[260];
    GetIniPath(iniPath);
    DebugPrintA("iniPath = %s, g_twainFolder = %s", utf8(iniPath).c_str(), utf8(g_twainFolder).c_str());
    Config config(iniPath);
    // The platforms exclude each other within one call, L before K before N, and the RGB variant
    // is looked up only under L. Platform C's switch is not touched here. The switches are raised
    // but never lowered, so those of an earlier call stay in force.
    if (config.flag(u"TWAIN", modelKey(u"IsPlatformL(%s)"))) {
        g_bIsPlatformL = true;
        DebugPrintA("ScanLink_Open: g_bIsPlatformL = TRUE");
        if (config.flag(u"TWAIN", modelKey(u"IsPlatformL_RGB(%s)"))) {
            g_bIsPlatformL_RGB = true;
            DebugPrintA("ScanLink_Open: g_bIsPlatformL_RGB = TRUE");
        }
    } else if (config.flag(u"TWAIN", modelKey(u"IsPlatformK(%s)"))) {
        g_bIsPlatformK = true;
        DebugPrintA("ScanLink_Open: g_bIsPlatformK = TRUE");
    } else if (config.flag(u"TWAIN", modelKey(u"IsPlatformN(%s)"))) {
        g_bIsPlatformN = true;
        DebugPrintA("ScanLink_Open: g_bIsPlatformN = TRUE");
    }
    // The device layer's page-file modes (Ambit, Lumo A3) follow these switches when it is built.
    if (config.flag(u"TWAIN", u"IsAmbit")) {
        g_bIsAmbit = true;
        DebugPrintA("ScanLink_Open: g_bIsAmbit = TRUE");
    }
    if (config.flag(u"TWAIN", u"IsQT4410")) {
        // This model implies the Ambit switch, whether or not "IsAmbit" is present.
        g_bQT4410 = true;
        g_bIsAmbit = true;
        DebugPrintA("ScanLink_Open: g_bQT4410 = TRUE, g_bIsAmbit = TRUE");
    }
    if (config.flag(u"TWAIN", u"HasHalftone")) DebugPrintA("ScanLink_Open: HasHalftone = TRUE");
    if (config.flag(u"TWAIN", u"IsLumoA3")) {
        g_bIsLumoA3 = true;
        DebugPrintA("ScanLink_Open: g_bIsLumoA3 = TRUE");
    }
    if (config.flag(u"TWAIN", u"IsSafe20")) g_bSafe20 = true;
    // -1 stands for a missing key and leaves the value from before; the threshold below works the
    // same way.
    if (int32_t gamma = config.integer(u"TWAIN", u"DefaultGamma", -1); gamma != -1) g_nDefaultGamma = gamma;
    DebugPrintA("ScanLink ====== DefaultGamma == %d", g_nDefaultGamma);
    if (int32_t threshold = config.integer(u"TWAIN", u"DefaultThreshold", -1); threshold != -1)
        g_nDefaultThreshold = threshold;
    DebugPrintA("ScanLink ====== DefaultThreshold == %d", g_nDefaultThreshold);
    if (config.flag(u"TWAIN", u"HasIDCardScanNoImageProcess")) DebugPrintA("ScanLink_Open: g_bIDCardScan = TRUE");
    readKeepImageFiles(config);
    if (config.flag(u"TWAIN", u"IsQuillo")) {
        g_bQuillo = true;
        DebugPrintA("ScanLink_Open: g_bQuillo = TRUE");
    }
    DebugPrintA("LLD::g_bIsPlatformN = %d", g_bIsPlatformN ? 1 : 0);
    readOutputSource(config);
}

// Raises no platform switch and leaves gamma, threshold and the page-file setting as they are. The
// configuration comes from Config::find, not from the path GetIniPath gives.
void readPlatformNSettings()
{
    Config config = Config::find();
    if (config.flag(u"TWAIN", u"IsSafe20")) g_bSafe20 = true;
    if (config.flag(u"TWAIN", u"IsQuillo")) {
        g_bQuillo = true;
        DebugPrintA("ScanLink_Open: g_bQuillo = TRUE");
    }
    readOutputSource(config);
}

// The scanner class of the switches; without a platform switch it is the default platform.
std::unique_ptr<IScanner> makeScanner()
{
    // The order decides when several switches are up, which can happen after more than one open: L
    // wins over K, K over N, and C counts only if none of those is set. With K and N both raised,
    // the second test fails and the third returns K.
    if (g_bIsPlatformL) return makeScanner(Platform::L);
    if (!g_bIsPlatformK && g_bIsPlatformN) return makeScanner(Platform::N);
    if (g_bIsPlatformK) return makeScanner(Platform::K);
    if (g_bIsPlatformC) return makeScanner(Platform::C);
    return std::make_unique<CTScanner>();
}

std::unique_ptr<IScanner> makeScanner(Platform platform)
{
    // Ignores the global switches. Whatever is not C, K or L ends as N, so a platform added to the
    // enum needs its own line here.
    if (platform == Platform::C) return std::make_unique<CTScanner_C>();
    if (platform == Platform::K) return std::make_unique<CTScanner_K>();
    if (platform == Platform::L) return std::make_unique<CTScanner_L>();
    return std::make_unique<CTScanner_N>();
}

}  // namespace scanlink
