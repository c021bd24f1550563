// The page-end marks as an application's pages carry them: pagemarks prints through the recording
// driver with DriverUi as the UI module; the mirrored pages are read back with outside tools (zbar,
// qrencode, ImageMagick) and the recording log shows the escapes and their answers.
#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "common/status_file.h"
#include "clock/time.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "driverui/printer_escapes.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "fs/test_root.h"
#include "record_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace driverui {
namespace {

namespace fs = std::filesystem;

// Returns what the shell command prints on standard output, without trailing line ends; line
// breaks inside the text stay. The exit status is dropped, so a command that cannot start and one
// that prints nothing both give an empty string.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The shell's command -v prints something only when it finds the name, so empty output means the
// tool is missing.
bool haveTool(const char* name) { return !run(std::string("command -v ") + name).empty(); }

// A mirrored page read back as pixels.
class Page {
public:
    // On a missing or broken file cairo returns a surface in an error state, not a null pointer.
    // Check ok() before reading pixels; the destructor may release such a surface as well.
    explicit Page(const fs::path& png) : surface_(cairo_image_surface_create_from_png(png.c_str())) {}
    ~Page() { cairo_surface_destroy(surface_); }
    // A copy would destroy the same surface a second time.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // Takes x and y inside the page without checking them. Rows are stepped by the stride in
    // bytes, which may exceed width x 4, and the mask drops the top byte so that only the colour
    // counts.
    uint32_t rgb(int x, int y) const
    {
        const BYTE* row = cairo_image_surface_get_data(surface_) + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // The box of every pixel that is not white; empty (right <= left) for a blank page.
    RECT ink() const
    {
        const int w = width(), h = height(), stride = cairo_image_surface_get_stride(surface_);
        const BYTE* data = cairo_image_surface_get_data(surface_);
        // Starts inside out, so the first inked pixel sets all four sides. A single pixel at 10,
        // 20 gives 10, 20, 11, 21, as right and bottom are exclusive; with no ink the box stays
        // inverted, which is what the blank-page checks test.
        RECT box{w, h, 0, 0};
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x)
                if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
                    box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        }
        return box;
    }

private:
    cairo_surface_t* surface_;
};

