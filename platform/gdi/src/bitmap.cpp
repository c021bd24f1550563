// Bitmap storage, pixel access and the drawing surface memory DCs use.
#include "bitmap.h"

#include <algorithm>
#include <cassert>
#include <cairo.h>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "base/errors.h"

namespace ps::gdi {
namespace {

// Keeps a bitmap's pixels in its own DIB-style layout and lends them to cairo for drawing.
// drawingSurface() either wraps the pixel memory directly or makes a 32-bit copy, and flush()
// writes a copy back and drops the surface. Code that reads the pixels after drawing needs that
// flush first. Bitmaps with an open surface are registered in a shared set, which this mutex
// guards, so that flushAllBitmaps() can find them. Where both locks are held, a bitmap's pixel
// lock is taken before this one.
std::mutex& liveLock()
{
    static std::mutex m;
    return m;
}
// Holds non-owning pointers, from drawingSurface() until flush() or the destructor. Directly
// wrapped bitmaps are registered as well as copied ones. Access needs liveLock().
std::set<Bitmap*>& withCopies()
{
    static std::set<Bitmap*> s;
    return s;
}

// Gives the position of the lowest set bit, for example 5 for 0x07E0. A zero mask yields 0;
// without that test the loop would not end.
int channelShift(DWORD mask)
{
    int s = 0;
    while (mask && !(mask & 1)) { mask >>= 1; ++s; }
    return s;
}

}  // namespace

// Scales a channel to 0..255 with rounding. With mask 0x7C00 and value 0x4000, v is 16 and max is
// 31, giving (16 * 255 + 15) / 31 = 132. The mask's bits must be contiguous.
uint32_t maskedChannel(uint32_t value, DWORD mask)
{
    if (!mask)
        return 0;
    uint32_t v = (value & mask) >> channelShift(mask);
    uint32_t max = mask >> channelShift(mask);
    return max == 255 ? v : (v * 255 + max / 2) / max;
}

// Coordinates are not checked, so callers must stay inside the bitmap. In the packed formats the
// leftmost pixel sits in the highest bits: at 1 bpp, x = 10 reads byte 1 shifted right by 5.
uint32_t PixelView::raw(int x, int y) const
{
    const BYTE* r = scan0 + delta * y;
    switch (bpp) {
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? r[x >> 1] & 0x0F : r[x >> 1] >> 4;
    case 8: return r[x];
    case 16: return r[2 * x] | (r[2 * x + 1] << 8);
    case 24: return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
    default: return r[4 * x] | (r[4 * x + 1] << 8) | (r[4 * x + 2] << 16) | (static_cast<uint32_t>(r[4 * x + 3]) << 24);
    }
}

uint32_t PixelView::rgb(int x, int y) const
{
    uint32_t v = raw(x, y);
    switch (bpp) {
    case 1:
    case 4:
    case 8: {
        // An index beyond the colour table reads as black instead of running past the table.
        if (static_cast<int>(v) >= colorCount)
            return 0;
        const RGBQUAD& q = colors[v];
        return (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    }
    case 16: {
        // Each missing mask falls back to its 5-5-5 default.
        DWORD r = masks[0] ? masks[0] : 0x7C00, g = masks[1] ? masks[1] : 0x03E0, b = masks[2] ? masks[2] : 0x001F;
        return (maskedChannel(v, r) << 16) | (maskedChannel(v, g) << 8) | maskedChannel(v, b);
    }
    // The bytes lie as blue, green, red, so raw() has already assembled 0xRRGGBB.
    case 24: return v;
    default:
        if (masks[0] | masks[1] | masks[2])
            return (maskedChannel(v, masks[0]) << 16) | (maskedChannel(v, masks[1]) << 8) | maskedChannel(v, masks[2]);
        return v & 0xFFFFFF;
    }
}

// Pixels start as zero. Tables for up to 8 bpp get their full size here, 2, 16 or 256 entries, and
// apart from white as entry 1 at 1 bpp they stay black until filled.
Bitmap::Bitmap(int width, int height, int bpp, bool topDown, int align)
    : GdiObject(ObjectKind::Bitmap), width_(width), height_(height), bpp_(bpp), topDown_(topDown)
{
    stride_ = static_cast<int>(strideOf(width, bpp, align));
    bits_.assign(static_cast<size_t>(stride_) * height, 0);
    if (bpp <= 8) {
        colors.resize(size_t{1} << bpp);
        if (bpp == 1)
            colors[1] = RGBQUAD{255, 255, 255, 0};
    }
}

// Rounds a row up to whole alignment units: 5 pixels at 24 bpp are 120 bits, which with align 4
// makes 4 units or 16 bytes. The casts come before the multiplication so that it isn't done in
// int.
size_t Bitmap::strideOf(int width, int bpp, int align)
{
    size_t rowBits = static_cast<size_t>(width) * static_cast<size_t>(bpp);
    size_t alignBits = static_cast<size_t>(align) * 8;
    return (rowBits + alignBits - 1) / alignBits * static_cast<size_t>(align);
}

// Pending drawing is not copied back, as the pixels go away too. The surface is destroyed in the
// body, while bits_ still exists, because a direct surface points into it.
Bitmap::~Bitmap()
{
    if (surface_) {
        std::lock_guard g(liveLock());
        withCopies().erase(this);
        cairo_surface_destroy(surface_);
    }
}

// The view borrows the pixel and colour memory, so it must not outlive the bitmap or a resize of
// colors.
PixelView Bitmap::view() const
{
    PixelView v;
    v.scan0 = row(0);
    v.delta = delta();
    v.width = width_;
    v.height = height_;
    v.bpp = bpp_;
    v.colors = colors.data();
    v.colorCount = static_cast<int>(colors.size());
    std::copy(masks, masks + 3, v.masks);
    return v;
}

void Bitmap::setRgb(int x, int y, uint32_t rgb)
{
    BYTE* r = row(y);
    BYTE R = (rgb >> 16) & 0xFF, G = (rgb >> 8) & 0xFF, B = rgb & 0xFF;
    switch (bpp_) {
    case 1:
    case 4:
    case 8: {
        // Picks the table entry with the smallest squared distance. A bestD of -1 means none has
        // been seen yet, and on a tie the lower index wins.
        int best = 0;
        long bestD = -1;
        for (size_t i = 0; i < colors.size(); ++i) {
            long d = (colors[i].rgbRed - R) * (colors[i].rgbRed - R) + (colors[i].rgbGreen - G) * (colors[i].rgbGreen - G) +
                     (colors[i].rgbBlue - B) * (colors[i].rgbBlue - B);
            if (bestD < 0 || d < bestD) { bestD = d; best = static_cast<int>(i); }
        }
        if (bpp_ == 8)
            r[x] = static_cast<BYTE>(best);
        else if (bpp_ == 4)
            r[x >> 1] = (x & 1) ? (r[x >> 1] & 0xF0) | best : (r[x >> 1] & 0x0F) | (best << 4);
        else
            r[x >> 3] = best ? r[x >> 3] | (0x80 >> (x & 7)) : r[x >> 3] & ~(0x80 >> (x & 7));
        break;
    }
    case 16: {
        uint16_t v = static_cast<uint16_t>(((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3));
        // The green mask selects the layout. With 0x07E0, colour 0xFF8000 becomes 0xF800 | 0x0400
        // = 0xFC00.
        if (masks[1] == 0x07E0)
            v = static_cast<uint16_t>(((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3));
        r[2 * x] = v & 0xFF;
        r[2 * x + 1] = v >> 8;
        break;
    }
    case 24: r[3 * x] = B; r[3 * x + 1] = G; r[3 * x + 2] = R; break;
    default:
        if (masks[0] == 0x000000FF) {  // red in the low byte
            r[4 * x] = R; r[4 * x + 1] = G; r[4 * x + 2] = B;
        } else {
            r[4 * x] = B; r[4 * x + 1] = G; r[4 * x + 2] = R;
        }
        r[4 * x + 3] = 0;
    }
}

// The bitmap keeps ownership of the returned surface, and repeated calls give the same one until
// flush() ends it.
cairo_surface_t* Bitmap::drawingSurface()
{
    std::lock_guard hold(pixelLock_);
    if (surface_)
        return surface_;
    // Sharing memory works only if the layout is exactly cairo's: 32 bits, top row first, default
    // channel order and the same stride. flush() relies on this choice to know whether there is a
    // copy to write back.
    direct_ = bpp_ == 32 && topDown_ && (masks[0] | masks[1] | masks[2]) == 0 &&
              stride_ == cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width_);
    if (direct_) {
        surface_ = cairo_image_surface_create_for_data(bits_.data(), CAIRO_FORMAT_RGB24, width_, height_, stride_);
    } else {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
        // Cairo requires a flush before its pixel memory is touched directly and mark_dirty
        // afterwards.
        cairo_surface_flush(surface_);
        BYTE* d = cairo_image_surface_get_data(surface_);
        int ds = cairo_image_surface_get_stride(surface_);
        PixelView v = view();
        for (int y = 0; y < height_; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(d + static_cast<size_t>(y) * ds);
            if (bpp_ == 24) {  // a page's usual format, read by the row
                const BYTE* r = row(y);
                for (int x = 0; x < width_; ++x)
                    out[x] = r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
            } else {
                for (int x = 0; x < width_; ++x)
                    out[x] = v.rgb(x, y);
            }
        }
        cairo_surface_mark_dirty(surface_);
    }
    std::lock_guard g(liveLock());
    withCopies().insert(this);
    return surface_;
}

void Bitmap::markDirty()
{
    std::lock_guard hold(pixelLock_);
    if (surface_)
        cairo_surface_mark_dirty(surface_);
}

// Ends the drawing session, so surface pointers obtained earlier must no longer be used. The next
// drawingSurface() starts again from the stored pixels and thus sees changes made to them in
// between.
void Bitmap::flush()
{
    std::lock_guard hold(pixelLock_);
    if (!surface_)
        return;
    cairo_surface_flush(surface_);
    // A direct surface has drawn into bits_ itself. Copies are converted back, which for
    // colour-table formats means the nearest entry.
    if (!direct_) {
        const BYTE* d = cairo_image_surface_get_data(surface_);
        int ds = cairo_image_surface_get_stride(surface_);
        for (int y = 0; y < height_; ++y) {
            auto* in = reinterpret_cast<const uint32_t*>(d + static_cast<size_t>(y) * ds);
            if (bpp_ == 24) {
                BYTE* r = row(y);
                for (int x = 0; x < width_; ++x) {
                    r[3 * x] = in[x] & 0xFF;
                    r[3 * x + 1] = (in[x] >> 8) & 0xFF;
                    r[3 * x + 2] = (in[x] >> 16) & 0xFF;
                }
            } else {
                for (int x = 0; x < width_; ++x)
                    setRgb(x, y, in[x] & 0xFFFFFF);
            }
        }
    }
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    std::lock_guard g(liveLock());
    withCopies().erase(this);
}

// Nulls and repeats are skipped, since one bitmap may be passed as both source and target and
// would otherwise be locked twice. Locking in address order keeps two threads that name the same
// pair in opposite order from blocking each other. std::less is used because it orders unrelated
// pointers consistently.
PixelLocks::PixelLocks(std::initializer_list<const Bitmap*> bitmaps)
{
    assert(bitmaps.size() <= std::size(held_));
    for (const Bitmap* b : bitmaps)
        if (b && std::find(held_, held_ + count_, b) == held_ + count_)
            held_[count_++] = b;
    std::sort(held_, held_ + count_, std::less<const Bitmap*>());
    for (size_t i = 0; i < count_; ++i)
        held_[i]->pixelLock().lock();
}

PixelLocks::~PixelLocks()
{
    while (count_ > 0)
        held_[--count_]->pixelLock().unlock();
}

// Works on a copy of the set because flush() takes liveLock() itself and erases from the set.
// Holding the lock across the loop would deadlock.
void flushAllBitmaps()
{
    std::vector<Bitmap*> pending;
    {
        std::lock_guard g(liveLock());
        pending.assign(withCopies().begin(), withCopies().end());
    }
    for (Bitmap* b : pending)
        b->flush();
}

// Counts the header plus the colour table or masks behind it. An 8 bpp header of 40 bytes with
// biClrUsed 0 gives 40 + 4 * 256 = 1064, and a biClrUsed above the format's maximum is capped.
size_t dibHeaderBytes(const BITMAPINFOHEADER& h)
{
    size_t n = h.biSize;
    if (h.biBitCount <= 8)
        n += sizeof(RGBQUAD) * (h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount) : (1u << h.biBitCount));
    else if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER))
        n += 12;
    return n;
}

