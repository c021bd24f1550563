// The glyph download cache of a page: which glyphs already have their record in the page's Font Data
// block, in chunks of 256 entries probed at five slots each.
#pragma once

#include "base/types.h"

namespace driver {

struct PDEV;

struct GlyphCacheEntry {
    BYTE used;
    WORD wFontKey;          // low 16 bits of the font's unique id
    WORD wCode;             // character code, or glyph handle for glyph-index text
    DWORD dwOffset;         // the glyph record in Font Data
    WORD reserved[2];
    WORD wHeight;
    WORD wWidth;
    WORD wKeyKind;          // 0 character code, 1 glyph handle: the two never match each other
};

inline constexpr int kGlyphChunkEntries = 256;
struct GlyphChunk {
    GlyphCacheEntry entries[kGlyphChunkEntries];
    GlyphChunk* pNext;
};

enum class GlyphKey : WORD { CharacterCode = 0, GlyphHandle = 1 };

// The five slots a code probes in a chunk: s, s + 79, s + 116, s + 133, s + 140 (mod 256).
int glyphProbeSlot(WORD code, int probe);

// The Font Data offset of a cached glyph with its stored size, or 0 when it is not cached.
DWORD GX_GlyphCacheLookup(GlyphChunk* head, WORD fontKey, WORD code, GlyphKey kind, WORD* height, WORD* width);
// Adds a glyph; a chunk that cannot be allocated leaves the glyph uncached (false).
bool GX_GlyphCacheAdd(GlyphChunk*& head, WORD fontKey, WORD code, GlyphKey kind, DWORD offset, WORD height, WORD width);
// The device instance's chain, and its release at every sheet start and at job end.
GlyphChunk*& glyphCacheOf(PDEV& pdev);
void GX_FreeGlyphCache(PDEV* pdev);

}  // namespace driver
