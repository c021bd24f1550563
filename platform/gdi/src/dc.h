// Device contexts: the drawing state GDI keeps per DC, the mapping from logical to device units, and
// the surface interface behind which memory bitmaps and printer drivers draw.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bitmap.h"
#include "drawing_objects.h"
#include "font_cache.h"
#include "gdi/gdi.h"
#include "path.h"
#include "region.h"

namespace ps::gdi {

class Dc;

// ERROR_CAN_NOT_COMPLETE: a path call out of its bracket.
inline constexpr DWORD kErrorCanNotComplete = 1003;

// One text call after layout: glyphs, device positions and the realised font.
struct TextRun {
    std::shared_ptr<RealizedFont> font;
    std::vector<UINT> glyphs;
    std::vector<POINT> positions;     // baseline positions, device pixels
    std::u16string text;              // empty for glyph-index text
    bool glyphIndexText = false;
    ULONG charInc = 0;                // fixed advance when the font is fixed-pitch and no widths were given
    RECT background{};                // the string's box, device pixels
    std::optional<RECT> opaque;       // ETO_OPAQUE rectangle
    std::optional<RECT> clipRect;     // ETO_CLIPPED rectangle
    std::vector<RECT> extras;         // underline and strike-out bars
    bool asPath = false;              // between BeginPath and EndPath
};

// A bitmap transfer in device coordinates. A target given right-to-left or bottom-up mirrors or flips.
struct BlitRequest {
    RECT dst{};
    const Bitmap* source = nullptr;   // null for pattern-only ROPs
    RECT src{};                       // source rectangle (top-down rows)
    const Bitmap* mask = nullptr;
    POINT maskOrigin{};
    DWORD rop3 = 0xCC;
    DWORD rop4 = 0;                   // MaskBlt's full ROP4; 0 when there is no mask
    // The source DC's background colour: the colour that becomes 1 when a colour source meets a 1-bit
    // target. Sources without a DC (DIB transfers) have none.
    std::optional<COLORREF> sourceBackground;
    // AlphaBlend: the source is laid over the target with this constant alpha (0..255) instead of a
    // ROP; with perPixelAlpha a 32-bit source's premultiplied alpha byte weighs each pixel too.
    int constantAlpha = -1;
    bool perPixelAlpha = false;
};

class Surface {
public:
    virtual ~Surface() = default;
    virtual bool strokePath(Dc& dc, const Path& path) = 0;
    virtual bool fillPath(Dc& dc, const Path& path) = 0;
    virtual bool strokeAndFillPath(Dc& dc, const Path& path) = 0;
    virtual bool paintRegion(Dc& dc, const Region& region, const std::shared_ptr<Brush>& brush) = 0;
    virtual bool patBlt(Dc& dc, const RECT& rect, DWORD rop3) = 0;
    virtual bool textOut(Dc& dc, const TextRun& run) = 0;
    virtual bool blit(Dc& dc, const BlitRequest& request) = 0;
    virtual void flush() {}
    // DeleteDC: the surface ends its device's life (documents, driver instance) before the DC goes.
    virtual void deleting(Dc& /*dc*/) {}
    // GetDeviceCaps for the indices the surface answers itself (printers: from GDIINFO); -1 otherwise.
    virtual int deviceCaps(int /*index*/) const { return -1; }
};

struct DcState {
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0}, viewportOrg{0, 0};
    SIZE windowExt{1, 1}, viewportExt{1, 1};
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    int stretchMode = STRETCH_ANDSCANS;
    // The identity adjustment: unit gammas, full black-to-white range, nothing shifted.
    COLORADJUSTMENT colorAdjustment{sizeof(COLORADJUSTMENT), 0, ILLUMINANT_DEVICE_DEFAULT, 10000, 10000, 10000,
                                    REFERENCE_BLACK_MIN, REFERENCE_WHITE_MAX, 0, 0, 0, 0};
    POINT brushOrg{0, 0};
    DWORD layout = 0;
    POINT current{0, 0};                  // logical current position
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<FontObject> font;
    std::shared_ptr<Bitmap> bitmap;       // memory DCs
    std::optional<Region> clip;           // device pixels; none = the whole surface
};

class Dc : public GdiObject {
public:
    Dc(bool memory, SIZE size, int dpiX, int dpiY);
    ~Dc() override;

    DcState state;
    std::vector<DcState> saved;
    std::unique_ptr<Surface> surface;
    SIZE size;              // device pixels
    int dpiX, dpiY;
    SIZE sizeMm{0, 0};      // HORZSIZE, VERTSIZE
    bool memory;

    // Path bracket.
    bool inPath = false;
    bool pathDone = false;
    Path path;

    // A mirrored layout (LAYOUT_RTL) runs device x leftwards from the right end of these device
    // columns: a memory DC mirrors across its bitmap, a window's DC across the window's own columns
    // of the top-level bitmap it draws on.
    std::optional<std::pair<LONG, LONG>> layoutSpan;
    bool mirrored() const { return (state.layout & LAYOUT_RTL) != 0; }

    // Mapping (a mirrored layout included: scaleX is then negative).
    PointD toDeviceD(double x, double y) const;
    POINT toDevice(POINT p) const;
    POINT toLogical(POINT p) const;
    double scaleX() const;
    double scaleY() const;   // negative for a y-up mapping
    RECT toDeviceRect(const RECT& r) const;

    // The region drawing may touch: the clip (or the whole surface), never beyond the surface.
    Region visible() const;

    std::shared_ptr<RealizedFont> realizedFont();

private:
    double originX() const;  // device x of logical x = window origin

    std::shared_ptr<RealizedFont> font_;
    LOGFONTW fontFor_{};    // by value: a new font may take a deleted one's address
    double fontScale_ = 0;
    double fontScaleX_ = 0;
};

std::shared_ptr<Dc> lookupDc(HDC hdc);

// The cairo surface of memory DCs, drawing into the selected bitmap.
std::unique_ptr<Surface> makeRasterSurface(Dc& dc);

}  // namespace ps::gdi
