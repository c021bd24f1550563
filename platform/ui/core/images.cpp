// Bitmaps, icons and cursors from module resources: packed DIBs and icon images checked against their
// resource bytes, icons kept as a colour bitmap with a mask, and drawn pixel runs at a time.
#include "ui/images.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "gdi/gdi.h"
#include "ui/draw.h"
#include "ui/geometry.h"

namespace {

// Turns resource bytes into pixels and serves them through handles. An icon or cursor load picks
// one image from its group, decodes it and keeps the result in a locked table, from which drawing
// and queries take copies; a bitmap is decoded by the same routine but copied into a GDI bitmap. A
// second table links handles to resource ids, and an optional log on each thread records loads by
// number.
struct Icon {
    bool isIcon = true;
    int width = 0;
    int height = 0;
    POINT hotspot{};
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first; alpha 0 is transparent
};

struct Icons {
    std::mutex lock;
    std::map<HICON, Icon> icons;
    uintptr_t next = 0x20000;
};

// The table is allocated once and never freed, so it stays usable while other static objects are
// destroyed at exit.
Icons& icons()
{
    static auto* i = new Icons;
    return *i;
}

HICON keep(Icon icon)
{
    auto& all = icons();
    std::lock_guard guard(all.lock);
    auto handle = reinterpret_cast<HICON>(all.next += 4);
    all.icons[handle] = std::move(icon);
    return handle;
}

// Hands out a copy, so the caller can go on using the pixels without the lock even if another
// thread destroys the icon meanwhile.
std::optional<Icon> iconOf(HICON handle)
{
    auto& all = icons();
    std::lock_guard guard(all.lock);
    auto it = all.icons.find(handle);
    if (it == all.icons.end()) return std::nullopt;
    return it->second;
}

// A resource that isn't found gives an empty view. Otherwise the view points straight at the
// module's resource data and owns nothing.
std::string_view resourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type)
{
    HRSRC r = FindResourceW(module, name, type);
    if (!r) return {};
    return std::string_view(static_cast<const char*>(LockResource(LoadResource(module, r))), SizeofResource(module, r));
}

// The pixels of a DIB image (an icon's has a doubled height: the colours, then a 1-bit AND mask).
std::optional<Icon> decodeDib(std::string_view bytes, bool withMask)
{
    if (bytes.size() < 40) return std::nullopt;
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t headerSize = ps::le32(p);
    int32_t width = static_cast<int32_t>(ps::le32(p + 4));
    int32_t height = static_cast<int32_t>(ps::le32(p + 8));
    uint16_t bits = ps::le16(p + 14);
    uint32_t compression = ps::le32(p + 16);
    uint32_t used = ps::le32(p + 32);
    // The bounds on width and rows keep the size arithmetic below small, and only uncompressed
    // images are taken. A negative height is allowed, as it marks an image stored top row first.
    if (headerSize < 40 || headerSize > bytes.size() || width <= 0 || width > 1024 || height == 0 || compression != 0)
        return std::nullopt;
    bool topDown = height < 0;
    int rows = std::abs(height);
    // An icon's header counts the colour rows and the mask rows together, so a 32 x 32 icon says
    // 64.
    if (withMask) rows /= 2;
    if (rows <= 0 || rows > 1024) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    // A colour count of zero, or one too large for the bit depth, means a full palette: 256
    // entries at 8 bits. Deeper images have none.
    size_t colours = bits <= 8 ? (used && used <= (1u << bits) ? used : (1u << bits)) : 0;
    size_t paletteAt = headerSize;
    size_t bitsAt = paletteAt + colours * 4;
    // Rows are padded to a multiple of four bytes. Ten pixels at 24 bits are 240 bits, which takes
    // 8 words or 32 bytes.
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    // Palette, colours and mask are measured together before any pixel is read, so the loops below
    // need no bounds checks of their own on the source.
    size_t need = bitsAt + stride * rows + (withMask ? maskStride * rows : 0);
    if (need > bytes.size()) return std::nullopt;
    Icon icon;
    icon.width = width;
    icon.height = rows;
    icon.pixels.resize(static_cast<size_t>(width) * rows);
    bool anyAlpha = false;
    for (int y = 0; y < rows; ++y) {
        // DIBs are normally stored bottom row first, while pixels holds the top row first, so the
        // row is flipped unless the height was negative.
        int sourceRow = topDown ? y : rows - 1 - y;
        const unsigned char* row = p + bitsAt + stride * sourceRow;
        for (int x = 0; x < width; ++x) {
            uint32_t argb = 0;
            if (bits == 32) {
                argb = ps::le32(row + x * 4);
                anyAlpha |= (argb >> 24) != 0;
            } else if (bits == 24) {
                argb = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
            } else {
                int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1
                // shifted down by 4, and x = 3 reads the same byte unshifted.
                int index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1 << bits) - 1);
                // A shortened palette may have fewer entries than the index can express, so the
                // index is held to the last entry.
                const unsigned char* c = p + paletteAt + static_cast<size_t>(std::min<int>(index, static_cast<int>(colours) - 1)) * 4;
                argb = 0xFF000000u | (c[2] << 16) | (c[1] << 8) | c[0];
            }
            icon.pixels[static_cast<size_t>(y) * width + x] = argb;
        }
    }
    // A 32-bit icon whose alpha bytes are all zero is treated as having no alpha. The mask then
    // has to set the alpha of visible pixels as well as clear that of the others, or the whole
    // icon would be transparent.
    if (withMask && !anyAlpha) {
        // Without an alpha channel the AND mask says which pixels are transparent.
        const unsigned char* mask = p + bitsAt + stride * rows;
        for (int y = 0; y < rows; ++y) {
            const unsigned char* row = mask + maskStride * (topDown ? y : rows - 1 - y);
            for (int x = 0; x < width; ++x)
                if (row[x / 8] & (0x80 >> (x % 8))) icon.pixels[static_cast<size_t>(y) * width + x] &= 0x00FFFFFF;
                else icon.pixels[static_cast<size_t>(y) * width + x] |= 0xFF000000;
        }
    }
    return icon;
}

