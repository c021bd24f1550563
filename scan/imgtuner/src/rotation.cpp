// Rotation by a quarter or half turn into a target raster the caller sized.
#include <algorithm>
#include <cstring>

#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

enum class Turn { Left, Half, Right };  // 90 counter-clockwise, 180, 90 clockwise (270)

// Edge of the square target tiles the quarter turns copy through: 64 rows of a page-wide source
// stay in cache while their 64 columns are read out.
constexpr int32_t kTile = 64;

template <int B>
void rotateBytes(Turn turn, const ST_IMG& src, const uint8_t* sp, const ST_IMG& dst, uint8_t* dp)
{
    const int64_t sl = src.iLineBytes;
    const int32_t W = src.iWidth, H = src.iHeight;
    if (turn == Turn::Half) {
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* s = sp + (H - 1 - y) * sl + int64_t{W - 1} * B;
            uint8_t* d = rowOf(dst, dp, y);
            for (int32_t x = 0; x < W; ++x, d += B, s -= B) std::memcpy(d, s, B);
        }
        return;
    }
    // Target pixel (x', y') comes from source (W-1-y', x') on a left turn and (y', H-1-x') on a
    // right turn; walking a target row walks a source column.
    const int32_t dw = dst.iWidth, dh = dst.iHeight;
    for (int32_t tx = 0; tx < dw; tx += kTile) {
        const int32_t txEnd = std::min(dw, tx + kTile);
        for (int32_t ty = 0; ty < dh; ty += kTile) {
            const int32_t tyEnd = std::min(dh, ty + kTile);
            for (int32_t y = ty; y < tyEnd; ++y) {
                uint8_t* d = rowOf(dst, dp, y) + int64_t{tx} * B;
                const uint8_t* s;
                int64_t step;
                if (turn == Turn::Left) {
                    s = sp + int64_t{tx} * sl + int64_t{W - 1 - y} * B;
                    step = sl;
                } else {
                    s = sp + int64_t{H - 1 - tx} * sl + int64_t{y} * B;
                    step = -sl;
                }
                for (int32_t x = tx; x < txEnd; ++x, d += B, s += step) std::memcpy(d, s, B);
            }
        }
    }
}

bool bitAt(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

void setBit(uint8_t* row, int32_t x, bool white)
{
    const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
    row[x >> 3] = white ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
}

// 1-bit pages. The quarter turns only set bits (white) into a target the caller cleared to black;
// a pixel that would land outside the target is dropped.
void rotateBits(Turn turn, const ST_IMG& src, const uint8_t* sp, const ST_IMG& dst, uint8_t* dp)
{
    const int32_t dw = dst.iWidth, dh = dst.iHeight;
    for (int32_t y = 0; y < src.iHeight; ++y) {
        const uint8_t* s = sp + int64_t{y} * src.iLineBytes;
        for (int32_t x = 0; x < src.iWidth; ++x) {
            const bool white = bitAt(s, x);
            int32_t tx, ty;
            switch (turn) {
            case Turn::Left: tx = y, ty = dh - 1 - x; break;
            case Turn::Right: tx = dw - 1 - y, ty = x; break;
            default: tx = dw - 1 - x, ty = dh - 1 - y; break;
            }
            if (tx < 0 || ty < 0 || tx >= dw || ty >= dh) continue;
            if (turn == Turn::Half || white) setBit(rowOf(dst, dp, ty), tx, white);
        }
    }
}

}  // namespace

extern "C" int32_t RotationImg(int32_t angle, ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels)
{
    Turn turn;
    switch (angle) {
    case 90: turn = Turn::Left; break;
    case 180: turn = Turn::Half; break;
    case 270: turn = Turn::Right; break;
    default: return rejected();
    }
    const int32_t bits = src.iBitCount;
    if (!srcPixels || !dstPixels || bits != dst.iBitCount || !hasRows(src) || !hasRows(dst)) return rejected();
    if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return rejected();
    if (bits == 1) {
        rotateBits(turn, src, srcPixels, dst, dstPixels);
        return kDone;
    }
    // Byte pixels are copied target-first, so a target of any other size would read off the source.
    const bool quarter = turn != Turn::Half;
    if (dst.iWidth != (quarter ? src.iHeight : src.iWidth) || dst.iHeight != (quarter ? src.iWidth : src.iHeight))
        return rejected();
    switch (bits) {
    case 8: rotateBytes<1>(turn, src, srcPixels, dst, dstPixels); break;
    case 24: rotateBytes<3>(turn, src, srcPixels, dst, dstPixels); break;
    default: rotateBytes<4>(turn, src, srcPixels, dst, dstPixels); break;
    }
    return kDone;
}