// A 24-bit BMP file of `width` x `height` black pixels with the given pixels per metre.
void writeBmp(const fs::path& file, int width, int height, LONG ppm)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes and gets 304.
    const int stride = (width * 3 + 3) & ~3;
    const DWORD image = static_cast<DWORD>(stride) * height;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill makes the pixels
    // black and leaves the compression field at 0, which means uncompressed.
    std::vector<BYTE> b(54 + image, 0);
    // Writes byte by byte with the low byte first, as the format demands, whatever the byte order
    // of the host.
    auto put16 = [&](size_t at, uint16_t v) { b[at] = v & 0xFF, b[at + 1] = v >> 8; };
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF; };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, image);
    put32(38, static_cast<uint32_t>(ppm));
    put32(42, static_cast<uint32_t>(ppm));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class PageMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        out_ = root_.host() / "out";
        adapters_ = root_.host() / "adapters.txt";
        // The virtual adapter is listed first on purpose: the trace mark must pass over it and use
        // the second line.
        useAdapters("6 00:50:56:C0:00:01 VMware Virtual Ethernet Adapter\n6 AA:BB:CC:DD:EE:FF eth0\n");
        record_ = testing::defaultRecord();
        record_.dmPublic.dmPaperSize = DMPAPER_A4;
        record_.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
        record_.dmPrivate.QRNotice = 0;  // the notice has tests of its own
    }

    void useAdapters(const std::string& lines) { std::ofstream(adapters_, std::ios::trunc) << lines; }

    // Prints `pages` pages with the record; true when pagemarks succeeded.
    bool print(int pages = 1, const std::string& port = "FILE:", const std::string& options = "")
    {
        // Clears the previous print's pages and log, so a test that prints several times reads the
        // results of the latest one alone.
        fs::remove_all(out_);
        fs::path settings = root_.host() / "settings.bin";
        // The temporary stream closes at the end of this statement, so the settings file is
        // complete before the program starts.
        std::ofstream(settings, std::ios::binary).write(reinterpret_cast<const char*>(&record_), sizeof record_);
        std::ostringstream cmd;
        // The record travels by file, the adapter list and the clock by environment. The clock
        // starts at a set time, which is why the trace mark can be compared with the text
        // 17:19:30.
        cmd << "PRINTSUITE_ADAPTERS='" << adapters_.string() << "' PRINTSUITE_CLOCK=virtual:2024-06-17T17:19:30 '"
            << PAGEMARKS_PROGRAM << "' " << options << " --pages " << pages << " --port '" << port << "' --driver-file '" << RECDRV_MODULE
            << "' --ui-file '" << DRIVERUI_MODULE << "' '" << settings.string() << "' '" << out_.string() << "' >/dev/null 2>&1";
        return std::system(cmd.str().c_str()) == 0;
    }

    std::vector<std::string> log() const
    {
        // A missing log gives an empty list, not an error.
        std::ifstream in(out_ / "recdrv.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The private escapes of the log in order, each as "0x5001=1".
    std::vector<std::string> escapes() const
    {
        std::vector<std::string> out;
        auto lines = log();
        // A log entry spans two lines, the escape with its code and then its answer. The loop
        // stops one line early so that reading the next line stays in range.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            unsigned code = 0;
            // Codes below 0x5001 are skipped, so ordinary escapes do not disturb the expected
            // sequences.
            if (std::sscanf(lines[i].c_str(), "DrvEscape code=0x%X", &code) != 1 || code < 0x5001) continue;
            char text[32];
            std::snprintf(text, sizeof text, "0x%X=%s", code, lines[i + 1].substr(lines[i + 1].find('=') + 1).c_str());
            out.push_back(text);
        }
        return out;
    }

    std::vector<std::string> withPrefix(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start of the line. The prefix
        // stays in the returned text.
        for (auto& line : log())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    WatermarkData& watermark() { return record_.dmPrivate.WatermarkData; }

    void textWatermark(const std::u16string& text, int size, int angle, int border)
    {
        WatermarkData& wm = watermark();
        // Starts from an empty watermark, so nothing set by an earlier case, such as PageWMRepeat,
        // carries over into this one.
        wm = WatermarkData{};
        wm.PageWMIndex = 1;
        wm.PageWMFlag = 1;
        // Copies at most 64 characters and adds no terminator; for a shorter text the cleared
        // field supplies it.
        text.copy(wm.PageWMText, std::min<size_t>(text.size(), 64));
        std::u16string(u"Arial").copy(wm.PageWMTypeface, 5);
        wm.PageWMSize = static_cast<SHORT>(size);
        wm.PageWMAngle = static_cast<SHORT>(angle);
        wm.PageWMBorder = static_cast<SHORT>(border);
        wm.PageWMPosition = 5;
        wm.PageWMColor = 0x323232;
    }

    void bitmapWatermark(const fs::path& hostFile, int scale)
    {
        WatermarkData& wm = watermark();
        wm = WatermarkData{};
        wm.PageWMIndex = 1;
        // 2 selects the bitmap, where textWatermark uses 1 for text.
        wm.PageWMFlag = 2;
        wm.PageWMScale = static_cast<SHORT>(scale);
        wm.PageWMPosition = 5;
        std::u16string windowsName = u"C:\\" + ps::to_utf16(hostFile.filename().string());
        // The driver is given a Windows path, so the file is first copied to where that path leads
        // inside the test root. Overwriting is needed because two cases use the same bitmap.
        fs::copy_file(hostFile, *ps::fs::toHostPath(windowsName), fs::copy_options::overwrite_existing);
        windowsName.copy(wm.PageWMFileName, windowsName.size());
    }

    // Members are built in this order and destroyed in reverse, so the test root exists before the
    // settings world and outlives it.
    ps::fs::ScopedTestRoot root_;
    testing::ScopedSettingsWorld world_;
    fs::path out_, adapters_;
    XPSDEVMODE record_{};
};

// ---- The trace-source mark

TEST_F(PageMarks, TraceMarkReadsBackAsAdapterAndTimeAtTheTopRightCorner)
{
    if (!haveTool("zbarimg") || !haveTool("qrencode") || !haveTool("convert")) GTEST_SKIP() << "zbar-tools, qrencode, imagemagick";
    record_.dmPrivate.QROpen = 1;
    ASSERT_TRUE(print());
    fs::path page = out_ / "page-1.png";
    // The text is the adapter's address without its colons, a space, and the time of the virtual
    // clock.
    EXPECT_EQ(run("zbarimg --raw -q '" + page.string() + "'"), "AABBCCDDEEFF 17:19:30");
    // The trimmed box covers everything that is not background: 21 modules of 11 dots make 231,
    // starting at 4549, 300. On a page 4960 dots wide that leaves 180 dots at the right. Any other
    // ink would enlarge the box.
    EXPECT_EQ(run("convert '" + page.string() + "' -format %@ info:"), "231x231+4549+300");

    // The module matrix equals qrencode's own symbol for the same text: n = 21, m = 11.
    std::istringstream ascii(run("qrencode -l L -m 0 -t ASCII 'AABBCCDDEEFF 17:19:30'"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(ascii, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 21u);
    Page pixels(page);
    ASSERT_TRUE(pixels.ok());
    for (int r = 0; r < 21; ++r)
        for (int k = 0; k < 21; ++k) {
            // In its ASCII output qrencode writes two characters per module, so module k begins at
            // column 2k.
            bool dark = rows[r].substr(2 * k, 2) == "##";
            // Samples the middle of each 11-dot module, 5 dots in from its edge: module 0,0 is
            // read at 4554, 305.
            EXPECT_EQ(pixels.rgb(4549 + k * 11 + 5, 300 + r * 11 + 5) == 0, dark) << "module " << r << "," << k;
        }
    // The quiet zone was painted white over whatever lay there: nothing else on the page.
    EXPECT_EQ(escapes(), (std::vector<std::string>{"0x5017=1", "0x5006=0", "0x5001=1", "0x500C=1", "0x5005=0",
                                                   "0x500C=1", "0x5015=0", "0x500C=1", "0x5017=1", "0x5013=0", "0x5014=0"}));
}

TEST_F(PageMarks, TraceMarkWithoutARealAdapterHoldsOnlyTheTime)
{
    if (!haveTool("zbarimg")) GTEST_SKIP() << "zbar-tools";
    // Neither entry counts as a real adapter: one is virtual, the other is a Bluetooth device of
    // type 71. The mark then holds the time alone, without a leading space.
    useAdapters("6 00:50:56:C0:00:01 VMware Virtual Ethernet Adapter\n71 00:1A:7D:DA:71:13 Bluetooth Device\n");
    record_.dmPrivate.QROpen = 1;
    ASSERT_TRUE(print());
    EXPECT_EQ(run("zbarimg --raw -q '" + (out_ / "page-1.png").string() + "'"), "17:19:30");
}

TEST_F(PageMarks, TraceMarkOffDrawsNothing)
{
    record_.dmPrivate.QROpen = 0;
    ASSERT_TRUE(print());
    Page page(out_ / "page-1.png");
    ASSERT_TRUE(page.ok());
    // The notice is already off from SetUp, so with the trace mark off as well the page must be
    // blank.
    EXPECT_LE(page.ink().right, page.ink().left);
}

// ---- The watermark

TEST_F(PageMarks, WatermarkOnThePageAndInTheLog)
{
    fs::path bmp600 = root_.host() / "mark600.bmp", bmp0 = root_.host() / "mark0.bmp";
    // 23622 pixels per metre is 600 dpi (600 / 0.0254). The second file states 0, which makes the
    // driver use its fallback of 96 dpi.
    writeBmp(bmp600, 1000, 100, 23622);
    writeBmp(bmp0, 100, 50, 0);
    // The set function prepares the record before the print, and check reads the page and the log
    // after it.
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void(const Page&, const std::vector<std::string>& tiles)> check;
    };
    const std::vector<Case> cases = {
        {"ring text: escapes in order around the drawing",
         [&] { textWatermark(u"A", 54, -45, 1); },
         [&](const Page& p, auto&) {
             RECT ink = p.ink();
             EXPECT_GT(ink.right - ink.left, 200);
             auto e = escapes();
             ASSERT_GE(e.size(), 6u);
             // Skips the first two escapes and compares the next four. With the two tile escapes
             // at positions 6 and 7, 0x5004 has to stand at position 8, counted from 0.
             EXPECT_EQ(std::vector<std::string>(e.begin() + 2, e.begin() + 6),
                       (std::vector<std::string>{"0x5001=1", "0x500C=1", "0x5005=0", "0x5002=1"}));
             EXPECT_EQ(std::find(e.begin(), e.end(), "0x5004=1") - e.begin(), 8);  // after the text's two tile escapes
         }},
        {"repeated ring: 2 x 2 tiles with their payloads",
         [&] {
             textWatermark(u"W", 312, 0, 1);
             watermark().PageWMRepeat = 1;
         },
         [&](const Page&, const std::vector<std::string>& tiles) {
             // Four tiles with two payloads each. The set below folds the two payloads of a tile
             // into one place, leaving four column and row pairs.
             ASSERT_EQ(tiles.size(), 8u);  // text and border payload per tile
             std::set<std::pair<int, int>> places;
             for (auto& t : tiles) {
                 int w, h, c, r;
                 ASSERT_EQ(std::sscanf(t.c_str(), "  tile %d %d %d %d", &w, &h, &c, &r), 4);
                 EXPECT_EQ(w, h);
                 // Each tile is wider than half of the 4960-dot page, more than 2480, so two of
                 // them side by side span it.
                 EXPECT_GT(w, 4960 / 2);
                 places.insert({c, r});
             }
             EXPECT_EQ(places, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
         }},
        {"repeated text wider than 24,000 units: trimmed and drawn at the origin",
         [&] {
             textWatermark(std::u16string(60, u'W'), 312, 0, 0);
             watermark().PageWMRepeat = 1;
         },
         [&](const Page& p, auto&) {
             RECT ink = p.ink();
             // The limits are loose because the glyph shapes depend on the installed font; they
             // only show that the text starts near the top left corner and runs across most of the
             // page.
             EXPECT_LT(ink.left, 200);
             EXPECT_LT(ink.top, 900);
             EXPECT_GT(ink.right, 4000);
         }},
        {"bitmap at scale 1 draws nothing",
         [&] { bitmapWatermark(bmp600, 1); },
         [&](const Page& p, auto&) { EXPECT_LE(p.ink().right, p.ink().left); }},
        {"600-dpi bitmap of 1,000 pixels at scale 100 is about 42 mm wide",
         [&] { bitmapWatermark(bmp600, 100); },
         [&](const Page& p, auto&) {
             RECT ink = p.ink();
             // 1002 dots at 600 dpi are 1002 x 25.4 / 600 = 42.4 mm.
             EXPECT_NEAR(ink.right - ink.left, 1002, 2);
             // Position 5 centres the mark, so the middle of the ink falls at 2480 on the 4960-dot
             // page.
             EXPECT_NEAR((ink.left + ink.right) / 2, 4960 / 2, 2);
             auto e = escapes();
             // The bitmap is ordinary content: STOPWATERMARK comes before it is drawn.
             EXPECT_NE(std::find(e.begin(), e.end(), "0x5004=1"), e.end());
         }},
        {"bitmap without pixels per metre draws at 96 dpi",
         [&] { bitmapWatermark(bmp0, 100); },
         [&](const Page& p, auto&) {
             RECT ink = p.ink();
             // 7,017 x 101 x 254 x 100 / (96 x 297,000) = 631 pixels.
             EXPECT_NEAR(ink.right - ink.left, 631, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one record, so each set function has to replace the watermark completely
        // before printing.
        c.set();
        ASSERT_TRUE(print());
        Page page(out_ / "page-1.png");
        ASSERT_TRUE(page.ok());
        c.check(page, withPrefix("  tile "));
    }
}

TEST_F(PageMarks, FirstPageOnlyLeavesLaterPagesBare)
{
    textWatermark(u"Draft", 72, 45, 2);
    record_.dmPrivate.FirstPageOnly = 1;
    ASSERT_TRUE(print(2));
    // Both pages come from the same print, so the bare second page cannot be the result of
    // different settings.
    Page first(out_ / "page-1.png"), second(out_ / "page-2.png");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_GT(first.ink().right, first.ink().left);
    EXPECT_LE(second.ink().right, second.ink().left);
}

// ---- Tone curves at document start

class ToneCurves : public PageMarks {
protected:
    void SetUp() override
    {
        PageMarks::SetUp();
        // The curves go out at the document's start whatever its pages hold: a small sheet keeps
        // each print's page (drawn and mirrored at 600 dpi) a quarter of an A4 one.
        record_.dmPublic.dmPaperSize = DMPAPER_A6;
        // Registers the USB printer and its port, but nothing listens on the device path until
        // serveDevice is called. The tests without an open device rely on that gap.
        ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, kPath, 1));
        ASSERT_TRUE(ps::spool::addPort(ps::spool::PortRecord(u"USB001", ps::spool::PortKind::Usb)));
        WCHAR appData[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData);
        folder_ = *ps::fs::toHostPath(std::u16string(appData) + u"\\VEXO\\KRM7300");
        fs::create_directories(folder_);
        // Longer than the 1036 bytes that are sent, so a missing cut would show. The bytes run 1,
        // 8, 15 and so on and repeat only after 256, which makes a shifted start visible too.
        curves_.resize(2000);
        for (size_t i = 0; i < curves_.size(); ++i) curves_[i] = static_cast<char>(i * 7 + 1);
        std::ofstream(folder_ / "c.trc", std::ios::binary).write(curves_.data(), static_cast<std::streamsize>(curves_.size()));
    }
    void TearDown() override
    {
        if (listener_ >= 0) ::close(listener_);
    }

    // The printer answers on its device path.
    void serveDevice()
    {
        fs::path endpoint = ps::device::endpointOf(kPath);
        fs::create_directories(endpoint.parent_path());
        // A Unix socket stands in for the device. Nobody calls accept: a connection succeeds as
        // long as the backlog of 8 has room, so no server thread is needed. Call this once per
        // test, since a second bind to the same path would fail.
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Copies one byte less than the field holds; the zeroed address keeps the terminator.
        std::strncpy(addr.sun_path, endpoint.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << endpoint;
        ASSERT_EQ(::listen(listener_, 8), 0);
    }
    void statusFile(const std::string& fileName)
    {
        // Replaces the whole file on each call, so the loop over several names always leaves a
        // single entry.
        std::ofstream(folder_ / "StatusWatch.dat") << "[Page Marks]\r\nFilename=" << fileName << "\r\n";
    }
    // The SETJOBDATA1 payloads of the log, as hex.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        // Drops the 7 characters of the prefix and leaves the bare hex digits.
        for (auto& line : withPrefix("  data ")) out.push_back(line.substr(7));
        return out;
    }
    static std::string hex(const char* bytes, size_t n)
    {
        std::string out;
        char two[3];
        // The cast to unsigned matters: a negative char would be widened to FFFFFF86 and cut to
        // FF, where the byte 0x86 has to print as 86.
        for (size_t i = 0; i < n; ++i) std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(bytes[i])), out += two;
        return out;
    }

    static constexpr char16_t kPath[] = u"\\\\?\\usb#vid_1111&pid_0001#T1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    fs::path folder_;
    std::vector<char> curves_;
    // -1 means that no socket was opened, so TearDown has nothing to close.
    int listener_ = -1;
};

TEST_F(ToneCurves, ServedUsbPrinterGetsTheFirst1036BytesOfItsColourFile)
{
    serveDevice();
    statusFile("c.trc");
    ASSERT_TRUE(print(1, "USB001"));
    // The list holds exactly one entry, so the curves must go out once per print and not be
    // repeated.
    EXPECT_EQ(sent(), std::vector<std::string>{hex(curves_.data(), kTrcDataSize)});
}

TEST_F(ToneCurves, ColourFileNamedByTheMonitorsWriterIsFound)
{
    // The monitor builds its path as "VEXO\krm7300" and writes through its own writer; the driver UI
    // reads "VEXO\KRM7300": one folder, one file.
    serveDevice();
    // The file's path comes from the status code itself and not from folder_, so the test fails if
    // the two sides disagree about the folder or the key.
    auto paths = statusfile::BuildStatusPaths();
    statusfile::WriteStatusKey(paths.file, u"Page Marks", statusfile::key::Filename, u"c.trc");
    ASSERT_TRUE(print(1, "USB001"));
    EXPECT_EQ(sent(), std::vector<std::string>{hex(curves_.data(), kTrcDataSize)});
}

TEST_F(ToneCurves, MissingOrEscapingFileSendsZeros)
{
    serveDevice();
    // Two hex digits for each byte: the payload keeps its full length and is zero throughout.
    const std::string zeros(2 * kTrcDataSize, '0');
    // The last three names end in c.trc, which does exist in the folder. Code that merely stripped
    // the leading path or drive would find it and send real curves instead of zeros.
    for (const char* name : {"absent.trc", "..\\c.trc", "../c.trc", "C:c.trc"}) {
        SCOPED_TRACE(name);
        statusFile(name);
        ASSERT_TRUE(print(1, "USB001"));
        EXPECT_EQ(sent(), std::vector<std::string>{zeros});
    }
}

TEST_F(ToneCurves, NoCurvesWithoutAnOpenUsbDevice)
{
    statusFile("c.trc");
    ASSERT_TRUE(print(1, "USB001"));  // the device path is not served
    EXPECT_TRUE(sent().empty());
    // Has to come after the first print, because the socket stays open until TearDown. The second
    // print then shows that a served device is not enough when the job goes to another port.
    serveDevice();
    ASSERT_TRUE(print(1, "FILE:"));
    EXPECT_TRUE(sent().empty());
}

TEST_F(ToneCurves, NoCurvesForAnOfflineOrUnusableQueue)
{
    serveDevice();
    statusFile("c.trc");
    ASSERT_TRUE(print(1, "USB001", "--attributes 0x400"));   // work offline
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(print(1, "USB001", "--status 0x80000000"));  // status bit 31
    EXPECT_TRUE(sent().empty());
    // The counter-check: with the same device and file the curves do go out, so the two empty
    // results above come from the offline attribute and from bit 31.
    ASSERT_TRUE(print(1, "USB001", "--status 0x8"));         // another status bit does not stop it
    EXPECT_EQ(sent().size(), 1u);
}

}  // namespace
}  // namespace driverui
