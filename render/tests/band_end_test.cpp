// Band conversion through a stand-in colour library: the records it is handed, the calibration
// curves from the user's folder, and the renderer's own path when the library refuses a band.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "band_end.h"
#include "base/text.h"
#include "cms/exports.h"
#include "cms/records.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "profile/profile.h"
#include "sorter_dc.h"

namespace render {
namespace {

// The stand-in library: records what it is handed and answers as the test asks.
struct FakeLibrary {
    uint32_t version = 0x01000005;
    // Any value other than 0 makes fakeMain refuse the band before it writes any output.
    int result = 0;
    // Fills the planes the library returns, so a test can tell them from the renderer's own.
    uint8_t ink = 0xA5;
    int calls = 0;
    // The array sizes set how much of each record is copied; 43 and 36 are also the record sizes
    // the first test expects.
    std::array<uint8_t, 43> src{};
    std::array<uint8_t, 30> settings{};
    std::vector<uint8_t> curves;
    std::array<uint8_t, 36> dst{};
};
// The exports are plain function pointers with no context argument, so the fake finds its state
// here. SetUp sets it and TearDown clears it, which means one fixture at a time.
FakeLibrary* g_library = nullptr;

uint32_t fakeVersion() { return g_library->version; }

// The renderer calls the library's exports through pointers of exactly their types: a call through a
// pointer of another function type is undefined, and clang's sanitizer stops it.
static_assert(std::is_same_v<render::CmsMainFn, cms::PfnGDIPrintCMSmain>);
static_assert(std::is_same_v<render::CmsVersionFn, cms::PfnGetCMSDllVersion>);

int32_t fakeMain(cms::CMSSrc* srcRecord, cms::CMSSettings* settingsRecord, cms::CMSCalibrations* calibrationsRecord,
                 cms::CMSDst* dstRecord)
{
    // The records are byte layouts: read as the library reads them.
    auto* src = reinterpret_cast<uint8_t*>(srcRecord);
    auto* settings = reinterpret_cast<uint8_t*>(settingsRecord);
    auto* calibrations = reinterpret_cast<uint8_t*>(calibrationsRecord);
    auto* dst = reinterpret_cast<uint8_t*>(dstRecord);
    FakeLibrary& f = *g_library;
    ++f.calls;
    std::memcpy(f.src.data(), src, f.src.size());
    std::memcpy(f.settings.data(), settings, f.settings.size());
    const uint8_t* curves = cms::CMSCalibrations::HalfToneCurve::read(calibrations);
    // Copies the bytes instead of keeping the pointer, so the tests can compare them after the
    // call has returned.
    f.curves.assign(curves, curves + cms::CMSCalibrations::curveBytes);
    // Taken before the fields below are overwritten, so tests see the record as the renderer
    // filled it in and not the library's answer.
    std::memcpy(f.dst.data(), dst, f.dst.size());
    uint8_t* d = dst;
    if (f.result != 0) return f.result;
    // 2-bit planes: line bytes = width / 4, four planes back to back.
    uint16_t width = cms::CMSDst::Width::read(d), height = cms::CMSDst::Height::read(d);
    // At width 64 this answers 16 bytes a line where the renderer had put 8, so a caller that kept
    // its own value would compute the wrong plane size.
    cms::CMSDst::LineBytes::write(d, static_cast<uint16_t>(width / 4));
    cms::CMSDst::BitsExponent::write(d, 1);
    // Writes width / 4 * height * 4 bytes: 1024 for the full band and 256 for the four-line one,
    // well inside the 4096 bytes of bandWork.
    std::memset(cms::CMSDst::ColorDstData::read(d), f.ink, static_cast<size_t>(width / 4) * height * 4);
    return 0;
}

// Builds a context with a small two-band page and the fake bound as its colour library. Tests
// change `library` or `dc` and then call ConvertBand.
class LibraryBand : public ::testing::Test {
protected:
    static constexpr uint16_t W = 64, H = 16;
    ps::fs::ScopedTestRoot root;
    FakeLibrary library;
    std::unique_ptr<SorterDC> dc = std::make_unique<SorterDC>();

