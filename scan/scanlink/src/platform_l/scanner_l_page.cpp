// Platform L's pages on the host: reading the image data, collecting the pages that must be turned,
// turning them, and cutting the requested window out of whole device lines into the pool.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "debug_print.h"
#include "image_routines.h"
#include "platform_l/scanner_l.h"

using namespace scanlink::reply_l;

namespace {

constexpr int32_t kEmptyReadLimit = 10;        // reads in a row that bring nothing while data are due

}  // namespace

bool CTScanner_L::deviceRead(uint8_t* buf, uint32_t length, uint32_t pieceLimit)
{
    int32_t empty = 0;
    for (uint32_t done = 0; done < length;) {
        int32_t got = 0;
        const int32_t piece = static_cast<int32_t>(std::min(std::max(pieceLimit, 1u), length - done));
        if (!m_stream || m_stream->Read(buf + done, piece, &got) != 0 || got < 0 || got > piece) return false;
        if (got == 0 && ++empty >= kEmptyReadLimit) {
            DebugPrintA("deviceRead: %d reads in a row brought nothing", kEmptyReadLimit);
            return false;
        }
        if (got > 0) empty = 0;
        done += static_cast<uint32_t>(got);
    }
    return true;
}

void CTScanner_L::StartPage_L(bool)
{
    m_pool.ResetPool();
    m_nDataSize = 0;
    m_PageNum += 1;
    m_nLineNo = 0;
    m_nLinesOut = 0;
    m_pRemain.clear();
    m_pRotateData.reset();
    m_nRotateSize = 0;
    notify(eScnrNotify_startpage);
}

int32_t CTScanner_L::GetImageData_L(uint32_t length, bool back)
{
    if (back || m_bHorizontal) {
        // The page is turned before it is fitted: it is collected whole, white where nothing came.
        if (!m_pRotateData) {
            const uint64_t size = uint64_t(std::max(m_nReportWidth, 0)) * m_nBytesPerPixel * uint64_t(std::max(m_nReportHeight, 0));
            if (size <= kMaxPageBytes) m_pRotateData.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(size, 1)]);
            if (!m_pRotateData) {
                DebugPrintA("m_pRotateData = new BYTE[m_nReportHeight * nBytesPerRow] = NULL");
                return ScanStatus_Error_Interrupt;
            }
            std::memset(m_pRotateData.get(), 0xFF, size);
            m_nRotateSize = size;
        }
        if (length > m_nRotateSize - m_nDataSize) {
            DebugPrintA("GetImageData_L: %u bytes past the page's %llu", length, static_cast<unsigned long long>(m_nRotateSize));
            return ScanStatus_Error_Interrupt;
        }
        if (!deviceRead(m_pRotateData.get() + m_nDataSize, length)) return ScanStatus_Error_Interrupt;
        m_nDataSize += length;
        return ScanStatus_OK;
    }
    // Behind the incomplete line kept from the last block.
    std::vector<uint8_t> block(std::move(m_pRemain));
    const size_t kept = block.size();
    block.resize(kept + length);
    if (!deviceRead(block.data() + kept, length)) return ScanStatus_Error_Interrupt;
    return FitData_L(block.data(), block.size(), false);
}

int32_t CTScanner_L::EndPage_L(bool back)
{
    if (m_pRotateData) {
        const int32_t unit = m_nBytesPerPixel;
        uint8_t* page = m_pRotateData.get();
        if (m_bHorizontal) {
            // Back upright: clockwise for the flatbed, counter-clockwise for the feeder.
            if (m_nSource == 0) RotateRight90(m_nReportWidth, m_nReportHeight, page, unit);
            else RotateLeft90(m_nReportWidth, m_nReportHeight, page, unit);
        }
        if (back) {
            // A back page comes upside down, as the feeder reads it.
            const int32_t w = m_bHorizontal ? m_nReportHeight : m_nReportWidth;
            const int32_t h = m_bHorizontal ? m_nReportWidth : m_nReportHeight;
            Rotate180(w, h, page, unit);
        }
        m_nDataSize = 0;
        const int32_t code = FitData_L(page, m_nRotateSize, true);
        m_pRotateData.reset();
        m_nRotateSize = 0;
        if (code != ScanStatus_OK) return code;
    }
    m_pRemain.clear();
    m_pool.EndData();
    notify(eScnrNotify_endpage);
    return ScanStatus_OK;
}

int32_t CTScanner_L::FitData_L(const uint8_t* data, uint64_t length, bool turned)
{
    m_pRemain.clear();
    const int64_t bpp = m_nBytesPerPixel;
    const int64_t w = m_bHorizontal ? m_nReportHeight : m_nReportWidth;
    const int64_t h = m_bHorizontal ? m_nReportWidth : m_nReportHeight;
    const int64_t source = w * bpp;
    const int64_t outLine = int64_t(m_nWidth) * bpp;
    if (source <= 0 || outLine <= 0) return ScanStatus_OK;
    // The window sits at the bottom right of the device page, which starts at the glass's origin.
    int64_t left = std::max<int64_t>(w - m_nWidth, 0) * bpp;
    int64_t top = std::max<int64_t>(h - m_nHeight, 0);
    int64_t copy = source - left;
    if (m_bWiaA4) {
        // An A4 page around a small window: the window is centred, from the top unless turned.
        left = std::max<int64_t>((w - m_nWidth) / 2, 0) * bpp;
        if (!turned) top = 0;
        copy = outLine;
        DebugPrintA("m_bWiaA4 = TRUE, bRotate180 = %d, nLeft = %d, nTop = %d", turned ? 1 : 0, static_cast<int>(left),
                    static_cast<int>(top));
    }
    // Never past the device line nor the window's line; a window wider than the device line is
    // padded with white.
    copy = std::clamp<int64_t>(std::min(copy, source - left), 0, outLine);

    const uint64_t lines = length / uint64_t(source);
    std::vector<uint8_t> out;
    int32_t outLines = 0;
    const int32_t firstLine = m_nLinesOut;
    for (uint64_t i = 0; i < lines; ++i) {
        ++m_nLineNo;
        if (m_nLineNo <= top || m_nLinesOut >= m_nHeight) continue;
        const uint8_t* line = data + i * uint64_t(source);
        out.insert(out.end(), line + left, line + left + copy);
        out.resize(out.size() + size_t(outLine - copy), 0xFF);
        ++outLines;
        ++m_nLinesOut;
    }
    if (!turned && length > lines * uint64_t(source)) m_pRemain.assign(data + lines * uint64_t(source), data + length);
    if (outLines == 0) return ScanStatus_OK;

    // Three bytes a pixel are adjusted as colour, also in preview.
    ST_IMG img{outLines, static_cast<int32_t>(outLine), m_nWidth, bpp == 3 ? 24 : 8, firstLine, m_nResX};
    uint64_t size = out.size();
    if (int32_t r = Adjust_InLLD(m_adjust, m_nColor, &img, out.data(), m_adjustParam); r != 0)
        DebugPrintA("FitData_L: Adjust_InLLD %d", r);
    else if (m_nColor == 0)
        size = uint64_t(outLines) * uint64_t(std::max(img.iLineBytes, 0));
    uint32_t put = 0;
    m_pool.Put(out.data(), static_cast<uint32_t>(size), &put);
    m_nDataSize += size;
    const uint64_t pageBytes = uint64_t(m_nWidth) * m_nHeight * bpp;
    DebugPrintA("nDataLen = %d, fPercent = %d%%", static_cast<int>(m_nDataSize),
                pageBytes ? static_cast<int>(m_nDataSize * 100 / pageBytes) : 0);
    return ScanStatus_OK;
}
