// Public and private defaults: the golden public bytes, the paper by country, the resource texts, the
// built-in watermark's one-time rename and the MAC address text.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "record_fixture.h"

namespace driverui {
namespace {

using testing::ScopedSettingsWorld;

// Reads up to the first null character, so the array must be terminated, and whatever lies behind
// the terminator goes unseen by the comparisons below.
std::u16string text(const WCHAR* field) { return std::u16string(field); }

TEST(PublicDefaults, MatchTheStoredBytesOfAnA4Record)
{
    ScopedSettingsWorld world;
    DEVMODEW dm;
    // The 0xAB pattern makes a byte that SetPublicDefaults fails to write show up as a mismatch
    // instead of passing as a lucky zero.
    std::memset(&dm, 0xAB, sizeof dm);
    ASSERT_EQ(SetPublicDefaults(&dm, nullptr), S_OK);
    // dmSpecVersion .. dmFormName's first characters, as an application reads them.
    const BYTE golden[] = {0x01, 0x04, 0x00, 0x06, 0xdc, 0x00, 0x0c, 0x15, 0x0f, 0xbf, 0x00, 0x02, 0x01, 0x00, 0x09,
                           0x00, 0x9a, 0x0b, 0x34, 0x08, 0x64, 0x00, 0x01, 0x00, 0x07, 0x00, 0x58, 0x02, 0x02, 0x00,
                           0x01, 0x00, 0x58, 0x02, 0x01, 0x00, 0x00, 0x00, 0x41, 0x00, 0x34, 0x00, 0x00, 0x00};
    // Offset 64 skips the 32 two-byte characters of dmDeviceName. The values are little-endian: dc
    // 00 is dmSize 220 and 0c 15 is dmDriverExtra 5388, together the 5608 bytes of a whole record.
    EXPECT_EQ(std::memcmp(testing::bytesOf(&dm) + 64, golden, sizeof golden), 0);
    // A null device name must still give an empty string, not leave the fill pattern in place.
    EXPECT_EQ(dm.dmDeviceName[0], u'\0');
    EXPECT_EQ(dm.dmLogPixels, 0);
    EXPECT_EQ(dm.dmDitherType, 0u);
    EXPECT_EQ(dm.dmMediaType, 1u);
}

TEST(PublicDefaults, PaperFollowsTheUsersCountry)
{
    ScopedSettingsWorld world;
    struct Case {
        std::optional<int> country;  // nullopt: cannot be read
        SHORT paper;
    };
    // The values sit on both sides of each limit: 1, 2, 50 to 59 and 500 to 599 give Letter, while
    // 3, 60, 499 and 600 give A4. A country that cannot be read also gives Letter.
    const Case cases[] = {{49, 9}, {1, 1}, {2, 1}, {50, 1}, {55, 1}, {59, 1}, {500, 1}, {599, 1},
                          {3, 9}, {60, 9}, {499, 9}, {600, 9}, {86, 9}, {std::nullopt, 1}};
    for (const Case& c : cases) {
        ps::nls::setUserCountry(c.country);
        // Written on each turn, so the flag always matches the case at hand.
        ps::nls::setCountryUnreadable(!c.country);
        DEVMODEW dm;
        SetPublicDefaults(&dm, u"Printer");
        EXPECT_EQ(dm.dmPaperSize, c.paper) << c.country.value_or(-1);
        if (c.paper == 9) {
            EXPECT_EQ(std::u16string(dm.dmFormName), u"A4");
            // Sizes are in tenths of a millimetre: 2100 is 210.0 mm, and Letter's 8.5 inches are
            // 215.9 mm, hence 2159.
            EXPECT_EQ(dm.dmPaperWidth, 2100);
            EXPECT_EQ(dm.dmPaperLength, 2970);
        } else {
            EXPECT_EQ(std::u16string(dm.dmFormName), u"Letter");
            EXPECT_EQ(dm.dmPaperWidth, 2159);
            EXPECT_EQ(dm.dmPaperLength, 2794);
        }
    }
    // The last case leaves the country unreadable, and this setting lives outside the record, so
    // it is put back here.
    ps::nls::setCountryUnreadable(false);
}

TEST(PublicDefaults, DeviceNameIsCutTo31CharactersAndNullRecordFails)
{
    ScopedSettingsWorld world;
    DEVMODEW dm;
    SetPublicDefaults(&dm, u"A printer name that is much longer than thirty-one characters");
    // dmDeviceName has 32 places; 31 characters are kept and the last place holds the terminator.
    EXPECT_EQ(text(dm.dmDeviceName), u"A printer name that is much lon");
    // The error codes differ on purpose of the check: a null public record answers E_FAIL, a null
    // private one E_PENDING.
    EXPECT_EQ(SetPublicDefaults(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(SetPrivateDefaults(nullptr, nullptr), E_PENDING);
    EXPECT_EQ(ValidatePrivate(nullptr), E_PENDING);
}

TEST(PrivateDefaults, WriteTheTableDefaultsAndSignatureLast)
{
    ScopedSettingsWorld world;
    XPSDEVMODE r = testing::defaultRecord();
    const OEMDEV& d = r.dmPrivate;
    EXPECT_EQ(std::memcmp(&d.Signature, "CIDG", 4), 0);
    EXPECT_EQ(d.ColorMode, 2);
    EXPECT_EQ(d.ScaleRadio, 100);
    EXPECT_EQ(d.PageBookletSheets, 5);
    EXPECT_EQ(d.FavoriteIndex, 26);
    EXPECT_EQ(d.GammaCorrection, 3);
    EXPECT_EQ(d.Thickness, 2);
    EXPECT_EQ(d.PrintModeType, 2);
    EXPECT_EQ(d.UseSoftFont, 1u);
    EXPECT_EQ(d.RedLevelValue, 255u);
    EXPECT_EQ(d.RedLevel, 60);
    EXPECT_EQ(d.QRNotice, 1);
    EXPECT_EQ(d.WatermarkData.PageWMSize, 54);
    EXPECT_EQ(text(d.WatermarkData.PageWMTypeface), u"Arial");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(d.CustomPaperSize[i].width, 4960);
        EXPECT_EQ(d.CustomPaperSize[i].height, 7015);
        // Names count from 1 while slots count from 0, so slot 0 is "Custom 1" and slot 19 is
        // "Custom 20".
        EXPECT_EQ(text(d.CustomPaperSize[i].name), u"Custom " + ps::to_utf16(std::to_string(i + 1)));
        EXPECT_EQ(d.CustomPaperSize[i].paperCode, 0u);
    }
    // The defaults are a valid record: repairing them changes nothing.
    XPSDEVMODE repaired = r;
    // Any default outside the range that ValidatePrivate accepts would be rewritten here and break
    // the byte comparison. A changed default therefore has to agree with the validation rules as
    // well.
    ValidatePrivate(&repaired.dmPrivate);
    EXPECT_EQ(std::memcmp(&repaired, &r, sizeof r), 0);
}

TEST(PrivateDefaults, ResourceLibraryGivesFavouriteAndWatermarkNames)
{
    ScopedSettingsWorld world;
    // Text 202 becomes the favourite's name and text 146 the watermark's; the second is longer
    // than 31 characters to force the cut.
    world.useResources({{202, u"Standard"}, {146, u"[Kein Wasserzeichen] mit einem sehr langen Namen"}});
    OEMDEV d;
    EXPECT_EQ(SetPrivateDefaults(&d, u"KRM Test"), S_OK);
    EXPECT_EQ(text(d.FavoriteName), u"Standard");
    EXPECT_EQ(text(d.WatermarkData.PageWMName), u"[Kein Wasserzeichen] mit einem ");  // 31 characters
    // text() stops at the terminator in place 31, so the place after it needs a check of its own.
    EXPECT_EQ(d.WatermarkData.PageWMName[32], u'\0');
}

TEST(PrivateDefaults, MissingLibraryAnswersOneAndNamesTheWatermarkForTheRestOfTheProcess)
{
    ScopedSettingsWorld world;
    OEMDEV d;
    // The answer 1 is S_FALSE, a success code, so a FAILED test does not notice it. The record is
    // still completed: the favourite's name is empty, the watermark gets a placeholder and the
    // signature is written.
    EXPECT_EQ(SetPrivateDefaults(&d, u"KRM Test"), 1);
    EXPECT_EQ(text(d.FavoriteName), u"");
    EXPECT_EQ(text(d.WatermarkData.PageWMName), u"id:146 missing!");
    EXPECT_EQ(d.Signature, kOemSignature);

    // Once renamed, the built-in record keeps its name even when a library loads later.
    world.useResources({{202, u"Standard"}, {146, u"Kein Wasserzeichen"}});
    EXPECT_EQ(SetPrivateDefaults(&d, u"KRM Test"), S_OK);
    EXPECT_EQ(text(d.WatermarkData.PageWMName), u"id:146 missing!");
}

TEST(PrivateDefaults, BuiltinWatermarkIsRenamedOnceUnderConcurrentDefaults)
{
    // The result depends on the built-in watermark not having been renamed yet when the threads
    // start, because a first rename sticks.
    ScopedSettingsWorld world;
    world.useResources({{146, u"Sans filigrane"}});
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector never
    // moves; no lock is needed.
    std::vector<std::u16string> names(8);
    for (size_t i = 0; i < names.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread fills its own record, which leaves the built-in watermark as the data
            // they contend for.
            OEMDEV d;
            SetPrivateDefaults(&d, u"KRM Test");
            names[i] = text(d.WatermarkData.PageWMName);
        });
    // All threads must have ended before the names are read, and destroying a thread that is still
    // joinable would end the process.
    for (auto& t : threads) t.join();
    for (const auto& n : names) EXPECT_EQ(n, u"Sans filigrane");
}

TEST(MacAddressText, FirstRealEthernetOrWirelessAdapterInListOrder)
{
    ScopedSettingsWorld world;
    struct Case {
        const char* adapters;
        std::u16string expected;
    };
    // In the first list the loopback, the virtual and the Bluetooth entries are passed over. The
    // wireless adapter then wins over the Ethernet one because it comes earlier. The address is
    // returned in upper case without colons, and the maker's name is matched with regard to case.
    const Case cases[] = {
        {"24 00:00:00:00:00:00 lo\n"
         "6 00:50:56:C0:00:01 VMware Virtual Ethernet Adapter for VMnet1\n"
         "71 11:22:33:44:55:66 Bluetooth Device (Personal Area Network)\n"
         "71 a0:b1:c2:d3:e4:f5 Intel Wireless-AC\n"
         "6 00:11:22:33:44:55 Realtek PCIe GbE\n",
         u"A0B1C2D3E4F5"},
        {"23 00:11:22:33:44:55 ppp0\n", u""},
        {"6 00:50:56:c0:00:08 vmware lower case is not the maker's spelling\n", u"005056C00008"},
    };
    for (const Case& c : cases) {
        world.useAdapters(c.adapters);
        EXPECT_EQ(ReadMacAddressText(), c.expected) << c.adapters;
    }
}

TEST(MacAddressText, UnreadableListLeavesTheTextEmptyWithADebugLine)
{
    ScopedSettingsWorld world;
    world.useAdapters("6 not-a-mac eth0\n");
    // Emptied first, so that a line found below can only come from this call.
    ps::debug::clear();
    OEMDEV d;
    SetPrivateDefaults(&d, nullptr);
    EXPECT_EQ(text(d.MacAddress), u"");
    // The message is matched letter for letter, so its spelling here has to follow the one the
    // code writes.
    EXPECT_NE(ps::debug::contents().find("Callto GetAdaptersInfo failed.\n"), std::string::npos);
    EXPECT_EQ(d.Signature, kOemSignature);
}

}  // namespace
}  // namespace driverui