    void SetUp() override
    {
        g_library = &library;
        dc->wBandWidth = W;
        dc->wBandHeight = H;
        dc->wBandsInPage = 2;
        meta::JobInfo::bCMSBitMode::write(dc->JobInfo.data(), 1);
        std::strcpy(dc->szPrefix, "KRM7300");
        // This full name is the section looked up in the calibration index.
        std::strcpy(reinterpret_cast<char*>(meta::JobInfo::szDriverName::at(dc->JobInfo.data())), "KRM7300 Printer");
        dc->szAppData = u"C:\\Users\\someone\\AppData\\Roaming";
        meta::PageInfo::wPageHeight::write(dc->PageInfo.data(), 20);  // the second band holds 4 lines
        // Deliberately not a multiple of 8, so the rounding of InputDataX shows.
        meta::PageInfo::wLeftMargin2::write(dc->PageInfo.data(), 13);
        meta::PageInfo::bitPerColor::write(dc->PageInfo.data(), 2);
        dc->dwRenderState |= kStateFourPlanes;
        // Four bytes per pixel, in line with the 4 * W line bytes expected in the source record.
        ASSERT_TRUE(dc->rgbBand.reallocate(W * H * 4));
        ASSERT_TRUE(dc->bandWork.reallocate(W * H * 4));
        // Two bits per pixel make 16 bytes a line, so a plane of the full band has 256 bytes.
        for (auto& plane : dc->bandPlanes) ASSERT_TRUE(plane.reallocate(W / 4 * H));
        std::memset(dc->rgbBand.data(), 0x40, dc->rgbBand.size());  // dark grey: ink in every plane
        dc->drawnArea.markAll();
        // Only a non-null handle is needed, since the two function pointers are set directly below
        // and no module is loaded.
        dc->hCmsModule = reinterpret_cast<HMODULE>(&library);  // bound; never freed here
        dc->pfnGDIPrintCMSmain = fakeMain;
        dc->pfnGetCMSDllVersion = fakeVersion;
    }
    void TearDown() override
    {
        g_library = nullptr;
    }
    // Translates the Windows path to its host file and creates the folders first, because opening
    // an ofstream does not create them.
    void writeRoaming(const std::string& name, const std::string& bytes)
    {
        auto host = *ps::fs::toHostPath(dc->szAppData + u"\\tavrin\\KRM730\\" + ps::to_utf16(name));
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
    // Joins the whole plane buffers, so bytes that a conversion left untouched are compared too.
    std::vector<uint8_t> planes() const
    {
        std::vector<uint8_t> all;
        for (const auto& plane : dc->bandPlanes) all.insert(all.end(), plane.data(), plane.data() + plane.size());
        return all;
    }
};

// Checks both records for a full band and for the last one, where 20 page lines leave 20 - 16 = 4.
TEST_F(LibraryBand, RecordsDescribeEachBandAndItsShortLastBand)
{
    for (uint16_t band : {0, 1}) {
        dc->wCurBandNo = band;
        size_t plane = 0;
        ASSERT_TRUE(ConvertBand(*dc, 1, plane));
        const uint8_t* s = library.src.data();
        EXPECT_EQ(cms::CMSSrc::Version::read(s), 0x01000005u);
        EXPECT_EQ(cms::CMSSrc::RecordSize::read(s), 43u);
        // Compares addresses: the library must be given the band buffer itself, not a copy.
        EXPECT_EQ(cms::CMSSrc::ColorSrcData::read(s), dc->rgbBand.data());
        EXPECT_EQ(cms::CMSSrc::ObjectType::read(s), 1);
        EXPECT_EQ(cms::CMSSrc::InputDataX::read(s), 16);  // 13 raised to a multiple of 8
        EXPECT_EQ(cms::CMSSrc::InputDataY::read(s), band * H);
        EXPECT_EQ(cms::CMSSrc::InWidth::read(s), W);
        EXPECT_EQ(cms::CMSSrc::InHeight::read(s), band == 1 ? 4 : H);
        EXPECT_EQ(cms::CMSSrc::ColorSpaceMode::read(s), 0);
        EXPECT_EQ(cms::CMSSrc::InputDataLineByte::read(s), 4u * W);
        EXPECT_EQ(cms::CMSSrc::Cformat::read(s), 1);
        EXPECT_EQ(cms::CMSSrc::CMSType::read(s), 0);
        const uint8_t* d = library.dst.data();
        EXPECT_EQ(cms::CMSDst::RecordSize::read(d), 36u);
        EXPECT_EQ(cms::CMSDst::ColorDstData::read(d), dc->bandWork.data());
        EXPECT_EQ(cms::CMSDst::Y::read(d), band * H);
        EXPECT_EQ(cms::CMSDst::Height::read(d), band == 1 ? 4 : H);
        // The renderer's own value, (64 + 31) / 32 * 4 = 8, from the copy taken before the fake
        // answered 16.
        EXPECT_EQ(cms::CMSDst::LineBytes::read(d), (W + 31) / 32 * 4);
        // The size follows the line bytes the library returned: 16 * 16 = 256 for the first band
        // and 16 * 4 = 64 for the second.
        EXPECT_EQ(plane, size_t(W / 4) * (band == 1 ? 4 : H));
        EXPECT_EQ(dc->bandPlanes[0].data()[0], library.ink);
    }
}

TEST_F(LibraryBand, CalibrationCurvesComeFromTheUsersFolder)
{
    std::string curves;
    // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating, so
    // shifted or cut data would not compare equal.
    for (int i = 0; i < 1024; ++i) curves += static_cast<char>(i * 7);
    const std::u16string index = dc->szAppData + u"\\tavrin\\KRM730\\KRM730gdism.dat";
    writeRoaming("printer.trc", curves);
    // Creates the index entry: the section is the driver name and the value is a file name in the
    // index's own folder.
    WritePrivateProfileStringW(u"KRM7300 Printer", u"Filename", u"printer.trc", index.c_str());
    size_t plane = 0;
    ConvertBand(*dc, 0, plane);
    EXPECT_EQ(std::string(library.curves.begin(), library.curves.end()), curves);

    // A missing file, names that leave the folder, no entry for the model: no curves.
    for (const char16_t* name : std::initializer_list<const char16_t*>{u"missing.trc", u"..\\x", u"C:\\printer.trc", u"..", nullptr}) {
        // A null value deletes the key, which gives the case without an entry.
        WritePrivateProfileStringW(u"KRM7300 Printer", u"Filename", name, index.c_str());
        ConvertBand(*dc, 0, plane);
        // The fake replaces its copy on each call, so curves kept from the successful load above
        // would show up here. The library still gets a readable table, filled with zeros.
        EXPECT_EQ(library.curves, std::vector<uint8_t>(1024, 0)) << (name ? ps::to_utf8(name) : "no entry");
    }
}

// Converts the band once with no library and once with a library that refuses it, and expects
// identical planes.
TEST_F(LibraryBand, ARefusedBandGetsTheRenderersOwnPlanes)
{
    // The same context and band, in band buffers of its own, without the library.
    auto own = std::make_unique<SorterDC>(static_cast<const ContextState&>(*dc));
    // Without a module ConvertBand takes the renderer's own path, which supplies the expected
    // planes.
    own->hCmsModule = nullptr;
    own->dwRenderState = dc->dwRenderState;
    own->drawnArea = dc->drawnArea;
    ASSERT_TRUE(own->rgbBand.reallocate(dc->rgbBand.size()));
    // Both contexts need the same pixels, otherwise comparing their planes would prove nothing.
    std::memcpy(own->rgbBand.data(), dc->rgbBand.data(), dc->rgbBand.size());
    ASSERT_TRUE(own->bandWork.reallocate(dc->bandWork.size()));
    for (int p = 0; p < 4; ++p) ASSERT_TRUE(own->bandPlanes[p].reallocate(dc->bandPlanes[p].size()));
    size_t plane = 0;
    EXPECT_FALSE(ConvertBand(*own, 0, plane));
    std::vector<uint8_t> expected;
    for (const auto& p : own->bandPlanes) expected.insert(expected.end(), p.data(), p.data() + p.size());
    // Guards the comparison below: two sets of empty planes would match even if nothing had been
    // converted.
    ASSERT_NE(expected, std::vector<uint8_t>(expected.size(), 0));

    for (auto& p : dc->bandPlanes) std::memset(p.data(), 0xEE, p.size());  // a previous band's planes
    library.result = -10;
    EXPECT_FALSE(ConvertBand(*dc, 0, plane));
    // The library is asked once and not tried again after the refusal.
    EXPECT_EQ(library.calls, 1);
    EXPECT_EQ(planes(), expected);
}

// A library that reports another version is still used: the call succeeds and its ink arrives.
TEST_F(LibraryBand, AVersionMismatchIsOnlyLogged)
{
    library.version = 0x1002;
    size_t plane = 0;
    EXPECT_TRUE(ConvertBand(*dc, 0, plane));
    // Looks at the last of the four planes, so the copy must have got past the first three.
    EXPECT_EQ(dc->bandPlanes[3].data()[0], library.ink);
}

}  // namespace
}  // namespace render
