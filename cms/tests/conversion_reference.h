// The colour conversion written out plainly, pixel by pixel and ink by ink: what the fast one must equal byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "adjustments.h"
#include "band_job.h"
#include "calibration.h"
#include "tables.h"

namespace cms::test {

// Per component v: node v >> 4 and fraction ((v & 15) << 4) + (v >> 4), the next node one further;
// 255 sits on node 16 with no fraction and no next node. The walk from P000 to P111 takes the axis
// with the largest fraction first; each ink is (256 P000 + f1 (Q1 - P000) + f2 (Q2 - Q1) +
// f3 (P111 - Q2)) >> 8 in signed 32-bit arithmetic, stored as its low byte.
inline void referenceTetra(const tables::Lut& lut, int red, int green, int blue, std::uint8_t* out)
{
    const int v[3] = {red, green, blue};
    int corner[3], next[3], fraction[3];
    for (int axis = 0; axis < 3; ++axis) {
        corner[axis] = v[axis] == 255 ? 16 : v[axis] >> 4;
        next[axis] = v[axis] == 255 ? 16 : corner[axis] + 1;
        fraction[axis] = v[axis] == 255 ? 0 : ((v[axis] & 15) << 4) + (v[axis] >> 4);
    }
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int a, int b) { return fraction[a] > fraction[b]; });
    auto node = [&] { return lut + 4 * (289 * corner[0] + 17 * corner[1] + corner[2]); };
    const std::uint8_t* path[4] = {node()};
    for (int step = 0; step < 3; ++step) {
        corner[order[step]] = next[order[step]];
        path[step + 1] = node();
    }
    const int f1 = fraction[order[0]], f2 = fraction[order[1]], f3 = fraction[order[2]];
    for (int ink = 0; ink < 4; ++ink) {
        std::int32_t sum = 256 * path[0][ink] + f1 * (path[1][ink] - path[0][ink]) +
                           f2 * (path[2][ink] - path[1][ink]) + f3 * (path[3][ink] - path[2][ink]);
        out[ink] = static_cast<std::uint8_t>(sum >> 8);
    }
}

// The colour conversion of a band written out pixel by pixel: the reference the band conversion is
// held to byte for byte, debug output included.
struct PlainPlanes {
    std::vector<std::uint8_t> planes[4];  // rows of width bytes, packed
    std::string log;
};

inline PlainPlanes referenceColourBand(const BandJob& job, const CalibrationCurves& cal)
{
    CurveBytes contrast, gamma, balance[4];
    buildContrastCurve(job.contrast, contrast);
    buildGammaCurve(job.gamma, gamma);
    for (int p = 0; p < 4; ++p) buildBalanceCurve(job.balance[p], balance[p]);
    const tables::CurveSet& out = job.dpi1200 ? tables::outputC : job.bitsExponent == 0 ? tables::outputB : tables::outputA;
    const tables::Lut& image = job.dpi1200 ? tables::lutImage1200 : tables::lutImage600;
    const tables::Lut& text = job.dpi1200 ? tables::lutText1200 : tables::lutText600;
    PlainPlanes result;
    for (int p = 0; p < 4; ++p) result.planes[p].resize(std::size_t(job.width) * job.height);
    for (std::size_t row = 0; row < job.height; ++row)
        for (std::size_t x = 0; x < job.width; ++x) {
            const std::uint8_t* pixel = job.source + row * job.sourceStride + 4 * x;
            const std::uint8_t tag = pixel[3];
            std::uint8_t ink[4] = {0, 0, 0, 0};
            if (tag != kNoInkTag) {
                if (tag > 2 && !job.blackByKOnly) {
                    char line[80];
                    std::snprintf(line, sizeof line, "$$$$$$$$$$$$$$$$$$$$$$ error c4:%d $$$$$$$$$$$$$$$$$$$$$ return!", tag);
                    result.log += line;
                }
                std::uint8_t r = job.redFirst ? pixel[0] : pixel[2], g = pixel[1], b = job.redFirst ? pixel[2] : pixel[0];
                if (!isNeutral(job.contrast)) r = contrast[r], g = contrast[g], b = contrast[b];
                if (!isNeutral(job.gamma)) r = gamma[r], g = gamma[g], b = gamma[b];
                saturate(job.saturation, r, g, b);
                const bool picture = (tag == 0 || tag == 3) && !job.blackByKOnly;
                referenceTetra(picture ? image : text, r, g, b, ink);
                for (int p = 0; p < 4; ++p)
                    if (!isNeutral(job.balance[p])) ink[p] = balance[p][ink[p]];
            }
            for (int p = 0; p < 4; ++p)
                result.planes[p][row * job.width + x] = tables::finalCurve[out[p][cal.curve[p][ink[p]]]];
        }
    return result;
}

}  // namespace cms::test
