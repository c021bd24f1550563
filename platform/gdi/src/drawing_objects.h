// Pens, brushes and logical fonts as GDI objects.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "bitmap.h"
#include "gdi/gdi.h"
#include "gdi_object.h"

namespace ps::gdi {

class Pen : public GdiObject {
public:
    explicit Pen(bool extended) : GdiObject(extended ? ObjectKind::ExtPen : ObjectKind::Pen) {}
    DWORD style = PS_SOLID;        // full style word: type, style, end cap, join
    int width = 0;                 // logical units
    COLORREF color = 0;
    std::vector<DWORD> userStyle;  // PS_USERSTYLE dash and gap lengths

    DWORD dash() const { return style & PS_STYLE_MASK; }
    bool isNull() const { return dash() == PS_NULL; }
    // Geometric pens are widened in logical units; cosmetic pens are one pixel wide.
    bool geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC || width > 1; }
};

// Something the surface that realised a brush keeps with it; dropped with the brush or the surface.
struct BrushRealization {
    virtual ~BrushRealization() = default;
};

class Brush : public GdiObject {
public:
    Brush() : GdiObject(ObjectKind::Brush), id(nextId++) {}
    UINT style = BS_SOLID;         // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN, BS_DIBPATTERNPT
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<Bitmap> pattern;  // BS_PATTERN / BS_DIBPATTERNPT
    bool monochromePattern() const { return pattern && pattern->bpp() == 1 && style == BS_PATTERN; }

    const uint64_t id;
    // Realisations per surface; a surface removes its own when it goes, the brush drops the rest.
    std::map<const void*, std::shared_ptr<BrushRealization>> realized;

private:
    static inline std::atomic<uint64_t> nextId{1};
};

class FontObject : public GdiObject {
public:
    explicit FontObject(const LOGFONTW& lf) : GdiObject(ObjectKind::Font), logfont(lf) {}
    LOGFONTW logfont;
};

// The 8×8 patterns of the six hatch styles, one byte per row, most significant bit leftmost, 1 = hatch.
extern const BYTE kHatchPatterns[6][8];

}  // namespace ps::gdi
