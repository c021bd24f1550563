// The scanner library binding against the lldsim double: the binding's required exports, the open per
// platform, the adjustment and area passed, the BMP header bytes and the band reader's rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/debug.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "module/library.h"
#include "registration.h"
#include "restart_registration.h"
#include "sysinfo/sysinfo.h"
#include "scanner.h"

namespace scanrelay {
namespace {

constexpr const char16_t* kFolder = u"C:\\Windows\\twain_32\\VEXO\\SIM";

class ScannerBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts the three builds of the double into the scanner folder of the test root: the full
        // one, one without the callback export and one without the transfer-size export. They are
        // copied as real files because the binding loads them from there by path.
        for (const char* built : {LLDSIM_PATH, LLDSIM_NOCALLBACK_PATH, LLDSIM_NOTRANSFERSIZE_PATH}) {
            auto host = ps::fs::toHostPath(kFolder);
            ASSERT_TRUE(host);
            std::filesystem::create_directories(*host);
            std::filesystem::copy_file(built, *host / std::filesystem::path(built).filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        ps::debug::clear();
    }

    // The double's call log since the last look.
    static std::string calls(HMODULE sim)
    {
        // The log function is looked up in the module itself, so the double has to be loaded at
        // the time. Reading also empties the log, which is why tests call this once just to
        // discard earlier entries.
        auto log = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(sim, "LldSim_Log")));
        return log ? log() : "";
    }

    // GetModuleHandleW takes no reference, so this handle is good only while a CScanner keeps the
    // library loaded.
    static HMODULE sim() { return GetModuleHandleW(u"SIMlldx64.dll"); }

    // Makes the named export answer with this status until it is set back to 0. The value is kept
    // in the double, so a scanner must have bound it first.
    static void setStatus(const char* name, int32_t status)
    {
        reinterpret_cast<void (*)(const char*, int32_t)>(reinterpret_cast<void*>(GetProcAddress(sim(), "LldSim_SetStatus")))(name, status);
    }

    static void setPage(int32_t pixels, int32_t lines)
    {
        reinterpret_cast<void (*)(int32_t, int32_t)>(reinterpret_cast<void*>(GetProcAddress(sim(), "LldSim_SetPage")))(pixels, lines);
    }

    // Gives the full path for a prefix: "SIM" becomes SIMlldx64.dll in the folder that SetUp
    // filled.
    std::u16string path(const char16_t* prefix) { return ScanLibraryPath(u"C:\\Windows\\twain_32\\VEXO\\SIM\\", prefix); }

    ps::fs::ScopedTestRoot root_;
};

TEST_F(ScannerBinding, RequiredExportsDecide)
{
    CScanner scanner({});
    EXPECT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
    EXPECT_NE(ps::debug::contents().find("LLDPath:C:\\Windows\\twain_32\\VEXO\\SIM\\SIMlldx64.dll"), std::string::npos);
    EXPECT_EQ(scanner.InitDevmonInterfaces(path(u"NOCB").c_str()), 0);  // the callback is optional
    EXPECT_TRUE(scanner.bound());
    // The previous binding succeeded, so this also shows that a failed one does not leave the
    // scanner attached to the old library: bound() turns false and the rejected library is
    // unloaded.
    EXPECT_EQ(scanner.InitDevmonInterfaces(path(u"NOTS").c_str()), kStatusNotOpened);
    EXPECT_FALSE(scanner.bound());
    EXPECT_EQ(GetModuleHandleW(u"NOTSlldx64.dll"), nullptr);  // unloaded again
    ps::debug::clear();
    EXPECT_EQ(scanner.InitDevmonInterfaces(path(u"MISSING").c_str()), kStatusNotOpened);
    EXPECT_NE(ps::debug::contents().find("can not init Devmon interfaces"), std::string::npos);
    // Opening without a library gives a status and a log line instead of a call through an empty
    // pointer.
    EXPECT_EQ(scanner.DevMon_Open("dev", 1, 1), kStatusNotPossible);
    EXPECT_NE(ps::debug::contents().find("error:m_hLLD = NULL"), std::string::npos);
}

