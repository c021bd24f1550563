// Band threads against the single-thread path: the same band blocks, byte for byte, over a corpus of
// pages, with the renderer's own colour path and with the colour library.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/endian.h"
#include "fs/test_root.h"
#include "page_builder.h"
#include "render/meta_records.h"
#include "raster_job.h"
#include "run_program.h"
#include "sysinfo/sysinfo.h"

namespace {

namespace fs = std::filesystem;
using pagebuilder::DisplayList;

constexpr uint16_t kWidth = 640, kHeight = 1000, kBand = 64;  // 16 bands, the last one short

std::vector<uint8_t> readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A BitBlt entry scaled alike both ways, followed by its source bytes.
std::vector<uint8_t> entry(uint16_t x, uint16_t y, uint16_t width, uint16_t rows, uint16_t srcWidth, uint16_t srcRows,
                           uint32_t a, uint32_t b, float step, const std::vector<uint8_t>& source)
{
    return pagebuilder::bitbltEntry({x, y, width, rows, srcWidth, srcRows, a, b, step, step}, source);
}

std::vector<uint8_t> noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (auto& byte : v) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return v;
}

struct Fixture {
    std::string name;
    std::vector<uint8_t> page;
};

// Pages that exercise what band threads must reproduce: vectors, every blit layout, brushes, a
// saturation boost, glyphs, and a page drawn only in its first bands.
std::vector<Fixture> corpus()
{
    pagebuilder::PageOptions options;
    options.pageWidth = kWidth;
    options.pageHeight = kHeight;
    options.bandHeight = kBand;
    std::vector<Fixture> pages;
    auto add = [&](const std::string& name, const DisplayList& list, uint16_t saturation = 50) {
        auto page = pagebuilder::buildPage(options, list);
        meta::PageInfo::wSaturation::write(meta::PageHead::info::at(page.data()), saturation);
        pages.push_back({name, std::move(page)});
    };
    {
        DisplayList list(kHeight, kBand);
        for (uint32_t band = 0; band < list.bands(); band += 2) {
            list.colorRop(band, 0xF0, 0x0000FF * (band + 1));
            list.rectangle(band, static_cast<uint16_t>(10 * band), 4, 200, 40);
        }
        add("vectors", list);
        add("saturation", list, 80);
    }
    {
        DisplayList list(kHeight, kBand);
        for (uint32_t band = 0; band < list.bands(); ++band) {
            list.colorRop(band, static_cast<uint8_t>(band % 2 ? 0x66 : 0xCC), 0x000000);
            uint8_t layout = static_cast<uint8_t>(1 + band % 5);
            auto src = noise(2000, band + 1);
            uint16_t srcWidth = layout == 4 ? 40 : 160;
            list.bitblt(band, layout,
                        entry(static_cast<uint16_t>(band * 7), 3, 160, 20, srcWidth, 20, 0x1020E0, 0x01F0F0F0,
                              layout >= 3 ? 0.5f : 1.0f, src));
        }
        add("blits", list);
        add("blits saturated", list, 30);
    }
    {
        DisplayList list(kHeight, kBand);
        uint32_t brush = list.brush(0x0000FF, 0xFFFFFF, 8, 8, 1, 1, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81});
        for (uint32_t band = 0; band < list.bands(); ++band) {
            list.colorRop(band, 0xF0, 0x02000000 | brush);
            list.rectangle(band, 0, 0, 600, kBand);
            list.colorRop(band, 0xB8, 0x02000000 | brush);
            list.bitblt(band, 5, entry(100, 10, 64, 30, 32, 15, 0x00FF00, 0x0000FF, 0.5f, noise(60, band)));
        }
        add("brushes", list);
    }
    {
        DisplayList list(kHeight, kBand);
        uint32_t glyph = list.glyph(16, 16, noise(32, 7));
        for (uint32_t band = 0; band < 3; ++band) {
            list.colorRop(band, 0xCC, 0x000000);
            list.text(band, glyph, static_cast<uint16_t>(band * kBand + 10), 50);
        }
        add("first bands only", list);
    }
    return pages;
}

class BandThreads : public testing::Test {
protected:
    ps::fs::ScopedTestRoot root;

