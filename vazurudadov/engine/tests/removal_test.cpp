// The removal routines on the sample multi-function package in a fresh root: device nodes by prefix,
// registry trees and class entries, the engine's registry matches and the self-deleting script's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/text.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "registry/registry.h"
#include "setup/removal.h"
#include "setup/setup_cfg.h"
#include "setup/uninstall_engine.h"
#include "setup_fixture.h"

namespace {

// Fills a fresh root with device nodes and registry keys, runs a removal routine and checks what
// is left as well as what is gone. The Removal fixture adds five nodes: three USBPRINT ones, of
// which one belongs to another maker, and two USB ones. nodeIds, keyExists and makeKey read or
// build the state around the calls. Near misses, such as a generic driver whose name begins with a
// model's, are set up next to the real targets, so a match that is too wide fails. The script test
// compares text only and needs no fixture.
constexpr GUID kImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

// The nodes' ids, upper-cased (the registry keeps the first spelling of a shared key level) and sorted.
std::vector<std::u16string> nodeIds()
{
    std::vector<std::u16string> ids;
    for (const auto& node : ps::device::deviceNodes()) ids.push_back(ps::upperCase(node.instanceId));
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool keyExists(HKEY root, const std::u16string& path)
{
    // Any failure to open counts as absent, not only a missing key.
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Creates missing parent keys on the way and opens a key that is already there. Without a
// description no DriverDesc is written.
void makeKey(HKEY root, const std::u16string& path, const char16_t* description = nullptr)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    if (description) {
        std::u16string text(description);
        // The size is in bytes and includes the terminator: "VEXO KRM7300DW" has 14 characters, so
        // (14 + 1) * 2 = 30.
        RegSetValueExW(key, u"DriverDesc", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    }
    RegCloseKey(key);
}

class Removal : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the nodes are added to the root it prepares.
        PackageRoot::SetUp();
        // The first id is partly in lower case to test the case-blind match. The third has the
        // model's name after another maker's prefix and must survive each model removal.
        for (const char16_t* id : {u"usbprint\\vexokrm7300dw\\7&1&0&USB001", u"USBPRINT\\VEXOKRM7300ADN\\7&2&0&USB002",
                                   u"USBPRINT\\OTHERKRM7300DW\\1"})
            ASSERT_TRUE(ps::device::addNode({id, GUID_DEVCLASS_PRINTER, {}, 0x0, 0}));
        // The scanner is the only node of the image class, and DeleteScannerDevices is expected to
        // take this one alone.
        ASSERT_TRUE(ps::device::addNode({u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2", kImageClass, {}, 0x0, 0}));
        ASSERT_TRUE(ps::device::addNode({u"USB\\VID_3E1A&PID_7A3C\\5&1", GUID_DEVCLASS_PRINTER, {}, 0x0, 0}));
    }
};

TEST_F(Removal, DeviceNodesGoByTheirFlagPrefixLetterCaseIgnored)
{
    struct Case {
        const char* name;
        // A function pointer, so that printer and scanner routines share one table.
        int (*routine)(std::u16string_view);
        const char16_t* key;
        // 0 for a removal that ran, 2 for a model the package has no flag for; in that case no
        // node may go.
        int result;
        std::vector<std::u16string> left;
    } cases[] = {
        {"one model", ps::setup::DeleteDevices, u"VEXO KRM7300DW", 0,
         {u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2", u"USB\\VID_3E1A&PID_7A3C\\5&1", u"USBPRINT\\OTHERKRM7300DW\\1",
          u"USBPRINT\\VEXOKRM7300ADN\\7&2&0&USB002"}},
        {"every model", ps::setup::DeleteDevices, u"", 0,
         {u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2", u"USB\\VID_3E1A&PID_7A3C\\5&1", u"USBPRINT\\OTHERKRM7300DW\\1"}},
        {"a model without a flag", ps::setup::DeleteDevices, u"VEXO KRM9999", 2,
         {u"USB\\VID_3E1A&PID_6B2F&MI_01\\6&2", u"USB\\VID_3E1A&PID_7A3C\\5&1", u"USBPRINT\\OTHERKRM7300DW\\1",
          u"USBPRINT\\VEXOKRM7300ADN\\7&2&0&USB002", u"usbprint\\vexokrm7300dw\\7&1&0&USB001"}},
        {"the scanner", ps::setup::DeleteScannerDevices, u"", 0,
         {u"USB\\VID_3E1A&PID_7A3C\\5&1", u"USBPRINT\\OTHERKRM7300DW\\1", u"USBPRINT\\VEXOKRM7300ADN\\7&2&0&USB002",
          u"usbprint\\vexokrm7300dw\\7&1&0&USB001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back the nodes the previous case removed: the third case expects all five after
        // the second has deleted two.
        SetUp();
        // Empties the log, so the message looked for below can only come from this case.
        ps::debug::clear();
        EXPECT_EQ(c.routine(c.key), c.result);
        std::vector<std::u16string> expected;
        for (const auto& id : c.left) expected.push_back(ps::upperCase(id));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(nodeIds(), expected);
        if (c.result == 2) EXPECT_NE(ps::debug::contents().find("atchDrvHID is NULL_CONTEXT"), std::string::npos);
    }
}

TEST_F(Removal, ABusyNodeAsksForARestartAndUsbTableDevicesAreUninstalled)
{
    // The final true makes the node busy, which is what turns its answer from "success" into
    // "reboot".
    ASSERT_TRUE(ps::device::addNode({u"USBPRINT\\VEXOKRM7300DW\\9", GUID_DEVCLASS_PRINTER, {}, 0x0, 0, true}));
    // The enumerator limits the set to USBPRINT nodes, so the two USB ones give no answer below.
    // With no class given, DIGCF_ALLCLASSES is needed.
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, u"USBPRINT", nullptr, DIGCF_ALLCLASSES);
    std::vector<std::u16string> answers;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and refuses the structure if it isn't set.
    device.cbSize = sizeof device;
    // The index simply goes up although nodes are removed on the way: removal doesn't shift the
    // members of the set. All four answers are expected, so a skipped node would show.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        WCHAR id[200] = {};
        // The id is read before the removal, while the node is still there to be asked.
        SetupDiGetDeviceInstanceIdW(set, &device, id, 200, nullptr);
        answers.push_back(ps::upperCase(ps::wview(id)) + u" " + ps::setup::RemoveDeviceNode(set, &device));
    }
    SetupDiDestroyDeviceInfoList(set);
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::u16string>{u"USBPRINT\\OTHERKRM7300DW\\1 success",
                                                    u"USBPRINT\\VEXOKRM7300ADN\\7&2&0&USB002 success",
                                                    u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001 success",
                                                    u"USBPRINT\\VEXOKRM7300DW\\9 reboot"}));

    // The USB table names both of the package's devices (every function of them); another maker's stays.
    ASSERT_TRUE(ps::device::addNode({u"USB\\VID_1234&PID_0001\\1", GUID_DEVCLASS_PRINTER, {}, 0x0, 0}));
    // The 1 is not a count, as two USB devices go in this call.
    EXPECT_EQ(ps::setup::UninstallUsbPrintDevices(), 1);
    EXPECT_EQ(nodeIds(), std::vector<std::u16string>{u"USB\\VID_1234&PID_0001\\1"});
}

TEST_F(Removal, RegistryTreesAndScannerEntries)
{
    // The same class GUID as kImageClass, written as a registry path.
    const std::u16string cls = u"SYSTEM\\ControlSet001\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
    makeKey(HKEY_LOCAL_MACHINE, cls + u"\\0000", u"VEXO KRM7300DW Scanner");
    // Nested subkeys, because a plain key delete refuses a key that still has children; the entry
    // must go with its whole tree.
    makeKey(HKEY_LOCAL_MACHINE, cls + u"\\0000\\DeviceData\\Deeper");
    makeKey(HKEY_LOCAL_MACHINE, cls + u"\\0001", u"Another Scanner");
    makeKey(HKEY_LOCAL_MACHINE, cls + u"\\0002", u"VEXO KRM7300DW Scanner");
    // The model's name is enough to match "VEXO KRM7300DW Scanner". The second match, 0002, lies
    // behind a deleted and a kept entry, so a walk that loses its place after a delete would miss
    // it.
    ps::setup::DeleteScannerElement(cls, u"VEXO KRM7300DW");
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, cls + u"\\0000"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, cls + u"\\0002"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, cls + u"\\0001"));

    ps::setup::DeleteRegistryTree(cls);
    // Everything below the key is deleted, but the key itself stays.
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, cls));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, cls + u"\\0001"));

    // Printer-class drivers: the models and the fax form; another maker's entry stays.
    const std::u16string printers = u"System\\CurrentControlSet\\Control\\Class\\{4D36E979-E325-11CE-BFC1-08002BE10318}";
    makeKey(HKEY_LOCAL_MACHINE, printers + u"\\0000", u"VEXO KRM7300DW");
    makeKey(HKEY_LOCAL_MACHINE, printers + u"\\0001", u"VEXO KRM7300DW Fax");
    makeKey(HKEY_LOCAL_MACHINE, printers + u"\\0002", u"VEXO KRM7300DW (generic)");
    // Again 1 for two deleted entries. "VEXO KRM7300DW (generic)" stays although it begins with
    // the model's name, so a prefix match would be too wide here.
    EXPECT_EQ(ps::setup::DeletePrinterClassDrivers(), 1);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, printers + u"\\0000"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, printers + u"\\0001"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, printers + u"\\0002"));
}

