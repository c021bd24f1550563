// LoadImageW for bitmap files: the file read through the file layer, then the BMP reader.
#include <atomic>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "bmp_file.h"
#include "dc.h"
#include "fs/files.h"

using namespace ps::gdi;

namespace {

std::atomic<ps::gdi::ResourceImageLoader> g_resourceLoader{nullptr};

}  // namespace

void ps::gdi::setResourceImageLoader(ResourceImageLoader loader) { g_resourceLoader = loader; }

extern "C" HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (!(fuLoad & LR_LOADFROMFILE)) {
        // A module's resource: the window system serves those, once it is loaded.
        if (auto loader = g_resourceLoader.load()) return loader(module, name, type, cx, cy, fuLoad);
        return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    }
    if (type != IMAGE_BITMAP || !name) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;  // the last error is CreateFileW's
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    // 256 MiB holds an A3 page at 1200 dpi in 24 bits; anything larger is not a bitmap we draw.
    if (high != 0 || size > (256u << 20)) {
        CloseHandle(file);
        return ps::fail<HANDLE>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    }
    std::vector<BYTE> bytes(size);
    DWORD read = 0;
    BOOL ok = ReadFile(file, bytes.data(), size, &read, nullptr);
    CloseHandle(file);
    if (!ok || read != size)
        return ps::fail<HANDLE>(nullptr, ERROR_READ_FAULT);
    BmpResult r = readBmp(bytes);
    if (!r.bitmap) {
        ps::debug::write("gdi: LoadImageW: " + r.error + "\n");
        return ps::fail<HANDLE>(nullptr, ERROR_INVALID_DATA);
    }
    std::shared_ptr<Bitmap> bm = r.bitmap;
    if ((cx > 0 && cx != bm->width()) || (cy > 0 && cy != bm->height())) {
        // The size asked for: nearest-pixel scaling into a 32-bit bitmap.
        int w = cx > 0 ? cx : bm->width(), h = cy > 0 ? cy : bm->height();
        auto scaled = std::make_shared<Bitmap>(w, h, 32, true);
        PixelView v = bm->view();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                scaled->setRgb(x, y, v.rgb(x * bm->width() / w, y * bm->height() / h));
        bm = scaled;
    }
    bm->dibSection = (fuLoad & LR_CREATEDIBSECTION) != 0;
    return insertObject(bm);
}
