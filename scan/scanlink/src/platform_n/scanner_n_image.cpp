// Platform N's image side: receiving every page band by band, the busy and manual-duplex waits, the
// JPEG pages, and the host processing of a page (fit to the window, whiten the margins, adjust, pool).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "base/text.h"
#include "base/handle.h"
#include "clock/time.h"
#include "debug_print.h"
#include "fs/files.h"
#include "fs/special_folders.h"
#include "image_routines.h"
#include "jpeg_page.h"
#include "platform_n/scanner_n.h"
#include "switches.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "thread_handle.h"

namespace wire = scanlink::wire_n;

namespace {

// At 100 ms a round this is at least 250 seconds of silence. The not-ready wait of GetImageData_N
// sleeps 200 ms, which doubles it, and the time spent in each read comes on top.
constexpr int32_t kBusyRounds = 2'500;      // busy and push-scan waits: 2,500 rounds
// 600 sleeps of 100 ms give the user at least 60 seconds to turn the stack.
constexpr int32_t kTurnRounds = 600;        // the manual-duplex wait: 600 rounds

// The running number of raw-page dumps, for the whole process.
std::atomic<int32_t> dumpCounter{0};

bool oneOf(int32_t code, std::initializer_list<int32_t> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The codes the image exchange understands; anything else is an error or silence.
bool exchangeCode(int32_t code)
{
    return oneOf(code, {ScanStatus_OK, ScanStatus_NotReady, ScanStatus_ManualDuplex_Start, ScanStatus_ManualDuplex_End,
                        ScanStatus_ImageTransfer_Start, ScanStatus_ImageTransfer_End, ScanStatus_Scan_End,
                        ScanStatus_Error_Abortscanjob});
}

// Turns the job block's resolution index back into dpi: 4 gives 600, and an index past the table,
// such as 9, gives 300. The job side's resolutionIndex is the inverse and has to keep the same
// order.
int32_t deviceResolution(uint8_t reso)
{
    static constexpr int32_t kResolutions[] = {75, 150, 200, 300, 600, 1200};
    return reso < 6 ? kResolutions[reso] : 300;
}

}  // namespace

// Progress goes quiet as soon as a stop is asked for, although the bands may still be arriving.
void CTScanner_N::notifyData()
{
    if (!m_bStop) notify(eScnrNotify_data);
}

// Buffer and size go together because readBand measures the room left by the size. receivePage
// also takes a null buffer as the sign that the page has already been closed.
void CTScanner_N::freePage()
{
    m_pageBuffer.reset();
    m_pageBufferSize = 0;
}

// Until this returns, the thread may still be reading the page buffer and writing m_fitFailed, so
// neither may be freed or looked at before.
void CTScanner_N::waitForAdjustment()
{
    waitAndClose(m_hAdjThread);
}

// Thread entry for the TCP path. The outcome travels through m_fitFailed, not through the exit
// code. receivePage also calls it as a plain function when no thread can be created.
DWORD CTScanner_N::DataAdjThread(void* self)
{
    auto* scanner = static_cast<CTScanner_N*>(self);
    scanner->m_fitFailed = !scanner->FitData2(scanner->m_pageBuffer.get(), scanner->m_nDataSize);
    return 0;
}

// The pool is reset before m_PageNum goes up, because GetADFStatus lets the reader in as soon as
// the count passes m_ReadPages. The reader is thus let in when a page starts, and waits in the
// pool for its bytes.
void CTScanner_N::StartPage()
{
    if (stopOutstanding()) return;
    m_pool.ResetPool();
    m_nDataSize = 0;
    m_PageNum += 1;
    notify(eScnrNotify_startpage);
    m_nStage = 3;
}

// Closes the page in the pool before the receiver hears of it. Stage 6 is still below 9, so a
// cancel between two pages is sent on to the device.
void CTScanner_N::EndPage()
{
    m_pool.EndData();
    notify(eScnrNotify_endpage);
    m_nStage = 6;
}

// The end of the job told to the device by the image exchange itself, so that the device is free
// before the slow host processing of the last page.
void CTScanner_N::releaseDevice()
{
    // In this state GetADFStatus goes on handing out the pages that have not been read yet.
    m_state = State_Ending;
    if (SendMsg_N(Msg_ScanEnd_N, 0, nullptr) == ScanStatus_OK) GetRespond_N(Msg_ScanEnd_N);
    // The same offset as kJobEnded on the job side: three pages make 10,003, which GetADFStatus
    // reads as an ended job of three pages. Scan_N must not add it again, so the callers return
    // ScanStatus_DeviceReleased, which leads it past its own end and unlock steps.
    m_PageNum += 10'000;
    if (SendMsg_N(Msg_UnLockScanResource_N, 0, nullptr) == ScanStatus_OK) GetRespond_N(Msg_UnLockScanResource_N);
}

// Appends the band announced by the last reply to the page buffer. On any result but ScanStatus_OK
// the page has been freed already, so the caller just passes the code on.
int32_t CTScanner_N::readBand(bool lastBand)
{
    m_nPercent1 = std::min<int32_t>(m_ImageDataHeader.percent, 100);
    // The buffer is the limit: a band announced past it ends the page without a byte written.
    if (m_nImageSize_N > m_pageBufferSize - m_writePos) {
        DebugPrintA("GetImageData_N: a band of %u bytes, %llu left in the page buffer", m_nImageSize_N,
                    static_cast<unsigned long long>(m_pageBufferSize - m_writePos));
        freePage();
        return ScanStatus_Error_Interrupt;
    }
    uint32_t got = 0;
    if (Read_N(m_pageBuffer.get() + m_writePos, m_nImageSize_N, &got) != ScanStatus_OK) {
        DebugPrintA(lastBand ? "1:Read Error!" : "2:Read Error!");
        freePage();
        return ScanStatus_Error_Interrupt;
    }
    // Both counts advance by the bytes that arrived, not by the size announced, so a short read
    // leaves no gap before the next band.
    m_writePos += got;
    m_nDataSize += got;
    // Summed in 64 bits and capped, so that large row counts cannot wrap the height to a negative
    // number.
    m_nReportHeight = static_cast<int32_t>(std::min<int64_t>(int64_t(m_nReportHeight) + m_ImageDataHeader.NumberOfRows, INT32_MAX));
    notifyData();
    // An abort drops the page between bands. After the last band the page is complete and is not
    // thrown away here.
    if (!lastBand && m_bAbortScan) {
        m_state = State_Stop;
        freePage();
        return ScanStatus_Error_Abortscanjob;
    }
    return ScanStatus_OK;
}

// Runs the image exchange for all pages of the job. `code` holds the latest reply, and each pass
// of the loop either waits and reads another one or hands it to receivePage, which leaves the
// reply after the page in it. ScanStatus_OK means that the exchange is over and Scan_N may end the
// job.
int32_t CTScanner_N::GetImageData_N()
{
    // One count serves the busy, push-scan and turn waits. It starts again only when a page
    // arrives.
    int32_t waits = 0;
    bool manualDuplexRaised = false;
    m_jpegIndex = 1;
    int32_t code = SendMsg_N(Msg_RequestImage_N, 0, nullptr);
    if (code != ScanStatus_OK) return code;
    code = GetRespond_N(Msg_RequestImage_N);
    if (code == ScanStatus_Error_Abortscanjob || code == ScanStatus_Error_Busy) return code;
    // The job's end as the first answer means that there is no page to fetch, which is not an
    // error.
    if (code == ScanStatus_Scan_End) return ScanStatus_OK;
    // The first reply is held to a shorter list than later ones: the end of a page or of a turn
    // wait makes no sense before anything has started.
    if (!oneOf(code, {ScanStatus_OK, ScanStatus_NotReady, ScanStatus_ImageTransfer_Start, ScanStatus_ManualDuplex_Start}))
        return m_bAbortScan ? ScanStatus_Error_Abortscanjob : code;
    m_nPercent = 0;
    for (;;) {
        if (!exchangeCode(code)) {
            if (!m_bScanRelay) return m_bAbortScan ? ScanStatus_Error_Abortscanjob : code;
            // Push scan: the device may stay silent for a long while between sheets.
            DebugPrintA("wait for push scan end, to try read wait cmd !");
            notifyData();
            if (++waits > kBusyRounds) return ScanStatus_Error_Timeout;
            Sleep(100);
            code = GetRespond_N(Msg_RequestImage_N);
            if (code == ScanStatus_Scan_End) return ScanStatus_OK;
            continue;
        }
        // m_iPushStatus is 24 from the request to turn the stack until the device reports the turn
        // done. A job that ends in between has lost its second sides, so it is reported as an
        // error.
        if (code == ScanStatus_Scan_End)
            return m_iPushStatus == 24 ? ScanStatus_Error_EndInWait : ScanStatus_OK;
        if (code == ScanStatus_ImageTransfer_Start && m_nImageSize_N == 0 && m_ImageDataHeader.PixelsPerRow == 0) {
            // "Image start" came without an image header: the header follows in a reply of its own.
            code = GetRespond_N(Msg_RequestImage_N);
            if (code != ScanStatus_OK && code != ScanStatus_NotReady) return code;
        }
        if (code == ScanStatus_ManualDuplex_Start) {
            if (m_bStop) {
                notify(eScnrNotify_endMannalDuplexWait, GetLastError());
                return code;
            }
            m_iPushStatus = 24;
            // The loop comes by here on every poll, but the receiver is told once that the wait
            // has begun.
            if (!manualDuplexRaised) {
                notify(eScnrNotify_startMannalDuplexWait, GetLastError());
                manualDuplexRaised = true;
            }
            // Busy rounds before the request count as well: after 100 of them, 500 polls are left
            // before the wait times out.
            if (++waits > kTurnRounds) {
                notify(eScnrNotify_endMannalDuplexWait, GetLastError());
                return ScanStatus_Error_Timeout;
            }
            Sleep(100);
            // During the turn the device is asked for its status; image replies are read again
            // once it reports the end of the wait.
            code = GetRespond_N(Msg_Status_N);
            if (code == ScanStatus_Error_Unconnected) return code;
            continue;
        }
        if (code == ScanStatus_ManualDuplex_End) {
            notify(eScnrNotify_endMannalDuplexWait, GetLastError());
            // With 24 replaced, a later job end counts as a normal one.
            m_iPushStatus = 25;
            code = GetRespond_N(Msg_RequestImage_N);
            if (!oneOf(code, {ScanStatus_OK, ScanStatus_NotReady, ScanStatus_ImageTransfer_Start})) {
                DebugPrintA("read page start error!");
                return code;
            }
            continue;
        }
        if (code == ScanStatus_Error_Abortscanjob) {
            if (m_ScanParameter.byte(wire::kJobManualDuplex)) notify(eScnrNotify_endMannalDuplexWait, GetLastError());
            return code;
        }
        if (code == ScanStatus_NotReady) {
            DebugPrintA("Device is not ready or busy, waiting for! 2.5s");
            if (m_bStop) {
                notify(eScnrNotify_endMannalDuplexWait, GetLastError());
                return code;
            }
            if (++waits > kBusyRounds) return ScanStatus_Error_Timeout;
            Sleep(200);
            code = GetRespond_N(Msg_RequestImage_N);
            continue;
        }
        // 2, 43 or 44: a page.
        if (auto end = receivePage(code, waits, manualDuplexRaised)) return *end;
        DebugPrintA("Wait for end or next page!");
        // `code` is now the reply that followed the page. Anything but the job's end or an abort
        // goes round the loop again, where it may start the next page.
        if (code == ScanStatus_Scan_End) {
            freePage();
            return ScanStatus_OK;
        }
        if (code == ScanStatus_Error_Abortscanjob) return code;
    }
}

// Receives one page, processes it and puts it into the pool. An empty result means "go on with the
// new `code`"; a value is the result of the whole image exchange. The waits and the raised flag
// are the caller's, so a turn request raised inside a page is not announced a second time outside
// it.
std::optional<int32_t> CTScanner_N::receivePage(int32_t& code, int32_t& waits, bool& manualDuplexRaised)
{
    waits = 0;
    StartPage();
    // Kept from the page's first header. The check before the JPEG decoding looks at this copy as
    // well as at the header's value at that time.
    const uint8_t dataType = m_ImageDataHeader.DataType;
    const bool colour = m_ScanParameter.byte(wire::kJobScanType) == 2;
    // This sizes the receive buffer only. The layout of the delivered page follows
    // m_nBytesPerPixel, which comes from the colour mode.
    const uint32_t bytesPerPixel = dataType == 1 ? 4 : (dataType == 6 || dataType == 13) ? (colour ? 3 : 1) : dataType == 7 ? 1 : 3;
    const uint64_t bytesPerRow = uint64_t(m_ImageDataHeader.PixelsPerRow) * bytesPerPixel;
    // Room for the longer of the window and the image length the device was sent, plus 255 rows.
    const uint64_t rows = std::max<uint64_t>(m_outLength, 96) + 255;
    // Dividing the limit instead of multiplying the sizes keeps the test itself from overflowing.
    // A width of 0 passes with an empty buffer, into which readBand then refuses any band that has
    // bytes.
    if (bytesPerRow != 0 && rows > kMaxPageBytes / bytesPerRow) {
        DebugPrintA("GetImageData_N: a page buffer of %llu rows of %llu bytes refused", static_cast<unsigned long long>(rows),
                    static_cast<unsigned long long>(bytesPerRow));
        return ScanStatus_Error_Interrupt;
    }
    // Rounded down to a multiple of 256. For 2,480 pixels of 3 bytes and a window of 3,507 rows,
    // 7,440 x 3,762 = 27,989,280 bytes become 27,989,248.
    const uint64_t size = bytesPerRow * rows / 256 * 256;
    m_pageBuffer.reset(new (std::nothrow) uint8_t[size]);
    if (!m_pageBuffer) return ScanStatus_Error_Interrupt;
    m_pageBufferSize = size;
    m_writePos = 0;
    m_nDataSize = 0;
    m_nReportHeight = 0;
    m_nReportWidth = static_cast<int32_t>(std::min<uint32_t>(m_ImageDataHeader.PixelsPerRow, INT32_MAX));
    const bool manualDuplex = m_ScanParameter.byte(wire::kJobManualDuplex) != 0;

    // The bands of the page.
    for (;;) {
        if (!exchangeCode(code)) {
            // Silence inside a page is borne only in a manual-duplex job whose turn has not been
            // announced yet; otherwise it ends the exchange with the code as it came.
            if (!manualDuplex || manualDuplexRaised) {
                freePage();
                return code;
            }
            // Between the sides of a manual-duplex job the device may stay silent for a while.
            DebugPrintA("Manual duplex, to try read wait cmd !");
            ++waits;
            notifyData();
            // A stop drops the page but returns ScanStatus_OK, so that Scan_N takes the ordinary
            // way through the job's end and the unlock.
            if (m_bStop) {
                freePage();
                return ScanStatus_OK;
            }
            if (waits >= kBusyRounds + 1) {
                freePage();
                return ScanStatus_Error_Timeout;
            }
            Sleep(100);
            code = GetRespond_N(Msg_RequestImage_N);
            continue;
        }
        if (code == ScanStatus_ManualDuplex_Start) {
            if (m_bStop) {
                notify(eScnrNotify_endMannalDuplexWait, GetLastError());
                break;
            }
            m_iPushStatus = 24;
            if (!manualDuplexRaised) {
                notify(eScnrNotify_startMannalDuplexWait, GetLastError());
                manualDuplexRaised = true;
            }
            if (++waits > kTurnRounds) {
                code = ScanStatus_Error_Timeout;
                notify(eScnrNotify_endMannalDuplexWait, GetLastError());
                m_iPushStatus = 25;
                break;
            }
            Sleep(100);
            code = GetRespond_N(Msg_Status_N);
            if (code == ScanStatus_Error_Unconnected) {
                freePage();
                return code;
            }
            continue;
        }
        // The end of the turn wait also ends the band loop, and what has arrived so far goes on to
        // delivery as a page.
        if (code == ScanStatus_ManualDuplex_End) {
            notify(eScnrNotify_endMannalDuplexWait, GetLastError());
            m_iPushStatus = 25;
            break;
        }
        if (code == ScanStatus_NotReady) {
            ++waits;
            notifyData();
            if (m_bStop) {
                freePage();
                return ScanStatus_OK;
            }
            if (waits > kBusyRounds) {
                freePage();
                return ScanStatus_Error_Timeout;
            }
            Sleep(100);
            code = GetRespond_N(Msg_RequestImage_N);
            continue;
        }
        // Past the waiting codes, the count starts again: the busy limit covers one unbroken wait,
        // not the sum over the page.
        waits = 0;
        if (code == ScanStatus_Scan_End) {
            freePage();
            return m_iPushStatus == 24 ? ScanStatus_Error_EndInWait : ScanStatus_OK;
        }
        if (code == ScanStatus_Error_Abortscanjob) {
            freePage();
            return code;
        }
        // The end reply may itself announce a band, which is read after the loop.
        if (code == ScanStatus_ImageTransfer_End) {
            DebugPrintA("ScanStatus_ImageTransfer_End or receive image end flag!");
            break;
        }
        if (int32_t r = readBand(false); r != ScanStatus_OK) return r;
        // Cleared before the next reply is read, because after the loop a size above 0 is taken as
        // one more band to fetch. A stale value would make the host wait for bytes that are not
        // coming.
        m_nImageSize_N = 0;
        code = GetRespond_N(Msg_RequestImage_N);
    }

    // The page's end: its last band, then the JPEG decoding.
    if (m_nImageSize_N > 0) {
        if (int32_t r = readBand(true); r != ScanStatus_OK) return r;
    } else {
        notifyData();
    }
    // After a stop the page is neither decoded nor processed; it is only freed and closed further
    // down.
    if (!stopOutstanding()) {
        if (dataType == wire::kDataTypeJpeg || m_ImageDataHeader.DataType == wire::kDataTypeJpeg) {
            if (!decodeJpeg()) {
                freePage();
                return ScanStatus_Error_Jpeg;
            }
        } else {
            m_nImageSize_N = m_nDataSize;
        }
    }

    // Delivery. A reply read ahead here is the one after the page: it is used once, not read again.
    int32_t next = 0;
    // Set when the page has already been processed and closed, so that the common tail below does
    // not close it twice.
    bool deliveredEarly = false;
    if (!stopOutstanding()) {
        if (manualDuplex && !manualDuplexRaised) {
            m_nImageSize_N = 0;
            // The reply after the first side is read before the slow host processing, so that the
            // request to turn the stack reaches the user without that delay.
            next = GetRespond_N(Msg_RequestImage_N);
            if (next == ScanStatus_ManualDuplex_Start) {
                notify(eScnrNotify_startMannalDuplexWait, GetLastError());
                manualDuplexRaised = true;
            }
            bool fitted = FitData2(m_pageBuffer.get(), m_nDataSize);
            freePage();
            // The page is closed before the result of the fit is looked at, so the pool and the
            // receiver see its end even when the fit failed.
            EndPage();
            if (!fitted) return ScanStatus_Error_Interrupt;
            if (next == ScanStatus_Error_Abortscanjob) return next;
            deliveredEarly = true;
        } else if (m_bUSB) {
            // Other USB pages are processed first and the next reply is read afterwards. Here the
            // reply comes first, to learn whether the device can be let go; if it is not the job's
            // end, it stays in `next` for the tail.
            if (m_nResX == 1200 && onFlatbed()) {
                next = GetRespond_N(Msg_RequestImage_N);
                if (next == ScanStatus_Scan_End) {
                    // The device is free before the slow host processing of a 1200 dpi page.
                    releaseDevice();
                    bool fitted = FitData2(m_pageBuffer.get(), m_nDataSize);
                    freePage();
                    EndPage();
                    return fitted ? ScanStatus_DeviceReleased : ScanStatus_Error_Interrupt;
                }
            }
            if (!FitData2(m_pageBuffer.get(), m_nDataSize)) {
                freePage();
                return ScanStatus_Error_Interrupt;
            }
        } else {
            // Over TCP the page is processed while the device's next status is read.
            waitForAdjustment();
            // Cleared between the end of the former thread and the start of the new one, since the
            // thread writes it.
            m_fitFailed = false;
            m_hAdjThread = CreateThread(nullptr, 0, DataAdjThread, this, 0, nullptr);
            // Without a thread the page is processed here at once, and the device's status is read
            // later.
            if (!m_hAdjThread) DataAdjThread(this);
            DebugPrintA("to get job end !");
            next = GetRespond_N(Msg_RequestImage_N);
            if (next == ScanStatus_Scan_End) {
                // The device is released while the thread is still at work; the page buffer has to
                // stay until the wait below is over.
                releaseDevice();
                waitForAdjustment();
                freePage();
                EndPage();
                return m_fitFailed ? ScanStatus_Error_Interrupt : ScanStatus_DeviceReleased;
            }
            waitForAdjustment();
            if (m_fitFailed) {
                freePage();
                return ScanStatus_Error_Interrupt;
            }
        }
    }
    if (!deliveredEarly) {
        // A buffer still held here means that the page was not closed yet. This covers pages
        // processed above as well as one left unprocessed by a stop.
        if (m_pageBuffer) {
            freePage();
            EndPage();
        }
        if (!stopOutstanding() && onFlatbed()) {
            if (next == 0) next = GetRespond_N(Msg_RequestImage_N);
            DebugPrintA("Plat Scanning End !");
            if (next == ScanStatus_Scan_End) return ScanStatus_OK;
            if (next == ScanStatus_Error_Abortscanjob) return next;
        }
    }
    ++m_jpegIndex;
    // The caller's `code` gets the reply that was read ahead, if there is one. Reading again in
    // that case would wait for a second reply to the same page.
    code = next != 0 ? next : GetRespond_N(Msg_RequestImage_N);
    return std::nullopt;
}

// Replaces the JPEG bytes in the page buffer with decoded pixels and corrects width, height and
// sizes to match. On false the caller frees the page.
bool CTScanner_N::decodeJpeg()
{
    WCHAR temp[261] = {};
    DWORD length = GetTempPathW(261, temp);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so
    // both count as no folder. Its path ends in a backslash, which is why the file name is
    // appended directly.
    if (length == 0 || length > 260) {
        DebugPrintA("GetImageData_N: no temporary folder for the JPEG page");
        return false;
    }
    std::u16string work = std::u16string(temp, length) + u"scandata.jpeg.TMP";
    if (g_bOutputSourceData) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char name[64];
        std::snprintf(name, sizeof name, "\\tmp_%04d-%02d-%02d-%02d-%02d-%02d_%03d.jpg", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond, m_jpegIndex);
        std::u16string copy = std::u16string(g_strTmpPath) + ps::to_utf16(name);
        HANDLE file = CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The copy is a debugging aid: failing to write it is logged and the page is decoded all
        // the same.
        if (file != INVALID_HANDLE_VALUE) {
            DWORD done = 0;
            WriteFile(file, m_pageBuffer.get(), m_nDataSize, &done, nullptr);
            CloseHandle(file);
        } else {
            DebugPrintA("GetImageData_N: cannot write %s", scanlink::utf8(copy).c_str());
        }
    }
    scanlink::JpegPage page;
    if (!scanlink::decodeJpegPage(m_pageBuffer.get(), m_nDataSize, work, page)) {
        DebugPrintA("uncompress jpeg, JPEG code has signaled an error");
        return false;
    }
    if (!scanlink::matchComponents(page, m_nBytesPerPixel)) return false;
    // Multiplied in 64 bits: 2,480 x 3,508 pixels of 3 components make 26,099,520 bytes. From here
    // on the page is handled like one that arrived uncompressed.
    const uint64_t bytes = uint64_t(page.width) * page.height * page.components;
    m_pageBuffer = std::move(page.pixels);
    m_pageBufferSize = bytes;
    m_nReportWidth = page.width;
    m_nReportHeight = page.height;
    m_nImageSize_N = m_nDataSize = static_cast<uint32_t>(bytes);
    return true;
}

