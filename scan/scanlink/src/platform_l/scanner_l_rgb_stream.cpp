// The L_RGB image stream: reading the payloads of a job, cutting them into blocks and pages, and
// delivering the pages (turned and resampled whole when they must be, else fitted as they arrive).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "debug_print.h"
#include "image_routines.h"
#include "platform_l/lrgb_text.h"
#include "platform_l/scanner_l.h"
#include "scanlink/platform_l_rgb_wire.h"
#include "switches.h"

namespace wire = scanlink::wire_l_rgb;
namespace lrgb = scanlink::lrgb;
using namespace scanlink::reply_l;

namespace {

constexpr uint32_t kHeaderPiece = 4096;
constexpr uint32_t kMaxPayload = 64u << 20;      // a longer payload is a damaged header
constexpr uint32_t kPayloadPiece = 64u << 10;    // payloads are read (and the buffer grown) this much at a time
// Bytes that may wait unconsumed: a whole block and a payload behind it. More means the stream has
// lost its framing.
constexpr uint64_t kMaxUnconsumed = lrgb::kMaxBlockBytes + kMaxPayload;
constexpr size_t kTokenView = 64;                // what FindBlock_L_RGB needs to see of a boundary
constexpr size_t kEndTextLimit = 1024;

}  // namespace

