// dlraster on builder pages: the bands it writes, checked with netpbm and ImageMagick.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/endian.h"
#include "raster_job.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "page_builder.h"
#include "plane_decoders.h"
#include "render/meta_records.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string output;
};

Ran run(const std::string& command)
{
    Ran r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<uint8_t> readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A P7 PAM read back: width, height and the RGB_ALPHA tuples.
struct Pam {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> tuples;
    uint32_t pixel(uint32_t x, uint32_t y) const { return ps::le32(tuples.data() + (size_t(y) * width + x) * 4); }
};

Pam readPam(const fs::path& path)
{
    std::vector<uint8_t> bytes = readAll(path);
    std::string text(bytes.begin(), bytes.end());
    size_t end = text.find("ENDHDR\n");
    Pam pam;
    if (end == std::string::npos) return pam;
    std::sscanf(text.c_str() + text.find("WIDTH"), "WIDTH %u", &pam.width);
    std::sscanf(text.c_str() + text.find("HEIGHT"), "HEIGHT %u", &pam.height);
    pam.tuples.assign(bytes.begin() + static_cast<long>(end + 7), bytes.end());
    return pam;
}

class DlRaster : public testing::Test {
protected:
    fs::path work() const { return root_.host() / "work"; }
    void SetUp() override { fs::create_directories(work()); }

    Ran dlraster(const std::vector<uint8_t>& page, const std::string& arguments)
    {
        writeAll(work() / "page.bin", page);
        return run(std::string(DLRASTER_PATH) + " " + arguments + " " + (work() / "page.bin").string());
    }

    ps::fs::ScopedTestRoot root_;
};

constexpr uint16_t kPageWidth = 600, kPageHeight = 300, kBand = 100, kW = 608;
constexpr uint8_t kCopy = 0xF0, kXor = 0x6A;

// Red, an XOR'd green over it, a checker brush over three bands, a glyph across a band boundary
// and a watermark.
std::vector<uint8_t> compositePage()
{
    pagebuilder::DisplayList list(kPageHeight, kBand);
    uint32_t brush = list.brush(0x000000, 0xFFFFFF, 8, 8, 1, 1, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    std::vector<uint8_t> rows;
    for (int r = 0; r < 10; ++r) rows.insert(rows.end(), {0xFF, 0x00});  // the left 8 pixels inked
    uint32_t glyph = list.glyph(16, 10, rows);
    list.colorRop(0, kCopy, 0x0000FF);
    list.rectangle(0, 20, 10, 100, 50);
    list.colorRop(0, kXor, 0x00FF00);
    list.rectangle(0, 80, 40, 100, 50);
    list.colorRop(0, kCopy, 0x2000000 | brush);
    list.rectangle(0, 300, 50, 100, 50);
    list.colorRop(0, kCopy, 0);
    list.text(0, glyph, 95, 200);
    list.colorRop(1, kCopy, 0x2000000 | brush);
    list.rectangle(1, 300, 0, 100, 100);
    list.colorRop(1, kCopy, 0);
    list.text(1, glyph, 95, 200);
    list.colorRop(2, kCopy, 0x2000000 | brush);
    list.rectangle(2, 300, 0, 100, 50);
    list.colorRop(2, 0x80, 0x808080, meta::mcmd::kFlagWatermark);
    list.rectangle(2, 500, 0, 60, 30);
    pagebuilder::PageOptions options;
    options.pageWidth = kPageWidth;
    options.pageHeight = kPageHeight;
    options.bandHeight = kBand;
    return pagebuilder::buildPage(options, list);
}

uint32_t expectedPixel(uint32_t x, uint32_t y)
{
    auto in = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    uint32_t pixel = 0xFFFFFFFF;
    if (in(20, 120, 10, 60)) pixel = 0x010000FF;
    if (in(80, 180, 40, 90)) pixel = ((pixel ^ 0x00FF00) & 0xFFFFFF) | 0x01000000;
    if (in(300, 400, 50, 250)) {
        // The checker is anchored to the page: 4 x 4 pixels a square, a row of squares every 4 lines.
        bool set = ((y % 32) / 4 + (x % 32) / 4) % 2 == 0;
        pixel = set ? 0x01000000 : 0x01FFFFFF;
    }
    if (in(200, 208, 95, 105)) pixel = 0x02000000;
    if (in(500, 560, 200, 230) && x % 12 < 4 && y % 12 < 4) pixel = 0x00808080;
    return pixel;
}

TEST_F(DlRaster, CompositePageMatchesItsExpectedImage)
{
    Ran r = dlraster(compositePage(), "--cfg BandHeight=100 --rgb " + (work() / "out.pam").string());
    ASSERT_EQ(r.status, 0) << r.output;
    Ran info = run("pamfile " + (work() / "out.pam").string());
    EXPECT_NE(info.output.find("608 by 300 by 4"), std::string::npos) << info.output;
    Pam pam = readPam(work() / "out.pam");
    ASSERT_EQ(pam.width, kW);
    ASSERT_EQ(pam.height, kPageHeight);
    int wrong = 0;
    for (uint32_t y = 0; y < kPageHeight; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            if (pam.pixel(x, y) != expectedPixel(x, y) && ++wrong < 10)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pam.pixel(x, y) << " expected "
                              << expectedPixel(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(DlRaster, PbmtextGlyphsDrawExactlyTheirInkAcrossABandBoundary)
{
    Ran text = run("pbmtext -builtin fixed Raster > " + (work() / "word.pbm").string());
    ASSERT_EQ(text.status, 0) << text.output;
    std::vector<uint8_t> pbm = readAll(work() / "word.pbm");
    unsigned width = 0, height = 0;
    int consumed = 0;
    ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(pbm.data()), "P4 %u %u%n", &width, &height, &consumed), 2);
    std::vector<uint8_t> bits(pbm.begin() + consumed + 1, pbm.end());
    uint32_t rowBytes = (width + 7) / 8;
    ASSERT_EQ(bits.size(), rowBytes * height);

    pagebuilder::DisplayList list(kPageHeight, kBand);
    uint32_t glyph = list.glyph(static_cast<uint16_t>(width), static_cast<uint16_t>(height), bits);
    uint16_t top = static_cast<uint16_t>(kBand - height / 2), left = 40;
    for (uint32_t band = 0; band < 2; ++band) {
        list.colorRop(band, kCopy, 0x123456);
        list.text(band, glyph, top, left);
    }
    pagebuilder::PageOptions options;
    options.pageWidth = kPageWidth;
    options.pageHeight = kPageHeight;
    options.bandHeight = kBand;
    Ran r = dlraster(pagebuilder::buildPage(options, list), "--cfg BandHeight=100 --rgb " + (work() / "out.pam").string());
    ASSERT_EQ(r.status, 0) << r.output;
    Pam pam = readPam(work() / "out.pam");
    ASSERT_EQ(pam.height, kPageHeight);
    size_t ink = 0;
    for (uint32_t y = 0; y < kPageHeight; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            bool glyphPixel = (pam.pixel(x, y) >> 24) == 2;
            bool inside = x >= left && x < left + width && y >= top && y < top + height;
            bool set = inside && (bits[(y - top) * rowBytes + (x - left) / 8] & (0x80 >> ((x - left) % 8)));
            ASSERT_EQ(glyphPixel, set) << x << "," << y;
            ink += set;
        }
    EXPECT_GT(ink, 20u);
}

TEST_F(DlRaster, UnreadableInputIsRefusedWithStatus2)
{
    EXPECT_EQ(run(std::string(DLRASTER_PATH) + " " + (work() / "missing.bin").string()).status, 2);
    EXPECT_EQ(dlraster(std::vector<uint8_t>(100, 0), "").status, 2);
    std::vector<uint8_t> page = compositePage();
    page.erase(page.end() - 10, page.end());  // blocks run past the message
    EXPECT_EQ(dlraster(page, "").status, 2);
    writeAll(work() / "job.bin", std::vector<uint8_t>(50, 0));
    EXPECT_EQ(dlraster(compositePage(), "--job " + (work() / "job.bin").string()).status, 2);
    EXPECT_EQ(dlraster(compositePage(), "--cfg BandHeight").status, 2);
}

TEST_F(DlRaster, AnEmptyCommandStreamIsNotRendered)
{
    pagebuilder::DisplayList list(kPageHeight, kBand);
    list.dropCommands();
    pagebuilder::PageOptions options;
    options.pageWidth = kPageWidth;
    options.pageHeight = kPageHeight;
    options.bandHeight = kBand;
    EXPECT_EQ(dlraster(pagebuilder::buildPage(options, list), "--cfg BandHeight=100").status, 1);
}

// Band threads make no page dumps: asking for one on a page they would render is refused with a
// message, and nothing is written; a poster page or OpenMultiThread=0 keeps the single-thread path.
TEST_F(DlRaster, DumpsThatBandThreadsDoNotMakeAreRefused)
{
    fs::path folder = *ps::fs::toHostPath(u"C:\\dumps");
    fs::create_directories(folder);
    for (const char* opt : {"1", "2", "4", "8", "16", "128", "133"}) {
        Ran r = dlraster(compositePage(), std::string("--cfg BandHeight=100 --cfg RGBPath=C:\\\\dumps\\\\rgb --stream ") +
                                              (work() / "s.bin").string() + " --cfg DebugOpt=" + opt);
        EXPECT_EQ(r.status, 2) << opt;
        EXPECT_NE(r.output.find("band threads do not make"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(work() / "s.bin")) << opt;
        EXPECT_TRUE(fs::is_empty(folder)) << opt;
    }
    // DebugOpt bits that open no dump (the trace levels) still run on band threads.
    EXPECT_EQ(dlraster(compositePage(), "--cfg BandHeight=100 --cfg DebugOpt=32").status, 0);
    EXPECT_EQ(dlraster(compositePage(), "--cfg BandHeight=100 --cfg DebugOpt=1 --cfg OpenMultiThread=0 "
                                        "--cfg RGBPath=C:\\\\dumps\\\\rgb").status, 0);
    EXPECT_FALSE(fs::is_empty(folder));
}

// The BMP dumps: every file opens in ImageMagick at W by the page height, and its headers hold the
// offsets, the top-down height, 96 dpi, its palette and the comment.
TEST_F(DlRaster, DebugDumpsAreBmpFilesOfThePage)
{
    fs::path folder = *ps::fs::toHostPath(u"C:\\dumps");
    fs::create_directories(folder);
    std::string prefixes = " --cfg RGBPath=C:\\\\dumps\\\\rgb --cfg CMYKPath=C:\\\\dumps\\\\ink"
                           " --cfg CMYKHalftonePath=C:\\\\dumps\\\\ht --cfg CMYK4bPath=C:\\\\dumps\\\\4b";
    for (const char* opt : {"133", "2"}) {
        // Dumps are made on the single-thread path only.
        Ran r = dlraster(compositePage(),
                         std::string("--cfg OpenMultiThread=0 --cfg BandHeight=100 --cfg DebugOpt=") + opt + prefixes);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // The ink dumps of 0x02 get no rows during the page: each is padded to the page height, with a
    // trace line, and its rows hold no ink.
    std::string trace = (work() / "trace.txt").string();
    fs::create_directories(*ps::fs::toHostPath(u"C:\\ink2"));
    Ran r = run("PRINTSUITE_DEBUG_OUT=" + trace + " " + DLRASTER_PATH +
                R"( --cfg OpenMultiThread=0 --cfg BandHeight=100 --cfg DBGView=1 --cfg DebugOpt=2 --cfg 'CMYKPath=C:\ink2\' )" +
                (work() / "page.bin").string());
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<uint8_t> traced = readAll(trace);
    std::string text(traced.begin(), traced.end());
    size_t pads = 0, inkFiles = 0;
    for (size_t at = 0; (at = text.find("Rdr: Sorter_Raster pad 300 lines\n", at)) != std::string::npos; ++at) ++pads;
    EXPECT_EQ(pads, 5u);
    for (const auto& entry : fs::directory_iterator(*ps::fs::toHostPath(u"C:\\ink2"))) {
        ++inkFiles;
        std::vector<uint8_t> b = readAll(entry.path());
        uint32_t offset = ps::le32(b.data() + 10);
        EXPECT_EQ(b.size(), offset + ps::le32(b.data() + 34)) << entry.path();
        EXPECT_TRUE(std::all_of(b.begin() + offset, b.end(), [](uint8_t v) { return v == 0; })) << entry.path();
    }
    EXPECT_EQ(inkFiles, 5u);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        std::string name = entry.path().filename().string();
        Ran id = run("identify -format '%w %h' " + entry.path().string());
        EXPECT_EQ(id.output, "608 300") << name;
        std::vector<uint8_t> b = readAll(entry.path());
        ASSERT_GT(b.size(), 54u) << name;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(static_cast<int32_t>(ps::le32(b.data() + 22)), -300) << name;
        EXPECT_EQ(ps::le32(b.data() + 38), 96u);
        EXPECT_EQ(ps::le32(b.data() + 42), 96u);
        uint16_t bits = ps::le16(b.data() + 28);
        uint32_t palette = bits <= 8 ? (1u << bits) * 4 : 0;
        std::string comment = "made by gdi driver,608x300";
        EXPECT_EQ(ps::le32(b.data() + 10), 54 + palette + comment.size()) << name;
        EXPECT_EQ(std::string(b.begin() + 54 + palette, b.begin() + 54 + palette + static_cast<long>(comment.size())), comment)
            << name;
        // Palette entries end in 0x11, but for the 4-bit composite dump's.
        if (palette) {
            EXPECT_EQ(b[54 + 3], name.find("4b") == 0 ? 0 : 0x11) << name;
        }
        if (name.find("ink") == 0 && name.find("_K.bmp") != std::string::npos) {
            EXPECT_EQ(b[54 + 4 * 255], 0);  // the K ramp ends black
        }
        if (name.find("ht") == 0 && name.find("_C.bmp") != std::string::npos) {
            // The 2-bit cyan levels: white, then (248, 224, 178) as blue, green, red.
            EXPECT_EQ(std::vector<uint8_t>(b.begin() + 58, b.begin() + 62), (std::vector<uint8_t>{248, 224, 178, 0x11}));
        }
    }
    EXPECT_EQ(files, 7u + 5u);
}

}  // namespace

namespace {

// Three bands of 100 lines on a 250-line page: nothing drawn in the first band, a red bar across
// the second and third, so the last band holds only 50 lines.
constexpr uint16_t kShortHeight = 250;

std::vector<uint8_t> lateInkPage()
{
    pagebuilder::DisplayList list(kShortHeight, kBand);
    list.colorRop(1, kCopy, 0x0000FF);
    list.rectangle(1, 60, 30, 200, 40);
    list.colorRop(2, kCopy, 0x0000FF);
    list.rectangle(2, 0, 30, 200, 20);
    pagebuilder::PageOptions options;
    options.pageWidth = kPageWidth;
    options.pageHeight = kShortHeight;
    options.bandHeight = kBand;
    return pagebuilder::buildPage(options, list);
}

// A job record as dlraster's own default, but for the black-only flag.
std::vector<uint8_t> jobRecord(bool blackOnly, uint16_t layout = 0, bool upsideDown = false)
{
    std::vector<uint8_t> record = dlraster::defaultJobRecord();
    uint8_t* info = meta::JobHead::info::at(record.data());
    meta::JobInfo::bMonochrome::write(info, blackOnly ? 1 : 0);
    meta::JobInfo::wLayoutCode::write(info, layout);
    meta::JobInfo::bRotate180::write(info, upsideDown ? 1 : 0);
    return record;
}

}  // namespace

// The page dumps of a page whose first band never reaches band end and whose last band is short:
// each file still opens at W by the page height, the empty band as white (RGB) or no ink.
TEST_F(DlRaster, DumpsOfAPageWithAnEmptyFirstBandAndAShortLastBandCoverThePage)
{
    fs::path folder = *ps::fs::toHostPath(u"C:\\dumps");
    fs::create_directories(folder);
    Ran r = dlraster(lateInkPage(), "--cfg OpenMultiThread=0 --cfg BandHeight=100 --cfg DebugOpt=133"
                                    " --cfg RGBPath=C:\\\\dumps\\\\rgb --cfg CMYKHalftonePath=C:\\\\dumps\\\\ht"
                                    " --cfg CMYK4bPath=C:\\\\dumps\\\\4b");
    ASSERT_EQ(r.status, 0) << r.output;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        std::string name = entry.path().filename().string();
        EXPECT_EQ(run("identify -format '%w %h' " + entry.path().string()).output, "608 250") << name;
        std::vector<uint8_t> b = readAll(entry.path());
        ASSERT_GT(b.size(), 54u) << name;
        uint32_t offset = ps::le32(b.data() + 10), image = ps::le32(b.data() + 34);
        ASSERT_EQ(b.size(), offset + image) << name;
        ASSERT_EQ(image % kShortHeight, 0u) << name;
        size_t rowBytes = image / kShortHeight;
        const uint8_t blank = name.find("rgb") == 0 ? 0xFF : 0x00;
        auto row = [&](uint32_t y) { return b.begin() + static_cast<long>(offset + y * rowBytes); };
        EXPECT_EQ(std::count(row(0), row(kBand), blank), static_cast<long>(kBand * rowBytes)) << name;
        // The bar's lines 130 to 169 and 230 to 249 carry ink in the dumps of the planes red prints in.
        bool yellowOrMagenta = name.find("rgb") == 0 || name.find("4b") == 0 || name.find("_CMYK") != std::string::npos ||
                               name.find("_M.") != std::string::npos || name.find("_Y.") != std::string::npos;
        if (yellowOrMagenta) {
            EXPECT_NE(std::count(row(140), row(141), blank), static_cast<long>(rowBytes)) << name;
            EXPECT_NE(std::count(row(249), row(250), blank), static_cast<long>(rowBytes)) << name;
        }
        EXPECT_EQ(std::count(row(175), row(225), blank), static_cast<long>(50 * rowBytes)) << name;
    }
    EXPECT_EQ(files, 1u + 5u + 1u);
}

// The body of a P5 file: its last width x height bytes.
std::vector<uint8_t> pgmBody(const fs::path& path, size_t pixels)
{
    std::vector<uint8_t> b = readAll(path);
    return b.size() < pixels ? std::vector<uint8_t>{} : std::vector<uint8_t>(b.end() - static_cast<long>(pixels), b.end());
}

// Stored-page mode keeps the page a quarter turn clockwise: each store is pamflip -cw of the plane
// band end made, whether the bands went out upright or turned, raw or JBIG1 coded.
TEST_F(DlRaster, TurnedPageStoresHoldThePlanesAQuarterTurnRound)
{
    if (run("command -v pamflip").status != 0) GTEST_SKIP() << "netpbm not installed";
    struct Case {
        bool upsideDown;
        int compressMode;
    };
    for (Case c : {Case{false, 0}, Case{true, 0}, Case{true, 2}}) {
        SCOPED_TRACE(testing::Message() << (c.upsideDown ? "upside down" : "upright") << ", mode " << c.compressMode);
        writeAll(work() / "job.bin", jobRecord(false, 0, c.upsideDown));
        Ran r = dlraster(lateInkPage(), "--cfg OpenMultiThread=0 --cfg BandHeight=100 --cfg CompressMode=" +
                                            std::to_string(c.compressMode) + " --job " + (work() / "job.bin").string() +
                                            " --planes " + (work() / "p").string() + " --turned " +
                                            (work() / "t").string());
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* plane : {"C", "M", "Y", "K"}) {
            SCOPED_TRACE(plane);
            fs::path planes = work() / (std::string("p") + plane + ".pgm");
            ASSERT_EQ(run("pamflip -cw " + planes.string() + " > " + (work() / "flipped.pgm").string()).status, 0);
            std::vector<uint8_t> stored = pgmBody(work() / (std::string("t") + plane + ".pgm"), size_t{kW} * kShortHeight);
            ASSERT_FALSE(stored.empty());
            EXPECT_EQ(stored, pgmBody(work() / "flipped.pgm", size_t{kW} * kShortHeight));
            const bool red = std::string(plane) == "M" || std::string(plane) == "Y";  // the bars print in these
            EXPECT_EQ(std::count(stored.begin(), stored.end(), 0) != static_cast<long>(stored.size()), red);
        }
    }
}

// DebugOpt 0x10 captures the page: "d:\UnCompress.raw" holds the C, M, Y and K planes raw (2 bits a
// pixel, 152 bytes a line, the page's 250 lines), equal to the planes band end made, and
// "d:\DJZCompress.raw" the same planes band by band (100, 100, 50 lines) in the word-delta coding,
// which prndecode's own decoder reads back.
TEST_F(DlRaster, PageCaptureHoldsThePlanesRawAndWordCoded)
{
    Ran r = dlraster(lateInkPage(), "--cfg OpenMultiThread=0 --cfg BandHeight=100 --cfg DebugOpt=16 --planes " +
                                        (work() / "p").string());
    ASSERT_EQ(r.status, 0) << r.output;
    constexpr uint32_t kRowBytes = kW * 2 / 8, kPlaneBytes = kRowBytes * kShortHeight;
    std::vector<uint8_t> raw = readAll(*ps::fs::toHostPath(u"d:\\UnCompress.raw"));
    std::vector<uint8_t> coded = readAll(*ps::fs::toHostPath(u"d:\\DJZCompress.raw"));
    ASSERT_EQ(raw.size(), 4u * kPlaneBytes);
    size_t at = 0;
    const char* names[4] = {"C", "M", "Y", "K"};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(names[p]);
        const uint8_t* plane = raw.data() + static_cast<size_t>(p) * kPlaneBytes;
        std::vector<uint8_t> levels(size_t{kW} * kShortHeight);
        for (size_t i = 0; i < levels.size(); ++i) levels[i] = (plane[i / 4] >> (6 - 2 * (i % 4))) & 3;
        EXPECT_EQ(levels, pgmBody(work() / (std::string("p") + names[p] + ".pgm"), levels.size()));
        for (uint32_t top = 0; top < kShortHeight; top += kBand) {
            const uint32_t lines = std::min<uint32_t>(kBand, kShortHeight - top);
            // A band's records: a head word giving the words that follow, one record a line.
            size_t end = at;
            for (uint32_t y = 0; y < lines && end + 2 <= coded.size(); ++y) end += 2 + 2 * size_t{ps::le16(coded.data() + end)};
            ASSERT_LE(end, coded.size());
            auto decoded = prn::decodeWordLzPlane(std::span(coded.data() + at, end - at), kRowBytes, lines);
            ASSERT_TRUE(decoded) << "band at line " << top;
            EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), plane + size_t{top} * kRowBytes))
                << "band at line " << top;
            at = end;
        }
    }
    EXPECT_EQ(at, coded.size());
}

