// DriverUi's exports, called the way the spooler calls them: through the library loaded by file name.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "driverui/exports.h"
#include "driverui/setting_stores.h"
#include "driverui/settings_file.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "record_fixture.h"

namespace driverui {
namespace {

// The library is loaded once for the whole suite and its handle shared through a static member,
// while each test gets a new settings root and world.
class DriverUiLibrary : public ::testing::Test {
protected:
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one fails
    // here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookup for
    // libraries loaded later.
    static void SetUpTestSuite() { module_ = dlopen(DRIVERUI_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
    static void TearDownTestSuite()
    {
        // The teardown also runs after a failed load, when there is no handle to close.
        if (module_) dlclose(module_);
    }
    void SetUp() override { ASSERT_NE(module_, nullptr) << dlerror(); }

    // Callers take F from the declaration in the header, so the pointer type follows any change
    // made there. A name that is not exported gives null, which is why tests assert the pointer
    // before calling it.
    template <class F>
    static F* entry(const char* name)
    {
        return reinterpret_cast<F*>(dlsym(module_, name));
    }

    // Declared before the world, so the root is in place while the world is built and is still
    // there when the world is destroyed.
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    static inline void* module_ = nullptr;
};

TEST_F(DriverUiLibrary, ConvertDevModeSizesAndRecords)
{
    auto convert = entry<decltype(DrvConvertDevMode)>("DrvConvertDevMode");
    ASSERT_NE(convert, nullptr);
    XPSDEVMODE in = testing::defaultRecord();

    // Larger than the 5608 bytes of a record, with 0xEE marking what a call has not written.
    std::vector<BYTE> out(6000, 0xEE);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    LONG size = 100;
    SetLastError(0);
    // A buffer that is too small is refused, but the size needed is passed back: 220 public plus
    // 5388 private bytes make 5608.
    EXPECT_FALSE(convert(nullptr, &in.dmPublic, dm, &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 5608);

    size = 200;
    EXPECT_FALSE(convert(nullptr, &in.dmPublic, dm, &size, CDM_CONVERT351));
    // The old format needs 304 bytes: 192 for the public part, as dmSize says below, and 112 of
    // driver data.
    EXPECT_EQ(size, 304);
    size = 304;
    ASSERT_TRUE(convert(nullptr, &in.dmPublic, dm, &size, CDM_CONVERT351));
    EXPECT_EQ(size, 304);
    EXPECT_EQ(dm->dmSize, 192);
    EXPECT_EQ(dm->dmSpecVersion, 0x320);
    EXPECT_EQ(dm->dmDriverVersion, 0x350);
    EXPECT_EQ(dm->dmDriverExtra, 112);
    // The driver data from byte 192 to 303 must be cleared, and the fill at byte 304 shows that
    // nothing is written past the stated size.
    for (int i = 192; i < 304; ++i) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[304], 0xEE);

    XPSDEVMODE target{};
    // The target has to hold valid sizes before the call, because CDM_CONVERT measures the output
    // by its own fields. The other device name shows that the whole record is replaced, name
    // included.
    SetPublicDefaults(&target.dmPublic, u"Other");
    size = sizeof target;
    ASSERT_TRUE(convert(nullptr, &in.dmPublic, &target.dmPublic, &size, CDM_CONVERT));
    EXPECT_EQ(size, 5608);
    EXPECT_EQ(std::memcmp(&target, &in, sizeof target), 0);
    size = 300;  // the output's own sizes do not fit
    SetLastError(0);
    EXPECT_FALSE(convert(nullptr, &in.dmPublic, &target.dmPublic, &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(convert(nullptr, &in.dmPublic, &target.dmPublic, nullptr, CDM_CONVERT));
    EXPECT_FALSE(convert(nullptr, &in.dmPublic, &target.dmPublic, &size, 3));
}

TEST_F(DriverUiLibrary, DeviceCapabilitiesIncludeTheUsersCustomPapers)
{
    auto caps = entry<decltype(DrvDeviceCapabilities)>("DrvDeviceCapabilities");
    ASSERT_NE(caps, nullptr);
    WCHAR device[] = u"VEXO KRM7300ADN Series";
    // The same field mask as in the stored public defaults, where it appears as the bytes 0f bf 00
    // 02.
    EXPECT_EQ(caps(nullptr, device, DC_FIELDS, nullptr, nullptr), 0x0200BF0Fu);
    EXPECT_EQ(caps(nullptr, device, DC_PAPERS, nullptr, nullptr), 28u);

    ASSERT_TRUE(ResetSettingsFile());
    CusPaperSettingStore store;
    // The measures are dots at 600 to the inch: 2362 dots are 99.99 mm, which DC_PAPERSIZE reports
    // below as 1000 tenths of a millimetre. Likewise 3496 dots become 1480.
    CUSTOMPAPER label{2362, 3496, {u'L'}, 0, 0, 288, 1, 2362.f, 3496.f};
    ASSERT_TRUE(store.Add(u"Label", &label, 0));

    // One buffer serves several queries, so the values read after each call belong to that call
    // alone.
    std::vector<BYTE> out(64 * 2 * 40, 0);
    ASSERT_EQ(caps(nullptr, device, DC_PAPERS, out.data(), nullptr), 29u);
    EXPECT_EQ(ps::le16(out.data() + 2), 9);
    // Codes take two bytes each. The 28 built-in papers come first, so the user's paper is at
    // index 28.
    EXPECT_EQ(ps::le16(out.data() + 2 * 28), 288);
    ASSERT_EQ(caps(nullptr, device, DC_PAPERSIZE, out.data(), nullptr), 29u);
    EXPECT_EQ(ps::le32(out.data() + 8), 2100u);      // A4
    EXPECT_EQ(ps::le32(out.data() + 12), 2970u);
    // Each size is a pair of 32-bit numbers, width before height, so paper n starts at byte 8 * n,
    // in the same order as the codes.
    EXPECT_EQ(ps::le32(out.data() + 8 * 28), 1000u);  // Label
    EXPECT_EQ(ps::le32(out.data() + 8 * 28 + 4), 1480u);
    EXPECT_EQ(caps(nullptr, device, DC_PAPERNAMES, nullptr, nullptr), 29u);
    // The user's paper is not counted as ready media, so this stays at 28 while DC_PAPERS rises to
    // 29.
    EXPECT_EQ(caps(nullptr, device, DC_MEDIAREADY, nullptr, nullptr), 28u);

    ASSERT_EQ(caps(nullptr, device, DC_BINS, out.data(), nullptr), 3u);
    EXPECT_EQ(ps::le16(out.data()), 7);
    EXPECT_EQ(ps::le16(out.data() + 2), 259);
    EXPECT_EQ(ps::le16(out.data() + 4), 4);
    // The low word is the width and the high word the length: 76.2 mm by 127.0 mm.
    EXPECT_EQ(caps(nullptr, device, DC_MINEXTENT, nullptr, nullptr), MAKELONG(762, 1270));
    EXPECT_EQ(caps(nullptr, device, DC_DUPLEX, nullptr, nullptr), 1u);
    WCHAR special[] = u"Tavrin KQP3310 Series PCL";
    // The answer depends on the device name: this model reports no duplex.
    EXPECT_EQ(caps(nullptr, special, DC_DUPLEX, nullptr, nullptr), 0u);
    EXPECT_EQ(caps(nullptr, device, DC_SIZE, nullptr, nullptr), 220u);
    EXPECT_EQ(caps(nullptr, device, DC_EXTRA, nullptr, nullptr), 5388u);
    EXPECT_EQ(caps(nullptr, device, DC_COPIES, nullptr, nullptr), 999u);
    // An unsupported capability answers -1, seen here as an unsigned number.
    EXPECT_EQ(caps(nullptr, device, DC_NUP, nullptr, nullptr), 0xFFFFFFFFu);

    // Removing the driver deletes the settings file the library last used; the answer stays FALSE.
    auto driverEvent = entry<decltype(DrvDriverEvent)>("DrvDriverEvent");
    // Taken before the events, so that the same path can be checked before and after the deletion.
    auto host = ps::fs::toHostPath(GetSettingsFilePath());
    ASSERT_TRUE(std::filesystem::exists(*host));
    EXPECT_FALSE(driverEvent(DRIVER_EVENT_INITIALIZE, 1, nullptr, 0));
    EXPECT_TRUE(std::filesystem::exists(*host));
    EXPECT_FALSE(driverEvent(DRIVER_EVENT_DELETE, 1, nullptr, 0));
    EXPECT_FALSE(std::filesystem::exists(*host));
}

TEST_F(DriverUiLibrary, CapabilityAnswersWithoutAnOutputBuffer)
{
    auto caps = entry<decltype(DrvDeviceCapabilities)>("DrvDeviceCapabilities");
    ASSERT_NE(caps, nullptr);
    struct Case {
        WORD capability;
        const char16_t* device;
        DWORD answer;
    };
    const char16_t* colour = u"VEXO KRM7300ADN Series";
    const char16_t* special = u"Tavrin KQP3310 Series PCL";
    // 0x0DE4086F packs 2159 in the low word and 3556 in the high word, so the largest paper is
    // 215.9 mm by 355.6 mm. The count of 28 holds only while no custom paper is stored.
    for (const Case& c : {Case{DC_PAPERS, colour, 28}, Case{DC_MINEXTENT, colour, 0x04F602FA},
                          Case{DC_MAXEXTENT, colour, 0x0DE4086F}, Case{DC_BINS, colour, 3}, Case{DC_DUPLEX, colour, 1},
                          Case{DC_DUPLEX, special, 0}, Case{DC_NUP + 1, colour, 0xFFFFFFFF},
                          Case{0xFFFF, colour, 0xFFFFFFFF}}) {
        // A writable copy, since the string literals in the table are constant.
        std::u16string device(c.device);
        EXPECT_EQ(caps(nullptr, device.data(), c.capability, nullptr, nullptr), c.answer) << c.capability;
    }
}

// The sizes of A4, Letter and Legal, in tenths of a millimetre, against Debian's paper table.
TEST_F(DriverUiLibrary, PaperSizesAgreeWithPaperconf)
{
    if (std::system("paperconf -p a4 >/dev/null 2>&1") != 0) GTEST_SKIP() << "libpaper-utils";
    auto caps = entry<decltype(DrvDeviceCapabilities)>("DrvDeviceCapabilities");
    ASSERT_NE(caps, nullptr);
    WCHAR device[] = u"VEXO KRM7300ADN Series";
    // Room for 64 papers, at two bytes for a code and eight for a size.
    std::vector<BYTE> codes(2 * 64), sizes(8 * 64);
    DWORD count = caps(nullptr, device, DC_PAPERS, codes.data(), nullptr);
    // Both lists must have the same length, because an index found among the codes is used to read
    // the sizes.
    ASSERT_EQ(caps(nullptr, device, DC_PAPERSIZE, sizes.data(), nullptr), count);
    for (auto [code, name] : {std::pair<WORD, const char*>{9, "a4"}, {1, "letter"}, {5, "legal"}}) {
        DWORD i = 0;
        while (i < count && ps::le16(codes.data() + 2 * i) != code) ++i;
        // When the code is absent the search stops at count, and reading sizes at that index would
        // give a paper that does not exist.
        ASSERT_LT(i, count) << name;
        std::string command = std::string("paperconf -p ") + name + " -s -m";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        double width = 0, height = 0;
        // The expected text looks like "210 mm 297 mm"; two numbers read means that both sides
        // were understood.
        int read = std::fscanf(pipe, "%lf mm %lf mm", &width, &height);
        // Closed before the assertion, which leaves the test at once when it fails.
        pclose(pipe);
        ASSERT_EQ(read, 2) << name;
        // Tenths are turned into millimetres, 2100 into 210.0, and the tolerance of 0.1 absorbs
        // rounding on either side.
        EXPECT_NEAR(ps::le32(sizes.data() + 8 * i) / 10.0, width, 0.1) << name;
        EXPECT_NEAR(ps::le32(sizes.data() + 8 * i + 4) / 10.0, height, 0.1) << name;
    }
}

TEST_F(DriverUiLibrary, DevQueryPrintExRefusesRecordsTheMergeRefuses)
{
    auto query = entry<decltype(DevQueryPrintEx)>("DevQueryPrintEx");
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query(nullptr));
    DEVQUERYPRINT_INFO info{};
    // A zeroed structure has Level 0, which is refused; with Level 1 and no record there is
    // nothing to object to.
    EXPECT_FALSE(query(&info));
    info.Level = 1;
    EXPECT_TRUE(query(&info));

    XPSDEVMODE job = testing::defaultRecord();
    info.pDevMode = &job.dmPublic;
    EXPECT_TRUE(query(&info));
    // A dmSize other than the driver's 220 makes the merge refuse the record.
    job.dmPublic.dmSize = 212;
    WCHAR error[8];
    // Filled with a visible character, so the terminator checked below must have been written by
    // the call.
    std::fill(std::begin(error), std::end(error), u'x');
    info.pszErrorStr = error;
    info.cchErrorStr = 8;
    EXPECT_FALSE(query(&info));
    // The length needed counts the terminator, so an empty text needs 1.
    EXPECT_EQ(info.cchNeeded, 1u);  // no resource library: an empty reason
    EXPECT_EQ(error[0], u'\0');
}

TEST_F(DriverUiLibrary, MxdcImageableAreaResolutionAndCompression)
{
    auto adjust = entry<decltype(MxdcGetPDEVAdjustment)>("MxdcGetPDEVAdjustment");
    ASSERT_NE(adjust, nullptr);
    XPSDEVMODE record = testing::defaultRecord();
    // With no quality set in the record, the resolution answered below must come from a fallback,
    // 600.
    record.dmPublic.dmPrintQuality = 0;
    BYTE area[16] = {};
    WCHAR areaName[] = u"MxdcImageableArea", compression[] = u"MxdcImageCompressionType", dpi[] = u"MxdcDotsPerInch";
    PrintNamedProperty props[3] = {};
    props[0].propertyName = areaName;
    props[0].propertyValue.ePropertyType = kPropertyTypeBuffer;
    // The area is four 32-bit numbers, hence 16 bytes.
    props[0].propertyValue.value.propertyBlob = {16, area};
    props[1].propertyName = compression;
    props[1].propertyValue.ePropertyType = kPropertyTypeInt32;
    // A starting value other than the expected 0 proves that the property is really written.
    props[1].propertyValue.value.propertyInt32 = 7;
    props[2].propertyName = dpi;
    props[2].propertyValue.ePropertyType = kPropertyTypeInt32;
    PrintPropertiesCollection collection{3, props};
    ASSERT_EQ(adjust(nullptr, sizeof record, &record.dmPublic, &collection), S_OK);
    EXPECT_EQ(ps::le32(area), 4000u);
    EXPECT_EQ(ps::le32(area + 4), 4000u);
    // In thousandths of a millimetre on A4, these agree with the right and bottom edges, 4 mm
    // inside 210 mm and 297 mm, and not with a width and a height.
    EXPECT_EQ(ps::le32(area + 8), 206000u);
    EXPECT_EQ(ps::le32(area + 12), 293000u);
    EXPECT_EQ(props[1].propertyValue.value.propertyInt32, 0);
    EXPECT_EQ(props[2].propertyValue.value.propertyInt32, 600);

    // A known name with the wrong type ends the visit.
    props[0].propertyValue.ePropertyType = kPropertyTypeInt32;
    // Set to 7 again, so that an unchanged value shows the visit never reached this second
    // property.
    props[1].propertyValue.value.propertyInt32 = 7;
    EXPECT_EQ(adjust(nullptr, sizeof record, &record.dmPublic, &collection), E_NOTIMPL);
    EXPECT_EQ(props[1].propertyValue.value.propertyInt32, 7);
    PrintPropertiesCollection empty{0, nullptr};
    // With no property to answer the result is E_NOTIMPL, even without a record.
    EXPECT_EQ(adjust(nullptr, 0, nullptr, &empty), E_NOTIMPL);
}

TEST_F(DriverUiLibrary, PrinterEventsAndUpgradeRefuseWhatTheyCannotDo)
{
    auto printerEvent = entry<decltype(DrvPrinterEvent)>("DrvPrinterEvent");
    auto upgrade = entry<decltype(DrvUpgradePrinter)>("DrvUpgradePrinter");
    WCHAR name[] = u"No such queue";
    EXPECT_TRUE(printerEvent(name, PRINTER_EVENT_DELETE, 0, 0));  // no pipe servers: still TRUE
    EXPECT_TRUE(printerEvent(name, PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    SetLastError(0);
    EXPECT_FALSE(upgrade(2, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DRIVER_UPGRADE_INFO_1 info{name, nullptr};
    // Level 1 is an accepted level, so here the refusal comes from the queue that cannot be found.
    EXPECT_FALSE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace driverui
