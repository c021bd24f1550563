// The job stream parser.
#include "job_parser.h"

#include <algorithm>
#include <cstring>

#include "debug_print.h"
#include "fs/cfile.h"
#include "jpeg_page.h"
#include "base/text.h"

namespace mvScanApi {

// Builds the turned copy in a separate vector and copies it back at the end, because each row's
// source and target lie at opposite ends of the block. With 3-byte pixels, two 6-byte rows A B / C
// D become D C / B A. Bytes after the last whole row keep their place and value, and a zero row or
// pixel length leaves the block as it is.
void RotateBlock180(uint8_t* block, uint32_t size, uint32_t rowLength, uint32_t pixelLength)
{
    if (rowLength == 0 || pixelLength == 0) return;
    uint32_t rows = size / rowLength;
    std::vector<uint8_t> turned(size_t(rows) * rowLength);
    for (uint32_t k = 0; k < rows; ++k) {
        const uint8_t* from = block + size_t(rows - 1 - k) * rowLength;
        uint8_t* to = turned.data() + size_t(k) * rowLength;
        uint32_t pixels = rowLength / pixelLength;
        for (uint32_t p = 0; p < pixels; ++p)
            std::memcpy(to + size_t(p) * pixelLength, from + size_t(pixels - 1 - p) * pixelLength, pixelLength);
    }
    if (!turned.empty()) std::memcpy(block, turned.data(), turned.size());
}

void DownscaleBlock(uint8_t* block, asp::DataBlockInfo& info, float f)
{
    // A factor of 1 or less leaves block and record untouched: the function only reduces. The zero
    // checks guard the division by BytesPerRow below.
    if (info.BytesPerRow == 0 || info.BytesPerPixel == 0 || f <= 1.0f) return;
    uint32_t rows = info.ScanBlockSize / info.BytesPerRow;
    // Sizes round down, and so do the source positions. With f = 1.5 a row of 5 pixels becomes 3,
    // taken from columns 0, 1 and 3.
    uint32_t width = static_cast<uint32_t>(info.ImageWidth / f);
    uint32_t newRows = static_cast<uint32_t>(rows / f);
    size_t stride = size_t(info.ImageWidth) * info.BytesPerPixel;
    size_t newStride = size_t(width) * info.BytesPerPixel;
    // Every target lies at or before its source, so the reduction can go in place, front to back.
    for (uint32_t i = 0; i < newRows; ++i) {
        const uint8_t* from = block + size_t(static_cast<uint32_t>(i * f)) * stride;
        uint8_t* to = block + i * newStride;
        // The first pixel of the block is its own source, so the copy must tolerate source and
        // target being the same bytes; hence memmove.
        for (uint32_t j = 0; j < width; ++j)
            std::memmove(to + size_t(j) * info.BytesPerPixel, from + size_t(static_cast<uint32_t>(j * f)) * info.BytesPerPixel,
                         info.BytesPerPixel);
    }
    // The record has to describe the reduced block before it is delivered, since the receiver of
    // the events sizes the data by ScanBlockSize.
    info.ImageWidth = width;
    info.BytesPerRow = static_cast<uint32_t>(newStride);
    info.DataNumberOfRows = newRows;
    info.ScanBlockSize = static_cast<uint32_t>(newStride * newRows);
}

// Each job gets a parser of its own, so page counters, open files and parity never carry over from
// one job to the next. The caller's buffer is only borrowed for the length of the call.
bool ScanDevice::Scan(ScanReceiverIntf* receiver, uint8_t* buffer, uint32_t size, ScanJobContext* ctx)
{
    JobParser parser(*this, receiver, buffer, size, ctx);
    return parser.run();
}

// m_folder is read from m_temp, which works because m_temp is declared before it and members are
// initialised in declaration order. The same order makes the File members, declared later still,
// close before m_temp is destroyed.
JobParser::JobParser(ScanDevice& device, ScanReceiverIntf* receiver, uint8_t* buffer, uint32_t size, ScanJobContext* ctx)
    : m_device(device), m_receiver(receiver), m_buffer(buffer), m_size(size), m_ctx(ctx), m_folder(m_temp.path())
{
}

JobParser::~JobParser() = default;

void JobParser::event(int32_t ev, int32_t value, uint8_t* data)
{
    if (m_device.m_pCallBack) m_device.m_pCallBack(m_device.m_pCallBackContext, ev, value, data);
}

// Sends a block as two events, the packed record first and the bytes second, so the platform knows
// size and layout before the data comes. The record lives on this stack frame and is gone once the
// callbacks have returned, so a callback must copy what it wants to keep.
void JobParser::deliver(asp::DataBlockInfo info, uint8_t* data)
{
    if (!m_device.m_pCallBack) return;
    uint8_t record[asp::kBlockInfoSize];
    asp::store(info, record);
    event(eScnrNotify_readblockinfo, asp::kBlockInfoSize, record);
    event(eScnrNotify_data, static_cast<int32_t>(info.ScanBlockSize), data);
}

// Called between reads, so a cancel request raised during the job is noticed at the next packet or
// chunk. Once the command has gone out successfully it is not sent again; after a failed send the
// next call tries again. The parser does not stop here: it keeps reading until the device ends or
// aborts the job, or a read fails.
void JobParser::sendCancelIfRequested()
{
    if (!g_bCancelScan || m_device.m_bCancelResult) return;
    m_device.m_bCancelSent = true;
    m_device.m_bCancelResult = m_device.CommandNoResponse(asp::e_CancelScanJob);
    m_device.m_LastError = kCancelled;
}

// A wrong state is recorded but does not end the job. The callers skip only the receiver call and
// then move to the new state anyway, so the parser falls back into step with the device.
bool JobParser::expect(std::initializer_list<int32_t> states, const char* what)
{
    if (std::find(states.begin(), states.end(), m_state) != states.end()) return true;
    DebugPrintA("Protocol error: Wrong state for %s!", what);
    m_device.m_LastError = kProtocol;
    return false;
}

// Mode "wb+" empties a file left under the same name and lets the parser read back what it wrote.
// The result is null when the file cannot be opened, so callers test it before writing.
File JobParser::makeTemp(const char16_t* name)
{
    return File(_wfopen((m_folder + name).c_str(), u"wb+"));
}

// Sends the start command, then reads one fixed-size command block after another and hands each to
// its handler until the state is kJobOver. The result is true only if e_EndJob was handled; an
// abort, a failed read or a bad magic gives false. Each way out sends eScnrNotify_endjob with the
// last error, so the platform can rely on that event.
bool JobParser::run()
{
    m_lumo = g_bLumoA3Mode;
    if (!m_receiver) {
        m_device.m_LastError = kNoReceiver;
        event(eScnrNotify_endjob, static_cast<int32_t>(m_device.m_LastError.load()));
        return false;
    }
    // Requests and results left from an earlier job are cleared before the start command, so they
    // cannot cancel this one.
    g_bCancelScan = false;
    m_device.m_bCancelSent = false;
    m_device.m_bCancelResult = false;
    if (!m_device.CommandResponse(asp::e_StartScanJob)) {
        event(eScnrNotify_endjob, static_cast<int32_t>(m_device.m_LastError.load()));
        return false;
    }
    m_state = kNotStarted;
    m_device.RestoreTimeout();
    // onStartPage flips the parity before use, so the first page has 0 and the second 1.
    m_parity = 1;
    while (m_state != kJobOver) {
        uint8_t bytes[asp::kBlockSize];
        if (!m_device.ReadExact(bytes, sizeof bytes, kPacketTimeout)) {
            m_device.recordIfNone(kReadFailed);
            m_state = kJobOver;
            m_device.FlushInput();
            break;
        }
        asp::AspCommandBlock packet = asp::decodeBlock(bytes);
        // Without the magic the position of the next command block is unknown, so the job ends
        // here instead of reading on out of step.
        if (packet.magic != asp::kMagic) {
            m_device.m_LastError = kBadMagic;
            m_state = kJobOver;
            m_device.FlushInput();
            break;
        }
        sendCancelIfRequested();
        m_pageType = packet.param1;
        // With page swap the page types 0 and 1 trade places; higher values pass unchanged.
        // Everything below, including lumoSide, sees the swapped value.
        if (m_device.m_nPageSwap && m_pageType <= 1) m_pageType ^= 1;
        switch (packet.command) {
        case asp::e_StartJob: onStartJob(); break;
        case asp::e_StartSheet:
            // With page swap in this mode the sheet messages do not drive the state: the start
            // only resets it, the end is ignored, and onEndJob sets kSheetEnded itself. The
            // receiver gets no sheet calls.
            if (m_lumo && m_device.m_nPageSwap) {
                m_state = kJobStarted;
                break;
            }
            if (expect({kJobStarted, kSheetEnded}, "e_StartSheet")) m_receiver->HandleStartSheet(m_ctx);
            m_state = kSheetStarted;
            break;
        case asp::e_StartPage: onStartPage(); break;
        case asp::e_ScanImageData:
            // onStartPage leaves the state at kSheetStarted in this mode, so it is moved on here;
            // otherwise the check below would drop the image data.
            if (m_lumo && m_device.m_nPageSwap) m_state = kPageStarted;
            // Two ways to tell the back side: by the packet's page type, or by every second page.
            // If both flags are set, the parity decides because it comes last.
            if (g_bAutoDuplex) m_backSide = m_pageType == 1;
            if (g_bAmbitAutoDuplex) m_backSide = m_parity == 1;
            if (m_state == kPageStarted || m_state == kReceiving) {
                m_state = kReceiving;
                readImageData(packet);
            } else {
                DebugPrintA("Protocol error: Wrong state for e_ScanImageData!");
                m_device.m_LastError = kProtocol;
                // The message's bytes still follow the block: take them so the stream stays in step.
                dropMessage(packet.length);
            }
            break;
        case asp::e_EndPage: onEndPage(); break;
        case asp::e_EndSheet:
            if (!(m_lumo && m_device.m_nPageSwap)) onEndSheet();
            break;
        case asp::e_NewScanPageMsg:
            if (expect({kJobStarted, kPageEnded, kSheetEnded}, "e_NewScanPage")) m_receiver->HandleNewPage(m_ctx);
            m_state = kNewPageRequested;
            break;
        case asp::e_StartMannalDuplexWait:
            event(eScnrNotify_startMannalDuplexWait, static_cast<int32_t>(m_device.m_LastError.load()));
            break;
        case asp::e_EndMannalDuplexWait:
            event(eScnrNotify_endMannalDuplexWait, static_cast<int32_t>(m_device.m_LastError.load()));
            break;
        case asp::e_EndJob: onEndJob(); break;
        case asp::e_AbortScanJob: onAbort(packet); break;
        default: break;  // other types carry nothing the host uses
        }
    }
    // The files are closed before the last event, so nothing of the job is still open when the
    // platform hears that it has ended.
    m_jpegFront.reset();
    m_jpegBack.reset();
    m_holdBack.reset();
    m_dump.reset();
    m_pageFront.reset();
    m_pageBack.reset();
    event(eScnrNotify_endjob, static_cast<int32_t>(m_device.m_LastError.load()));
    return m_ended;
}

void JobParser::onStartJob()
{
    if (expect({kNotStarted}, "e_StartJob")) {
        uint8_t bytes[asp::kSettingsSize];
        // The settings record follows the command block directly, so it has to be read before the
        // loop takes the next block. If it cannot be read, the receiver is not called but the
        // startjob event still goes out.
        if (m_device.ReadExact(bytes, sizeof bytes, kReplyTimeout)) m_receiver->HandleStartJob(m_ctx, asp::decodeSettings(bytes));
        else m_device.m_LastError = kProtocol;
    }
    m_state = kJobStarted;
    event(eScnrNotify_startjob, 0);
    if (m_lumo) lumoStartJob();
    else if (g_bAmbitMode) m_ambitCount = 0;
    m_dumpPage = 0;
    for (auto& plane : m_planes) plane = {};
    m_planeCount = 0;
}

// The page-file modes return early: they neither call the receiver nor send a startpage event
// here, since sendPath and replayBlockFile send page events of their own when the page is
// delivered.
void JobParser::onStartPage()
{
    if (m_lumo) {
        m_state = m_device.m_nPageSwap ? kSheetStarted : kPageStarted;
        lumoStartPage(lumoSide());
        return;
    }
    if (g_bAmbitMode) {
        m_state = kPageStarted;
        ambitStartPage();
        return;
    }
    if (expect({kSheetStarted, kPageEnded, kNewPageRequested}, "e_StartPage")) m_receiver->HandleStartPage(m_ctx);
    m_state = kPageStarted;
    event(eScnrNotify_startpage, 0);
    if (g_bSaveImages) {
        m_dump.reset();
        ++m_dumpPage;
        std::u16string name = u"original-" + std::u16string(std::to_string(m_dumpPage).begin(), std::to_string(m_dumpPage).end()) + u".raw";
        m_dump = makeTemp(name.c_str());
        if (!m_dump) DebugPrintA("Failed to fopen for saving images from FW");
    }
    // Pages alternate 0, 1, 0, 1. With g_bAmbitAutoDuplex the pages with parity 1 are held back
    // and delivered by onEndPage.
    m_parity ^= 1;
    if (g_bAutoDuplex || (g_bAmbitAutoDuplex && m_parity == 1)) {
        m_holdBack = makeTemp(u"tvAutoDuplex.dat");
        if (!m_holdBack) DebugPrintA("Failed to fopen for saving tvAutoDuplex.dat");
        // The first block starts at offset 0; readRaw appends the end of each block, so the list
        // has one entry more than there are blocks.
        m_holdOffsets = {0};
        m_holdOffset = 0;
    }
}

void JobParser::onEndPage()
{
    // The page-file models deliver the page's file; the state stays.
    if (m_lumo) {
        lumoEndPage(lumoSide());
        return;
    }
    if (g_bAmbitMode) {
        ambitEndPage();
        return;
    }
    if (expect({kPageStarted, kReceiving}, "e_EndPage")) m_receiver->HandleEndPage(m_ctx);
    m_state = kPageEnded;
    // The front side is decoded while its page is still open, so decodeJpegFile is told not to
    // send page events. The back side waits for onEndSheet, where it gets a page of its own.
    if (g_bAutoDuplex && m_lastPath == kTwoSidedJpeg && m_jpegFront) decodeJpegFile(m_jpegFront, false);
    // The held blocks must go out before the endpage event below, because they belong to the page
    // that onStartPage announced.
    if (g_bAmbitAutoDuplex && m_parity == 1) sendAutoDuplexAmbit();
    event(eScnrNotify_endpage, static_cast<int32_t>(m_device.m_LastError.load()));
    m_dump.reset();
}

void JobParser::onEndSheet()
{
    if (expect({kSheetStarted, kPageEnded}, "e_EndSheet")) m_receiver->HandleEndSheet(m_ctx);
    m_state = kSheetEnded;
    if (!g_bAutoDuplex || g_bAmbitMode) return;
    // The last data message tells how the back side was stored: as block records in the hold file,
    // or as a JPEG file. An image decoded on arrival (kDecodedJpeg) has left nothing to send.
    if (m_lastPath == kRaw) replayBlockFile(m_holdBack);
    else if (m_lastPath == kTwoSidedJpeg && m_jpegBack) decodeJpegFile(m_jpegBack, true);
}

void JobParser::onEndJob()
{
    if (m_lumo) {
        // The sheet messages were not followed in this mode, so the state is set by hand;
        // otherwise the check below would report a protocol error.
        if (m_device.m_nPageSwap) m_state = kSheetEnded;
        lumoEndJob();
    }
    if (expect({kJobStarted, kSheetEnded}, "e_EndJob")) {
        m_receiver->HandleEndJob(m_ctx);
        // A job that ends in an allowed state reports kOk, whatever code earlier messages left.
        m_device.m_LastError = kOk;
    }
    m_state = kJobOver;
    m_ended = true;
    if (g_bAutoDuplex) m_holdBack.reset();
}

// The platform hears of an abort twice, first with 0 and then with the code for the device's
// reason. m_ended stays false, so run returns false after its own endjob event.
void JobParser::onAbort(const asp::AspCommandBlock& packet)
{
    m_receiver->HandleAbortScanJob(m_ctx);
    event(eScnrNotify_abort, 0);
    m_state = kJobOver;
    m_device.m_LastError = kCancelled;
    m_device.m_LastError = abortReasonError(packet.status);
    event(eScnrNotify_abort, static_cast<int32_t>(m_device.m_LastError.load()));
}

// Each piece gets the full reply timeout, so a large message is not held to one time limit as a
// whole. 150000 bytes are read as 65536, 65536 and 18928. A length of 0 succeeds without touching
// the device.
bool JobParser::readPieces(uint8_t* to, uint32_t n)
{
    for (uint32_t done = 0; done < n;) {
        uint32_t piece = std::min(n - done, kMaxPiece);
        if (!m_device.ReadExact(to + done, piece, kReplyTimeout)) {
            m_device.recordIfNone(kReadFailed);
            return false;
        }
        done += piece;
    }
    return true;
}

// Overwrites the recorded error with kProtocol, so a caller with a more exact code must set it
// after this call. The bytes go through a small local array: 10000 bytes take reads of 4096, 4096
// and 1808. A failed read just returns, and the loop in run then meets the broken stream.
void JobParser::dropMessage(uint32_t remaining)
{
    m_device.m_LastError = kProtocol;
    uint8_t scratch[4096];
    while (remaining > 0) {
        uint32_t piece = std::min<uint32_t>(remaining, sizeof scratch);
        if (!m_device.ReadExact(scratch, piece, kReplyTimeout)) return;
        remaining -= piece;
    }
}

// Reads the data header, then picks the reader for the rest of the message. The path that is taken
// must use up exactly packet.length bytes, since the next command block starts right after them.
bool JobParser::readImageData(const asp::AspCommandBlock& packet)
{
    // A shorter length would make the unsigned subtraction for remaining wrap round to a huge
    // count.
    if (packet.length < asp::kDataHeaderSize) {
        DebugPrintA("ReadImageData: length %u cannot hold the data header", packet.length);
        dropMessage(packet.length);
        return false;
    }
    uint8_t bytes[asp::kDataHeaderSize];
    if (!m_device.ReadExact(bytes, sizeof bytes, kReplyTimeout)) {
        m_device.recordIfNone(kReadFailed);
        return false;
    }
    m_header = asp::decodeDataHeader(bytes);
    sendCancelIfRequested();
    if (!g_bCancelScan) m_receiver->HandleDataHeader(m_ctx, m_header);
    uint32_t remaining = packet.length - asp::kDataHeaderSize;
    uint32_t bpp = asp::bytesPerPixel(m_header.DataType);
    // Multiplied in 64 bits, so a product beyond 32 bits is caught by the comparison with m_size
    // below instead of wrapping to a small row length.
    uint64_t rowLength = uint64_t(bpp) * m_header.PixelsPerRowPadded;
    // Kept on the device object because lumoSend looks at it at the end of the page to choose how
    // the page file is delivered.
    m_device.m_nDataType = static_cast<int32_t>(m_header.DataType);
    asp::DataBlockInfo info;
    info.DataType = m_header.DataType;
    info.ImageWidth = m_header.PixelsPerRowPadded;
    info.BytesPerRow = static_cast<uint32_t>(rowLength);
    info.BytesPerPixel = bpp;
    // The page-file models keep the message's bytes as they come: rows play no part.
    const bool toPageFile = m_header.DataType != asp::e_Planar && pageFileMode() && remaining > 0;
    if (!toPageFile && m_header.DataType != asp::e_JpegData && remaining > 0 && (rowLength == 0 || rowLength > m_size)) {
        // Without one whole row per chunk there is nothing to deliver: drop the message, keep the job.
        DebugPrintA("ReadImageData: row of %llu bytes does not fit the buffer", static_cast<unsigned long long>(rowLength));
        dropMessage(remaining);
        return false;
    }
    bool ok;
    // The order of the tests matters: planar data is merged even in the page-file modes, and those
    // modes take JPEG data before the decoders see it. An empty JPEG message falls through to
    // readRaw, whose loop then does not run, so its divisions by the row length are not reached.
    if (m_header.DataType == asp::e_Planar) ok = readPlane(remaining, m_header.NumberOfRows);
    else if (toPageFile && m_lumo) ok = appendMessage(lumoSide() ? m_pageBack : m_pageFront, remaining);
    else if (toPageFile) ok = appendMessage(m_pageFront, remaining);
    else if (m_header.DataType == asp::e_JpegData && remaining > 0 && g_bAutoDuplex) ok = readJpegTwoSided(remaining);
    else if (m_header.DataType == asp::e_JpegData && remaining > 0) ok = readJpeg(remaining);
    else ok = readRaw(remaining, info);
    // A message taken in full clears the code of an earlier one, but not once a cancel has been
    // sent, so that kCancelled stays.
    if (ok && !m_device.m_bCancelSent) m_device.m_LastError = kOk;
    return ok && !m_device.m_bCancelSent;
}

// Takes one colour plane per message and delivers nothing until the third has come; then the three
// are merged into one block of packed pixels. A plane larger than the job's buffer is dropped and
// not counted.
bool JobParser::readPlane(uint32_t remaining, uint32_t rows)
{
    if (remaining > m_size) {
        dropMessage(remaining);
        return false;
    }
    std::vector<uint8_t>& plane = m_planes[m_planeCount];
    plane.resize(remaining);
    if (!readPieces(plane.data(), remaining)) return false;
    sendCancelIfRequested();
    if (++m_planeCount < 3) return true;
    m_planeCount = 0;
    // Pixel i: the third plane's byte first, then the second's, then the first's. A plane shorter
    // than the third gives white for the bytes it lacks.
    size_t n = m_planes[2].size();
    // The third plane sets the pixel count; surplus bytes of a longer first or second plane are
    // ignored. First bytes of 10, 20 and 30 in planes one, two and three give the pixel 30, 20,
    // 10.
    std::vector<uint8_t> merged(3 * n);
    for (size_t i = 0; i < n; ++i) {
        merged[3 * i] = m_planes[2][i];
        merged[3 * i + 1] = i < m_planes[1].size() ? m_planes[1][i] : 0xFF;
        merged[3 * i + 2] = i < m_planes[0].size() ? m_planes[0][i] : 0xFF;
    }
    asp::DataBlockInfo info;
    info.DataType = asp::e_RGBPacked;
    info.ImageWidth = m_header.PixelsPerRowPadded;
    info.BytesPerRow = 3 * info.ImageWidth;
    info.BytesPerPixel = 3;
    info.ScanBlockSize = static_cast<uint32_t>(merged.size());
    info.DataNumberOfRows = rows;
    m_lastPath = kRaw;
    deliver(info, merged.data());
    for (auto& p : m_planes) p = {};
    return true;
}

// Collects the JPEG data of one side over as many messages as it takes. The file stays open
// between calls, and decodeJpegFile closes it, which makes the next message for that side start a
// new one.
bool JobParser::readJpegTwoSided(uint32_t remaining)
{
    m_lastPath = kTwoSidedJpeg;
    File& file = m_backSide ? m_jpegBack : m_jpegFront;
    if (!file) {
        file = makeTemp(m_backSide ? u"scandata.jpeg2.TMP" : u"scandata.jpeg1.TMP");
        if (!file) {
            DebugPrintA(m_backSide ? "FETAIL: tmpfile2 error!" : "FETAIL: tmpfile1 error!");
            m_device.recordIfNone(kWriteFailed);
            dropMessage(remaining);
            // Set again because dropMessage has put kProtocol over the code recorded above.
            m_device.m_LastError = kWriteFailed;
            return false;
        }
        // Only the front side counts towards m_nJpegBytes, and the count starts afresh with each
        // new front file.
        if (!m_backSide) m_device.m_nJpegBytes = 0;
    }
    if (!m_backSide) m_device.m_nJpegBytes += static_cast<int32_t>(remaining);
    while (remaining > 0) {
        uint32_t chunk = std::min(remaining, m_size);
        if (!readPieces(m_buffer, chunk)) return false;
        std::fwrite(m_buffer, 1, chunk, file.get());
        remaining -= chunk;
    }
    return true;
}

// Here one message holds a whole image: it is stored in a temporary file, then decoded at once
// inside the page already open. Damage found by the decoder does not change the result, which
// tells only whether the message was read.
bool JobParser::readJpeg(uint32_t remaining)
{
    m_lastPath = kDecodedJpeg;
    File file = makeTemp(u"scandata.jpeg.TMP");
    if (!file) {
        DebugPrintA("FETAIL: tmpfile error!");
        dropMessage(remaining);
        m_device.m_LastError = kWriteFailed;
        return false;
    }
    m_device.m_nJpegBytes = static_cast<int32_t>(remaining);
    while (remaining > 0) {
        uint32_t chunk = std::min(remaining, m_size);
        if (!readPieces(m_buffer, chunk)) return false;
        std::fwrite(m_buffer, 1, chunk, file.get());
        if (m_dump) std::fwrite(m_buffer, 1, chunk, m_dump.get());
        remaining -= chunk;
    }
    decodeJpegFile(file, false);
    return true;
}

// Needs a row length above 0 and no larger than m_size, which readImageData has checked; a longer
// row would make the chunk 0 and the loop endless.
bool JobParser::readRaw(uint32_t remaining, asp::DataBlockInfo info)
{
    m_lastPath = kRaw;
    const uint32_t rowLength = info.BytesPerRow;
    while (remaining > 0) {
        // While more data is left than fits, a chunk holds whole rows only, so no row is split
        // between two blocks. With a buffer of 1000 and rows of 300 bytes, 1200 bytes go as 900
        // and 300.
        uint32_t chunk = remaining < m_size ? remaining : m_size / rowLength * rowLength;
        if (!readPieces(m_buffer, chunk)) return false;
        remaining -= chunk;
        if (m_dump) std::fwrite(m_buffer, 1, chunk, m_dump.get());
        sendCancelIfRequested();
        // Without a callback nothing is delivered or held, but the loop goes on so that the
        // message is taken off the stream.
        if (!m_device.m_pCallBack) continue;
        info.ScanBlockSize = chunk;
        info.DataNumberOfRows = chunk / rowLength;
        if ((g_bAutoDuplex || g_bAmbitAutoDuplex) && m_backSide) {
            // The back side waits in the buffer file until its own page is delivered.
            if (!m_holdBack) continue;
            // Each block is stored behind its own record, which tells the replay how many bytes to
            // read and how they are laid out.
            uint8_t record[asp::kBlockInfoSize];
            asp::store(info, record);
            std::fwrite(record, 1, sizeof record, m_holdBack.get());
            std::fwrite(m_buffer, 1, chunk, m_holdBack.get());
            // Only sendAutoDuplexAmbit needs the offsets, because it reads the blocks from last to
            // first; replayBlockFile reads straight through.
            if (g_bAmbitAutoDuplex) {
                m_holdOffset += static_cast<long>(asp::kBlockInfoSize + chunk);
                m_holdOffsets.push_back(m_holdOffset);
            }
            continue;
        }
        if (m_device.m_bResample && m_device.m_nRequestedResolution > 0)
            DownscaleBlock(m_buffer, info,
                           static_cast<float>(m_device.m_nDeviceResolution) / static_cast<float>(m_device.m_nRequestedResolution));
        deliver(info, m_buffer);
    }
    return true;
}

void JobParser::decodeJpegFile(File& file, bool pageEvents)
{
    // The stream was last written to, and C requires a flush or a seek before it may be read.
    std::fflush(file.get());
    // Rows are decoded straight into the job's buffer and delivered from it a block at a time. A page
    // of its own starts with its first block, so an image that gives no rows makes no page.
    struct Decoding {
        // The callback captures nothing, so parser, mode and progress reach it through the context
        // pointer.
        JobParser* parser;
        bool pageEvents;
        bool started;
    } decoding{this, pageEvents, false};
    auto band = [](void* context, const scanlink::JpegFrame& frame, uint8_t* rows, uint32_t count) {
        auto& d = *static_cast<Decoding*>(context);
        if (d.pageEvents && !d.started) d.parser->event(eScnrNotify_startpage, 0);
        d.started = true;
        asp::DataBlockInfo info;
        info.DataType = asp::e_JpegData;
        // The type stays e_JpegData although the rows are decoded pixels by now; the platform sees
        // from it where they came from.
        info.ImageHeight = frame.height;
        info.ImageWidth = frame.width;
        info.BytesPerRow = frame.width * frame.components;
        info.BytesPerPixel = frame.components;
        info.ScanBlockSize = count * info.BytesPerRow;
        info.DataNumberOfRows = count;
        d.parser->deliver(info, rows);
    };
    scanlink::JpegBands result = scanlink::decodeJpegBands(file.get(), m_buffer, m_size, band, &decoding);
    // Closing through the reference also empties the caller's File, which readJpegTwoSided takes
    // as the sign to open a new one.
    file.reset();
    if (result == scanlink::JpegBands::RowTooLong) m_device.m_LastError = kProtocol;
    if (result == scanlink::JpegBands::Damaged) DebugPrintA("uncompress jpeg, JPEG code has signaled an error");
    // A page begun here is ended here, also after damage: the rows delivered stay, the rest is white.
    if (decoding.started && pageEvents) event(eScnrNotify_endpage, 0);
}

// Delivers a file of record and data pairs, in file order, as one page with its own page events.
// It serves both the held back sides and the raw page files. The replay stops at the end of the
// file, at a short read or at a size that is 0 or beyond the buffer; blocks already delivered
// stand, and the page is still ended.
void JobParser::replayBlockFile(File& file)
{
    if (!file) return;
    std::fseek(file.get(), 0, SEEK_SET);
    event(eScnrNotify_startpage, 0);
    for (;;) {
        uint8_t record[asp::kBlockInfoSize];
        size_t got = std::fread(record, 1, sizeof record, file.get());
        if (got != sizeof record) {
            if (got != 0) DebugPrintA("nRead(%d) != blocksize(%d)", static_cast<int>(got), static_cast<int>(sizeof record));
            break;
        }
        asp::DataBlockInfo info = asp::loadBlockInfo(record);
        if (info.ScanBlockSize == 0 || info.ScanBlockSize > m_size) break;
        if (std::fread(m_buffer, 1, info.ScanBlockSize, file.get()) != info.ScanBlockSize) break;
        // The record is loaded anew for each block, so every reduction starts from the stored full
        // width.
        if (m_device.m_bResample && m_device.m_nRequestedResolution > 0)
            DownscaleBlock(m_buffer, info,
                           static_cast<float>(m_device.m_nDeviceResolution) / static_cast<float>(m_device.m_nRequestedResolution));
        deliver(info, m_buffer);
    }
    event(eScnrNotify_endpage, 0);
    file.reset();
}

// Turns a whole page by 180 degrees without holding it in memory: the blocks are read last to
// first, and each is turned within itself.
void JobParser::sendAutoDuplexAmbit()
{
    if (!m_holdBack) return;
    // The last offset is the end of the file, not a block, so the walk starts at size - 2. Three
    // blocks give four offsets and are read as 2, 1, 0. The index is signed so that it can pass
    // below 0 and end the loop.
    for (long i = static_cast<long>(m_holdOffsets.size()) - 2; i >= 0; --i) {
        std::fseek(m_holdBack.get(), m_holdOffsets[size_t(i)], SEEK_SET);
        uint8_t record[asp::kBlockInfoSize];
        if (std::fread(record, 1, sizeof record, m_holdBack.get()) != sizeof record) break;
        asp::DataBlockInfo info = asp::loadBlockInfo(record);
        if (info.ScanBlockSize == 0 || info.ScanBlockSize > m_size) break;
        if (std::fread(m_buffer, 1, info.ScanBlockSize, m_holdBack.get()) != info.ScanBlockSize) break;
        RotateBlock180(m_buffer, info.ScanBlockSize, info.BytesPerRow, info.BytesPerPixel);
        deliver(info, m_buffer);
    }
    m_holdBack.reset();
    m_holdOffsets.clear();
    m_holdOffset = 0;
}

}  // namespace mvScanApi

