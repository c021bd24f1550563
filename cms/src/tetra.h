// Tetrahedral interpolation in a 17-node colour lookup table, the printer's 8-bit fixed-point form.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "tables.h"

namespace cms {

// Per input value: the node's byte offset along one axis, the step to the next node (none past node 16)
// and the fraction f = ((v & 15) << 4) + (v >> 4), which spreads 0..255 over the 16 intervals.
struct AxisStep {
    std::uint32_t offset;
    std::uint32_t step;
    std::uint32_t fraction;
};

template <std::uint32_t Stride>
constexpr std::array<AxisStep, 256> makeAxis()
{
    std::array<AxisStep, 256> axis{};
    for (std::uint32_t v = 0; v < 256; ++v) {
        if (v == 255)
            axis[v] = {16 * Stride, 0, 0};
        else
            axis[v] = {(v >> 4) * Stride, Stride, ((v & 15) << 4) + (v >> 4)};
    }
    return axis;
}

inline constexpr auto kRedAxis = makeAxis<4 * 289>();
inline constexpr auto kGreenAxis = makeAxis<4 * 17>();
inline constexpr auto kBlueAxis = makeAxis<4>();

namespace detail {

// The four inks of a node in 16-bit lanes, so one multiply weighs all four: a weighted sum of four
// corners never exceeds 256 x 255, so no lane carries into the next.
inline std::uint64_t spread(const std::uint8_t* node)
{
    std::uint32_t word;
    std::memcpy(&word, node, 4);
    std::uint64_t t = word;
    t = (t | (t << 16)) & 0x0000FFFF0000FFFFull;
    return (t | (t << 8)) & 0x00FF00FF00FF00FFull;
}

inline void gather(std::uint64_t lanes, std::uint8_t* out)
{
    std::uint64_t t = (lanes >> 8) & 0x00FF00FF00FF00FFull;
    t = (t | (t >> 8)) & 0x0000FFFF0000FFFFull;
    std::uint32_t word = static_cast<std::uint32_t>(t | (t >> 16));
    std::memcpy(out, &word, 4);
}

}  // namespace detail

// Interpolates the four inks of (red, green, blue) into out[0..3]. Walking the cube from P000 to P111
// one axis at a time, largest fraction first, picks one of the six tetrahedra; each ink is
// (256 P000 + f1 (Q1 - P000) + f2 (Q2 - Q1) + f3 (P111 - Q2)) >> 8, written here as the same sum
// regrouped by corner, with weights 256 - f1, f1 - f2, f2 - f3 and f3.
//
// The walk needs only its first and last axis: Q1 is one step from P000 along the axis of the largest
// fraction and Q2 one step back from P111 along the axis of the smallest. The three comparisons of
// the fractions name them through a table rather than six branches, so pictures, whose tetrahedron
// changes from pixel to pixel, run free of mispredicted jumps. Among equal fractions the choice is
// free: the corner it moves gets weight 0.
namespace detail {
struct Walk {
    std::uint8_t first, last;  // axes: 0 red, 1 green, 2 blue
};
// By (red >= green) + 2 (red >= blue) + 4 (green >= blue); entries 2 and 5 cannot occur.
inline constexpr Walk kWalks[8] = {{2, 0}, {2, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 2}, {0, 2}};
}  // namespace detail

inline void InterpolateTetra(const tables::Lut& lut, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                             std::uint8_t* out)
{
    const AxisStep& a = kRedAxis[red];
    const AxisStep& b = kGreenAxis[green];
    const AxisStep& c = kBlueAxis[blue];
    const std::uint8_t* p000 = lut + a.offset + b.offset + c.offset;
    const std::uint8_t* p111 = p000 + a.step + b.step + c.step;
    const std::uint32_t fa = a.fraction, fb = b.fraction, fc = c.fraction;
    const std::uint32_t f1 = std::max({fa, fb, fc}), f3 = std::min({fa, fb, fc}), f2 = fa + fb + fc - f1 - f3;
    const std::uint32_t step[3] = {a.step, b.step, c.step};
    const detail::Walk walk = detail::kWalks[(fa >= fb) + 2 * (fa >= fc) + 4 * (fb >= fc)];
    const std::uint32_t firstStep = step[walk.first], lastStep = step[walk.last];
    const std::uint8_t* q1 = p000 + firstStep;
    const std::uint8_t* q2 = p111 - lastStep;
    std::uint64_t sum = (256 - f1) * detail::spread(p000) + (f1 - f2) * detail::spread(q1) +
                        (f2 - f3) * detail::spread(q2) + f3 * detail::spread(p111);
    detail::gather(sum, out);
}

}  // namespace cms
