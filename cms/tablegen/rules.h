// The rules that make HueMatch's built-in tables; each returns plain bytes for the writer.
#pragma once

#include <cstdint>
#include <vector>

namespace tablegen {

using Bytes = std::vector<std::uint8_t>;

enum class LutKind { Image, Text };

// A 17^3 grid of C, M, Y, K nodes for the object kind, at 600 dpi or 1200 dpi.
Bytes makeLut(LutKind kind, bool dpi1200);

// A 256-entry curve, piecewise linear between (input, output) anchors that start at 0 and end at 255.
struct Anchor {
    int in;
    int out;
};
Bytes makeCurve(const std::vector<Anchor>& anchors);

// A screen of size x size positions with levels thresholds each; positions ranked by a round dot on the
// lattice spanned by (p, q) and (-q, p), or (p = 0) in a dispersed blue-noise order.
Bytes makeScreen(int size, int levels, int p, int q);

}  // namespace tablegen
