// CTScanner_K's job: the scan thread's state machine over message numbers, the error state, receiving
// a page's JPEG data in chunks, decoding and turning it, and fitting it to the window.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "clock/time.h"
#include "debug_print.h"
#include "fs/files.h"
#include "fs/special_folders.h"
#include "image_routines.h"
#include "jpeg_page.h"
#include "platform_k/scanner_k.h"
#include "switches.h"

namespace wire = scanlink::wire_k;
using namespace scanlink::status_k;

namespace {

// The loop in Scan_K keeps one state variable that holds either a message number or one of these
// two values. kStateError has its own case there, while kStateEnd has none and is caught by the
// default, so a new case must use neither -1 nor 33.
constexpr int32_t kStateError = -1;
constexpr int32_t kStateEnd = 33;
// At 100 ms a time this is about 250 seconds of waiting, plus the exchanges themselves. The count
// restarts with each header that announces an image, so the limit holds per page and not per job.
constexpr int32_t kNoImageLimit = 2500;   // "no image ready" asks, 100 ms apart
// The thirtieth refused ask fails the job, so at most 29 pauses of one second are made.
constexpr int32_t kVersionAsks = 30;      // interface-version asks, 1,000 ms apart
constexpr uint32_t kImageLimit = 1u << 30;
constexpr int32_t kJobTimeoutS = 10;

// The job status a platform-K status leaves for the caller (each also stops the state), or 0 when it
// leaves both unchanged.
uint32_t mappedError(int32_t status)
{
    // kNoImage, kEndOfOutput and kWakingLock are absent on purpose of the flow: Scan_K answers
    // them with a pause, an ordinary end and a new lock, so they must map to 0 and leave the
    // caller's status alone.
    switch (status) {
    case kFeedNoDoc: return ScanLink_STATUS_NO_DOCS;
    case kJam: return ScanLink_STATUS_JAMMED;
    case kCoverOpen: return ScanLink_STATUS_COVER_OPEN;
    case kTransfer: return ScanLink_STATUS_INVALID_STATE;
    case kBusy: return ScanLink_STATUS_DEVICE_BUSY;
    case kMultiFeed: return ScanLink_STATUS_MISFEED;  // a double-fed sheet is not a finished job
    case kCritical: return ScanLink_STATUS_CRITICAL_ERROR;
    case kCleanGuides: return ScanLink_STATUS_INVALID_STATE;
    case kPayload: return ScanLink_STATUS_INVALID_STATE;
    case kNoFlatbed: return ScanLink_STATUS_NO_FLATBED;
    case kLargeArea: return ScanLink_STATUS_LARGE_AREA_MODE;
    case kAreaTooLarge: return ScanLink_STATUS_AREA_TOO_LARGE;
    case kUndecodable: return ScanLink_STATUS_IMAGE_ERROR;
    default: return 0;
    }
}

// The statuses that end the job through the scan-end message and the unlock task.
bool endsThroughScanEnd(int32_t status)
{
    // kTransfer is not listed: after a header that could not be written the job goes straight to
    // kStateEnd and sends nothing more. kBusy is not listed either, because Scan_K unlocks for it
    // in a branch of its own.
    switch (status) {
    case kFeedNoDoc: case kJam: case kCoverOpen: case kMultiFeed: case kCritical: case kCleanGuides:
    case kPayload: case kNoFlatbed: case kLargeArea: case kAreaTooLarge: case kUndecodable: return true;
    default: return false;
    }
}

}  // namespace

// Runs lock, unlock, lock on pipe pair 1, each with its reply, and so ends holding the lock when
// it returns kOk. The first failure is returned at once, with no attempt to undo the earlier
// steps. m_nPipePair is left at 1.
int32_t CTScanner_K::lockSequence()
{
    m_nPipePair = 1;
    for (int step = 0; step < 3; ++step) {
        const bool lock = step != 1;
        int32_t r = lock ? LockScanResource_K() : UnLockScanResource_K();
        if (r == kOk) r = GetRespond_K(lock ? wire::kMsgLock : wire::kMsgUnlock);
        if (r != kOk) return r;
    }
    return kOk;
}