TEST_F(ScannerBinding, OpenPerPlatform)
{
    struct Case {
        RelayFlags flags;
        int pushScan;
        // The exact list of calls matters. Platform N has its own open but still gets the
        // push-scan switch, with the caller's value, while platform C has its own open and no
        // switch call at all.
        const char* calls;
        const char* log;
    } cases[] = {
        {{}, 1, "ScanLink_Open(\\\\?\\usb#1)\nScanLink_SetScanRelay(1)\n", "CScanner:: DevMon_Open_()"},
        {{}, 0, "ScanLink_Open(\\\\?\\usb#1)\nScanLink_SetScanRelay(0)\n", "CScanner:: DevMon_Open_()"},
        {{.platformN = true}, 1, "ScanLink_Open_N(\\\\?\\usb#1)\nScanLink_SetScanRelay(1)\n", "CScanner:: DevMon_Open_N_()"},
        {{.platformC = true}, 1, "ScanLink_Open_C(\\\\?\\usb#1)\n", "CScanner:: DevMon_Open_C_()"},
    };
    for (const auto& c : cases) {
        CScanner scanner(c.flags);
        ASSERT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
        // Discards what binding logged, so the comparison below covers the open alone.
        calls(sim());
        ps::debug::clear();
        EXPECT_EQ(scanner.DevMon_Open("\\\\?\\usb#1", 1, c.pushScan), 0);
        EXPECT_TRUE(scanner.opened());
        EXPECT_EQ(calls(sim()), c.calls);
        EXPECT_NE(ps::debug::contents().find(c.log), std::string::npos) << c.log;
        EXPECT_EQ(scanner.Close(), 0);
        EXPECT_EQ(calls(sim()), "ScanLink_Close()\n");
    }
    CScanner scanner({});
    ASSERT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
    EXPECT_EQ(scanner.DevMon_Open("d", 0, 1), kStatusNotPossible);  // open flag 0
    // The same failing switch is tried in both modes. With pushScan 1 its status 9 becomes the
    // result and the scanner counts as not opened; with pushScan 0 the status is ignored and the
    // open succeeds.
    setStatus("ScanLink_SetScanRelay", 9);
    EXPECT_EQ(scanner.DevMon_Open("d", 1, 1), 9);  // the switch's status answers for a push scan
    EXPECT_FALSE(scanner.opened());
    EXPECT_EQ(scanner.DevMon_Open("d", 1, 0), 0);  // but not otherwise
    setStatus("ScanLink_SetScanRelay", 0);
    setStatus("ScanLink_Open", 12);
    EXPECT_EQ(scanner.DevMon_Open("d", 1, 1), 12);
    // The open before this one succeeded, so the failed reopen must also clear the opened state.
    EXPECT_FALSE(scanner.opened());
    setStatus("ScanLink_Open", 0);
}

TEST_F(ScannerBinding, AdjustmentAndAreaByFlags)
{
    struct Case {
        RelayFlags flags;
        ScanParameters scan;
        // The fourth number from the end is 18 without flags and 10 with lumoA3, platformN or
        // ambit; a defaultGamma of 22 replaces it. The next one is -1 unless defaultThreshold is
        // set. The platform N case sets 140 and still expects -1, so that platform does not take
        // the threshold.
        const char* adjustment;
        // Order: both resolutions, colour mode, two zeros, width, height, 127 and the source. The
        // first oversized case is cut from 13200 x 20400 to 10205 x 14031; the same area passes
        // unchanged with lumoA3 or with source 1.
        const char* parameters;
    } cases[] = {
        {{}, {.source = 0, .colourMode = 2, .resolutionX = 300, .resolutionY = 300, .width = 9921, .height = 14031},
         "{0,0,0,0},{0,0,0,0},{0,0,0,0},18,-1,0,0", "300,300,2,0,0,9921,14031,127,0"},
        // 11 x 17 inch on the flatbed is cut to the flatbed, on Lumo A3 and from the feeder it is not.
        {{}, {.source = 0, .colourMode = 1, .resolutionX = 150, .resolutionY = 150, .width = 13200, .height = 20400},
         "{0,0,0,0},{0,0,0,0},{0,0,0,0},18,-1,0,0", "150,150,1,0,0,10205,14031,127,0"},
        {{.lumoA3 = true}, {.source = 0, .colourMode = 1, .resolutionX = 150, .resolutionY = 150, .width = 13200, .height = 20400},
         "{0,0,0,0},{0,0,0,0},{0,0,0,0},10,-1,0,0", "150,150,1,0,0,13200,20400,127,0"},
        {{}, {.source = 1, .colourMode = 0, .resolutionX = 600, .resolutionY = 600, .width = 13200, .height = 20400},
         "{0,0,0,0},{0,0,0,0},{0,0,0,0},18,-1,0,0", "600,600,0,0,0,13200,20400,127,1"},
        {{.defaultGamma = 22, .defaultThreshold = 140}, {.source = 0, .colourMode = 0, .resolutionX = 75, .resolutionY = 75, .width = 1200, .height = 1200},
         "{0,0,0,0},{0,0,0,0},{0,0,0,0},22,140,0,0", "75,75,0,0,0,1200,1200,127,0"},
        {{.platformN = true, .defaultThreshold = 140}, {.source = 0, .colourMode = 0, .resolutionX = 75, .resolutionY = 75, .width = 1200, .height = 1200},
         "{0,0,0,0},{0,0,0,0},{0,0,0,0},10,-1,0,0", "75,75,0,0,0,1200,1200,127,0"},
        {{.ambit = true}, {.source = 0, .colourMode = 0, .resolutionX = 75, .resolutionY = 75, .width = 1200, .height = 1200},
         "{0,0,0,0},{0,0,0,0},{0,0,0,0},10,-1,0,0", "75,75,0,0,0,1200,1200,127,0"},
    };
    for (auto c : cases) {
        CScanner scanner(c.flags);
        ASSERT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
        ASSERT_EQ(scanner.DevMon_Open("d", 1, 1), 0);
        calls(sim());
        EXPECT_EQ(scanner.SetScanParameterEx(c.scan), 0);
        // Comparing the full log fixes the order as well: adjustment, parameters, reading the
        // parameters back, and the start last.
        EXPECT_EQ(calls(sim()), std::string("ScanLink_SetScanParameterAdj(") + c.adjustment +
                                    ")\nScanLink_SetScanParameter(" + c.parameters +
                                    ")\nScanLink_GetScanParameter()\nScanLink_StartScan()\n");
    }
}

