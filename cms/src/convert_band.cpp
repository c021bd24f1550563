// Per pixel: tone adjustments, table interpolation and each plane's curve chain, by source kind.
#include "convert_band.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "adjustments.h"
#include "cms_log.h"
#include "tables.h"
#include "tetra.h"

namespace cms {

namespace {

using Curve256 = std::uint8_t[256];

// Everything one call needs, built once per call on the stack: the calls of concurrent band threads
// share nothing here. Each plane's chain of curves is folded into one 256-entry table, which gives
// the same bytes as applying the curves one after the other.
struct Pipeline {
    Curve256 chain[4];
    Curve256 rgb;            // contrast, then gamma
    bool adjustRgb = false;
    const tables::Lut* lutForTag[256];
};

const tables::CurveSet& outputCurves(const BandJob& job)
{
    if (job.dpi1200) return tables::outputC;
    return job.bitsExponent == 0 ? tables::outputB : tables::outputA;
}

void buildRgbCurve(const BandJob& job, Pipeline& pipe)
{
    Curve256 contrast, gamma;
    buildContrastCurve(job.contrast, contrast);
    buildGammaCurve(job.gamma, gamma);
    bool useContrast = !isNeutral(job.contrast), useGamma = !isNeutral(job.gamma);
    pipe.adjustRgb = useContrast || useGamma;
    for (int v = 0; v < 256; ++v) {
        int c = useContrast ? contrast[v] : v;
        pipe.rgb[v] = useGamma ? gamma[c] : static_cast<std::uint8_t>(c);
    }
}

// Colour and indexed sources: balance (colour only), calibration, output curve and, for colour, F.
void buildColourChains(const BandJob& job, const CalibrationCurves& cal, bool balanceAndFinal, Pipeline& pipe)
{
    const tables::CurveSet& out = outputCurves(job);
    for (int p = 0; p < 4; ++p) {
        Curve256 balance;
        bool useBalance = balanceAndFinal && !isNeutral(job.balance[p]);
        buildBalanceCurve(job.balance[p], balance);
        for (int v = 0; v < 256; ++v) {
            std::uint8_t ink = useBalance ? balance[v] : static_cast<std::uint8_t>(v);
            std::uint8_t printed = out[p][cal.curve[p][ink]];
            pipe.chain[p][v] = balanceAndFinal ? tables::finalCurve[printed] : printed;
        }
    }
}

void selectTables(const BandJob& job, Pipeline& pipe)
{
    const tables::Lut& image = job.dpi1200 ? tables::lutImage1200 : tables::lutImage600;
    const tables::Lut& text = job.dpi1200 ? tables::lutText1200 : tables::lutText600;
    // Tags 0 and 3 are pictures; 1, 2 and 4 lines and glyphs. The renderer makes no tags 5..254:
    // such pixels are printed like lines.
    for (int tag = 0; tag < 256; ++tag) pipe.lutForTag[tag] = &text;
    if (!job.blackByKOnly) pipe.lutForTag[0] = pipe.lutForTag[3] = &image;
}

struct Rgb {
    std::uint8_t red, green, blue;
};

inline Rgb colourAt(const std::uint8_t* pixel, bool redFirst)
{
    return redFirst ? Rgb{pixel[0], pixel[1], pixel[2]} : Rgb{pixel[2], pixel[1], pixel[0]};
}

// A colour pixel's three colour bytes and its tag as one word: equal words convert to equal inks,
// so a run of them is converted once.
inline std::uint32_t pixelWord(const std::uint8_t* pixel)
{
    std::uint32_t word;
    std::memcpy(&word, pixel, 4);
    return word;
}

// The column after the run of pixels that equal the one at column x. Flat fills, paper and the
// stretched pixels of a picture come in runs hundreds of pixels long.
inline std::size_t runEnd(const std::uint8_t* row, std::size_t x, std::size_t width)
{
    const std::uint32_t word = pixelWord(row + 4 * x);
    std::size_t end = x + 1;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(word));
    for (; end + 4 <= width; end += 4) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * end));
        const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(next, four)));
        if (equal != 0xFFFF) return end + std::countr_one(equal) / 4;
    }
#endif
    while (end < width && pixelWord(row + 4 * end) == word) ++end;
    return end;
}