    std::vector<uint8_t> render(const fs::path& page, const std::vector<std::string>& extra)
    {
        fs::path out = root.host() / "stream.bin";
        fs::remove(out);
        std::vector<std::string> argv = {DLRASTER_PATH, "--stream", out.string(), "--cfg", "BandHeight=64"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(page.string());
        auto ran = ps::fs::test::run(argv);
        EXPECT_EQ(ran.exitCode, 0) << page;
        return readAll(out);
    }
};

TEST_F(BandThreads, EveryProcessorCountWritesTheSingleThreadBlocks)
{
    bool libraryUsed = false;  // pure colours can come out alike on both paths, a photo cannot
    for (const Fixture& f : corpus()) {
        fs::path page = root.host() / "page.bin";
        std::ofstream(page, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.page.data()), static_cast<std::streamsize>(f.page.size()));
        for (const char* mode : {"CompressMode=0", "CompressMode=1", "CompressMode=2"}) {
            auto single = render(page, {"--cfg", "OpenMultiThread=0", "--cfg", mode});
            ASSERT_FALSE(single.empty()) << f.name;
            for (const char* cpus : {"1", "2", "4", "8"}) {
                auto threaded = render(page, {"--cpus", cpus, "--cfg", mode});
                EXPECT_TRUE(threaded == single) << f.name << ", " << mode << ", " << cpus << " processors";
            }
        }
        // Through the colour library: its screens and curves, the same on every thread.
        auto single = render(page, {"--cms", HUEMATCH_PATH, "--cfg", "OpenMultiThread=0"});
        auto own = render(page, {"--cfg", "UseTavrinCMS=0", "--cfg", "OpenMultiThread=0"});
        libraryUsed = libraryUsed || single != own;
        for (const char* cpus : {"2", "8"})
            EXPECT_TRUE(render(page, {"--cms", HUEMATCH_PATH, "--cpus", cpus}) == single) << f.name << ", HueMatch, " << cpus;
    }
    EXPECT_TRUE(libraryUsed);
}

TEST_F(BandThreads, PlanesAreWholePageLevelsWithEmptyBandsAtZero)
{
    const Fixture f = corpus().back();  // drawn in its first three bands only
    fs::path page = root.host() / "page.bin";
    std::ofstream(page, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.page.data()), static_cast<std::streamsize>(f.page.size()));
    std::vector<uint8_t> k[2];
    for (int threaded = 0; threaded < 2; ++threaded) {
        fs::path prefix = root.host() / (threaded ? "threads_" : "single_");
        render(page, {"--planes", prefix.string(), "--cfg", threaded ? "OpenMultiThread=1" : "OpenMultiThread=0"});
        auto info = ps::fs::test::run({"/usr/bin/pamfile", prefix.string() + "K.pgm"});
        EXPECT_NE(info.out.find("640 by 1000  maxval 3"), std::string::npos) << info.out;
        k[threaded] = readAll(prefix.string() + "K.pgm");
    }
    EXPECT_EQ(k[0], k[1]);
    ASSERT_GT(k[0].size(), size_t(kWidth) * kHeight);
    std::vector<uint8_t> pixels(k[0].end() - kWidth * kHeight, k[0].end());
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.begin() + 3 * kBand * kWidth, [](uint8_t v) { return v == 3; }));
    EXPECT_TRUE(std::all_of(pixels.begin() + 3 * kBand * kWidth, pixels.end(), [](uint8_t v) { return v == 0; }));
}

// The pixels of one band from a PAM page image (four bytes a pixel) written by --rgb.
std::vector<uint8_t> bandRows(const std::vector<uint8_t>& pam, uint32_t band)
{
    static constexpr std::string_view kEnd = "ENDHDR\n";
    auto at = std::search(pam.begin(), pam.end(), kEnd.begin(), kEnd.end());
    if (at == pam.end()) return {};
    const size_t first = static_cast<size_t>(at - pam.begin()) + kEnd.size() + size_t{band} * kBand * kWidth * 4;
    const size_t bytes = size_t{kBand} * kWidth * 4;
    if (pam.size() < first + bytes) return {};
    return std::vector<uint8_t>(pam.begin() + static_cast<std::ptrdiff_t>(first),
                                pam.begin() + static_cast<std::ptrdiff_t>(first + bytes));
}

