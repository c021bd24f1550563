// Test support: pages in file mappings as ScanBench hands them over, pattern pages, and the outside tools
// the tests check files with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/types.h"
#include "imgwriter/imgwriter.h"

namespace imgwriter::test {

// A page of padded rows, as a scanner delivers it (top-down, RGB, set bit = white).
struct PagePixels {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<uint8_t> rows;
    uint32_t lineBytes() const { return static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 31) / 32 * 4); }
    const uint8_t* row(int y) const { return rows.data() + static_cast<size_t>(y) * lineBytes(); }
};

// Quadrants that tell up from down and left from right: colour pages red/green over blue/white, gray pages
// a ramp over black, bilevel pages stripes over a checkerboard.
PagePixels patternPage(int width, int height, int bits);

// The page in a memory-backed file mapping; the record points at it. The mapping is closed on destruction.
class MappedPage {
public:
    explicit MappedPage(const PagePixels& pixels, int dpi = 300, DWORD totalSize = 0);
    ~MappedPage();
    MappedPage(const MappedPage&) = delete;
    MappedPage& operator=(const MappedPage&) = delete;
    ImgWriterImage* image() { return &image_; }
    // The mapping's current bytes.
    std::vector<uint8_t> bytes() const;

private:
    ImgWriterImage image_{};
};

// The PNM file (P4, P5 or P6) of a page, as netpbm writes it: PBM's 1 is black.
std::vector<uint8_t> toPnm(const PagePixels& page);

// Runs a command line through the shell and returns its standard output; `status` gets the exit status.
std::string run(const std::string& command, int* status = nullptr);

// The host path of a Windows path of the test root.
std::filesystem::path host(const std::u16string& windowsPath);

std::vector<uint8_t> readHostFile(const std::filesystem::path& path);

// Files in the Windows temporary folder (names only).
std::vector<std::string> tempFolderEntries();

}  // namespace imgwriter::test