TEST_F(Removal, OnlyThePackagesOwnDriverAndQueueKeysGo)
{
    const auto models = ps::setup::ReadModels();
    const std::u16string drivers = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\";
    const std::u16string queues = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
    // A queue goes if its driver is the package's, or, with no driver value, by its name, as
    // "(copy 1)" shows. The last row contains the model's name too, but its driver is a different
    // one, so it stays.
    struct Case {
        std::u16string key;
        const char16_t* driver;  // the queue's "Printer Driver", or null for none
        bool stays;
    } cases[] = {
        {drivers + u"VEXO KRM7300DW", nullptr, false},
        {drivers + u"VEXO KRM7300DW generic", nullptr, true},
        {queues + u"VEXO KRM7300DW", u"VEXO KRM7300DW", false},
        {queues + u"VEXO KRM7300DW (copy 1)", nullptr, false},
        {queues + u"Office VEXO KRM7300DW (generic)", u"VEXO KRM7300DW generic", true},
    };
    // Creates all keys before either routine runs, so targets and near misses lie side by side.
    for (const auto& c : cases) {
        makeKey(HKEY_LOCAL_MACHINE, c.key);
        if (c.driver) {
            HKEY key = nullptr;
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.key.c_str(), 0, KEY_ALL_ACCESS, &key);
            std::u16string text(c.driver);
            RegSetValueExW(key, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
            RegCloseKey(key);
            // Gives the queue a subkey, so its removal has to take a tree and not just one key.
            makeKey(HKEY_LOCAL_MACHINE, c.key + u"\\PrinterDriverData");
        }
    }
    // The driver keys and the queue keys have a routine each; both must have run before the check
    // below, which covers both kinds.
    ps::setup::DeleteV3DriverKeys(models);
    ps::setup::DeletePrinterKeys(models);
    for (const auto& c : cases) EXPECT_EQ(keyExists(HKEY_LOCAL_MACHINE, c.key), c.stays) << ps::to_utf8(c.key);
}

TEST(SelfDeleteScript, FourLinesWithLineFeedsAndNoFinalBreak)
{
    // A running program can't be deleted, so the script tries again until setup.exe is gone and
    // only then deletes itself. Both paths are quoted because they may hold spaces, and the
    // accented folder name checks the conversion from UTF-16 to bytes.
    EXPECT_EQ(ps::setup::selfDeleteScriptText(u"C:\\Windows\\System32\\VEXO\\Ünïnstall\\setup.exe", u"C:\\Temp\\DelSelf.bat"),
              ":pepeat \n del \"C:\\Windows\\System32\\VEXO\\Ünïnstall\\setup.exe\" \n"
              " if exist \"C:\\Windows\\System32\\VEXO\\Ünïnstall\\setup.exe\" goto pepeat \n del \"C:\\Temp\\DelSelf.bat\"");
}

}  // namespace