// The group's image nearest `size`: the smallest at least as large, else the largest.
std::optional<WORD> pickFromGroup(std::string_view group, int size, bool cursor)
{
    if (group.size() < 6) return std::nullopt;
    auto* p = reinterpret_cast<const unsigned char*>(group.data());
    size_t count = ps::le16(p + 4);
    // The entry count comes from the data itself, so it is checked against the real size: a 6-byte
    // header and 14 bytes for each entry.
    if (6 + count * 14 > group.size()) return std::nullopt;
    std::optional<WORD> best;
    int bestSize = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* e = p + 6 + i * 14;
        // An icon entry stores its width in one byte, where 0 stands for 256; a cursor entry uses
        // two bytes.
        int w = cursor ? ps::le16(e) : (e[0] ? e[0] : 256);
        WORD id = ps::le16(e + 12);
        // Asked for 32 from 16, 48 and 32, it takes 16 first, then 48 as the first that is large
        // enough, then 32 as a closer fit. Asked for 64, it ends with 48.
        bool better = !best || (w >= size && (bestSize < size || w < bestSize)) || (bestSize < size && w > bestSize);
        if (better) {
            best = id;
            bestSize = w;
        }
    }
    return best;
}

// Takes two lookups: the group gives the id of the best image, and that id gives the image. Data
// that can't be decoded fails with ERROR_INVALID_DATA.
HICON loadIconResource(HINSTANCE module, LPCWSTR name, bool cursor, int size)
{
    std::string_view group = resourceBytes(module, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
    if (group.empty()) return nullptr;
    auto id = pickFromGroup(group, size, cursor);
    if (!id) return ps::fail<HICON>(nullptr, ERROR_INVALID_DATA);
    std::string_view image = resourceBytes(module, MAKEINTRESOURCEW(*id), cursor ? RT_CURSOR : RT_ICON);
    POINT hot{};
    if (cursor) {
        if (image.size() < 4) return ps::fail<HICON>(nullptr, ERROR_INVALID_DATA);
        // A cursor image starts with its hotspot as two 16-bit values. They must be removed before
        // decoding, which expects the DIB header at the first byte.
        hot = POINT{ps::le16(image.data()), ps::le16(image.data() + 2)};
        image.remove_prefix(4);
    }
    auto icon = decodeDib(image, true);
    if (!icon) return ps::fail<HICON>(nullptr, ERROR_INVALID_DATA);
    icon->isIcon = !cursor;
    icon->hotspot = hot;
    return keep(std::move(*icon));
}

// The system cursors: an outline shape of 32 x 32 for each, enough to be told apart in a picture.
HCURSOR systemCursor(LPCWSTR name)
{
    static std::mutex lock;
    static std::map<ULONG_PTR, HCURSOR> made;
    auto id = reinterpret_cast<ULONG_PTR>(name);
    if (id != 32512 && id != 32513 && id != 32514 && id != 32515 && id != 32646 && id != 32648 && id != 32649) return nullptr;
    std::lock_guard guard(lock);
    // Each shape is made once, so repeated loads return the same handle.
    if (auto it = made.find(id); it != made.end()) return it->second;
    Icon c;
    c.isIcon = false;
    c.width = c.height = 32;
    c.pixels.assign(32 * 32, 0);
    // Row y is filled up to column y / 2, at most 11, with black at both ends. Row 6 has black at
    // columns 0 and 3 and white at 1 and 2.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x <= y / 2 && x < 12; ++x) c.pixels[static_cast<size_t>(y) * 32 + x] = (x == 0 || x == y / 2) ? 0xFF000000u : 0xFFFFFFFFu;
    return made[id] = keep(std::move(c));
}

// The resource ids of the icons loaded from packs, for the test driver's `state` step; a bitmap's
// id lives on its GDI object.
struct IconIds {
    std::mutex lock;
    std::map<HANDLE, WORD> ids;
};

IconIds& iconIds()
{
    static IconIds* table = new IconIds;
    return *table;
}

thread_local ps::ui::ImageLoadLog* t_loadLog = nullptr;

// Each image loaded by number goes into the calling thread's load log, if one is open.
void logLoad(LPCWSTR name)
{
    if (t_loadLog) t_loadLog->record(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
}

HBITMAP remember(HBITMAP bitmap, LPCWSTR name)
{
    // A name can also be a pointer to a string, which has no number to log or store, so only
    // integer names are recorded.
    if (bitmap && IS_INTRESOURCE(name)) {
        logLoad(name);
        ps::gdi::setResourceId(bitmap, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
    }
    return bitmap;
}

HICON remember(HICON icon, LPCWSTR name)
{
    if (icon && IS_INTRESOURCE(name)) {
        logLoad(name);
        std::lock_guard guard(iconIds().lock);
        iconIds().ids[icon] = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    }
    return icon;
}

}  // namespace

// Logs nest: the new one takes over until its destructor puts the outer one back. They must
// therefore be closed in reverse order on the thread that opened them, and only the innermost
// records a load.
ps::ui::ImageLoadLog::ImageLoadLog() : outer_(t_loadLog)
{
    t_loadLog = this;
}

ps::ui::ImageLoadLog::~ImageLoadLog()
{
    t_loadLog = outer_;
}

// Asks the GDI first, as bitmaps keep their id there, then the icon table. The result is 0 when
// neither knows the handle.
WORD ps::ui::resourceIdOfImage(HANDLE image)
{
    if (WORD id = ps::gdi::resourceIdOf(image)) return id;
    std::lock_guard guard(iconIds().lock);
    auto it = iconIds().ids.find(image);
    return it == iconIds().ids.end() ? 0 : it->second;
}

extern "C" HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name)
{
    std::string_view dib = resourceBytes(module, name, RT_BITMAP);
    if (dib.empty()) return nullptr;
    auto image = decodeDib(dib, false);
    if (!image) return ps::fail<HBITMAP>(nullptr, ERROR_INVALID_DATA);
    void* bits = nullptr;
    HBITMAP bitmap = ps::gdi::createDib32(image->width, image->height, &bits);
    // Both sides hold 32-bit pixels, whose rows need no padding, so one copy moves the whole
    // image.
    if (bitmap && bits) std::memcpy(bits, image->pixels.data(), image->pixels.size() * 4);
    return remember(bitmap, name);
}

extern "C" HICON LoadIconW(HINSTANCE module, LPCWSTR name)
{
    if (!module && IS_INTRESOURCE(name)) return systemCursor(name);
    return loadIconResource(module, name, false, GetSystemMetrics(SM_CXICON));
}

extern "C" HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name)
{
    if (!module) return systemCursor(name) ? systemCursor(name) : ps::fail<HCURSOR>(nullptr, ERROR_RESOURCE_NAME_NOT_FOUND);
    return loadIconResource(module, name, true, GetSystemMetrics(SM_CXCURSOR));
}