class ColourConversion {
public:
    ColourConversion(const BandJob& job, const Pipeline& pipe)
        : job_(job), pipe_(pipe), saturating_(!isNeutral(job.saturation))
    {
    }

    // Pixels with a tag that has no table of its own are named in the debug output, one line each.
    bool named(std::uint8_t tag) const { return tag != kNoInkTag && tag > 2 && !job_.blackByKOnly; }

    // The four plane bytes of one pixel: adjustments, the tag's table, then each plane's curve chain.
    void inks(const std::uint8_t* pixel, std::uint8_t* out) const
    {
        const std::uint8_t tag = pixel[3];
        if (tag == kNoInkTag) {
            for (int p = 0; p < 4; ++p) out[p] = pipe_.chain[p][0];
            return;
        }
        Rgb c = colourAt(pixel, job_.redFirst);
        if (pipe_.adjustRgb) c = {pipe_.rgb[c.red], pipe_.rgb[c.green], pipe_.rgb[c.blue]};
        if (saturating_) saturate(job_.saturation, c.red, c.green, c.blue);
        std::uint8_t ink[4];
        InterpolateTetra(*pipe_.lutForTag[tag], c.red, c.green, c.blue, ink);
        for (int p = 0; p < 4; ++p) out[p] = pipe_.chain[p][ink[p]];
    }

private:
    const BandJob& job_;
    const Pipeline& pipe_;
    const bool saturating_;
};

// Writes a run's inks into the four planes: byte by byte for the short runs of a detailed picture,
// where four calls to memset would cost more than the stores.
inline void fillRun(std::uint8_t* const* plane, std::size_t at, std::size_t length, const std::uint8_t* ink)
{
    constexpr std::size_t kShortRun = 8;
    if (length < kShortRun) {
        for (std::size_t n = at; n < at + length; ++n)
            for (int p = 0; p < 4; ++p) plane[p][n] = ink[p];
        return;
    }
    for (int p = 0; p < 4; ++p) std::memset(plane[p] + at, ink[p], length);
}

void nameTag(std::uint8_t tag)
{
    logLine("$$$$$$$$$$$$$$$$$$$$$$ error c4:%d $$$$$$$$$$$$$$$$$$$$$ return!", tag);
}

// Converts run by run, and a row equal to the one above is a copy of its inks: only rows and runs
// that differ cost a conversion. A row that named tags is converted again, so each of its pixels is
// named as often as it occurs.
void convertColour(const BandJob& job, const Pipeline& pipe, std::uint8_t* const* plane, std::size_t rowBytes)
{
    const ColourConversion conversion(job, pipe);
    const std::size_t width = job.width, pixelBytes = 4 * width;
    bool namedAbove = false;
    for (std::size_t row = 0; row < job.height; ++row) {
        const std::uint8_t* source = job.source + row * job.sourceStride;
        const std::size_t at = row * rowBytes;
        if (row > 0 && !namedAbove && std::memcmp(source, source - job.sourceStride, pixelBytes) == 0) {
            for (int p = 0; p < 4; ++p) std::memcpy(plane[p] + at, plane[p] + at - rowBytes, width);
            continue;
        }
        namedAbove = false;
        for (std::size_t x = 0, end; x < width; x = end) {
            end = runEnd(source, x, width);
            const std::uint8_t* pixel = source + 4 * x;
            if (conversion.named(pixel[3])) {
                namedAbove = true;
                for (std::size_t n = x; n < end; ++n) nameTag(pixel[3]);
            }
            std::uint8_t ink[4];
            conversion.inks(pixel, ink);
            fillRun(plane, at + x, end - x, ink);
        }
    }
}

// One byte a pixel, taken as red with no green or blue. There is no tag in a one-byte pixel, so the
// picture table serves.
void convertIndexed(const BandJob& job, const Pipeline& pipe, std::uint8_t* const* plane, std::size_t rowBytes)
{
    const tables::Lut& lut = job.dpi1200 ? tables::lutImage1200 : tables::lutImage600;
    for (std::size_t row = 0; row < job.height; ++row) {
        const std::uint8_t* source = job.source + row * job.sourceStride;
        for (std::size_t x = 0; x < job.width; ++x) {
            std::uint8_t ink[4];
            InterpolateTetra(lut, source[x], 0, 0, ink);
            for (int p = 0; p < 4; ++p) plane[p][row * rowBytes + x] = pipe.chain[p][ink[p]];
        }
    }
}

