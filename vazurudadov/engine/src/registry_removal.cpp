// Registry entries of the package: printer- and still-image-class driver keys, trees below a key and
// the product's key chain.
#include <string>
#include <vector>

#include "base/text.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/paths.h"
#include "setup/registry_text.h"
#include "setup/removal.h"
#include "setup/results.h"
#include "setup/setup_cfg.h"
#include "registry_keys.h"

namespace ps::setup {

namespace {

constexpr char16_t kPrinterClass[] = u"System\\CurrentControlSet\\Control\\Class\\{4D36E979-E325-11CE-BFC1-08002BE10318}";

// The subkeys of an HKLM key whose "DriverDesc" is one of the names.
std::vector<std::u16string> keysDescribedAs(HKEY parent, const std::vector<std::u16string>& descriptions)
{
    std::vector<std::u16string> found;
    for (const auto& name : subkeyNames(parent)) {
        Key entry;
        if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &entry.handle) != ERROR_SUCCESS) continue;
        auto description = readText(entry.handle, u"DriverDesc");
        if (!description) continue;
        for (const auto& wanted : descriptions)
            if (!wanted.empty() && *description == wanted) {
                found.push_back(name);
                break;
            }
    }
    return found;
}

// Clears every subkey below the open key, depth first.
void clearTree(HKEY key)
{
    for (;;) {
        std::vector<std::u16string> names = subkeyNames(key);
        bool removed = false;
        for (const auto& name : names) {
            Key child;
            if (RegOpenKeyExW(key, name.c_str(), 0, KEY_ALL_ACCESS, &child.handle) != ERROR_SUCCESS) continue;
            clearTree(child.handle);
            RegCloseKey(child.handle);
            child.handle = nullptr;
            removed = RegDeleteKeyW(key, name.c_str()) == ERROR_SUCCESS || removed;
        }
        if (!removed) return;
    }
}

}  // namespace

LSTATUS deleteKeyTree(HKEY parent, std::u16string_view path)
{
    std::u16string name(path);
    {
        Key key;
        if (LSTATUS status = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key.handle); status != ERROR_SUCCESS)
            return status;
        clearTree(key.handle);
    }
    return RegDeleteKeyW(parent, name.c_str());
}

int DeletePrinterClassDrivers()
{
    std::vector<CfgRecord> models;
    CfgGetList(cfg::kModelInfo, u"type", models);
    std::vector<std::u16string> names;
    for (const auto& model : models) {
        names.emplace_back(ps::wview(model.text));
        // The fax form of a model: the fax queue text the package names for it.
        names.push_back(cfgTextByKey(cfg::kFaxQueue, ps::wview(model.text)));
    }
    Key printers;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrinterClass, 0, KEY_ALL_ACCESS, &printers.handle) != ERROR_SUCCESS) return 1;
    for (const auto& name : keysDescribedAs(printers.handle, names)) deleteKeyTree(printers.handle, name);
    return 1;
}

void DeleteScannerElement(std::u16string_view classKeyPath, std::u16string_view scannerKey)
{
    std::u16string element = cfgTextByKey(cfg::kScannerElement, scannerKey);
    if (element.empty()) return;
    Key scanners;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(classKeyPath).c_str(), 0, KEY_ALL_ACCESS, &scanners.handle) !=
        ERROR_SUCCESS)
        return;
    for (const auto& name : keysDescribedAs(scanners.handle, {element})) {
        if (RegDeleteKeyW(scanners.handle, name.c_str()) == ERROR_SUCCESS) continue;
        // A key with subkeys: they go first, depth first, then the key.
        DeleteRegistryTree(std::u16string(classKeyPath) + u"\\" + name);
        RegDeleteKeyW(scanners.handle, name.c_str());
    }
}

void DeleteRegistryTree(std::u16string_view keyPath)
{
    Key key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(keyPath).c_str(), 0, KEY_ALL_ACCESS, &key.handle) != ERROR_SUCCESS)
        return;
    clearTree(key.handle);
}

int DeleteProductKeys()
{
    std::vector<std::u16string> dirs = cfgListTexts(cfg::kFolderDir);
    std::u16string chain = joinPath(u"", dirs);
    while (!chain.empty() && chain.front() == u'\\') chain.erase(0, 1);
    if (chain.empty()) return kSystemCallFailed;
    bool found = false;
    for (std::u16string base : {u"SOFTWARE", u"SOFTWARE\\Wow6432Node"}) {
        // The product's own key, then each level above it that it leaves empty.
        for (std::u16string key = chain; !key.empty(); key = std::u16string(folderPart(key))) {
            LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, (base + u"\\" + key).c_str());
            if (key == chain) found = found || status == ERROR_SUCCESS;
            if (status != ERROR_SUCCESS) break;
        }
    }
    return found ? kDone : kSystemCallFailed;
}

}  // namespace ps::setup
