// The realised brush REALBRUSH (the engine keeps it with the brush; the same layout is the current
// brush of the device instance), the key that tells whether the current brush changed, and the list
// node that keeps every pattern buffer of the job until its end.
#pragma once

#include <cstddef>

#include "base/types.h"

namespace driver {

enum class BrushKind : WORD { Solid = 0, Hatch = 2, Pattern = 3 };

#pragma pack(push, 1)
struct REALBRUSH {
    WORD wPageStamp;        // physical page whose ColorRop Data block last received the pattern
    DWORD dwBrushWord;      // COLOR_ROP operand: kind << 24 | ordinal, or a solid colour 0x00BBGGRR
    DWORD dwColorA;         // colour of 1-bits
    DWORD dwColorB;         // colour of 0-bits
    WORD wKind;             // BrushKind
    WORD wWidth;
    WORD wHeight;
    WORD wRowBytes;
    BYTE byBitsPerPixel;
    BYTE* pPattern;         // rows top first, 1 bit per pixel, most significant bit leftmost
    BYTE byOffsetX;         // brush origin modulo the pattern size
    BYTE byOffsetY;
};
#pragma pack(pop)
static_assert(sizeof(REALBRUSH) == 33 && offsetof(REALBRUSH, dwBrushWord) == 2 && offsetof(REALBRUSH, wKind) == 14 &&
              offsetof(REALBRUSH, pPattern) == 23 && offsetof(REALBRUSH, byOffsetY) == 32);

struct BrushKey {
    WORD wRop2;
    WORD wTwo;              // always 2
    DWORD reserved1;
    ULONGLONG qwColorA;
    DWORD dwColorB;
    DWORD reserved2;
    bool operator==(const BrushKey&) const = default;
};
static_assert(sizeof(BrushKey) == 24);

struct PatternNode {
    BYTE* pBuffer;
    PatternNode* pNext;
};
static_assert(sizeof(PatternNode) == 16);

}  // namespace driver