// The band blocks of CompressMode 0: per plane (K, Y, M, C; K alone on black-only jobs) a 48-byte
// band record, sized by the band header the block is built from, and the raw plane, a short last band
// carrying only its own lines. DebugOpt 0x10 sends the planes raw without building a band header.
TEST_F(DlRaster, UncodedBandBlocksHoldABandRecordAndTheRawPlaneForEachPlane)
{
    struct Case {
        const char* name;
        bool blackOnly;
        const char* config;
        bool bandHeader;
    };
    static constexpr Case kCases[] = {
        {"colour", false, "--cfg CompressMode=0", true},
        {"black only", true, "--cfg CompressMode=0", true},
        {"DebugOpt 0x10", false, "--cfg DebugOpt=16", false},
    };
    constexpr uint32_t kRowBytes = kW * 2 / 8;  // 2 bits a pixel
    constexpr uint32_t kLines[3] = {100, 100, 50};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        writeAll(work() / "job.bin", jobRecord(c.blackOnly));
        Ran r = dlraster(lateInkPage(), std::string("--cfg OpenMultiThread=0 --cfg BandHeight=100 ") + c.config +
                                            " --job " + (work() / "job.bin").string() + " --stream " +
                                            (work() / "bands.bin").string());
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<uint8_t> s = readAll(work() / "bands.bin");
        const std::vector<uint32_t> planes =
            c.blackOnly ? std::vector<uint32_t>{3} : std::vector<uint32_t>{3, 0, 1, 2};  // K, Y, M, C
        size_t at = 0;
        for (uint32_t band = 0; band < 3; ++band) {
            SCOPED_TRACE(band);
            const uint32_t bytes = kRowBytes * kLines[band];
            for (uint32_t plane : planes) {
                ASSERT_LE(at + 48 + bytes, s.size());
                EXPECT_EQ(ps::le32(s.data() + at + 39), plane);
                EXPECT_EQ(ps::le32(s.data() + at + 23), bytes);
                if (c.bandHeader) {
                    EXPECT_EQ(ps::le32(s.data() + at + 7), kW);
                    EXPECT_EQ(ps::le32(s.data() + at + 11), kLines[band]);
                }
                at += 48;
                long ink = static_cast<long>(bytes) - std::count(s.begin() + static_cast<long>(at),
                                                                 s.begin() + static_cast<long>(at + bytes), 0);
                if (band == 0) {
                    EXPECT_EQ(ink, 0) << "plane " << plane;
                }
                at += bytes;
            }
        }
        EXPECT_EQ(s.size() - at, 10u);  // the page end records close the last band's block
    }
}

