// The BMP file reader: file header, info header, colour table or masks, then the rows.
#include "bmp_file.h"

#include <algorithm>
#include <cstring>

#include "base/endian.h"
#include "gdi/picture_limit.h"

namespace ps::gdi {

BmpResult readBmp(std::span<const BYTE> f)
{
    auto fail = [](const char* why) { return BmpResult{nullptr, why}; };
    // BITMAPFILEHEADER (14 bytes, unaligned): "BM", size, two reserved words, offset of the bits.
    if (f.size() < 14 + 40)
        return fail("file shorter than its headers");
    if (f[0] != 'B' || f[1] != 'M')
        return fail("no \"BM\" signature");
    uint32_t offBits = ps::le32(&f[10]);
    // BITMAPINFOHEADER and its later, longer versions (V4 108, V5 124 bytes) share the first 40 bytes.
    uint32_t headerSize = ps::le32(&f[14]);
    if (headerSize < 40 || headerSize > 124 || 14 + static_cast<size_t>(headerSize) > f.size())
        return fail("info header size");
    int32_t width = static_cast<int32_t>(ps::le32(&f[18]));
    int32_t height = static_cast<int32_t>(ps::le32(&f[22]));
    uint16_t planes = ps::le16(&f[26]);
    uint16_t bpp = ps::le16(&f[28]);
    uint32_t compression = ps::le32(&f[30]);
    uint32_t clrUsed = ps::le32(&f[46]);
    if (width <= 0 || width > 65536 || height == 0 || height > 65536 || height < -65536)
        return fail("image size");
    if (planes != 1)
        return fail("planes");
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
        return fail("bit count");
    if (!(compression == BI_RGB || (compression == BI_BITFIELDS && (bpp == 16 || bpp == 32))))
        return fail("compression");
    bool topDown = height < 0;
    int rows = topDown ? -height : height;
    // Both size checks come before the bitmap is built: a 100-byte header may claim 17 GB of rows.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > kLargestPicturePixels)
        return fail("image size");
    size_t imageBytes = Bitmap::strideOf(width, bpp) * static_cast<size_t>(rows);
    if (imageBytes > f.size() - (14 + headerSize))
        return fail("rows past the end");
    auto bm = std::make_shared<Bitmap>(width, rows, bpp, topDown);
    size_t at = 14 + headerSize;
    if (bpp <= 8) {
        size_t entries = clrUsed ? clrUsed : (size_t{1} << bpp);
        if (entries > (size_t{1} << bpp))
            return fail("colour count");
        if (at + entries * 4 > f.size())
            return fail("colour table past the end");
        for (size_t i = 0; i < entries; ++i)
            bm->colors[i] = RGBQUAD{f[at + 4 * i], f[at + 4 * i + 1], f[at + 4 * i + 2], 0};
        at += entries * 4;
    } else if (compression == BI_BITFIELDS) {
        // The masks follow a 40-byte header and sit inside the longer ones.
        size_t masksAt = headerSize == 40 ? at : 14 + 40;
        if (masksAt + 12 > f.size())
            return fail("masks past the end");
        for (int i = 0; i < 3; ++i)
            bm->masks[i] = ps::le32(&f[masksAt + 4 * i]);
        if (headerSize == 40)
            at += 12;
    }
    if (offBits < at || offBits > f.size())
        return fail("bits offset");
    if (f.size() - offBits < bm->byteCount())
        return fail("rows past the end");
    std::memcpy(bm->bits(), &f[offBits], bm->byteCount());
    return BmpResult{bm, {}};
}

}  // namespace ps::gdi
