// The driver's registration with the engine, its device instance and its capability records.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "ddi/driver.h"
#include "drv_log.h"
#include "entry_points.h"
#include "gdi/gdi.h"
#include "fs/test_root.h"
#include "gdi/printer_seam.h"
#include "profile/profile.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"
#include "pdev.h"

namespace {

// Tests the driver at three depths. Module loads the built driver file and calls its exports by
// name, which covers registration with the engine. Instance calls EnablePDEV directly and reads
// back the capability records it filled. ThroughTheEngine installs driver, port and queue under a
// sandbox root, then prints through a printer DC and judges the run by the debug log and the
// engine calls it observed. The log is a shared buffer, so the tests that read it clear it first.
struct Module {
    Module() : handle(dlopen(DRIVER_FILE, RTLD_NOW | RTLD_LOCAL)) {}
    ~Module()
    {
        if (handle)
            dlclose(handle);
    }
    // The symbol is cast to F unchecked, so F must match the export's real signature. A missing
    // name gives null, which the callers assert on before calling. The pointer is good only while
    // this Module lives, because the destructor unloads the library.
    template <class F>
    F get(const char* name) const
    {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    void* handle;
};

TEST(DriverEntry, FunctionTableListsTheTwentyThreeEntriesInOrder)
{
    Module m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    auto enable = m.get<PFN_DrvEnableDriver>("DrvEnableDriver");
    ASSERT_NE(enable, nullptr);
    DRVENABLEDATA data{};
    ASSERT_TRUE(enable(0x20000, sizeof data, &data));
    EXPECT_EQ(data.iDriverVersion, 0x20000u);
    // Slot i of the table must carry the function index order[i]; slot 5, for instance, must hold
    // 18 and not 5. A change to the driver's table has to be repeated here in the same position.
    const ULONG order[] = {0, 1, 2, 3, 4, 18, 20, 19, 23, 17, 14, 15, 16, 12, 24, 25, 37, 7, 35, 33, 32, 34, 69};
    // Asserted, not just expected: the loop below runs to data.c and would read past the 23
    // entries of order if the driver reported more.
    ASSERT_EQ(data.c, 23u);
    for (ULONG i = 0; i < data.c; ++i) {
        EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << "entry " << i;
        EXPECT_NE(data.pdrvfn[i].pfn, nullptr);
    }
}

TEST(DriverEntry, OldEngineOrShortEnableDataIsRefusedWithBadDriverLevel)
{
    Module m;
    auto enable = m.get<PFN_DrvEnableDriver>("DrvEnableDriver");
    ASSERT_NE(enable, nullptr);
    DRVENABLEDATA data{};
    // Each case misses one limit by one. 0x1FFFF is just under the accepted version 0x20000 with a
    // size of 16, and the second case has the right version with 15 bytes.
    struct Case {
        ULONG version;
        ULONG size;
    } cases[] = {{0x1FFFF, 16}, {0x20000, 15}};
    for (auto c : cases) {
        // Cleared for each case, so a code left by the first refusal cannot satisfy the check on
        // the second.
        SetLastError(0);
        EXPECT_FALSE(enable(c.version, c.size, &data));
        EXPECT_EQ(GetLastError(), 119u);
    }
}

TEST(DriverEntry, UserModeQueryNeedsFourBytes)
{
    Module m;
    using Query = BOOL (*)(DWORD, PVOID, DWORD, PDWORD);
    auto query = m.get<Query>("DrvQueryDriverInfo");
    ASSERT_NE(query, nullptr);
    DWORD value = 0, needed = 0;
    // A buffer of 3 bytes is refused, yet the needed size is still written, so a caller can learn
    // the 4 bytes and ask again. Query 2 fails further down even with enough room.
    EXPECT_FALSE(query(1, &value, 3, &needed));
    EXPECT_EQ(needed, 4u);
    EXPECT_TRUE(query(1, &value, 4, &needed));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(query(2, &value, 4, &needed));
}

TEST(DriverEntry, ConfigurationFileSitsBesideTheDriver)
{
    // The whole path is upper-cased and the ending DRV.DLL gives way to CFG.INI. A name without
    // that ending keeps its extension and gets CFG.INI appended, as RENDER.DLL shows.
    EXPECT_EQ(driver::configPathFor(u"C:\\drv\\xyzdrv.dll"), u"C:\\DRV\\XYZCFG.INI");
    EXPECT_EQ(driver::configPathFor(u"C:\\a\\KRM7300drv.dll"), u"C:\\A\\KRM7300CFG.INI");
    EXPECT_EQ(driver::configPathFor(u"C:\\a\\render.dll"), u"C:\\A\\RENDER.DLLCFG.INI");
}

// A device instance with the records it filled. A null DEVMODEW asks for the driver's defaults.
// The pointer stays null when enabling fails, so tests assert on it first and the destructor skips
// the release.
struct Instance {
    Instance(DEVMODEW* dm = nullptr)
    {
        pdev = reinterpret_cast<driver::PDEV*>(
            driver::EnablePDEV(dm, nullptr, 0, nullptr, sizeof gi, reinterpret_cast<ULONG*>(&gi), sizeof di, &di, nullptr,
                               const_cast<LPWSTR>(u"Test printer"), nullptr));
    }
    ~Instance()
    {
        if (pdev)
            driver::DisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    }
    GDIINFO gi{};
    DEVINFO di{};
    driver::PDEV* pdev = nullptr;
};

TEST(DriverInstance, A4PortraitReportsThePrintableAreaAtTheScaledDensity)
{
    Instance in;
    ASSERT_NE(in.pdev, nullptr);
    EXPECT_EQ(in.gi.ulHorzRes, 4772u);
    EXPECT_EQ(in.gi.ulVertRes, 6828u);
    // The sizes in millimetres agree with the pixels at this density: 4772 * 25.4 / 577 is 210.07
    // and 6828 * 25.4 / 577 is 300.57, reported as 210 and 301.
    EXPECT_EQ(in.gi.ulLogPixelsX, 577u);
    EXPECT_EQ(in.gi.ulHorzSize, 210u);
    EXPECT_EQ(in.gi.ulVertSize, 301u);
    EXPECT_EQ(in.gi.ulHTPatternSize, 7u);
    EXPECT_EQ(in.gi.ulDevicePelsDPI, 0u);
    EXPECT_EQ(in.gi.ciDevice.Red.x, 6380);
    EXPECT_EQ(in.di.flGraphicsCaps, 0x203Cu);
    // The name is expected to end after fourteen characters, without the final n; the comparison
    // covers the whole string, so the full name would fail as well.
    EXPECT_EQ(std::u16string(in.di.lfAnsiVarFont.lfFaceName), u"Times New Roma");
    EXPECT_EQ(in.di.lfAnsiFixFont.lfPitchAndFamily, 0x31);
    // No DEVMODEW was passed, so this is the default: 2 is DMCOLOR_COLOR.
    EXPECT_EQ(in.pdev->enviro.dmPublic.dmColor, 2);
}

TEST(DriverInstance, LandscapeA4DrawsTheTurnedPage)
{
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    // 2 is DMORIENT_LANDSCAPE. The printable area must come back with width and height exchanged
    // from the portrait test, while the density stays 577.
    dm.dmOrientation = 2;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmCopies = 1;
    dm.dmScale = 100;
    Instance in(&dm);
    ASSERT_NE(in.pdev, nullptr);
    EXPECT_EQ(in.gi.ulHorzRes, 6828u);
    EXPECT_EQ(in.gi.ulVertRes, 4772u);
    EXPECT_EQ(in.gi.ulLogPixelsX, 577u);
}

TEST(DriverInstance, OverwrittenTailGuardIsRefusedByEveryCheckingEntryPoint)
{
    // A second, intact instance lets ResetPDEV be tried with the damaged one as the old and as the
    // new side; both positions must be refused.
    Instance good;
    Instance bad;
    ASSERT_NE(bad.pdev, nullptr);
    bad.pdev->dwGuardTail = 0;
    auto dh = reinterpret_cast<DHPDEV>(bad.pdev);
    SURFOBJ so{};
    // Entry points that take a surface find their instance through this handle, so the one damaged
    // PDEV reaches them all.
    so.dhpdev = dh;
    SetLastError(0);
    EXPECT_EQ(driver::EnableSurface(dh), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(driver::ResetPDEV(dh, reinterpret_cast<DHPDEV>(good.pdev)));
    EXPECT_FALSE(driver::ResetPDEV(reinterpret_cast<DHPDEV>(good.pdev), dh));
    EXPECT_FALSE(driver::StartDoc(&so, const_cast<LPWSTR>(u"doc"), 1));
    EXPECT_FALSE(driver::StartPage(&so));
    EXPECT_FALSE(driver::EndDoc(&so, 0));
    EXPECT_EQ(driver::Escape(&so, 1, 0, nullptr, 0, nullptr), 0u);
    EXPECT_FALSE(driver::Paint(&so, nullptr, nullptr, nullptr, 0));
    bad.pdev->dwGuardTail = driver::kPdevGuard;  // let the fixture release it
}

// The engine loads the driver by its Windows name from a sandbox root of the test's own; the queue's
// driver folder holds the same driver with the fake renderer beside it, for the pages to go somewhere.
class ThroughTheEngine : public ::testing::Test {
protected:
    // The root is set up before the folders, so that the mapped paths fall inside it. Driver and
    // port are registered before the queue, which names both.
    void SetUp() override
    {
        root_ = std::make_unique<ps::fs::ScopedTestRoot>();
        auto folder = ps::fs::toHostPath(u"C:\\drivers");
        auto spoolFolder = ps::fs::toHostPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
        ASSERT_TRUE(folder && spoolFolder);
        for (const auto& f : {*folder, *spoolFolder}) {
            std::filesystem::create_directories(f);
            std::filesystem::copy_file(DRIVER_FILE, f / std::filesystem::path(DRIVER_FILE).filename());
        }
        std::filesystem::copy_file(FAKE_RENDERER, *spoolFolder / "KRM7300RDR.DLL.so");
        // One byte is enough here: the file only has to exist under the UI module's name while the
        // driver is registered.
        std::ofstream(*spoolFolder / "KRM7300ui.dll.so").put('\0');
        ASSERT_TRUE(ps::spool::addDriver(u"Model", u"KRM7300drv.dll", u"KRM7300ui.dll"));
        ASSERT_TRUE(ps::spool::addPort({u"C:\\out.prn", ps::spool::PortKind::Path}));
        ASSERT_TRUE(ps::spool::addQueue(u"Test printer", u"Model", u"C:\\out.prn"));
    }
    void TearDown() override { root_.reset(); }

    // Prints one blank page; true when every call succeeded.
    bool printBlankPage()
    {
        std::u16string queue = u"Test printer";
        HANDLE printer = nullptr;
        if (!OpenPrinterW(reinterpret_cast<LPWSTR>(queue.data()), &printer, nullptr))
            return false;
        // The binding names the copy in C:\drivers, so that is the folder where the debug test
        // must put its configuration file.
        ps::gdi::PrinterBinding binding{u"C:\\drivers\\KRM7300drv.dll", {}, queue, printer};
        HDC dc = ps::gdi::createPrinterDc(binding, nullptr);
        bool ok = false;
        if (dc) {
            // A wrong capability marks the test as failed but does not change the returned result.
            // Both numbers are the ones an instance with default settings reports.
            EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4772);
            EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 577);
            DOCINFOW doc{};
            doc.cbSize = sizeof doc;
            doc.lpszDocName = u"blank";
            // The chain stops at the first call that does not return a positive value. DC and
            // printer handle are released below in either case.
            ok = StartDocW(dc, &doc) > 0 && StartPage(dc) > 0 && EndPage(dc) > 0 && EndDoc(dc) > 0;
            DeleteDC(dc);
        }
        ClosePrinter(printer);
        return ok;
    }

