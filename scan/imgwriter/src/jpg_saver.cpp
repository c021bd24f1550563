// SaveAsJPG: the page as a baseline JFIF file; bilevel pages become gray pages of 0 and 255.
#include <new>
#include <vector>

#include "imgwriter/imgwriter.h"
#include "jpeg_codec.h"
#include "log.h"
#include "page_check.h"
#include "row_views.h"
#include "win_file.h"

using namespace imgwriter;

extern "C" int SaveAsJPG(ImgWriterImage* image, const WCHAR* path, int quality)
{
    if (!path || !isSavablePage(image)) return 0;
    // The caller's stride must hold the row's pixels, or the last row would be read past its view.
    if (image->m_iLineBytes <= 0 || static_cast<uint32_t>(image->m_iLineBytes) < pixelRowBytes(*image)) return 0;
    const bool bilevel = image->m_iBitsPerPixel == 1;

    std::vector<uint8_t> expanded;
    if (bilevel) {
        try {
            expanded.assign((static_cast<size_t>(image->m_iWidth) + 3) / 4 * 4, 0);
        } catch (const std::bad_alloc&) {
            log("malloc fail!");
            return 0;
        }
    }
    FileHandle file = createForWriting(path);
    if (!file) {
        log("create file fail!");
        return 0;
    }

    JpegSettings settings;
    settings.width = image->m_iWidth;
    settings.height = image->m_iHeight;
    settings.components = image->m_iBitsPerPixel == 24 ? 3 : 1;
    settings.quality = quality;
    settings.density = image->m_iResolution;

    RowViews views(*image, static_cast<uint32_t>(image->m_iLineBytes), pixelRowBytes(*image),
                   RowViews::Order::TopDown);
    auto rows = [&](int r) -> const uint8_t* {
        const uint8_t* row = views.row(r);
        if (!row || !bilevel) return row;
        // A set bit is white.
        for (int i = 0; i < image->m_iWidth; ++i) expanded[i] = (row[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
        return expanded.data();
    };
    return compressJpeg(settings, rows, fileSink(file.get())) ? 1 : 0;
}