// The received page as a BMP in the raw-data folder. The BMP rows are padded to 4 bytes, the page's
// are not: the rows are copied into that layout, and only bytes that were received are used.
void CTScanner_N::dumpSourcePage(const uint8_t* page, uint64_t size)
{
    const int32_t width = m_nReportWidth, height = m_nReportHeight, bpp = m_nBytesPerPixel;
    if (width <= 0 || height <= 0) return;
    const uint64_t rowBytes = uint64_t(width) * bpp;
    // Rounds each row up to 4 bytes: 1,001 pixels of 3 bytes are 3,003 bytes in the page and 3,004
    // in the BMP.
    const uint64_t stride = (uint64_t(8 * bpp) * width + 31) / 32 * 4;
    if (stride * height > kMaxPageBytes) return;
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[stride * height]);
    if (!rows) return;
    // Rows that never arrived, and the rest of a row cut short, stay white.
    std::memset(rows.get(), 0xFF, stride * height);
    for (int32_t y = 0; y < height && uint64_t(y) * rowBytes < size; ++y)
        std::memcpy(rows.get() + stride * y, page + rowBytes * y, std::min(rowBytes, size - rowBytes * y));
    SaveImageDataToTmp(rows.get(), bpp, width, height, deviceResolution(m_ScanParameter.byte(wire::kJobReso)), dumpCounter++);
}

