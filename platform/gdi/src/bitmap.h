// Bitmaps in GDI memory layout (BGR, padded rows, bottom-up unless the height is negative) and the
// pixel access every surface shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "base/records.h"
#include "gdi/records.h"
#include "gdi_object.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ps::gdi {

// A view of pixels in one of the engine formats, read as device colours 0x00RRGGBB.
struct PixelView {
    const BYTE* scan0 = nullptr;   // top row
    long delta = 0;                // bytes from a row to the one below it
    int width = 0;
    int height = 0;
    int bpp = 24;                  // 1, 4, 8, 16, 24 or 32
    const RGBQUAD* colors = nullptr;  // the table of 1/4/8-bit pixels
    int colorCount = 0;
    DWORD masks[3] = {0, 0, 0};    // red, green, blue bit fields of 16- and 32-bit pixels (0: 5-5-5 / BGRX)

    uint32_t raw(int x, int y) const;
    uint32_t rgb(int x, int y) const;  // 0x00RRGGBB
};

uint32_t maskedChannel(uint32_t value, DWORD mask);

class Bitmap : public GdiObject {
public:
    // A bitmap with zeroed (or given) bits; stride is padded to `align` bytes.
    Bitmap(int width, int height, int bpp, bool topDown, int align = 4);
    // Bytes of one row, padded to `align` bytes: what a reader checks before it builds the bitmap.
    static size_t strideOf(int width, int bpp, int align = 4);
    ~Bitmap() override;

    int width() const { return width_; }
    int height() const { return height_; }
    int bpp() const { return bpp_; }
    bool topDown() const { return topDown_; }
    int stride() const { return stride_; }
    BYTE* bits() { return bits_.data(); }            // lowest address
    const BYTE* bits() const { return bits_.data(); }
    size_t byteCount() const { return bits_.size(); }
    BYTE* row(int y) { return bits_.data() + static_cast<size_t>(topDown_ ? y : height_ - 1 - y) * stride_; }
    const BYTE* row(int y) const { return const_cast<Bitmap*>(this)->row(y); }
    long delta() const { return topDown_ ? stride_ : -static_cast<long>(stride_); }

    std::vector<RGBQUAD> colors;   // 1/4/8 bpp
    DWORD masks[3] = {0, 0, 0};    // BI_BITFIELDS masks of 16/32-bit bitmaps
    bool dibSection = false;

    PixelView view() const;
    void setRgb(int x, int y, uint32_t rgb);  // nearest table entry for indexed bitmaps

    // The cairo surface a memory DC draws through. 32-bit top-down bitmaps are drawn in place; others
    // through a BGRX copy that GdiFlush (or any read of the bits) writes back.
    cairo_surface_t* drawingSurface();
    void flush();          // write drawing back into the bits and forget the copy
    void markDirty();      // pixels of the drawing surface were changed directly

    // Held by every GDI call while it reads or writes these pixels or their drawing copy: a picture
    // drawn on one thread is copied to a window on another. Recursive, so that a call may flush a
    // bitmap it already holds.
    std::recursive_mutex& pixelLock() const { return pixelLock_; }

private:
    mutable std::recursive_mutex pixelLock_;
    int width_, height_, bpp_;
    bool topDown_;
    int stride_;
    std::vector<BYTE> bits_;
    cairo_surface_t* surface_ = nullptr;
    bool direct_ = false;
};

// The pixel locks of the bitmaps one GDI call reads or writes (a source, a mask, a target), held for
// the call. They are taken in address order, so two calls over the same bitmaps, each on its own
// thread, never hold one each while waiting for the other. Null entries and repeats are skipped.
class PixelLocks {
public:
    PixelLocks(std::initializer_list<const Bitmap*> bitmaps);
    ~PixelLocks();
    PixelLocks(const PixelLocks&) = delete;
    PixelLocks& operator=(const PixelLocks&) = delete;

private:
    const Bitmap* held_[3] = {};
    size_t count_ = 0;
};

// Flushes every bitmap that has a pending drawing copy (GdiFlush).
void flushAllBitmaps();

// A packed DIB (header, colour table or masks, bits) copied into a bitmap; null on a malformed header.
std::shared_ptr<Bitmap> bitmapFromDib(const BITMAPINFO* info, const void* bits, DWORD* error);
// Bytes of the header plus colour table or masks of a packed DIB.
size_t dibHeaderBytes(const BITMAPINFOHEADER& h);

}  // namespace ps::gdi
