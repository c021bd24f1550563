// The product keys and the uninstall entry: value order and sets, the bytes of every text, and the
// 32-bit Windows branch.
#include <gtest/gtest.h>

#include <vector>

#include "base/text.h"
#include "registry/registry.h"
#include "setup/product_keys.h"
#include "setup/registry_text.h"
#include "nls/locale.h"
#include "setup_fixture.h"

using namespace ps::setup;
using setup_test::PackageRoot;

namespace {

// The value names of a key in the registry's order, and the raw bytes of one value.
std::vector<std::u16string> valueNames(const std::u16string& path)
{
    // A missing key and a key without values both give an empty list; subkeys aren't listed.
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        // Set anew on each pass because RegEnumValueW overwrites it: it goes in as the buffer's
        // size in characters and comes back as the name's length without the terminator.
        DWORD size = 256;
        if (RegEnumValueW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

std::u16string rawText(const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    // The bracketed markers keep a missing key or value apart from an existing empty one, which
    // gives u"", and they show up readably in a failed compare.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    BYTE data[4096];
    DWORD type = 0, size = sizeof data;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, data, &size);
    // Closed before the status is judged, so both ways out below leave no handle open.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return u"<no text>";
    // size counts bytes. "English" stored bare is 14 bytes and gives 7 characters; with a stored
    // terminator it would be 16 bytes and 8 characters, and the compare would fail. The tests
    // thereby also fix that texts are written without a terminator.
    return std::u16string(reinterpret_cast<const char16_t*>(data), size / 2);  // every byte, no terminator cut
}

}  // namespace

TEST_F(PackageRoot, ProductKeysOfTwoModels)
{
    for (auto model : {u"VEXO KRM7300ADN", u"VEXO KRM7300DW"})
        ASSERT_EQ(WriteProductKeys(u"123456", model, u"English", u"enus", u""), 0);
    const std::u16string key = u"Software\\VEXO KRM7300DW";
    // Comparing whole vectors checks the set and the order at once, so a value added to the key
    // has to be added here too.
    EXPECT_EQ(valueNames(key), (std::vector<std::u16string>{u"IP", u"IP TIME", u"Language", u"StatusMonitor", u"Suffix", u"Type"}));
    EXPECT_EQ(rawText(key, u"IP"), u"");  // exists, empty
    EXPECT_EQ(rawText(key, u"Language"), u"English");
    EXPECT_EQ(rawText(key, u"IP TIME"), u"123456");
    // The type depends on the model: DW is a multi-function device, ADN below a plain printer.
    EXPECT_EQ(rawText(key, u"Type"), u"MFP");
    EXPECT_EQ(rawText(u"Software\\VEXO KRM7300ADN", u"Type"), u"Printer");
    // The path holds the name of the user running the test, so it is put together here and not
    // written out.
    const std::u16string user = u"C:\\Users\\" + ps::fs::userName();
    EXPECT_EQ(rawText(key, u"StatusMonitor"), user + u"\\AppData\\Roaming\\Tavrin\\VEXO");
    // Each of these subkeys holds a value with the subkey's own name.
    for (auto sub : {u"Printer", u"Scanner", u"Scantool"})
        EXPECT_EQ(rawText(key + u"\\" + sub, sub), u"C:\\Program Files") << ps::to_utf8(sub);
    // Under Wow6432Node the three program folders are values of the model key itself, and the
    // address, time, type and status monitor values are absent.
    EXPECT_EQ(valueNames(u"SOFTWARE\\Wow6432Node\\VEXO KRM7300DW"),
              (std::vector<std::u16string>{u"Language", u"Printer", u"Scanner", u"Scantool", u"Suffix"}));
}

TEST_F(PackageRoot, ThirtyTwoBitWindowsWritesNoWowKeyAndEmptyPublisherRepeatsTheBrand)
{
    usePackage("printer");
    // Has to be set before WriteProductKeys, which decides by the native architecture whether to
    // write the Wow6432Node key.
    ps::sysinfo::overrideNativeArchitecture(PROCESSOR_ARCHITECTURE_INTEL);
    ASSERT_EQ(WriteProductKeys(u"1", u"VEXO KRM7300ADN", u"English", u"enus", u"192.168.0.9"), 0);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node\\VEXO KRM7300ADN", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Only the end is compared, as the start depends on the user. With a publisher the last folder
    // is that name, as in "Tavrin\\VEXO" above.
    EXPECT_TRUE(rawText(u"Software\\VEXO KRM7300ADN", u"StatusMonitor").ends_with(u"\\Tavrin\\Tavrin"));
    EXPECT_EQ(rawText(u"Software\\VEXO KRM7300ADN", u"IP"), u"192.168.0.9");
}

TEST_F(PackageRoot, UninstallEntry)
{
    ASSERT_EQ(WriteInstallInfo(u"VEXO KRM7300 Series"), 0);
    // The text given to WriteInstallInfo becomes the name of the key as well as DisplayName.
    const std::u16string key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEXO KRM7300 Series";
    EXPECT_EQ(rawText(key, u"DisplayName"), u"VEXO KRM7300 Series");
    EXPECT_EQ(rawText(key, u"DisplayIcon"), u"C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\uninstall.ico");
    EXPECT_EQ(rawText(key, u"URLInfoAbout"), u"https://vexo.example.com/support");
    EXPECT_EQ(rawText(key, u"DisplayVersion"), u"2.4.1.7");
    EXPECT_EQ(rawText(key, u"Publisher"), u"VEXO Imaging");
    // The quotes enclose the program path only; the switch stays outside them, or it would be read
    // as part of the file name.
    EXPECT_EQ(rawText(key, u"UninstallString"), u"\"C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall\\setup.exe\" -uninstall");

    // No uninstaller in the package: the entry ends with the uisname folder; built-in maker names.
    usePackage("printer");
    std::filesystem::remove(host(u"D:\\pkg\\Setup\\setup.exe"));
    ASSERT_EQ(WriteInstallInfo(u"Printer Only"), 0);
    const std::u16string other = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Printer Only";
    EXPECT_EQ(rawText(other, u"UninstallString"), u"C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall");
    EXPECT_EQ(rawText(other, u"URLInfoAbout"), u"https://www.example.com/");
    ps::nls::setUserUiLanguage(0x0404);  // Traditional_Chinese: the English name
    ASSERT_EQ(WriteInstallInfo(u"Printer Only"), 0);
    EXPECT_EQ(rawText(other, u"Publisher"), u"VEXO");
    // 0x0804 is Simplified Chinese. It shares its primary language with 0x0404, so the choice of
    // name has to look at the whole id and not just at the primary part.
    ps::nls::setUserUiLanguage(0x0804);
    ASSERT_EQ(WriteInstallInfo(u"Printer Only"), 0);
    EXPECT_EQ(rawText(other, u"Publisher"), u"VEXO 公司");
    // Takes the language override away again, so it doesn't carry on past this test.
    ps::nls::setUserUiLanguage(std::nullopt);
}

TEST_F(PackageRoot, InstalledLanguageAndRunValue)
{
    // A known text, to show that a failed read leaves the caller's string alone.
    std::u16string language = u"untouched";
    EXPECT_EQ(ReadInstalledLanguage(language), 3);
    EXPECT_EQ(language, u"untouched");
    ASSERT_EQ(WriteProductKeys(u"1", u"VEXO KRM7300DW", u"Arabic", u"ar", u""), 0);
    EXPECT_EQ(ReadInstalledLanguage(language), 0);
    EXPECT_EQ(language, u"Arabic");

    // The command comes first and the value name second. The path has spaces, so its quotes must
    // reach the registry unchanged.
    EXPECT_EQ(AddRunValue(u"\"C:\\Program Files\\VEXO\\krm7300\\RelayWatch.exe\" -hide", u"VEXO RelayWatch"), 0);
    EXPECT_EQ(rawText(u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", u"VEXO RelayWatch"),
              u"\"C:\\Program Files\\VEXO\\krm7300\\RelayWatch.exe\" -hide");
}
