// The engine's side of the driver-interface objects: each public record is the first member of an
// engine record that holds what its enumeration services need.
#pragma once

#include <memory>
#include <vector>

#include "dc.h"
#include "ddi/driver.h"

namespace ps::gdi {

class PrinterSurface;

struct EngClip {
    CLIPOBJ co{};
    std::vector<RECT> all;      // the whole clip region
    std::vector<RECT> visible;  // the region within the drawing's bounds
    std::vector<RECT> pending;  // what the current enumeration hands out
    size_t next = 0;
};
// The clip of a drawing with the given bounds (right and bottom exclusive) on the visible region.
void makeClip(EngClip& out, const Region& visible, const RECT& bounds);

struct EngPath {
    PATHOBJ po{};
    struct Record {
        FLONG flags;
        size_t first;
        ULONG count;
    };
    std::vector<POINTFIX> points;
    std::vector<Record> records;
    size_t next = 0;
};
void makePath(EngPath& out, const Path& path);

struct EngXlate {
    XLATEOBJ xo{};
    std::vector<ULONG> table;
    DWORD masks[3] = {0, 0, 0};   // 16- and 32-bit sources with bit fields
    int srcBpp = 24;
};
void makeXlate(EngXlate& out, const Bitmap* source);
void makeTableXlate(EngXlate& out, std::vector<ULONG> table);

// Engine memory a driver's brush realisation lives in (BRUSHOBJ_pvAllocRbrush).
struct RbrushMemory : BrushRealization {
    std::vector<BYTE> bytes;
};

struct EngBrush {
    BRUSHOBJ bo{};
    PrinterSurface* surface = nullptr;
    std::shared_ptr<Brush> brush;         // null for a plain colour (pens, text)
    DcState state;                        // text and background colours, mode, brush origin
    std::shared_ptr<BrushRealization> allocating;
};
void makeBrush(EngBrush& out, PrinterSurface* surface, const Dc& dc, std::shared_ptr<Brush> brush);
void makeSolidBrush(EngBrush& out, COLORREF color);

struct EngString {
    STROBJ so{};
    std::vector<GLYPHPOS> glyphs;
    std::u16string text;
    size_t next = 0;
};

struct EngFont {
    FONTOBJ fo{};
    std::shared_ptr<RealizedFont> font;
};

// An engine bitmap over existing bits (a GDI bitmap's), or owning its own.
struct EngBitmap {
    SURFOBJ so{};
    std::vector<BYTE> own;
};
void makeBitmapSurface(EngBitmap& out, const Bitmap& bitmap);
void makeOwnedBitmap(EngBitmap& out, int width, int height, ULONG format);
PixelView viewOf(const SURFOBJ& so);
ULONG formatOfBpp(int bpp);
int bppOfFormat(ULONG format);

struct LineStyle {
    LINEATTRS la{};
    std::vector<FLOAT_LONG> style;
};
void makeLineAttrs(LineStyle& out, const Dc& dc);

}  // namespace ps::gdi