namespace {

// LoadImageW of a module resource (the GDI's loader reads only files itself).
HANDLE loadResourceImage(HINSTANCE module, LPCWSTR name, UINT type, int cx, int, UINT flags)
{
    // LoadBitmapW already records the id, so its result is returned without a second remember,
    // which would log the load twice.
    if (type == IMAGE_BITMAP) return LoadBitmapW(module, name);
    if (type != IMAGE_ICON && type != IMAGE_CURSOR) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    bool cursor = type == IMAGE_CURSOR;
    // Only the width guides the choice of image, and a width of zero or less means the system
    // size.
    int size = cx > 0 ? cx : GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
    (void)flags;
    if (!module && IS_INTRESOURCE(name)) return systemCursor(name);
    return remember(loadIconResource(module, name, cursor, size), name);
}

// The initializer registers the loader with the GDI during static initialization, and the constant
// exists only to make that happen.
const bool kLoaderInstalled = [] {
    ps::gdi::setResourceImageLoader(loadResourceImage);
    return true;
}();

}  // namespace

extern "C" BOOL DestroyIcon(HICON icon)
{
    {
        // The id goes before the icon, and the two locks are taken one after the other, never
        // together, so they impose no lock order.
        std::lock_guard guard(iconIds().lock);
        iconIds().ids.erase(icon);
    }
    auto& all = icons();
    std::lock_guard guard(all.lock);
    return all.icons.erase(icon) ? TRUE : ps::fail(FALSE, ERROR_INVALID_HANDLE);
}

