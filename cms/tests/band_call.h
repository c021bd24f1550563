// A band call with its four records and buffers, valid until a test breaks one rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"
#include "cms/exports.h"

namespace cms::test {

struct BandCall {
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> curves;  // the 1,024 calibration bytes
    std::vector<std::uint8_t> output;
    CMSSrc src{};
    CMSSettings settings{};
    CMSCalibrations calibrations{};
    CMSDst dst{};

    // A colour band of 4-byte pixels (white, tag 0), 600 dpi, 2 bits, neutral adjustments, a valid
    // calibration set and a destination of exactly the size needed.
    BandCall(int width = 64, int height = 8, int x = 0, int y = 0);

    std::uint8_t* pixel(int column, int row);
    void setPixel(int column, int row, std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t tag);
    void fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t tag);
    // One byte a pixel for the one-byte kinds (ColorSpaceMode 1).
    void useOneBytePixels(std::uint8_t type);
    void setBits(std::uint8_t exponent);
    // Sizes the destination for the records as they stand.
    void sizeOutput();
    std::size_t lineBytes() const { return dst.get<CMSDst::LineBytes>(); }
    // Plane p of the output, rows of lineBytes.
    std::vector<std::uint8_t> plane(int p) const;
    // Pixel level (0..2^bits - 1) of plane p at a column and row of the band.
    int level(int p, int column, int row) const;

    std::int32_t run(PfnGDIPrintCMSmain call);
};

// The built module, loaded by file name as the renderer loads it.
struct Module {
    void* handle = nullptr;  // the HMODULE
    PfnGDIPrintCMSmain main = nullptr;
    PfnGetCMSDllVersion version = nullptr;
    static const Module& get();
};
inline const Module& module() { return Module::get(); }

// Debugger output written during fn.
template <typename F>
std::string debugOutputOf(F&& fn)
{
    ps::debug::clear();
    fn();
    return ps::debug::contents();
}

}  // namespace cms::test