int32_t CTScanner_L::GetImageData_L_RGB()
{
    DebugPrintA("GetImageData_L_RGB()");
    // The stream's unconsumed bytes are those from `cursor` on. Consumed bytes are dropped at a join
    // once they outnumber the rest, so every byte is moved a bounded number of times.
    std::vector<uint8_t> buffer;
    size_t cursor = 0;
    bool firstPage = true, pageHeaderFound = false, bHasStop = false;
    size_t pageSearch = 0;  // where the page block's search goes on, after the skipped lead
    m_bBackSide = 0;
    StartPage_L_RGB();
    for (;;) {
        if (m_bStop && SendMsg_L_RGB(wire::kMsgStop) == ScanStatus_OK) {
            m_bStop = 0;
            bHasStop = true;
        }
        uint8_t header[wire::kHeaderSize];
        if (!deviceRead(header, wire::kHeaderSize, kHeaderPiece)) {
            DebugPrintA("Read Error: ScanStatus_Error_Interrupt");
            return ScanStatus_Error_Interrupt;
        }
        const uint32_t length = ps::le32(header + wire::kHeaderLength);
        if (length > kMaxPayload) {
            DebugPrintA("GetImageData_L_RGB: a payload of %u bytes", length);
            return ScanStatus_Error_Interrupt;
        }
        if (length > 0) {
            if (cursor > 0 && cursor >= buffer.size() - cursor) {
                buffer.erase(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(cursor));
                cursor = 0;
            }
            for (uint32_t done = 0; done < length;) {
                const uint32_t piece = std::min(kPayloadPiece, length - done);
                const size_t at = buffer.size();
                buffer.resize(at + piece);
                if (!deviceRead(buffer.data() + at, piece, piece)) {
                    DebugPrintA("Read Error: ScanStatus_Error_Interrupt");
                    return ScanStatus_Error_Interrupt;
                }
                done += piece;
            }
        } else {
            DebugPrintA("nRecvLen = 0");
        }
        m_InTotalSize = static_cast<int32_t>(std::min<int64_t>(int64_t(m_InTotalSize) + length, INT32_MAX));
        DebugPrintA("m_InTotalSize= %d, m_iLineBytesIn=%d", m_InTotalSize, m_iLineBytesIn);
        if (ps::le16(header + wire::kHeaderMessage) == wire::kMsgImageData && ps::le16(header + wire::kHeaderLast) == wire::kStreamEnd)
            break;

        // A page block, then data blocks, until the buffered bytes run out or a page ends.
        for (bool parsePage = true; parsePage;) {
            parsePage = false;
            if (!pageHeaderFound) {
                const size_t skip = firstPage ? wire::kStreamLead : 0;
                if (buffer.size() - cursor <= skip) break;
                const uint8_t* from = buffer.data() + cursor + skip;
                const size_t available = buffer.size() - cursor - skip;
                // The bytes before pageSearch hold no zero: the view is only looked at from there on.
                pageSearch = std::min(pageSearch, available);
                const std::string_view view(reinterpret_cast<const char*>(from),
                                            pageSearch + lrgb::textView(from + pageSearch, available - pageSearch).size());
                const lrgb::PageBlock block = lrgb::isFindLinfo(view, pageSearch);
                if (block.result == lrgb::PageBlock::Damaged) return ScanStatus_Error_Interrupt;
                pageSearch = block.searched;
                if (block.result != lrgb::PageBlock::Found || available - block.dataStart < block.blockBytes) break;
                m_nReportWidth = block.width;
                m_nReportHeight = block.height;
                if (g_bExtraParam) m_bHorizontal = IsHorizontal(m_nWidth, m_nHeight, m_nReportWidth, m_nReportHeight) ? 1 : 0;
                if (int32_t r = PutBlock_L_RGB(from + block.dataStart, block.blockBytes); r != ScanStatus_OK) return r;
                cursor += skip + block.dataStart + size_t(block.blockBytes);
                firstPage = false;
                pageHeaderFound = true;
                pageSearch = 0;
            }
            while (buffer.size() - cursor >= 6) {
                const size_t remain = buffer.size() - cursor;
                const lrgb::Token token = lrgb::FindBlock_L_RGB(lrgb::textView(buffer.data() + cursor, std::min(remain, kTokenView)));
                if (token.kind == lrgb::Token::Damaged) return ScanStatus_Error_Interrupt;
                if (token.kind == lrgb::Token::Data) {
                    DebugPrintA("nRemainDataLen = %d, nBlockDataPos = %d, nBlockBytes = %d\r\n", static_cast<int>(remain),
                                static_cast<int>(token.dataStart), static_cast<int>(token.blockBytes));
                    if (remain - token.dataStart < token.blockBytes) break;
                    if (int32_t r = PutBlock_L_RGB(buffer.data() + cursor + token.dataStart, token.blockBytes); r != ScanStatus_OK) return r;
                    cursor += token.dataStart + size_t(token.blockBytes);
                    continue;
                }
                if (token.kind == lrgb::Token::NewFile) {
                    DebugPrintA("NEWFILE");
                    if (remain < wire::kNewFileSize) break;
                    DebugPrintA("StartPage_L_RGB()");
                    cursor += wire::kNewFileSize;
                    pageHeaderFound = false;
                    if (int32_t r = EndPage_L_RGB(); r != ScanStatus_OK) return r;
                    StartPage_L_RGB();
                    // The next page's bytes may already be here: they are parsed now, so that a page
                    // that came with the previous one's end is not lost at the stream's end.
                    parsePage = true;
                    break;
                }
                if (token.kind == lrgb::Token::JobCancel) DebugPrintA("JOBCANCEL");
                break;
            }
        }
        if (buffer.size() - cursor > kMaxUnconsumed) {
            DebugPrintA("GetImageData_L_RGB: %llu bytes without a block", static_cast<unsigned long long>(buffer.size() - cursor));
            return ScanStatus_Error_Interrupt;
        }
    }

    DebugPrintA("cancel or job end");
    const std::string_view rest = lrgb::textView(buffer.data() + cursor, std::min(buffer.size() - cursor, kEndTextLimit));
    DebugPrintA("%.*s", static_cast<int>(rest.size()), rest.data());
    const bool cancelled = rest.find(wire::kJobCancel) != std::string_view::npos || m_InTotalSize < m_iLineBytesIn;
    buffer.clear();
    if (cancelled) {
        DebugPrintA("JOBCANCEL");
        return ScanStatus_JobCancel;
    }
    if (int32_t r = EndPage_L_RGB(); r != ScanStatus_OK) return r;
    if (bHasStop) {
        DebugPrintA("bHasStop = true");
        return ScanStatus_Error_MFPCancle;
    }
    return ScanStatus_OK;
}