// The pool is emptied and the page counted before the notification, so a receiver that reacts to
// it finds both up to date. Once a stop has been acted on nothing is announced, which matches
// ReceiveImage_K dropping the image under the same flag.
void CTScanner_K::startPage()
{
    if (m_bStopping) return;
    DebugPrintA("StartPage()");
    m_pool.ResetPool();
    m_nRecvBytes = 0;
    ++m_PageNum;
    notify(eScnrNotify_startpage);
}

// Each pass of the loop handles one state and chooses the next. After the set-up messages, header
// and image requests alternate until a status other than kOk breaks the cycle. Failures do not
// leave the loop directly: they are recorded by `fail`, and the kStateError case on the next pass
// decides whether to wait, lock again or wind down.
void CTScanner_K::Scan_K()
{
    DebugPrintA("Scan_K()<-----");
    m_strLockId.clear();
    m_nImageSize = 0;
    m_bDuplex = m_nSource == 3;
    m_bPaperPresent = 1;
    m_bSecondPending = 0;
    // m_bStop is the request and is taken at the top of the loop. m_bStopping records that the
    // loop has acted on it and stays set through the winding down, which keeps later pages from
    // being announced or delivered.
    m_bStop = 0;
    m_bStopping = 0;
    m_nCameraId = wire::kCameraFirst;
    int32_t lockCount = 0, noImage = 0, versionAsks = 0;
    m_PageNum = 0;
    m_ReadPages = 0;
    m_stream->SetTimeout(kJobTimeoutS);
    m_pool.Clear();
    notify(eScnrNotify_startjob);

    int32_t state = wire::kMsgLock, error = 0;
    // Only records the status; nothing is sent here. A case that calls it must not assign `state`
    // afterwards, or the error is lost.
    auto fail = [&](int32_t status) {
        state = kStateError;
        error = status;
    };
    // "send": a header not written is status 16; "reply": anything but 2 is the error state.
    auto exchange = [&](uint32_t number, int32_t next) {
        if (SendMsg_K(number) != kOk) return fail(kTransfer);
        if (int32_t r = GetRespond_K(number); r != kOk) return fail(r);
        state = next;
    };
    for (;;) {
        // A stop is taken between states, never inside an image transfer. When the device accepts
        // it, `state` is unchanged and the job carries on from there until a later status ends it.
        // Clearing m_bStop afterwards keeps the request from being sent again on every pass.
        if (m_bStop) {
            m_bStopping = 1;
            m_nPipePair = 2;
            if (SendMsg_K(wire::kMsgScanRequestStop) != kOk) return;
            if (int32_t r = GetRespond_K(wire::kMsgScanRequestStop); r != kOk) fail(r);
            m_bStop = 0;
        }
        // Pair 2 is the default for each pass. The lock and unlock cases switch to pair 1
        // themselves, so no case has to restore it.
        m_nPipePair = 2;
        switch (state) {
        case kStateError: {
            const int32_t status = error;
            // The caller's status is stored before the closing messages go out. The scan-end and
            // unlock cases never call `fail`, so trouble while winding down does not replace the
            // first error there.
            if (uint32_t mapped = mappedError(status); mapped != 0) {
                m_nLastError = mapped;
                m_state = StateK_Stop;
            }
            if (status == kNoImage) {
                // A page that needs 3 seconds costs about 30 asks. When the limit is passed, the
                // job ends through the scan-end message with no error status set.
                if (++noImage <= kNoImageLimit) {
                    Sleep(100);
                    state = wire::kMsgRequestHeader;
                } else {
                    state = wire::kMsgScanEnd;
                }
            } else if (status == kEndOfOutput) {
                state = wire::kMsgScanEnd;
            } else if (status == kWakingLock) {
                // lockCount is kept, so a job that was at its second lock goes on to the version
                // check, while one at its first still makes the unlock in between.
                state = wire::kMsgLock;
            } else if (status == kBusy) {
                // The unlock is sent from here and not through the kMsgUnlock case, because with
                // lockCount still 0 that case would go on to lock the busy device again.
                m_nPipePair = 1;
                if (UnLockScanResource_K() == kOk) GetRespond_K(wire::kMsgUnlock);
                state = kStateEnd;
            } else {
                state = endsThroughScanEnd(status) ? int32_t(wire::kMsgScanEnd) : kStateEnd;
            }
            break;
        }
        case wire::kMsgLock: {
            m_nPipePair = 1;
            if (LockScanResource_K() != kOk) {
                fail(kTransfer);
                break;
            }
            // The first successful lock leads to the unlock and the second to the version check,
            // the same lock, unlock, lock order as in lockSequence.
            if (int32_t r = GetRespond_K(wire::kMsgLock); r != kOk) fail(r);
            else state = lockCount == 0 ? int32_t(wire::kMsgUnlock) : int32_t(wire::kMsgCheckVersion);
            break;
        }
        case wire::kMsgUnlock: {
            m_nPipePair = 1;
            const bool written = UnLockScanResource_K() == kOk;
            const bool replied = written && GetRespond_K(wire::kMsgUnlock) == kOk;
            // This case serves both the unlock between the two locks and the one at the end of the
            // job; lockCount tells them apart. With 0 it goes back to lock, with 1 it ends the
            // job, and a failed unlock ends it too.
            if (replied && lockCount == 0) {
                lockCount = 1;
                state = wire::kMsgLock;
            } else {
                state = kStateEnd;
            }
            break;
        }
        case wire::kMsgCheckVersion: {
            if (SendMsg_K(wire::kMsgCheckVersion) != kOk) {
                fail(kTransfer);
                break;
            }
            // A reply other than kOk leaves `state` as it is, so the next pass asks again after
            // the pause. Only a header that cannot be written fails without a retry.
            if (GetRespond_K(wire::kMsgCheckVersion) == kOk) {
                state = wire::kMsgInquiry;
            } else if (++versionAsks >= kVersionAsks) {
                fail(kPayload);  // a device that never agrees is not waited for without end
            } else {
                Sleep(1000);
            }
            break;
        }
        case wire::kMsgInquiry: {
            // On success `state` has already moved to kMsgGetConfig, so a window that passes the
            // checks below needs no further assignment; a failing check overwrites it.
            exchange(wire::kMsgInquiry, wire::kMsgGetConfig);
            if (state == kStateError) break;
            if (m_nSource == 0 && m_nDeviceKind == 0) {
                fail(kNoFlatbed);
            } else if (m_nEndX >= 14000 && m_nEndY >= 19800 && m_nDeviceKind == 2) {
                // Window edges are in 1/1200 inch, so this branch starts at about 11.67 by 16.5
                // inches. Colour mode 3 is let through, and as the chain is already taken, the
                // flatbed limit below is not applied to it.
                if (m_nColor != 3) fail(kLargeArea);
            } else if (m_nSource == 0 && m_nDeviceKind == 2 && (m_nEndX > 10230 || m_nEndY > 16840)) {
                // The limits are 8.525 inches across and about 14.03 down; exceeding either one
                // refuses the job.
                DebugPrintA("m_nEndX > 10230 || m_nEndY > 16840");
                fail(kAreaTooLarge);
            }
            break;
        }
        case wire::kMsgGetConfig: exchange(wire::kMsgGetConfig, wire::kMsgSetConfig); break;
        case wire::kMsgSetConfig: {
            // The order is header, payload, reply. The failing step decides the ending: an
            // unwritten header closes the job directly, while an unwritten payload still goes
            // through scan-end and unlock.
            if (SendMsg_K(wire::kMsgSetConfig) != kOk) fail(kTransfer);
            else if (SendConfig_K() != kOk) fail(kPayload);
            else if (int32_t r = GetRespond_K(wire::kMsgSetConfig); r != kOk) fail(r);
            else state = wire::kMsgPaperDetected;
            break;
        }
        case wire::kMsgPaperDetected: {
            exchange(wire::kMsgPaperDetected, wire::kMsgCreateCamera);
            if (state == kStateError || m_bPaperPresent || m_nSource == 0) break;
            if (g_bAutofeed) {
                // An empty feeder with auto-feed on: the job is redone on the flatbed.
                m_nSource = 0;
                // Must change together with the source, or the camera and window messages would
                // still be sent for two sides.
                m_bDuplex = 0;
                // Going back to the inquiry applies the flatbed checks to the new source. This
                // cannot repeat without end, because source 0 skips the paper test the next time.
                state = wire::kMsgInquiry;
            } else {
                fail(kFeedNoDoc);
            }
            break;
        }
        case wire::kMsgCreateCamera:
        case wire::kMsgWindowAdd: {
            // A two-sided job sends each of these messages twice. Its first pass writes side 0,
            // sets m_bSecondPending and keeps the state; the second writes side 1, clears the flag
            // and moves on. The order is camera 0, camera 1, window 0, window 1, then the window
            // order. A one-sided job sends each message once.
            const bool camera = state == wire::kMsgCreateCamera;
            const int32_t after = camera ? int32_t(wire::kMsgWindowAdd) : int32_t(wire::kMsgWindowOrder);
            if (SendMsg_K(static_cast<uint32_t>(state)) != kOk) {
                fail(kTransfer);
                break;
            }
            int32_t next, written;
            if (m_bSecondPending) {
                m_nCameraId = wire::kCameraSecond;
                written = camera ? SendCreateCamera_K(1) : SendWindowAdd_K(1);
                m_bSecondPending = 0;
                m_nCameraId = wire::kCameraFirst;
                next = after;
            } else {
                written = camera ? SendCreateCamera_K(0) : SendWindowAdd_K(0);
                m_bSecondPending = m_bDuplex;
                next = m_bDuplex ? state : after;
            }
            const uint32_t number = static_cast<uint32_t>(state);
            if (written != kOk) fail(kPayload);
            else if (int32_t r = GetRespond_K(number); r != kOk) fail(r);
            else state = next;
            break;
        }
        case wire::kMsgWindowOrder: {
            if (SendMsg_K(wire::kMsgWindowOrder) != kOk) fail(kTransfer);
            else if (SendWindowOrder_K() != kOk) fail(kPayload);
            else if (int32_t r = GetRespond_K(wire::kMsgWindowOrder); r != kOk) fail(r);
            else state = wire::kMsgScanBegin;
            break;
        }
        case wire::kMsgScanBegin: exchange(wire::kMsgScanBegin, wire::kMsgRequestHeader); break;
        case wire::kMsgRequestHeader: {
            // Zeroed first, so that a size found after the exchange belongs to this header and not
            // to an earlier page. If it is still 0 after a kOk reply, the header is asked for
            // again.
            m_nImageSize = 0;
            exchange(wire::kMsgRequestHeader, wire::kMsgRequestHeader);
            if (state == kStateError || m_nImageSize == 0) break;
            m_nRecvBytes = 0;
            noImage = 0;
            startPage();
            state = wire::kMsgRequestImage;
            break;
        }
        case wire::kMsgRequestImage: {
            int32_t r = ReceiveImage_K();
            if (r == kOk) {
                state = wire::kMsgRequestHeader;
                m_nImageSize = 0;
            } else {
                fail(r);
            }
            break;
        }
        case wire::kMsgScanEnd: {
            // The outcome is ignored so that the unlock is attempted even when the device does not
            // answer the scan end.
            if (SendMsg_K(wire::kMsgScanEnd) == kOk) GetRespond_K(wire::kMsgScanEnd);
            state = wire::kMsgUnlock;
            break;
        }
        default:  // kStateEnd
            m_bStopping = 0;
            notify(eScnrNotify_endjob);
            return;
        }
    }
}