// Brings the page to exactly m_outLength rows of m_outWidth pixels and puts it into the pool. It
// works in the received buffer when the shape already fits and in a white copy otherwise. A null
// page counts as done, and false means that nothing was put into the pool.
bool CTScanner_N::FitData2(uint8_t* page, uint32_t size)
{
    if (!page) {
        DebugPrintA("data is null !");
        return true;
    }
    DebugPrintA("FitData2: %u bytes, %d x %d received", size, m_nReportWidth, m_nReportHeight);
    const int32_t resolution = deviceResolution(m_ScanParameter.byte(wire::kJobReso));
    const uint64_t lineBytes = uint64_t(m_outWidth) * m_nBytesPerPixel;
    const uint64_t rows = m_outLength;
    const uint64_t targetSize = rows * lineBytes;
    if (g_bOutputSourceData) dumpSourcePage(page, size);

    // Crop on the right and at the bottom, pad with white; only received bytes are copied.
    const uint64_t sourceRow = uint64_t(std::max(m_nReportWidth, 0)) * m_nBytesPerPixel;
    // The page may be changed in place only if the received bytes cover the whole window as well.
    const bool sameShape = uint32_t(m_nReportWidth) == m_outWidth && uint32_t(m_nReportHeight) == m_outLength && targetSize <= size;
    std::unique_ptr<uint8_t[]> fitted;
    uint8_t* target = page;
    if (!sameShape) {
        if (targetSize > kMaxPageBytes) return false;
        // At least one byte is asked for, so that an empty window still gets a buffer.
        fitted.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(targetSize, 1)]);
        if (!fitted) {
            DebugPrintA("pDst == NULL");
            return false;
        }
        target = fitted.get();
        std::memset(target, 0xFF, targetSize);
        const uint64_t copyRows = std::min<uint64_t>(rows, uint64_t(std::max(m_nReportHeight, 0)));
        for (uint64_t y = 0; y < copyRows && y * sourceRow < size; ++y)
            std::memcpy(target + y * lineBytes, page + y * sourceRow, std::min({sourceRow, lineBytes, size - y * sourceRow}));
    }

    ST_IMG img{static_cast<int32_t>(rows), static_cast<int32_t>(lineBytes), static_cast<int32_t>(m_outWidth),
               8 * m_nBytesPerPixel, 0, resolution};
    const SharpMargins& m = m_sharpLen;
    if (m.left || m.right || m.top || m.bottom) ImgSharp(img, target, m, 0, img.iHeight);
    // Mode 0 leaves the adjustment with a new line length, read back from img. The pool expects
    // one bit per pixel there, 310 bytes for a row of 2,480 pixels. If the adjustment fails, the
    // page is still delivered at its full size.
    uint64_t putSize = targetSize;
    if (m_nColor != 3) {
        if (int32_t r = Adjust_InLLD(m_adjust, m_nColor, &img, target, m_adjustParam); r != 0)
            DebugPrintA("FitData2: Adjust_InLLD %d", r);
        else if (m_nColor == 0)
            putSize = rows * uint64_t(std::max(img.iLineBytes, 0));
    }
    uint32_t put = 0;
    m_pool.Put(target, static_cast<uint32_t>(std::min<uint64_t>(putSize, UINT32_MAX)), &put);
    return true;
}