// A 2 x 2 poster: the first tile (the page's top-left quarter, 300 x 150 pixels in a 384-pixel tile
// line) leaves as a page of its own, two tile bands of 100 and 50 lines, every plane JBIG1 coded even
// under CompressMode 0; the page's bands outside the tile send nothing. jbgtopbm decodes the pieces.
// Printed upside down, the whole tile is turned before it is cut into bands: the rectangle's lines
// 20-59 become tile lines 90-129 and its columns end up mirrored within the tile's 304 pixels.
TEST_F(DlRaster, APosterTileIsSentAsItsOwnJbigBandsTurnedWithThePage)
{
    pagebuilder::DisplayList list(kPageHeight, kBand);
    list.colorRop(0, kCopy, 0x000000);
    list.rectangle(0, 10, 20, 50, 40);  // black, inside the tile
    list.colorRop(2, kCopy, 0x000000);
    list.rectangle(2, 400, 20, 50, 40);  // outside the tile
    pagebuilder::PageOptions options;
    options.pageWidth = kPageWidth;
    options.pageHeight = kPageHeight;
    options.bandHeight = kBand;
    struct Probe {
        uint32_t band, line, byte;
        bool inked;  // in the K plane; the others stay empty
    };
    struct Case {
        bool upsideDown;
        std::vector<Probe> probes;
    };
    // Pixel x of the rectangle (10-59) is bit 2x at two bits a pixel; turned it is pixel 303 - x.
    const Case cases[] = {{false, {{0, 30, 8, true}, {0, 70, 8, false}, {1, 10, 65, false}}},
                          {true, {{0, 95, 65, true}, {1, 10, 65, true}, {1, 10, 8, false}, {0, 30, 8, false}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upsideDown ? "upside down" : "upright");
        writeAll(work() / "job.bin", jobRecord(false, 22, c.upsideDown));
        Ran r = dlraster(pagebuilder::buildPage(options, list),
                         "--cfg OpenMultiThread=0 --cfg BandHeight=100 --cfg CompressMode=0 --job " +
                             (work() / "job.bin").string() + " --stream " + (work() / "tile.bin").string());
        // The first of four tiles: the page is played again for the others, so this run is not the page's end.
        ASSERT_EQ(r.status, 1) << r.output;
        std::vector<uint8_t> s = readAll(work() / "tile.bin");
        // The blocks come in table order, which a turned page fills last band first: the pieces are
        // told apart by their first line, and within a band the planes follow in the order K, Y, M, C.
        struct Piece {
            uint32_t firstLine, plane, width, lines;
            std::vector<uint8_t> data;
        };
        std::vector<Piece> pieces;
        size_t pageEndBytes = 0;
        for (size_t at = 0; at + 3 <= s.size();) {
            ASSERT_EQ(s[at], 0x0B) << "record mark at " << at;
            if (s[at + 2] != 0x1A) {  // the page end records
                pageEndBytes += s[at + 1];
                at += s[at + 1];
                continue;
            }
            ASSERT_LE(at + 48, s.size());
            uint32_t bytes = ps::le32(s.data() + at + 23);
            ASSERT_LE(at + 48 + bytes, s.size());
            pieces.push_back({ps::le32(s.data() + at + 35), ps::le32(s.data() + at + 39), ps::le32(s.data() + at + 7),
                              ps::le32(s.data() + at + 11),
                              std::vector<uint8_t>(s.begin() + static_cast<long>(at + 48),
                                                   s.begin() + static_cast<long>(at + 48 + bytes))});
            at += 48 + bytes;
        }
        EXPECT_EQ(pageEndBytes, 10u);  // the tile's page end
        ASSERT_EQ(pieces.size(), 8u);
        constexpr uint32_t kTileLine = 384, kLines[2] = {100, 50};
        for (uint32_t band = 0; band < 2; ++band) {
            auto first = std::find_if(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.firstLine == band * 100; });
            ASSERT_LE(first + 4, pieces.end());
            for (uint32_t i = 0; i < 4; ++i) {
                const Piece& piece = first[i];
                const uint32_t plane = piece.plane;
                SCOPED_TRACE(testing::Message() << "tile band " << band << ", plane " << plane);
                EXPECT_EQ(plane, (std::array<uint32_t, 4>{3, 0, 1, 2}[i]));
                EXPECT_EQ(piece.width, kTileLine);
                EXPECT_EQ(piece.lines, kLines[band]);
                // The printer's pieces carry no BIH: the band record's geometry gives it (one plane, one
                // stripe, LRLTWO and TPBON).
                std::vector<uint8_t> jbg(20, 0);
                jbg[2] = 1;
                ps::put_be32(jbg.data() + 4, kTileLine * 2);
                ps::put_be32(jbg.data() + 8, kLines[band]);
                ps::put_be32(jbg.data() + 12, kLines[band]);
                jbg[19] = 0x48;
                jbg.insert(jbg.end(), piece.data.begin(), piece.data.end());
                writeAll(work() / "piece.jbg", jbg);
                Ran pbm = run("jbgtopbm " + (work() / "piece.jbg").string() + " " + (work() / "piece.pbm").string());
                ASSERT_EQ(pbm.status, 0) << pbm.output;
                std::vector<uint8_t> p = readAll(work() / "piece.pbm");
                unsigned width = 0, height = 0;
                int consumed = 0;
                ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(p.data()), "P4 %u %u%n", &width, &height, &consumed),
                          2);
                EXPECT_EQ(width, kTileLine * 2);  // 2 bits a pixel
                EXPECT_EQ(height, kLines[band]);
                const uint8_t* bits = p.data() + consumed + 1;
                for (const Probe& probe : c.probes) {
                    if (probe.band != band) continue;
                    EXPECT_EQ(bits[probe.line * (width / 8) + probe.byte] != 0, probe.inked && plane == 3)
                        << "line " << probe.line << ", byte " << probe.byte;
                }
            }
        }
    }
}