void convertGrey(const BandJob& job, const Curve256& kChain, std::uint8_t* plane, std::size_t rowBytes)
{
    for (std::size_t row = 0; row < job.height; ++row) {
        const std::uint8_t* source = job.source + row * job.sourceStride;
        for (std::size_t x = 0; x < job.width; ++x) plane[row * rowBytes + x] = kChain[255 - source[x]];
    }
}

void convertLuminance(const BandJob& job, const Curve256& kChain, std::uint8_t* plane, std::size_t rowBytes)
{
    for (std::size_t row = 0; row < job.height; ++row) {
        const std::uint8_t* pixel = job.source + row * job.sourceStride;
        for (std::size_t x = 0; x < job.width; ++x, pixel += 4) {
            Rgb c = colourAt(pixel, job.redFirst);
            int grey = 255 - ((77 * c.red + 151 * c.green + 28 * c.blue) >> 8);
            plane[row * rowBytes + x] = kChain[grey];
        }
    }
}

// Two-ink output: reddish colours go to the second ink (the Y plane) and the rest to the first (the C
// plane); pale yellows and greens print a mid K alone. The M plane carries no ink.
void convertTwoInk(const BandJob& job, const Pipeline& pipe, std::uint8_t* const* plane, std::size_t rowBytes)
{
    using tables::twoInk1;
    using tables::twoInk2;
    for (std::size_t row = 0; row < job.height; ++row) {
        const std::uint8_t* pixel = job.source + row * job.sourceStride;
        for (std::size_t x = 0; x < job.width; ++x, pixel += 4) {
            Rgb c = colourAt(pixel, job.redFirst);
            int r = c.red, g = c.green, b = c.blue;
            int d, e;
            if (2 * r - g - b > 80) {
                d = 0;
                e = 255 - twoInk2[g];
            } else {
                d = (255 - twoInk1[(r + g + b) / 3]) / 3;
                e = d;
            }
            if (r > 210 && b > 210 && g < 64) {
                d = 0;
                e = 255 - twoInk2[g];
            }
            int h = d;
            if ((r > 199 && g > 199 && b < 161) || (g > 119 && r <= 15 && b <= 15)) {
                d = 0;
                e = 0;
                h = 128;
            }
            std::size_t at = row * rowBytes + x;
            plane[0][at] = pipe.chain[0][d];
            plane[1][at] = pipe.chain[1][0];
            plane[2][at] = pipe.chain[2][e];
            plane[3][at] = pipe.chain[3][h];
        }
    }
}

}  // namespace

void ConvertBand(const BandJob& job, const CalibrationCurves& calibration, WorkPlanes& planes)
{
    std::uint8_t* plane[4] = {planes.plane(0), planes.plane(1), planes.plane(2), planes.plane(3)};
    const std::size_t rowBytes = planes.rowBytes();
    Pipeline pipe;
    switch (job.kind) {
    case SourceKind::Colour:
        buildRgbCurve(job, pipe);
        buildColourChains(job, calibration, true, pipe);
        selectTables(job, pipe);
        convertColour(job, pipe, plane, rowBytes);
        break;
    case SourceKind::Indexed:
        buildColourChains(job, calibration, false, pipe);
        convertIndexed(job, pipe, plane, rowBytes);
        break;
    case SourceKind::Grey:
    case SourceKind::Luminance: {
        Curve256 kChain;
        for (int v = 0; v < 256; ++v) kChain[v] = tables::finalK[calibration.curve[3][v]];
        if (job.kind == SourceKind::Grey)
            convertGrey(job, kChain, plane[0], rowBytes);
        else
            convertLuminance(job, kChain, plane[0], rowBytes);
        break;
    }
    case SourceKind::TwoInkA:
    case SourceKind::TwoInkB:
        buildColourChains(job, calibration, false, pipe);
        convertTwoInk(job, pipe, plane, rowBytes);
        break;
    }
}

}  // namespace cms