TEST_F(BandThreads, ABandStartsWhiteWhateverTheBandBeforeItDrew)
{
    // Band 1 drawn by every writer of the band (rectangles, spans, a brush, glyphs and blits, to
    // the band's right edge and bottom row); band 2 holds a small rectangle. Band 2 must come out
    // as it does after an empty band 1, whatever the band end wrote into the band buffer meanwhile.
    pagebuilder::PageOptions options;
    options.pageWidth = kWidth;
    options.pageHeight = kHeight;
    options.bandHeight = kBand;
    auto page = [&](bool busy) {
        DisplayList list(kHeight, kBand);
        uint32_t glyph = list.glyph(16, 16, noise(32, 7));
        uint32_t brush = list.brush(0x0000FF, 0xFFFFFF, 8, 8, 1, 1, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81});
        if (busy) {
            list.colorRop(1, 0xF0, 0x00C000);
            list.rectangle(1, 600, 0, 40, kBand);
            list.rectangle(1, 0, kBand - 1, kWidth, 1);
            list.colorRop(1, 0xF0, 0x02000000 | brush);
            list.rectangle(1, 300, 20, 200, 30);
            list.colorRop(1, 0xCC, 0x000000);
            for (uint16_t x = 20; x < 600; x += 40) list.text(1, glyph, static_cast<uint16_t>(kBand + 5), x);
            list.bitblt(1, 4, entry(100, 2, 300, 60, 300, 60, 0, 0, 1.0f, noise(300 * 60 * 3, 3)));
            list.bitblt(1, 5, entry(620, 40, 64, 24, 32, 12, 0x00FF00, 0x0000FF, 0.5f, noise(60, 9)));
        }
        list.colorRop(2, 0xF0, 0x0000FF);
        list.rectangle(2, 10, 4, 20, 8);
        auto bytes = pagebuilder::buildPage(options, list);
        fs::path path = root.host() / (busy ? "busy.bin" : "quiet.bin");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    const fs::path busy = page(true), quiet = page(false);
    const fs::path image = root.host() / "page.pam";
    for (const char* mode : {"CompressMode=0", "CompressMode=1", "CompressMode=2"})
        for (const char* cpus : {"1", "4"}) {
            std::vector<uint8_t> band2[2];
            for (int b = 0; b < 2; ++b) {
                render(b ? busy : quiet, {"--cpus", cpus, "--cfg", mode, "--rgb", image.string()});
                band2[b] = bandRows(readAll(image), 2);
                ASSERT_FALSE(band2[b].empty()) << mode << ", " << cpus;
            }
            EXPECT_TRUE(band2[1] == band2[0]) << mode << ", " << cpus << " processors";
            size_t white = 0;
            for (size_t i = 0; i < band2[1].size(); i += 4) white += ps::le32(&band2[1][i]) == 0xFFFFFFFFu;
            EXPECT_EQ(white, size_t{kBand} * kWidth - 20 * 8) << mode << ", " << cpus << " processors";
        }
}

