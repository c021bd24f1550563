// Turns and mirroring against netpbm's pnmflip, resampling by the index rule, and the BMP dump read
// back with bmptopnm.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "base/endian.h"
#include "fs/find.h"
#include "fs/paths.h"
#include "image_routines.h"
#include "switches.h"
#include "test_support.h"

// posix_spawnp takes the environment as an argument and POSIX leaves this variable for the program
// to declare; handing it on gives the child the test's own PATH and locale.
extern char** environ;

namespace {

// Rows lie one after another with no padding, so pixels holds w * h * unit bytes. A unit is the
// bytes of one pixel: 1 for grey, 3 for colour.
struct Raster {
    int w = 0, h = 0, unit = 1;
    std::vector<uint8_t> pixels;
};

// The same seed gives the same bytes on each run and platform, because the standard fixes
// mt19937's output. A failing shape can therefore be repeated exactly.
Raster randomRaster(int w, int h, int unit, unsigned seed)
{
    std::mt19937 random(seed);
    // Widening w first makes the whole product a size_t calculation.
    Raster r{w, h, unit, std::vector<uint8_t>(size_t(w) * h * unit)};
    for (auto& b : r.pixels) b = static_cast<uint8_t>(random());
    return r;
}

// PNM rows carry no padding either, so the pixels follow the header unchanged. A unit other than 1
// is written as P6, which fits 3 bytes a pixel alone.
std::string pnm(const Raster& r)
{
    std::string text = (r.unit == 1 ? "P5\n" : "P6\n") + std::to_string(r.w) + " " + std::to_string(r.h) + "\n255\n";
    return text + std::string(r.pixels.begin(), r.pixels.end());
}

// Reads a binary PGM or PPM as netpbm writes it.
Raster readPnm(const std::string& bytes)
{
    std::istringstream in(bytes);
    std::string magic;
    Raster r;
    int maxval = 0;
    in >> magic >> r.w >> r.h >> maxval;
    // Takes exactly the one whitespace byte that ends the header. Skipping whitespace here would
    // also swallow leading pixels with values such as 10 or 32.
    in.get();
    r.unit = magic == "P6" ? 3 : 1;
    r.pixels.resize(size_t(r.w) * r.h * r.unit);
    in.read(reinterpret_cast<char*>(r.pixels.data()), static_cast<std::streamsize>(r.pixels.size()));
    return r;
}

// Runs a netpbm program on a file, its output captured (started with an argument vector).
std::string run(const std::vector<std::string>& args, const std::filesystem::path& input)
{
    // The process id keeps test processes running side by side apart. Calls within one process
    // reuse the name, which works because each call removes the file before it returns.
    auto output = std::filesystem::temp_directory_path() / ("scanlink-netpbm-" + std::to_string(::getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads the input file as its standard input and writes its result to the output
    // file; its standard error stays the test's own.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // posix_spawnp wants pointers to non-const char. They point into args, which must outlive the
    // call.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // An empty string becomes a 0 by 0 raster in readPnm, so a program that could not be started
    // shows up as a failed comparison.
    if (spawned != 0) return {};
    // The output is read after the child has ended; reading earlier could see a partly written
    // file.
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(output, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(output);
    return bytes;
}

Raster flipped(const Raster& r, const char* how)
{
    auto input = std::filesystem::temp_directory_path() / ("scanlink-raster-" + std::to_string(::getpid()));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before pnmflip opens it.
    std::ofstream(input, std::ios::binary) << pnm(r);
    Raster out = readPnm(run({"pnmflip", how}, input));
    std::filesystem::remove(input);
    return out;
}

// pnmflip counts its angles counterclockwise, so a left turn is compared with -r90 and a right
// turn with -r270.
TEST(ImageRoutines, TurnsAndMirrorsEqualPnmflip)
{
    struct Shape {
        // Odd sides, a single column, and sides just past 64 and 128, in both pixel sizes. Width
        // and height differ in each shape, so mixing them up changes the result.
        int w, h, unit;
    } shapes[] = {{7, 5, 1}, {13, 3, 3}, {1, 9, 1}, {65, 67, 3}, {129, 71, 1}};
    for (const auto& s : shapes) {
        Raster source = randomRaster(s.w, s.h, s.unit, s.w * 31 + s.h);
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + "x" + std::to_string(s.unit));
        Raster left = source;
        // The turn happens in the buffer itself and gets only the pixels, so left.w and left.h
        // keep the old size. That is why the turn back further down passes s.h as the width and
        // s.w as the height.
        RotateLeft90(s.w, s.h, left.pixels.data(), s.unit);
        EXPECT_EQ(left.pixels, flipped(source, "-r90").pixels);
        Raster right = source;
        RotateRight90(s.w, s.h, right.pixels.data(), s.unit);
        EXPECT_EQ(right.pixels, flipped(source, "-r270").pixels);
        Raster half = source;
        Rotate180(s.w, s.h, half.pixels.data(), s.unit);
        EXPECT_EQ(half.pixels, flipped(source, "-r180").pixels);
        Raster mirror = source;
        // MirrorLine handles one row and takes its length in bytes. For the 13 x 3 colour image a
        // row is 39 bytes and the last one starts at byte 78.
        for (int y = 0; y < s.h; ++y) MirrorLine(mirror.pixels.data() + size_t(y) * s.w * s.unit, s.w * s.unit, s.unit);
        EXPECT_EQ(mirror.pixels, flipped(source, "-lr").pixels);
        // Left then right on the turned size restores the image.
        RotateRight90(s.h, s.w, left.pixels.data(), s.unit);
        EXPECT_EQ(left.pixels, source.pixels);
    }
}

// The overload that takes a path turns the file in place. It is checked against the buffer
// overload, which the test above compares with pnmflip; 1 means done and 0 that the file could not
// be turned.
TEST(ImageRoutines, Rotate180OfAFile)
{
    scanlink::test::StagedRoot root;
    Raster source = randomRaster(5, 3, 3, 9);
    auto host = *ps::fs::toHostPath(u"C:\\raw.dat");
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(source.pixels.data()), source.pixels.size());
    EXPECT_EQ(Rotate180(5, 3, u"C:\\raw.dat", 3), 1);
    std::ifstream in(host, std::ios::binary);
    std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), {});
    Rotate180(5, 3, source.pixels.data(), 3);
    EXPECT_EQ(back, source.pixels);
    EXPECT_EQ(Rotate180(5, 3, u"C:\\missing.dat", 3), 0);
}