void CTScanner_L::StartPage_L_RGB()
{
    StartPage_L(false);
    m_nSharpLines = 0;
}

int32_t CTScanner_L::PutBlock_L_RGB(const uint8_t* data, uint64_t length)
{
    if (!m_bHorizontal && !m_b100Dpi) {
        if (m_pRemain.empty()) return FitData_L_RGB(data, length);
        std::vector<uint8_t> joined(std::move(m_pRemain));
        joined.insert(joined.end(), data, data + length);
        return FitData_L_RGB(joined.data(), joined.size());
    }
    // The page is turned or resampled whole at its end: it is collected here, white where nothing came.
    if (!m_pRotateData) {
        const uint64_t size = uint64_t(std::max(m_nReportWidth, 0)) * m_nBytesPerPixel * uint64_t(std::max(m_nReportHeight, 0));
        if (size <= m_nMaxPageBuffer) m_pRotateData.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(size, 1)]);
        if (!m_pRotateData) {
            DebugPrintA("PutBlock_L_RGB: no page buffer of %llu bytes", static_cast<unsigned long long>(size));
            return ScanStatus_Error_Interrupt;
        }
        std::memset(m_pRotateData.get(), 0xFF, size);
        m_nRotateSize = size;
        m_nDataSize = 0;
    }
    if (length > m_nRotateSize - m_nDataSize) {
        DebugPrintA("PutBlock_L_RGB: %llu bytes past the page's %llu", static_cast<unsigned long long>(length),
                    static_cast<unsigned long long>(m_nRotateSize));
        return ScanStatus_Error_Interrupt;
    }
    std::memcpy(m_pRotateData.get() + m_nDataSize, data, length);
    m_nDataSize += length;
    return ScanStatus_OK;
}

int32_t CTScanner_L::EndPage_L_RGB()
{
    DebugPrintA("EndPage_L_RGB()");
    if ((m_bHorizontal || m_b100Dpi) && m_pRotateData) {
        const int32_t unit = m_nBytesPerPixel;
        uint8_t* page = m_pRotateData.get();
        if (m_bHorizontal) {
            // Back upright: clockwise for the flatbed, counter-clockwise for the feeder.
            if (m_nSource == 0) RotateRight90(m_nReportWidth, m_nReportHeight, page, unit);
            else RotateLeft90(m_nReportWidth, m_nReportHeight, page, unit);
            if (m_nSource == 3) {
                // Every second page of a two-sided job is the back of a sheet, upside down.
                if (m_bBackSide) Rotate180(m_nReportHeight, m_nReportWidth, page, unit);
                m_bBackSide = !m_bBackSide;
            }
        }
        if (m_b100Dpi) {
            if (m_bHorizontal) ResampleImage(m_nResX, m_nDeviceRes, &m_nReportHeight, &m_nReportWidth, page, unit);
            else ResampleImage(m_nResX, m_nDeviceRes, &m_nReportWidth, &m_nReportHeight, page, unit);
        }
        m_nDataSize = 0;
        const uint64_t size = uint64_t(std::max(m_nReportWidth, 0)) * uint64_t(std::max(m_nReportHeight, 0)) * unit;
        const int32_t code = FitData_L_RGB(page, std::min(size, m_nRotateSize));
        m_pRotateData.reset();
        m_nRotateSize = 0;
        if (code != ScanStatus_OK) return code;
    }
    m_pRemain.clear();
    m_pool.EndData();
    notify(eScnrNotify_endpage);
    return ScanStatus_OK;
}