// Takes the JPEG length from m_nImageSize and returns kOk once the page is in the pool, or dropped
// because of a stop. Any other result goes to `fail` in Scan_K and ends the job.
int32_t CTScanner_K::ReceiveImage_K()
{
    const uint32_t total = m_nImageSize;
    if (total > kImageLimit) {
        DebugPrintA("ReceiveImage_K: an image of %u bytes is refused", total);
        return kPayload;
    }
    // A chunk size of 0 (or not below the image's) brings the image in one piece.
    const uint32_t chunk = m_ImageChunkSize != 0 && m_ImageChunkSize < total ? m_ImageChunkSize : total;
    std::vector<uint8_t> data;
    try {
        data.resize(total);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a job error, so the device is still sent its scan end and
        // unlock.
        return kPayload;
    }
    // Each piece has its own request. For 250,000 bytes and a chunk size of 100,000 the pieces are
    // 100,000, 100,000 and 50,000.
    for (uint32_t at = 0; at < total;) {
        const uint32_t piece = std::min(chunk, total - at);
        if (SendMsg_K(wire::kMsgRequestImage, piece) != kOk) return kTransfer;
        // A short read is followed by more reads until the piece is whole.
        for (uint32_t got = 0; got < piece;) {
            uint32_t n = 0;
            // A successful read of no bytes counts as a failure, since otherwise this loop could
            // spin without getting further.
            if (ReadPipe_K(&data[at + got], piece - got, &n) != kOk || n == 0) return kPayload;
            got += n;
        }
        at += piece;
        GetRespond_K(wire::kMsgRequestImage);
        m_nRecvBytes += piece;
        DebugPrintA("nDataLen = %d, nActlen = %d, nPercent = %d%%", static_cast<int>(total), static_cast<int>(m_nRecvBytes),
                    static_cast<int>(std::min<uint64_t>(uint64_t(m_nRecvBytes) * 100 / std::max<uint32_t>(total, 1), 100)));
    }
    // Tested only after the loop, so the announced bytes have been read off the pipe before the
    // next exchange starts.
    if (m_bStopping) return kOk;  // the stop was acted on: the image is dropped

    WCHAR temp[261] = {};
    DWORD length = GetTempPathW(261, temp);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so
    // both must be ruled out before `length` is used.
    if (length == 0 || length > 260) return kUndecodable;
    scanlink::JpegPage page;
    DebugPrintA("uncompress jpeg data BEGIN");
    if (!scanlink::decodeJpegPage(data.data(), data.size(), std::u16string(temp, length) + u"scandata.jpeg.TMP", page)) {
        DebugPrintA("uncompress jpeg, JPEG code has signaled an error");
        return kUndecodable;
    }
    DebugPrintA("uncompress jpeg data END");
    DebugPrintA("nWidth = %d, nHeight = %d, nDepth = %d", page.width, page.height, page.components);
    // The compressed bytes are released before FitData2 allocates a whole output page; clear()
    // alone would keep the memory.
    data.clear();
    data.shrink_to_fit();

    const int32_t w = page.width, h = page.height, unit = m_nBytesPerPixel;
    // From here on a pixel must be exactly `unit` bytes, because the size, the rotation and every
    // row offset are computed with it.
    if (!scanlink::matchComponents(page, unit)) return kUndecodable;
    const size_t size = size_t(w) * h * unit;
    m_nReportWidth = w;
    m_nReportHeight = h;
    // Both members change meaning here, from JPEG bytes to the size of the decoded pixels.
    m_nRecvBytes = m_nImageSize = static_cast<uint32_t>(size);

    // A device of a flatbed kind lays a portrait page on its side: turned back counter-clockwise.
    if (m_nDeviceKind != 0 && m_nWidth < m_nHeight && m_nReportHeight < m_nReportWidth) {
        // The rotation takes the dimensions before the turn, so the reported ones are swapped only
        // afterwards: 3300 by 2550 becomes 2550 by 3300.
        RotateLeft90(w, h, page.pixels.get(), unit);
        std::swap(m_nReportWidth, m_nReportHeight);
    }
    FitData2(page.pixels.get(), size);
    m_pool.EndData();
    DebugPrintA("EndPage()");
    notify(eScnrNotify_endpage);
    return kOk;
}