TEST_F(ScannerBinding, FailedParametersStopTheScanner)
{
    CScanner scanner({});
    ScanParameters scan{.colourMode = 1, .resolutionX = 300, .resolutionY = 300, .width = 1200, .height = 1200};
    // The same call is made unbound, then bound but not open. Both give kStatusNotOpened, so a
    // caller cannot tell the two apart from the status.
    EXPECT_EQ(scanner.SetScanParameterEx(scan), kStatusNotOpened);  // not bound
    ASSERT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
    EXPECT_EQ(scanner.SetScanParameterEx(scan), kStatusNotOpened);  // not open
    ASSERT_EQ(scanner.DevMon_Open("d", 1, 1), 0);
    setStatus("ScanLink_SetScanParameter", 4);
    calls(sim());
    ps::debug::clear();
    EXPECT_EQ(scanner.SetScanParameterEx(scan), 4);
    EXPECT_NE(ps::debug::contents().find("SetScanParameterEx fail:4"), std::string::npos);
    // Reading the log here also empties it, so the abort looked for after the colour mode check
    // must be a new one.
    EXPECT_NE(calls(sim()).find("ScanLink_AbortScan()"), std::string::npos);
    setStatus("ScanLink_SetScanParameter", 0);
    // Mode 3 is the first past black and white, grey and colour. It is refused with its own
    // status, and the scanner is stopped just as when the library refuses.
    scan.colourMode = 3;
    EXPECT_EQ(scanner.SetScanParameterEx(scan), kStatusNotPossible);
    EXPECT_NE(calls(sim()).find("ScanLink_AbortScan()"), std::string::npos);
}

// The BMP header the job writes before a page's rows.
std::vector<BYTE> header(CScanner& scanner, int colourMode, int dpi, int width, int height)
{
    ScanParameters scan{.colourMode = colourMode, .resolutionX = dpi, .resolutionY = dpi, .width = width, .height = height};
    EXPECT_EQ(scanner.SetScanParameterEx(scan), 0);
    std::vector<BYTE> bytes;
    size_t length = scanner.BmpHeader(bytes);
    EXPECT_EQ(length, bytes.size());
    return bytes;
}

