// The per-page glyph download cache.
#include "glyph_cache.h"

#include <new>

#include "pdev.h"

namespace driver {
namespace {

// Glyph records already placed in Font Data are found again through a chain of chunks. Lookup and
// add walk the same five probe slots in the same chunk order, so an added glyph is found; a chunk
// whose five slots are taken passes the code on to the next. Offset 0 means not cached, so no
// cached glyph may have it.
constexpr int kProbeSteps[5] = {0, 79, 37, 17, 7};

bool matches(const GlyphCacheEntry& e, WORD fontKey, WORD code, GlyphKey kind)
{
    return e.used && e.wFontKey == fontKey && e.wCode == code && e.wKeyKind == static_cast<WORD>(kind);
}

}  // namespace

int glyphProbeSlot(WORD code, int probe)
{
    int slot = code & 0xFF;
    // The steps add up: code 0x1F0 starts at 240 and goes on to 63, 100, 117 and 124.
    for (int i = 0; i <= probe; ++i)
        slot = (slot + kProbeSteps[i]) & 0xFF;
    return slot;
}

DWORD GX_GlyphCacheLookup(GlyphChunk* head, WORD fontKey, WORD code, GlyphKey kind, WORD* height, WORD* width)
{
    for (GlyphChunk* c = head; c; c = c->pNext)
        for (int p = 0; p < 5; ++p) {
            const GlyphCacheEntry& e = c->entries[glyphProbeSlot(code, p)];
            if (matches(e, fontKey, code, kind)) {
                *height = e.wHeight;
                *width = e.wWidth;
                return e.dwOffset;
            }
        }
    return 0;
}

bool GX_GlyphCacheAdd(GlyphChunk*& head, WORD fontKey, WORD code, GlyphKey kind, DWORD offset, WORD height, WORD width)
{
    GlyphChunk** link = &head;
    for (;;) {
        // The empty parentheses zero the chunk, so its slots start unused and its link null.
        if (!*link && !(*link = new (std::nothrow) GlyphChunk()))
            return false;
        GlyphChunk* c = *link;
        for (int p = 0; p < 5; ++p) {
            GlyphCacheEntry& e = c->entries[glyphProbeSlot(code, p)];
            if (!e.used) {
                // Duplicates are not looked for, so a caller has to try the lookup first.
                e = {1, fontKey, code, offset, {0, 0}, height, width, static_cast<WORD>(kind)};
                return true;
            }
        }
        link = &c->pNext;
    }
}

GlyphChunk*& glyphCacheOf(PDEV& pdev) { return reinterpret_cast<GlyphChunk*&>(pdev.pGlyphCache); }

void GX_FreeGlyphCache(PDEV* pdev)
{
    GlyphChunk*& head = glyphCacheOf(*pdev);
    while (head) {
        // Read before the delete; the head ends null, so a second call does nothing.
        GlyphChunk* next = head->pNext;
        delete head;
        head = next;
    }
}

}  // namespace driver