extern "C" BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

extern "C" BOOL GetIconInfo(HICON handle, ICONINFO* info)
{
    auto icon = iconOf(handle);
    if (!icon || !info) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    *info = ICONINFO{icon->isIcon, static_cast<DWORD>(icon->hotspot.x), static_cast<DWORD>(icon->hotspot.y), nullptr, nullptr};
    return TRUE;
}

// A width or height of zero or less means the icon's own. Neighbouring pixels of one colour are
// gathered into a run and filled as a rectangle one pixel high, which saves making a brush for
// each pixel.
extern "C" BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int cx, int cy, UINT, HBRUSH, UINT)
{
    auto icon = iconOf(handle);
    if (!icon || !dc) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    int w = cx > 0 ? cx : icon->width, h = cy > 0 ? cy : icon->height;
    // The opaque pixels go over the destination one run at a time, scaled to the size asked for.
    for (int row = 0; row < h; ++row) {
        // Integer division picks the nearest source row at or above. A 16-pixel icon drawn 32 high
        // uses each source row twice.
        int sy = row * icon->height / h;
        int run = -1;
        COLORREF runColour = 0;
        auto flush = [&](int end) {
            if (run < 0) return;
            HBRUSH brush = CreateSolidBrush(runColour);
            RECT r{x + run, y + row, x + end, y + row + 1};
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            run = -1;
        };
        for (int col = 0; col < w; ++col) {
            uint32_t argb = icon->pixels[static_cast<size_t>(sy) * icon->width + col * icon->width / w];
            // There is no blending: pixels with at least half alpha are drawn solid, and the
            // others leave the destination as it was.
            bool opaque = (argb >> 24) >= 0x80;
            COLORREF colour = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
            // A transparent pixel or a new colour ends the current run before this column; the
            // next test may then start a new run at the same column.
            if (!opaque || (run >= 0 && colour != runColour)) flush(col);
            if (opaque && run < 0) {
                run = col;
                runColour = colour;
            }
        }
        // A run that reaches the right edge has no later pixel to end it, so it is drawn here.
        flush(w);
    }
    return TRUE;
}

extern "C" BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