// Reads a little-endian value byte by byte, since header fields such as those at 2 and 10 are not
// aligned to 4. The top byte is made unsigned before the shift so that it can reach bit 31, as a
// negative height needs.
uint32_t le32(const std::vector<BYTE>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(ScannerBinding, BmpHeaderBytes)
{
    CScanner scanner({});
    ASSERT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
    ASSERT_EQ(scanner.DevMon_Open("d", 1, 1), 0);
    setPage(100, 10);
    // Black and white, 300 dpi, 40 x 10 pixels: rows of 8 bytes, a 2-entry palette, 62 bytes.
    std::vector<BYTE> bw = header(scanner, 0, 300, 160, 40);
    // 160 x 300 / 1200 gives 40 pixels, or 5 bytes, filled up to 8 per row. The height is stored
    // as -10, which in a BMP means top row first, the order in which the scanner delivers lines.
    // The resolution is 300 x 39.37 = 11811, or 0x2E23.
    const BYTE expected[62] = {
        'B', 'M', 142, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,                  // size 62 + 80, offset 62
        40, 0, 0, 0, 40, 0, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0,  // width 40, height -10, 1 bit
        0, 0, 0, 0, 80, 0, 0, 0, 0x23, 0x2E, 0, 0, 0x23, 0x2E, 0, 0,   // image 80 bytes, 11811 per metre
        2, 0, 0, 0, 0, 0, 0, 0,                                        // two colours
        0, 0, 0, 0, 255, 255, 255, 0,                                  // black, white
    };
    EXPECT_EQ(bw, std::vector<BYTE>(std::begin(expected), std::end(expected)));

    // Grey: 256 entries, 1078 bytes, entry i = i.
    std::vector<BYTE> grey = header(scanner, 1, 150, 480, 80);
    ASSERT_EQ(grey.size(), 1078u);
    EXPECT_EQ(le32(grey, 10), 1078u);
    EXPECT_EQ(le32(grey, 18), 60u);
    EXPECT_EQ(le32(grey, 22), uint32_t(-10));
    EXPECT_EQ(le32(grey, 34), 10u * 60);
    EXPECT_EQ(le32(grey, 38), 5905u);  // trunc(150 x 39.37)
    EXPECT_EQ(le32(grey, 46), 256u);
    // Multiplying by 0x010101 puts i into blue, green and red and leaves the fourth byte 0.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(le32(grey, 54 + 4 * i), uint32_t(i * 0x010101)) << i;

    // Colour: no palette; 30 pixels give a stride of 92.
    std::vector<BYTE> colour = header(scanner, 2, 600, 60, 20);
    ASSERT_EQ(colour.size(), 54u);
    EXPECT_EQ(colour[28], 24);
    // 30 pixels of 3 bytes make 90, filled up to 92. The file size is the 54 header bytes plus ten
    // such rows.
    EXPECT_EQ(le32(colour, 2), 54u + 10 * 92);
    EXPECT_EQ(le32(colour, 34), 10u * 92);
    EXPECT_EQ(le32(colour, 38), 23622u);
}

TEST_F(ScannerBinding, BandsOfWholeRowsWithFillAndSwappedColour)
{
    CScanner scanner({});
    ASSERT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
    ASSERT_EQ(scanner.DevMon_Open("d", 1, 1), 0);
    setPage(2551, 12);
    // 2551 pixels at 300 dpi: the library delivers 7653 bytes a line, a BMP row holds 7656.
    ScanParameters scan{.colourMode = 2, .resolutionX = 300, .resolutionY = 300, .width = 10204, .height = 48};
    ASSERT_EQ(scanner.SetScanParameterEx(scan), 0);
    ASSERT_EQ(scanner.stride(), 7656);
    calls(sim());
    // Room for five rows and 100 bytes more, so the reader has to round down to whole rows. The
    // 0xAA filling shows afterwards whether anything was written past them.
    std::vector<BYTE> band(5 * 7656 + 100, 0xAA);
    DWORD bytes = 0;
    int percent = 0;
    EXPECT_EQ(scanner.ReadBand(band.data(), band.size(), bytes, percent), 0);
    EXPECT_EQ(bytes, 5u * 7656);
    // Percentages are cut, not rounded: 5 / 12 gives 41 and 10 / 12 gives 83.
    EXPECT_EQ(percent, 41);  // 5 of 12 lines
    std::string log = calls(sim());
    size_t reads = 0;
    // Counts the reads of 7653 bytes: one per row at the library's line length, not at the wider
    // BMP stride. Stepping at on by one after a match keeps the search from finding the same one
    // again.
    for (size_t at = 0; (at = log.find("ScanLink_ReadScanData(7653)", at)) != std::string::npos; ++at) ++reads;
    EXPECT_EQ(reads, 5u);
    for (int y = 0; y < 5; ++y) {
        const BYTE* row = band.data() + y * 7656;
        // Checks the first, second and last pixel of a row. The double fills byte n of line y with
        // n + 3y, so the blue stored first must be the byte that was delivered third, 3x + 2 + 3y.
        for (int x : {0, 1, 2550}) {  // blue, green, red from red, green, blue
            EXPECT_EQ(row[3 * x], BYTE((3 * x + 2 + 3 * y) & 0xFF));
            EXPECT_EQ(row[3 * x + 1], BYTE((3 * x + 1 + 3 * y) & 0xFF));
            EXPECT_EQ(row[3 * x + 2], BYTE((3 * x + 3 * y) & 0xFF));
        }
        EXPECT_EQ(std::vector<BYTE>(row + 7653, row + 7656), std::vector<BYTE>(3, 0));  // fill, not library bytes
    }
    EXPECT_EQ(band[5 * 7656], 0xAA);  // nothing past whole rows
    EXPECT_EQ(scanner.ReadBand(band.data(), band.size(), bytes, percent), 0);
    EXPECT_EQ(percent, 83);
    EXPECT_EQ(scanner.ReadBand(band.data(), band.size(), bytes, percent), 0);
    // Two of the twelve lines are left, so the last band is shorter than the buffer and the caller
    // has to go by bytes, not by the buffer's size.
    EXPECT_EQ(bytes, 2u * 7656);
    EXPECT_EQ(percent, 100);
    ps::debug::clear();
    // The end of the page is reported by a further call, not together with the last rows, so a
    // caller reads on until the status is no longer 0.
    EXPECT_EQ(scanner.ReadBand(band.data(), band.size(), bytes, percent), kStatusPageComplete);
    EXPECT_NE(ps::debug::contents().find("WIA_STATUS_END_OF_MEDIA "), std::string::npos);
}

// A whole page as the job stores it (header, then bands) reads back through ImageMagick top row first.
TEST_F(ScannerBinding, PageReadsBackWithImageMagick)
{
    CScanner scanner({});
    ASSERT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
    ASSERT_EQ(scanner.DevMon_Open("d", 1, 1), 0);
    setPage(61, 9);
    ScanParameters scan{.colourMode = 1, .resolutionX = 300, .resolutionY = 300, .width = 244, .height = 36};
    ASSERT_EQ(scanner.SetScanParameterEx(scan), 0);
    std::vector<BYTE> page;
    scanner.BmpHeader(page);
    // A grey row of 61 bytes is filled up to 64. Nine rows in bands of two take five successful
    // reads, the last with a single row.
    std::vector<BYTE> band(2 * 64);  // two rows a band
    DWORD bytes = 0;
    int percent = 0;
    int status;
    while ((status = scanner.ReadBand(band.data(), band.size(), bytes, percent)) == 0)
        page.insert(page.end(), band.begin(), band.begin() + bytes);
    // The loop ends on any status other than 0, so this tells a finished page from a failed read.
    ASSERT_EQ(status, kStatusPageComplete);
    // The process id in the name keeps test runs that share the temporary directory apart.
    auto file = std::filesystem::temp_directory_path() / ("scanrelay-page-" + std::to_string(getpid()) + ".bmp");
    {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(page.data(), 1, page.size(), out);
        std::fclose(out);
    }
    std::string grey;
    FILE* in = popen(("convert " + file.string() + " -depth 8 gray:- 2>/dev/null").c_str(), "r");
    ASSERT_TRUE(in);
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) grey.append(chunk, n);
    pclose(in);
    // Removed before the comparisons, so a mismatch does not leave the file behind.
    std::filesystem::remove(file);
    // The raw grey output has no row fill, so 61 x 9 bytes are expected. An empty result, as when
    // the convert command is not installed, fails here too.
    ASSERT_EQ(grey.size(), 61u * 9);
    // Row y of the picture must be line y of the scan. Rows stored in the usual bottom-up order
    // without the negative height would come out upside down.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 61; ++x) ASSERT_EQ(BYTE(grey[y * 61 + x]), BYTE((x + 3 * y) & 0xFF)) << x << "," << y;
}

