// SaveAsBMP: the page as an uncompressed, bottom-up BMP with a gray palette below 24 bits.
#include <array>
#include <vector>

#include "bmp_file.h"
#include "imgwriter/imgwriter.h"
#include "page_check.h"
#include "row_views.h"
#include "win_file.h"

using namespace imgwriter;

extern "C" int SaveAsBMP(ImgWriterImage* image, const WCHAR* path)
{
    if (!path || !isSavablePage(image)) return 0;
    // Truncated, as BMP readers expect: 300 dpi is 11,811 pixels per metre.
    const auto ppm = static_cast<int32_t>(image->m_iResolution / 25.4 * 1000.0);
    BmpLayout layout;
    if (!bmpLayoutFor(image->m_iWidth, image->m_iHeight, image->m_iBitsPerPixel, ppm, layout)) return 0;

    std::array<uint8_t, kBmpHeadersBytes> headers;
    writeBmpHeaders(layout, headers);
    // Gray ramp whose last entry is white: black and white for 1-bit pages, 0..255 for 8-bit pages.
    std::vector<uint8_t> palette(layout.paletteBytes, 0);
    const size_t entries = layout.paletteBytes / 4;
    for (size_t i = 0; i < entries; ++i) {
        const auto level = static_cast<uint8_t>(i + 1 == entries ? 255 : i);
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = level;
    }

    FileHandle file = createForWriting(path);
    if (!file) return 0;
    if (!writeAll(file.get(), headers.data(), headers.size()) || !writeAll(file.get(), palette.data(), palette.size()))
        return 0;

    // BMP stores blue, green, red: colour rows are turned round in a buffer of our own, because the
    // caller's page may still be saved in other formats after this one.
    const uint32_t L = layout.rowBytes;
    std::vector<uint8_t> swapped(layout.bits == 24 ? L : 0);
    RowViews rows(*image, L, L, RowViews::Order::BottomUp);
    for (int r = image->m_iHeight - 1; r >= 0; --r) {
        const uint8_t* row = rows.row(r);
        if (!row) return 0;
        if (layout.bits == 24) {
            std::copy(row, row + L, swapped.begin());
            for (int x = 0; x < image->m_iWidth; ++x) std::swap(swapped[3 * x], swapped[3 * x + 2]);
            row = swapped.data();
        }
        if (!writeAll(file.get(), row, L)) return 0;
    }
    return 1;
}
