// Staging ScanLink into the sandbox root.
#include "staging.h"

#include "base/text.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "profile/profile.h"
#include "registry/registry.h"

namespace scanctl {
namespace {

// Places a built library inside the sandbox as an installed model would have it, and returns the
// Windows path to load. stage() makes the root, the target folder, the two copies, the ini file
// and last the registry values; the order matters, because Windows paths resolve below the root
// and the registry key's name is read back from the ini. The first failure fills `why` and stops,
// leaving earlier steps in place.
bool copyInto(const std::filesystem::path& from, const std::u16string& to, std::string& why)
{
    auto host = ps::fs::toHostPath(to);
    std::error_code ec;
    if (!host || !std::filesystem::copy_file(from, *host, std::filesystem::copy_options::overwrite_existing, ec)) {
        why = "cannot copy " + from.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::u16string> stage(const Staging& staging, std::string& why)
{
    if (!ps::fs::initRoot()) {
        why = "cannot lay out the root " + ps::fs::root().string();
        return std::nullopt;
    }
    std::u16string prefix = ps::to_utf16(staging.prefix);
    std::u16string folder = u"C:\\Windows\\System32";
    if (!staging.system32) {
        folder = u"C:\\Windows\\twain_32";
        // CreateDirectoryW makes a single level, so each parent comes before its child. Its result
        // is not checked: the call also fails when the folder exists from an earlier run.
        CreateDirectoryW(folder.c_str(), nullptr);
        folder += u"\\VEXO";
        CreateDirectoryW(folder.c_str(), nullptr);
        folder += u"\\" + ps::to_utf16(staging.model);
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    if (!copyInto(staging.lib / "lldx64.dll.so", folder + u"\\" + prefix + u"lldx64.dll.so", why) ||
        !copyInto(staging.lib / "imgTunerx64.dll.so", folder + u"\\" + prefix + u"imgTunerx64.dll.so", why))
        return std::nullopt;
    std::u16string ini = u"C:\\Windows\\" + prefix + u".ini";
    WritePrivateProfileStringW(u"TWAIN", u"File Prefix", prefix.c_str(), ini.c_str());
    for (const auto& item : staging.ini) {
        // The first '/' and the first '=' split the item: "LLD/vid=4369" writes key vid with 4369
        // in section LLD. "A=b/c" is refused, since its '=' comes before the '/'.
        size_t slash = item.find('/'), equals = item.find('=');
        if (slash == std::string::npos || equals == std::string::npos || equals < slash) {
            why = "--ini wants SECTION/KEY=VALUE, not \"" + item + "\"";
            return std::nullopt;
        }
        WritePrivateProfileStringW(ps::to_utf16(item.substr(0, slash)).c_str(),
                                   ps::to_utf16(item.substr(slash + 1, equals - slash - 1)).c_str(),
                                   ps::to_utf16(item.substr(equals + 1)).c_str(), ini.c_str());
    }
    if (!staging.reg.empty()) {
        WCHAR keyName[260];
        // Read only after the --ini items are written, so a "Registry" given in the same run
        // counts.
        GetPrivateProfileStringW(u"TWAIN", u"Registry", u"", keyName, 260, ini.c_str());
        HKEY key = nullptr;
        if (!keyName[0] || RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                           nullptr) != ERROR_SUCCESS) {
            why = "--reg needs [TWAIN] \"Registry\" to name a key";
            return std::nullopt;
        }
        for (const auto& item : staging.reg) {
            size_t equals = item.find('=');
            std::u16string name = ps::to_utf16(item.substr(0, equals));
            std::u16string data = equals == std::string::npos ? u"" : ps::to_utf16(item.substr(equals + 1));
            // A REG_SZ size is in bytes and includes the terminating null: "ab" is stored with (2
            // + 1) * 2 = 6.
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
        }
        RegCloseKey(key);
    }
    return folder + u"\\" + prefix + u"lldx64.dll";
}

}  // namespace scanctl
