// Test support: mapped pages, pattern pages, outside tools.
#include "test_pages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/handle.h"
#include "fs/mapping.h"
#include "fs/paths.h"
#include "fs/special_folders.h"

namespace imgwriter::test {

// Builds the test pages, puts them into file mappings, and supplies what the tests need to check
// saved files. patternPage fills padded rows, MappedPage copies them into a mapping and describes
// them in an image record, and toPnm turns the same rows into the bytes a netpbm reader should
// print. The run function collects such a reader's output, while host and readHostFile reach the
// saved file itself. Failures of the mapping calls are reported through EXPECT, so the test goes
// on after them.
PagePixels patternPage(int width, int height, int bits)
{
    PagePixels page{width, height, bits, {}};
    // Zero fill leaves the row padding at 0 and starts bilevel pixels as black, so the loop needs
    // to set only the white ones.
    page.rows.assign(static_cast<size_t>(page.lineBytes()) * height, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page.rows.data() + static_cast<size_t>(y) * page.lineBytes();
        const bool upper = y < height / 2;
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            if (bits == 24) {
                static constexpr std::array<std::array<uint8_t, 3>, 4> colours = {
                    {{220, 30, 30}, {30, 200, 40}, {40, 40, 210}, {250, 250, 250}}};
                // Upper rows pick entries 0 and 1 and lower rows 2 and 3, with the left half
                // first.
                const auto& c = colours[(upper ? 0 : 2) + (left ? 0 : 1)];
                std::memcpy(row + 3 * x, c.data(), 3);
            } else if (bits == 8) {
                // The ramp reaches 255 in the last column: at width 203, x = 202 gives 202 * 255 /
                // 202. The max keeps a page one pixel wide from dividing by zero.
                row[x] = upper ? static_cast<uint8_t>(x * 255 / std::max(1, width - 1)) : (left ? 0 : 128);
            } else {
                const bool white = upper ? (x / 8) % 2 == 0 : ((x / 4) + (y / 4)) % 2 == 0;
                // The leftmost pixel is the byte's high bit, so x = 10 sets 0x20 in byte 1.
                if (white) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return page;
}

// A totalSize of 0 means the size of the rows. A smaller one cuts the copy short while the record
// still describes the whole page, which lets a test offer a mapping too small for its image.
// EXPECT is used since ASSERT can't return from a constructor.
MappedPage::MappedPage(const PagePixels& pixels, int dpi, DWORD totalSize)
{
    const DWORD size = totalSize ? totalSize : static_cast<DWORD>(pixels.rows.size());
    image_.m_hFileMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
    EXPECT_NE(image_.m_hFileMapping, nullptr);
    void* view = MapViewOfFile(image_.m_hFileMapping, FILE_MAP_WRITE, 0, 0, size);
    EXPECT_NE(view, nullptr);
    if (view) {
        std::memcpy(view, pixels.rows.data(), std::min<size_t>(size, pixels.rows.size()));
        // The open mapping handle keeps the bytes alive after the view is gone.
        UnmapViewOfFile(view);
    }
    image_.m_dwTotalSize = size;
    image_.m_iWidth = pixels.width;
    image_.m_iHeight = pixels.height;
    image_.m_iBitsPerPixel = pixels.bits;
    image_.m_iLineBytes = static_cast<INT>(pixels.lineBytes());
    image_.m_iResolution = dpi;
}

MappedPage::~MappedPage()
{
    if (image_.m_hFileMapping) CloseHandle(image_.m_hFileMapping);
}

// Returns a copy covering the whole mapping, row padding included, or zeros if no view can be had.
std::vector<uint8_t> MappedPage::bytes() const
{
    std::vector<uint8_t> out(image_.m_dwTotalSize);
    void* view = MapViewOfFile(image_.m_hFileMapping, FILE_MAP_READ, 0, 0, out.size());
    if (view) {
        std::memcpy(out.data(), view, out.size());
        UnmapViewOfFile(view);
    }
    return out;
}

// Row padding is dropped, because PNM rows end with their last used byte.
std::vector<uint8_t> toPnm(const PagePixels& page)
{
    const char kind = page.bits == 1 ? '4' : page.bits == 8 ? '5' : '6';
    std::string header = std::string("P") + kind + "\n" + std::to_string(page.width) + " " +
                         std::to_string(page.height) + "\n" + (page.bits == 1 ? "" : "255\n");
    std::vector<uint8_t> out(header.begin(), header.end());
    // At width 203 this is 26 bytes for 1 bit, 203 for 8 bits and 609 for 24 bits.
    const size_t packed = page.bits == 1 ? (page.width + 7) / 8 : static_cast<size_t>(page.width) * page.bits / 8;
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* row = page.row(y);
        for (size_t i = 0; i < packed; ++i) {
            uint8_t b = row[i];
            if (page.bits == 1) {
                // Inverting also turns the zero padding bits into ones, so the mask has to come
                // after it. At width 203 the last byte holds 3 pixels and the mask is 0xE0.
                b = static_cast<uint8_t>(~b);
                // PBM's padding bits are zero.
                if (i == packed - 1 && page.width % 8) b &= static_cast<uint8_t>(0xFF << (8 - page.width % 8));
            }
            out.push_back(b);
        }
    }
    return out;
}

// Output is read to its end before pclose, so a command with much to say can't block on a full
// pipe. A command that did not exit normally gives status -1.
std::string run(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// A path that can't be mapped fails the test and yields an empty path.
std::filesystem::path host(const std::u16string& windowsPath)
{
    auto path = ps::fs::toHostPath(windowsPath);
    EXPECT_TRUE(path.has_value());
    return path.value_or(std::filesystem::path());
}

// A file that can't be opened gives an empty vector, so callers check the size before indexing.
std::vector<uint8_t> readHostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> tempFolderEntries()
{
    WCHAR temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    std::vector<std::string> names;
    // With an error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(host(std::u16string(temp, n)), ec))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace imgwriter::test