namespace mvScanApi {

// Closes the previous page's file before making the next. Prefix "Ambit_" and number 0 give
// "Ambit_0.jpg" in the job's folder; the returned path is what is later delivered or reopened.
std::u16string JobParser::makePageFile(File& file, const char* prefix, int32_t number)
{
    file.reset();
    char name[64];
    std::snprintf(name, sizeof name, "%s%d.jpg", prefix, number);
    std::u16string path = m_folder + ps::to_utf16(name);
    file = File(_wfopen(path.c_str(), u"wb+"));
    return file ? path : std::u16string();
}

bool JobParser::appendMessage(File& file, uint32_t remaining)
{
    // A message whose page file could not be made is still taken off the stream.
    while (remaining > 0) {
        uint32_t piece = std::min(remaining, kMaxPiece);
        if (!readPieces(m_buffer, piece)) return false;
        if (file) std::fwrite(m_buffer, 1, piece, file.get());
        remaining -= piece;
    }
    return true;
}

void JobParser::ambitStartPage()
{
    std::u16string path = makePageFile(m_pageFront, "Ambit_", m_ambitCount++);
    if (path.empty()) DebugPrintA("m_JpegFileF.Open() false");
    else m_ambitPath = path;
}

void JobParser::ambitEndPage()
{
    // The file is closed first, so that all its bytes are written out before the platform receives
    // the path.
    m_pageFront.reset();
    sendPath(m_ambitPath);
}

// Also run at the end of a job, where it forgets the paths already sent. It touches only lists and
// counters, not open files.
void JobParser::lumoStartJob()
{
    m_lumoFront.clear();
    m_lumoBack.clear();
    m_lumoSequence = m_lumoFrontCount = m_lumoBackCount = 0;
}

void JobParser::lumoStartPage(int32_t side)
{
    if (side) {
        std::u16string path = makePageFile(m_pageBack, "LumoA3AutoDuplex-B_", m_lumoBackCount++);
        if (path.empty()) DebugPrintA("m_JpegFileB.Open() false");
        else m_lumoBack.push_back(path);
    } else {
        std::u16string path = makePageFile(m_pageFront, "LumoA3AutoDuplex-F_", m_lumoFrontCount++);
        if (path.empty()) DebugPrintA("m_JpegFileF.Open() false");
        else m_lumoFront.push_back(path);
    }
}

void JobParser::lumoEndPage(int32_t side)
{
    (side ? m_pageBack : m_pageFront).reset();
    // Without page swap lumoSide is always 0, so each page is a front and goes out as soon as it
    // ends; the list never needs to hold it longer.
    if (!m_device.m_nPageSwap) {
        if (!m_lumoFront.empty()) lumoSend(m_lumoFront.front());
        m_lumoFront.clear();
        return;
    }
    // Fronts and backs go out in sheet order, front first, as far as their files exist by now.
    const size_t entry = static_cast<size_t>(m_lumoSequence / 2);
    const auto& list = m_lumoSequence % 2 == 0 ? m_lumoFront : m_lumoBack;
    if (entry < list.size() && !list[entry].empty() && lumoSend(list[entry])) ++m_lumoSequence;
}

void JobParser::lumoEndJob()
{
    m_pageFront.reset();
    m_pageBack.reset();
    if (m_device.m_nPageSwap) {
        size_t entry = static_cast<size_t>(m_lumoSequence / 2);
        // An odd number means a sheet whose front has gone out but not its back. That back goes
        // first, since the loop below begins each sheet with its front. With sequence 3 and two
        // full sheets, back 1 is sent, the sequence becomes 4 and the loop has nothing left.
        if (m_lumoSequence % 2 == 1 && entry < m_lumoBack.size()) {
            lumoSend(m_lumoBack[entry]);
            ++m_lumoSequence;
        }
        // The longer list sets the limit, so a last sheet with only one side is still delivered.
        const size_t pages = std::max(m_lumoFront.size(), m_lumoBack.size());
        for (size_t i = static_cast<size_t>(m_lumoSequence / 2); i < pages; ++i) {
            if (i < m_lumoFront.size()) lumoSend(m_lumoFront[i]);
            if (i < m_lumoBack.size()) lumoSend(m_lumoBack[i]);
        }
    }
    lumoStartJob();
}

// Blocked data was stored as records with their bytes, so it is replayed as image blocks; for
// other types the platform gets the file's path.
bool JobParser::lumoSend(const std::u16string& path)
{
    return m_device.m_nDataType == asp::e_BlockedData ? lumoSendRawData(path) : sendPath(path);
}

bool JobParser::lumoSendRawData(const std::u16string& path)
{
    // Opens the page file a second time, for reading. The writing handle has been closed by then,
    // so the content is complete.
    File file(_wfopen(path.c_str(), u"rb"));
    if (!file) {
        DebugPrintA("fopen error!");
        return false;
    }
    replayBlockFile(file);
    return true;
}

bool JobParser::sendPath(const std::u16string& path)
{
    char text[260] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, text, static_cast<int>(sizeof text) - 1, nullptr, nullptr);
    // The count includes the terminating zero, so 1 means an empty path and 0 a failed conversion,
    // for instance a path too long for the array. In both cases no page events are sent.
    if (n <= 1) return false;
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    event(eScnrNotify_startpage, 0);
    asp::DataBlockInfo info;
    // ScanBlockSize carries the length of the path without its terminating zero; the other fields
    // keep their defaults, as there are no rows to describe.
    info.ScanBlockSize = length;
    deliver(info, reinterpret_cast<uint8_t*>(text));
    event(eScnrNotify_endpage, 0);
    return true;
}

}  // namespace mvScanApi