std::shared_ptr<Bitmap> bitmapFromDib(const BITMAPINFO* info, const void* bits, DWORD* error)
{
    *error = ERROR_INVALID_PARAMETER;
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bpp = h.biBitCount;
    // The bounds are checked before a negative height, which marks top-down rows, is negated
    // below.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65536 || h.biHeight > 65536 || h.biHeight < -65536 ||
        !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) ||
        !(h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))))
        return nullptr;
    bool topDown = h.biHeight < 0;
    auto bm = std::make_shared<Bitmap>(h.biWidth, topDown ? -h.biHeight : h.biHeight, bpp, topDown);
    const BYTE* tail = reinterpret_cast<const BYTE*>(info) + h.biSize;
    if (bpp <= 8) {
        // A shorter table fills the first entries and leaves the others at their initial colours;
        // a longer one is cut to the table's size.
        size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, bm->colors.size()) : bm->colors.size();
        std::memcpy(bm->colors.data(), tail, n * sizeof(RGBQUAD));
    } else if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(bm->masks, tail, 12);
    }
    // Without bits the pixels stay zero. Otherwise the caller must supply byteCount() bytes,
    // padded like this bitmap's rows and in the row order the header states.
    if (bits)
        std::memcpy(bm->bits(), bits, bm->byteCount());
    *error = ERROR_SUCCESS;
    return bm;
}

}  // namespace ps::gdi