// Target pixel (i, j) must come from source row int(i * rate) and column int(j * rate). From 300
// to 200 dpi the rate is 1.5, so 10 columns become 6, taken from columns 0, 1, 3, 4, 6 and 7.
TEST(ImageRoutines, ResampleTakesTheNearestSourceIndex)
{
    struct Case {
        int target, source, w, h;
    } cases[] = {{300, 300, 7, 5}, {150, 300, 7, 5}, {200, 300, 10, 4}, {600, 300, 3, 2}};
    for (const auto& c : cases) {
        Raster source = randomRaster(c.w, c.h, 3, c.target);
        float rate = static_cast<float>(c.source) / static_cast<float>(c.target);
        int dw = static_cast<int>(c.w / rate), dh = static_cast<int>(c.h / rate);
        // Resampling works in place, so the buffer must hold the larger of the two images. Going
        // from 300 to 600 dpi, 3 x 2 pixels (18 bytes) grow to 6 x 4 (72 bytes).
        std::vector<uint8_t> buffer(std::max(source.pixels.size(), size_t(dw) * dh * 3));
        std::copy(source.pixels.begin(), source.pixels.end(), buffer.begin());
        int w = c.w, h = c.h;
        ResampleImage(c.target, c.source, &w, &h, buffer.data(), 3);
        // These stop the test on a wrong size, before the loops use w and h as bounds for the
        // buffer and the source.
        ASSERT_EQ(w, dw);
        ASSERT_EQ(h, dh);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(buffer[(size_t(i) * w + j) * 3 + k],
                              source.pixels[(size_t(static_cast<int>(i * rate)) * c.w + static_cast<int>(j * rate)) * 3 + k]);
    }
}

// The one BMP file SaveImageDataToTmp wrote into the folder.
std::filesystem::path onlyBmp(const std::filesystem::path& folder)
{
    // The order of a directory listing is unspecified, so the answer is definite only while the
    // folder holds a single BMP. The caller removes the first dump before it makes the second.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmp") return entry.path();
    return {};
}

TEST(ImageRoutines, SaveImageDataToTmpWritesABottomUpBmp)
{
    scanlink::test::StagedRoot root;
    CreateDirectoryW(u"C:\\dump", nullptr);
    std::u16string folder = u"C:\\dump";
    std::copy(folder.begin(), folder.end(), g_strTmpPath);
    // std::copy brings no terminator along, so the global path gets its closing zero here.
    g_strTmpPath[folder.size()] = 0;
    auto host = *ps::fs::toHostPath(u"C:\\dump");

    // A grey image three pixels wide: rows of 4 bytes and a 256-entry palette ending in white.
    std::vector<uint8_t> grey = {10, 20, 30, 0, 40, 50, 60, 0};
    SaveImageDataToTmp(grey.data(), 1, 3, 2, 300, 1);
    auto file = onlyBmp(host);
    ASSERT_FALSE(file.empty());
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), {});
    // 14 bytes of file header and 40 of info header, then 256 palette entries of 4 bytes, then two
    // rows of 4 bytes: 1086 in all.
    ASSERT_EQ(bmp.size(), 54u + 1024 + 8);
    EXPECT_EQ(ps::le32(&bmp[10]), 54u + 1024);
    EXPECT_EQ(ps::le32(&bmp[34]), 8u);
    // BMP gives resolution in pixels per metre: 300 / 0.0254 = 11811.02, cut to 11811.
    EXPECT_EQ(ps::le32(&bmp[38]), 11811u);  // 300 dpi
    EXPECT_EQ(ps::le32(&bmp[54 + 4 * 255]), 0x00FFFFFFu);
    EXPECT_EQ(ps::le32(&bmp[54 + 4 * 254]), 0x00FEFEFEu);
    EXPECT_EQ(bmp[54 + 1024], 40);  // bottom row first
    std::filesystem::remove(file);

    // A colour image, red first in the buffer: bmptopnm gives the buffer's colours.
    Raster colour = randomRaster(5, 3, 3, 77);
    // BMP rows are padded to multiples of 4 bytes. Five colour pixels take 15 bytes, so each row
    // gets one more.
    std::vector<uint8_t> padded;
    for (int y = 0; y < 3; ++y) {
        padded.insert(padded.end(), colour.pixels.begin() + y * 15, colour.pixels.begin() + (y + 1) * 15);
        padded.push_back(0);  // stride 16
    }
    SaveImageDataToTmp(padded.data(), 3, 5, 3, 200, 2);
    file = onlyBmp(host);
    ASSERT_FALSE(file.empty());
    // BMP stores blue first and bmptopnm writes red first, so equal pixels show that saving
    // swapped the two and put the rows in bottom-up order.
    Raster back = readPnm(run({"bmptopnm"}, file));
    EXPECT_EQ(back.w, 5);
    EXPECT_EQ(back.h, 3);
    EXPECT_EQ(back.pixels, colour.pixels);
    // The path is a global; emptying it keeps this folder from carrying over into later tests of
    // the process.
    g_strTmpPath[0] = 0;
}

}  // namespace