TEST_F(ScannerBinding, BandFailuresStopTheScanner)
{
    CScanner scanner({.platformN = true});
    ASSERT_EQ(scanner.InitDevmonInterfaces(path(u"SIM").c_str()), 0);
    ASSERT_EQ(scanner.DevMon_Open("d", 1, 1), 0);
    setPage(100, 10);
    ScanParameters scan{.colourMode = 1, .resolutionX = 300, .resolutionY = 300, .width = 400, .height = 40};
    ASSERT_EQ(scanner.SetScanParameterEx(scan), 0);
    std::vector<BYTE> band(1000);
    DWORD bytes = 0;
    int percent = 0;
    EXPECT_EQ(scanner.ReadBand(band.data(), 0, bytes, percent), kStatusNotPossible);
    // A row is 100 bytes, so 50 could not hold even one. The call is refused and the scan aborted
    // rather than returning success with no data.
    EXPECT_EQ(scanner.ReadBand(band.data(), 50, bytes, percent), kStatusNotPossible);  // less than a row
    EXPECT_NE(calls(sim()).find("ScanLink_AbortScan()"), std::string::npos);
    // After the abort the parameters can be set again without closing and reopening, which starts
    // a fresh scan.
    ASSERT_EQ(scanner.SetScanParameterEx(scan), 0);
    setStatus("ScanLink_ReadScanData", 30);
    calls(sim());
    EXPECT_EQ(scanner.ReadBand(band.data(), band.size(), bytes, percent), 30);
    // One read and then the abort: the first failing line ends the band, although the buffer had
    // room for ten, and the library's status 30 is passed on.
    EXPECT_EQ(calls(sim()), "ScanLink_ReadScanData(100)\nScanLink_AbortScan()\n");
    setStatus("ScanLink_ReadScanData", 0);
    EXPECT_EQ(scanner.Stop(), 0);  // platform N cancels
    // On platform N the explicit Stop uses the library's cancel call, whereas the band failures
    // above used the abort call on the same platform.
    EXPECT_EQ(calls(sim()), "ScanLink_CancelScan()\n");
    EXPECT_EQ(scanner.Close(), 0);
    // After the close there is nothing left to stop, and the call says so instead of reaching the
    // library.
    EXPECT_EQ(scanner.Stop(), kStatusNotOpened);
}

