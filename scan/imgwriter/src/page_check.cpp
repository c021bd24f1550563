// Checks on the caller's page record.
#include "page_check.h"

namespace imgwriter {

// Accepts or refuses a caller's page record and works out its row sizes, multiplying in 64 bits so
// that width times depth cannot wrap.
bool isSavablePage(const ImgWriterImage* image)
{
    if (!image || !image->m_hFileMapping) return false;
    const int bits = image->m_iBitsPerPixel;
    if (bits != 1 && bits != 8 && bits != 24) return false;
    if (image->m_iWidth <= 0 || image->m_iHeight <= 0) return false;
    const uint64_t rowBytes = (static_cast<uint64_t>(image->m_iWidth) * bits + 31) / 32 * 4;
    // Even the largest int sides at 24 bits give about 1.4e19 here, which an unsigned 64-bit
    // product still holds.
    return rowBytes * static_cast<uint64_t>(image->m_iHeight) <= 0xFFFFFFFFull;
}

uint32_t paddedRowBytes(const ImgWriterImage& image)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(image.m_iWidth) * image.m_iBitsPerPixel + 31) / 32 * 4);
}

uint32_t pixelRowBytes(const ImgWriterImage& image)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(image.m_iWidth) * image.m_iBitsPerPixel + 7) / 8);
}

}  // namespace imgwriter