// Delivers a page of the window's size whatever arrived: a white canvas, the overlapping part of
// the image, whitened edges, then the adjustment. When the origin or the byte count does not fit,
// the copy is skipped and the canvas stays white.
void CTScanner_K::FitData2(const uint8_t* data, uint64_t bytes)
{
    DebugPrintA("FitData2() m_nHeight = %d, m_nWidth = %d, m_nReportHeight = %d, m_nReportWidth = %d, %llu", m_nHeight,
                m_nWidth, m_nReportHeight, m_nReportWidth, static_cast<unsigned long long>(bytes));
    const int32_t unit = m_nBytesPerPixel;
    const size_t lineOut = size_t(m_nWidth) * unit;
    std::vector<uint8_t> out(lineOut * m_nHeight, 0xFF);
    // For a source other than the flatbed the copy starts at the image's left edge. The member
    // itself is changed, not a local copy.
    if (m_nSource != 0 && m_nStartX > 0) m_nStartX = 0;
    // From 1/1200 inch to pixels: a start of 600 at 300 dpi gives 150. The horizontal resolution
    // serves both axes.
    const int64_t x0 = int64_t(m_nStartX) * m_nResX / 1200, y0 = int64_t(m_nStartY) * m_nResX / 1200;
    const size_t lineIn = size_t(m_nReportWidth) * unit;
    if (x0 >= 0 && y0 >= 0 && x0 < m_nReportWidth && bytes >= lineIn * m_nReportHeight) {
        // The smaller of the window's width and what is left of the image after x0. With an image
        // of 2550, a window of 2480 and x0 = 150, 2400 pixels are copied and the last 80 stay
        // white.
        const int64_t copyPixels = m_nReportWidth < m_nWidth + x0 ? m_nReportWidth - x0 : m_nWidth;
        const size_t copy = size_t(copyPixels) * unit;
        // The copy also ends at the received image's last row.
        int32_t row = 0;
        // The test on `r` alone would admit one row too many; `row < m_nHeight` is what keeps the
        // writes inside `out`.
        for (int64_t r = y0; r <= y0 + m_nHeight && row < m_nHeight && r < m_nReportHeight; ++r, ++row)
            std::memcpy(&out[size_t(row) * lineOut], data + size_t(r) * lineIn + size_t(x0) * unit, copy);
    }
    DebugPrintA("ImgSharp()");
    if (m_sharpLen.left || m_sharpLen.right || m_sharpLen.top || m_sharpLen.bottom) {
        DebugPrintA("leftLen = %d, rightLen = %d, TopLen = %d, buttomLen = %d", m_sharpLen.left, m_sharpLen.right,
                    m_sharpLen.top, m_sharpLen.bottom);
        // The strip grows by the columns the image lacks: a setting of 10 with a window of 2480
        // and an image of 2400 whitens 90. It is limited to the width so that the memset stays
        // inside its line; `bottom` is only compared and needs no limit.
        const int32_t right = std::min(m_sharpLen.right + std::max(m_nWidth - m_nReportWidth, 0), m_nWidth);
        const int32_t bottom = m_sharpLen.bottom + std::max(m_nHeight - m_nReportHeight, 0);
        const int32_t left = std::min(m_sharpLen.left, m_nWidth);
        for (int32_t y = 0; y < m_nHeight; ++y) {
            uint8_t* line = &out[size_t(y) * lineOut];
            // The bottom strip is `bottom` rows, the last one included.
            if (y < m_sharpLen.top || m_nHeight - y <= bottom) {
                std::memset(line, 0xFF, lineOut);
                continue;
            }
            std::memset(line, 0xFF, size_t(left) * unit);
            std::memset(line + size_t(m_nWidth - right) * unit, 0xFF, size_t(right) * unit);
        }
    }
    DebugPrintA("Adjust_InLLD()");
    uint32_t size = static_cast<uint32_t>(out.size());
    ST_IMG img{m_nHeight, static_cast<int32_t>(lineOut), m_nWidth, m_nColor == 2 ? 24 : 8, 0, m_nResX};
    Adjust_InLLD(m_adjust, m_nColor, &img, out.data(), m_adjustParam);
    // Must follow Adjust_InLLD, since mode 0 takes its line length from `img` as that call leaves
    // it. The other modes put the whole buffer.
    if (m_nColor == 0) size = static_cast<uint32_t>(m_nHeight) * static_cast<uint32_t>(img.iLineBytes);
    uint32_t put = 0;
    m_pool.Put(out.data(), size, &put);
}