// A small page of ten bands of 16 lines whose first six bands mix raster operations: a rectangle
// drawn with 0xE2 and one with 0x6A over it, in bands the driver flags as mixing. Drawing over
// untouched pixels of such a band keeps tag 0, and the colour library picks its screens by tag, so
// a band thread that tagged them otherwise would print other ink than the single-thread path.
TEST_F(BandThreads, MixingBandsAreTaggedAsOnTheSingleThreadPath)
{
    constexpr uint16_t kSmallWidth = 64, kSmallHeight = 160, kSmallBand = 16;
    pagebuilder::PageOptions options;
    options.pageWidth = kSmallWidth;
    options.pageHeight = kSmallHeight;
    options.bandHeight = kSmallBand;
    DisplayList list(kSmallHeight, kSmallBand);
    for (uint32_t band = 0; band < 6; ++band) {
        list.markRop(band);
        list.colorRop(band, 0xE2, 0x2080C0 + band * 0x10);
        list.rectangle(band, 4, 2, 40, 8);
        list.colorRop(band, 0x6A, 0x40A010);
        list.rectangle(band, 20, 6, 30, 8);
    }
    const auto bytes = pagebuilder::buildPage(options, list);
    const fs::path page = root.host() / "mixing.bin";
    std::ofstream(page, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // Every file dlraster writes: the band blocks, the band pixels and the four ink planes.
    auto files = [&](const std::vector<std::string>& extra) {
        fs::path out = root.host() / "mixing";
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::string> argv = {DLRASTER_PATH,        "--cfg", "BandHeight=16",          "--cfg",
                                         "CompressMode=0",     "--stream", (out / "stream").string(), "--rgb",
                                         (out / "page.pam").string(), "--planes", (out / "plane_").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(page.string());
        EXPECT_EQ(ps::fs::test::run(argv).exitCode, 0);
        std::vector<std::vector<uint8_t>> all;
        for (const char* name : {"stream", "page.pam", "plane_C.pgm", "plane_M.pgm", "plane_Y.pgm", "plane_K.pgm"})
            all.push_back(readAll(out / name));
        return all;
    };
    for (const std::vector<std::string>& colour :
         {std::vector<std::string>{"--cms", HUEMATCH_PATH}, std::vector<std::string>{"--cfg", "UseTavrinCMS=0"}}) {
        std::vector<std::string> singleArgs = colour;
        singleArgs.insert(singleArgs.end(), {"--cfg", "OpenMultiThread=0"});
        const auto single = files(singleArgs);
        for (const auto& file : single) ASSERT_FALSE(file.empty()) << colour[0];

        // The single-thread path tags as the band's flag says: the first rectangle's pixels went
        // onto untouched white, so they keep tag 0 (the 0x6A one over them reads drawn pixels).
        static constexpr std::string_view kEnd = "ENDHDR\n";
        const auto& pam = single[1];
        const size_t pixels = static_cast<size_t>(std::search(pam.begin(), pam.end(), kEnd.begin(), kEnd.end()) -
                                                  pam.begin()) + kEnd.size();
        auto tag = [&](uint32_t x, uint32_t y) { return pam.at(pixels + (size_t{y} * kSmallWidth + x) * 4 + 3); };
        EXPECT_EQ(tag(5, 3), 0);    // band 0, first rectangle only
        EXPECT_EQ(tag(5, 16 * 5 + 3), 0);  // band 5
        EXPECT_EQ(tag(60, 3), 0xFF);  // untouched white

        for (const char* cpus : {"1", "2", "4"}) {
            std::vector<std::string> threadedArgs = colour;
            threadedArgs.insert(threadedArgs.end(), {"--cfg", "OpenMultiThread=1", "--cpus", cpus});
            const auto threaded = files(threadedArgs);
            for (size_t i = 0; i < single.size(); ++i)
                EXPECT_TRUE(threaded[i] == single[i]) << colour[0] << ", " << cpus << " processors, file " << i;
        }
    }
}

// The band blocks of the loaded page, in table order, each page's own.
std::vector<uint8_t> bandBlocks(dlraster::RasterJob& job)
{
    std::vector<uint8_t> bytes;
    for (const meta::BandBlock& block : job.table().BANDBlockData) {
        const uint32_t kind = block.dwFlag.load(std::memory_order_acquire) & 0xFFFF;
        if ((kind == meta::BLOCK_BAND || kind == meta::BLOCK_LAST_BAND) && block.pData)
            bytes.insert(bytes.end(), block.pData, block.pData + block.dwSize);
    }
    return bytes;
}

// The pages through one job, on `cpus` processors, each page's band blocks.
std::vector<std::vector<uint8_t>> renderJob(const std::vector<std::vector<uint8_t>>& pages,
                                            const std::vector<std::string>& cfg, DWORD cpus)
{
    ps::sysinfo::overrideProcessorCount(cpus);
    std::string error;
    auto job = dlraster::RasterJob::open(dlraster::defaultJobRecord(), cfg, error);
    EXPECT_TRUE(job) << error;
    std::vector<std::vector<uint8_t>> out;
    for (const auto& page : pages) {
        if (!job || job->loadPage(page.data()) != dlraster::PageLoad::Loaded) break;
        EXPECT_EQ(job->raster(), 1);
        out.push_back(bandBlocks(*job));
        job->releaseBandBlocks();
    }
    ps::sysinfo::overrideProcessorCount(std::nullopt);
    return out;
}

// Band threads keep their band buffers in the job from page to page. Whatever one page drew, the
// next page's bands start white, also when the next page's band is wider or narrower.
TEST(BandThreadsInOneJob, EveryPageAsTheSingleThreadPathWritesIt)
{
    ps::fs::ScopedTestRoot root;
    auto page = [](uint16_t width, bool busy) {
        pagebuilder::PageOptions options;
        options.pageWidth = width;
        options.pageHeight = kHeight;
        options.bandHeight = kBand;
        DisplayList list(kHeight, kBand);
        if (busy) {
            uint32_t glyph = list.glyph(16, 16, noise(32, 7));
            for (uint32_t band = 0; band < list.bands(); ++band) {
                list.colorRop(band, 0xF0, 0x00C000);
                list.rectangle(band, 0, 0, width, 12);
                list.colorRop(band, 0xCC, 0x000000);
                list.text(band, glyph, static_cast<uint16_t>(band * kBand + 20), static_cast<uint16_t>(width - 40));
                list.bitblt(band, 4, entry(40, 30, 200, 30, 200, 30, 0, 0, 1.0f, noise(200 * 30 * 3, band + 3)));
            }
        }
        list.colorRop(2, 0xF0, 0x0000FF);
        list.rectangle(2, 10, 4, 20, 8);
        return pagebuilder::buildPage(options, list);
    };
    const std::vector<std::vector<uint8_t>> pages = {page(kWidth, true),  page(kWidth, false),     page(kWidth * 2, true),
                                                     page(kWidth / 2, false), page(kWidth, false), page(kWidth / 2, true)};
    for (const char* mode : {"CompressMode=0", "CompressMode=2"}) {
        const std::string band = "BandHeight=" + std::to_string(kBand);
        const auto single = renderJob(pages, {band, mode, "OpenMultiThread=0"}, 1);
        ASSERT_EQ(single.size(), pages.size()) << mode;
        for (DWORD cpus : {1u, 4u}) {
            const auto threaded = renderJob(pages, {band, mode}, cpus);
            ASSERT_EQ(threaded.size(), pages.size()) << mode << ", " << cpus;
            for (size_t i = 0; i < pages.size(); ++i)
                EXPECT_TRUE(threaded[i] == single[i]) << mode << ", " << cpus << " processors, page " << i;
        }
    }
}

}  // namespace