    std::unique_ptr<ps::fs::ScopedTestRoot> root_;
};

TEST_F(ThroughTheEngine, BlankDocumentPrintsAndLogsEveryEntryPoint)
{
    ps::debug::clear();
    ASSERT_TRUE(printBlankPage());
    std::string log = ps::debug::contents();
    EXPECT_NE(log.find("====Core==== Entering DllEntryPoint"), std::string::npos);
    EXPECT_NE(log.find("====Core==== Leaving DrvEnablePDEV"), std::string::npos);
    EXPECT_NE(log.find("====Core==== Leaving DrvSendPage"), std::string::npos);
}

TEST_F(ThroughTheEngine, UnwritableDebugFileShowsABoxPerLineAndPrintingGoesOn)
{
    // The file name follows the rule of configPathFor for KRM7300drv.dll. Both values must be
    // written before printing starts, and DbgFile points into a folder that was not created, so
    // opening the file fails.
    WritePrivateProfileStringW(u"DRV_DEBUG", u"DbgMode", u"1", u"C:\\drivers\\KRM7300CFG.INI");
    WritePrivateProfileStringW(u"DRV_DEBUG", u"DbgFile", u"C:\\missing\\dbg.log", u"C:\\drivers\\KRM7300CFG.INI");
    ps::debug::clear();
    ASSERT_TRUE(printBlankPage());
    std::string log = ps::debug::contents();
    size_t boxes = 0, lines = 0;
    // Stepping one past each hit makes the next search find the following message instead of the
    // same one; npos ends the loop.
    for (size_t at = 0; (at = log.find("create C:\\missing\\dbg.log file failed!", at)) != std::string::npos; ++at)
        ++boxes;
    for (size_t at = 0; (at = log.find("====Core==== ", at)) != std::string::npos; ++at)
        ++lines;
    // Without this lower bound the equality below would also hold for an empty log, with zero
    // boxes and zero lines.
    EXPECT_GT(boxes, 5u);
    EXPECT_EQ(boxes, lines);
}

// Global because the observer is a plain function pointer and cannot carry a reference to the
// test.
std::vector<ps::gdi::EngFallbackCall> g_stretches;
void recordStretch(const ps::gdi::EngFallbackCall& c)
{
    if (std::strcmp(c.name, "EngStretchBlt") == 0)
        g_stretches.push_back(c);
}

TEST_F(ThroughTheEngine, StretchedImagesCarryTheColourAdjustmentOfTheDc)
{
    std::u16string queue = u"Test printer";
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPWSTR>(queue.data()), &printer, nullptr));
    ps::gdi::PrinterBinding binding{u"C:\\drivers\\KRM7300drv.dll", {}, queue, printer};
    HDC dc = ps::gdi::createPrinterDc(binding, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof doc, u"adjusted", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);

    // A 32-bit image stretched on a colour job is left to the engine, with the adjustment the driver got.
    std::vector<uint32_t> pixels(8 * 8, 0x00FF8040);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    COLORADJUSTMENT ca{};
    // The DC's own adjustment is read first, so that the loop changes the flags and leaves the
    // other values as they were.
    ASSERT_TRUE(GetColorAdjustment(dc, &ca));
    g_stretches.clear();
    ps::gdi::setEngFallbackObserver(recordStretch);
    // Negative first, then zero: the second stretch must show the adjustment in force at that
    // moment and not the one left from the first.
    for (WORD flags : {CA_NEGATIVE, WORD{0}}) {
        ca.caFlags = flags;
        ASSERT_TRUE(SetColorAdjustment(dc, &ca));
        EXPECT_GT(StretchDIBits(dc, 100, 100, 16, 16, 0, 0, 8, 8, pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY), 0);
    }
    // Removed before the size check, because a failed assertion leaves the test at once and the
    // observer would stay installed.
    ps::gdi::setEngFallbackObserver(nullptr);
    ASSERT_EQ(g_stretches.size(), 2u);
    EXPECT_EQ(g_stretches[0].adjustment, CA_NEGATIVE);
    EXPECT_EQ(g_stretches[1].adjustment, 0);

    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ClosePrinter(printer);
}

}  // namespace