TEST_F(ScannerBinding, RegistrationLibraryEntryPoints)
{
    auto host = ps::fs::toHostPath(kFolder);
    ASSERT_TRUE(host);
    std::filesystem::copy_file(VINDLESIM_PATH, *host / std::filesystem::path(VINDLESIM_PATH).filename(),
                               std::filesystem::copy_options::overwrite_existing);
    ps::debug::clear();
    // The last argument chooses the direction: false registers and true unregisters, as the logged
    // entry points show.
    RunRegistration(u"C:\\Windows\\twain_32\\VEXO\\SIM\\", u"SIM", false);
    RunRegistration(u"C:\\Windows\\twain_32\\VEXO\\SIM\\", u"SIM", true);
    RunRegistration(u"C:\\Windows\\twain_32\\VEXO\\SIM\\", u"NONE", false);  // no library: nothing
    // The last line belongs to the prefix without a library: no entry point runs, yet the closing
    // "ins out" is still logged.
    EXPECT_EQ(ps::debug::contents(), "Vindle: DllRegisterServer\nScan Manager:ins out\n"
                                     "Vindle: DllUnregisterServer\nScan Manager:uni out\n"
                                     "Scan Manager:ins out\n");
    EXPECT_EQ(GetModuleHandleW(u"SIMVindle.dll"), nullptr);  // unloaded
}

TEST(RestartRegistration, OnlyOnVersionSixZero)
{
    // The cases accept minor version 0 with major 6 or 10. Build 6000 is the lowest accepted for
    // 6.0, as 5999 is refused; 6.1 fails on its minor version, and 5.0 fails on its major version
    // even with build 6000.
    struct Case {
        DWORD major, minor, build;
        bool wanted;
    } cases[] = {{6, 0, 6000, true}, {6, 0, 6002, true}, {6, 0, 5999, false}, {6, 1, 7601, false},
                 {10, 0, 19045, true}, {5, 1, 2600, false}, {5, 0, 6000, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(RestartRegistrationWanted(c.major, c.minor, c.build), c.wanted) << c.major << "." << c.minor;
        // RegisterForRestart reads the system version itself, so it is replaced for the case. The
        // rule and the call that applies it are thus checked against the same numbers.
        ps::sysinfo::overrideVersion(ps::sysinfo::WindowsVersion{c.major, c.minor, c.build});
        ps::debug::clear();
        EXPECT_EQ(RegisterForRestart(), c.wanted) << c.major << "." << c.minor;
        // Where no restart is wanted the log must be empty, which shows that the registration was
        // not even tried.
        EXPECT_EQ(ps::debug::contents(), c.wanted ? "RegisterApplicationRestart: /RESTART 0\n" : "");
    }
    // Takes the override away again, so that later tests in this process do not see the last
    // case's 5.0.
    ps::sysinfo::overrideVersion(std::nullopt);
}

}  // namespace
}  // namespace scanrelay