int32_t CTScanner_L::FitData_L_RGB(const uint8_t* data, uint64_t length)
{
    m_pRemain.clear();
    const int64_t bpp = m_nBytesPerPixel;
    const int64_t w = m_bHorizontal ? m_nReportHeight : m_nReportWidth;
    const int64_t source = w * bpp;
    const int64_t outLine = int64_t(m_nWidth) * bpp;
    if (source <= 0 || outLine <= 0) return ScanStatus_OK;
    if (m_nSource != 0 && m_nStartX > 0) m_nStartX = 0;
    const int64_t left = std::max<int64_t>(int64_t(m_nStartX) * m_nResX / 1200, 0);
    const int64_t top = int64_t(m_nStartY) * m_nResX / 1200;
    // A window left of which the page ends copies nothing; one wider than the page is padded white.
    const int64_t copy = std::clamp<int64_t>(w >= left + m_nWidth ? outLine : (w - left) * bpp, 0, outLine);

    const uint64_t lines = length / uint64_t(source);
    std::vector<uint8_t> out;
    int32_t outLines = 0;
    const int32_t firstLine = m_nLinesOut;
    for (uint64_t i = 0; i < lines; ++i) {
        ++m_nLineNo;
        // The line test keeps the line before `top` too; the pool's page holds m_nHeight lines.
        if (m_nLineNo < top || m_nLineNo > top + m_nHeight || m_nLinesOut >= m_nHeight) continue;
        const uint8_t* line = data + i * uint64_t(source) + left * bpp;
        out.insert(out.end(), line, line + copy);
        out.resize(out.size() + size_t(outLine - copy), 0xFF);
        ++outLines;
        ++m_nLinesOut;
    }
    const uint64_t whole = lines * uint64_t(source);
    if (length > whole) m_pRemain.assign(data + whole, data + length);
    if (outLines > 0) {
        ST_IMG img{outLines, static_cast<int32_t>(outLine), m_nWidth, bpp == 3 ? 24 : 8, firstLine, m_nResX};
        ImgSharp(img, out.data(), m_sharpLen, m_nSharpLines, m_nHeight);
        m_nSharpLines += outLines;
        uint64_t size = out.size();
        if (int32_t r = Adjust_InLLD(m_adjust, m_nColor, &img, out.data(), m_adjustParam); r != 0)
            DebugPrintA("FitData_L_RGB: Adjust_InLLD %d", r);
        else if (m_nColor == 0)
            size = uint64_t(outLines) * uint64_t(std::max(img.iLineBytes, 0));
        uint32_t put = 0;
        m_pool.Put(out.data(), static_cast<uint32_t>(size), &put);
        m_nDataSize += size;
    }
    const uint64_t pageBytes = uint64_t(m_nWidth) * m_nHeight * bpp;
    DebugPrintA("fPercent = %d%%, m_nDataSize = %d, nDataLen = %d, nRemain = %d",
                pageBytes ? static_cast<int>(std::min<uint64_t>(m_nDataSize * 100 / pageBytes, 100)) : 0, static_cast<int>(m_nDataSize),
                static_cast<int>(length), static_cast<int>(m_pRemain.size()));
    return ScanStatus_OK;
}

bool CTScanner_L::IsHorizontal(int32_t width, int32_t height, int32_t reportWidth, int32_t reportHeight)
{
    if (m_b100Dpi && m_nResX > 0) {
        const float rate = static_cast<float>(m_nDeviceRes) / static_cast<float>(m_nResX);
        width = static_cast<int32_t>(static_cast<float>(width) * rate);
        height = static_cast<int32_t>(static_cast<float>(height) * rate);
    }
    DebugPrintA("nWidth = %d, nHeight = %d, nReportWidth = %d, nReportHeight = %d", width, height, reportWidth, reportHeight);
    const bool horizontal = height > width && reportHeight < reportWidth;
    DebugPrintA(horizontal ? "IsHorizontal() = TRUE" : "IsHorizontal() = FALSE");
    return horizontal;
}
