// CTScanner's moving half: StartScan and the scan thread, the receiver of the job's events, the
// conversion of every band into device lines, the page adjustment thread, ReadScanData, and the
// translation of device-layer errors into statuses.
#include <algorithm>
#include <cstring>

#include "clock/time.h"
#include "ct_scanner.h"
#include "debug_print.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "switches.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "thread_handle.h"

namespace {

// Runs one scan job from start to delivery. StartScan launches a thread on Scan, which locks the
// device, writes the settings and starts the job. Events then come in through ScanEventThunk, and
// on the HandleScanMsg path AddDataToPool turns each block into device lines in m_DataPoolFormMFP.
// A DataAdj thread per page takes those lines in bands, adjusts them and puts them into
// m_DataPoolToTwain, from which ReadScanData serves the caller. The threads share m_state and
// m_nLastError: a stop or an error recorded there ends the waits, and m_hBandArrived wakes DataAdj
// when lines arrive.
constexpr uint32_t kJobEnded = 10000;  // added to m_PageNum when the job ends
// DataAdj works in bands of this many lines, and the last band of a page may be shorter: 150 lines
// go through as 64, 64 and 22.
constexpr int32_t kBandLines = 64;
constexpr uint64_t kLowDiskBytes = 367001600;  // 350 MiB
// The result of WaitForDateLen on which DataAdj asks again; another nonzero result ends its page.
constexpr int32_t kNotYet = 258;

}  // namespace

// Codes without a case, 0 included, become ScanLink_STATUS_IO_ERROR, so callers must rule out
// success before they translate.
int32_t DevErrToAPPErr(int32_t deviceError)
{
    int32_t status;
    switch (deviceError) {
    case 1:
    case 4: status = ScanLink_STATUS_UNCONNECT; break;
    case 9: status = ScanLink_STATUS_CANCELLED; break;
    case 10: status = ScanLink_STATUS_DEVICE_BUSY; break;
    case 12: status = ScanLink_STATUS_JAMMED; break;
    case 13: status = ScanLink_STATUS_COVER_OPEN; break;
    case 14: status = ScanLink_STATUS_MISFEED; break;
    case 15: status = ScanLink_STATUS_INVALID_STATE; break;
    case 18: status = ScanLink_OverTime; break;
    case 19: status = ScanLink_STATUS_NO_DOCS; break;
    case 21: status = ScanLink_STATUS_DEVICE_STATUS9; break;
    case 22: status = ScanLink_STATUS_CONFIRM_FAILED; break;
    case 23: status = ScanLink_STATUS_IMAGE_ERROR; break;
    case 24: status = ScanLink_STATUS_DEVICELOCKED; break;
    default: status = ScanLink_STATUS_IO_ERROR; break;
    }
    DebugPrintA("CTScanner:: DevErrToAPPErr: iDevErr = %d, iErr = %d", deviceError, status);
    return status;
}

// A finished job whose pages have been read may be followed by a new one whatever m_state says.
// With m_PageNum at 10003 and m_ReadPages at 3 the first test passes; with m_ReadPages at 2 the
// state decides, and State_Start returns 0 without a second job. A job that ended with no pages
// leaves exactly 10000 and is also judged by its state.
int32_t CTScanner::StartScan()
{
    DebugPrintA("CTScaner::StartScan, m_state: %d", m_state.load());
    uint32_t pages = m_PageNum, read = m_ReadPages;
    if (pages > kJobEnded && pages - kJobEnded <= read) {
        DebugPrintA("All page transfered (%d/%d), start another scan job", pages - kJobEnded, read);
    } else if (m_state == State_Start || m_state == 2) {
        return 0;
    } else if (m_state != State_Open) {
        m_nLastError = ScanLink_STATUS_INVALID_STATE;
        return ScanLink_STATUS_INVALID_STATE;
    }
    // The previous job's thread has returned by now (its job ended); take its handle back.
    waitAndClose(m_hThread);
    // Set before the thread exists, so a State_Stop written by a failing Scan can't be overwritten
    // here.
    m_state = State_Start;
    // Created suspended so that the handle is stored and the priority raised before Scan runs its
    // first line.
    m_hThread = CreateThread(nullptr, 0, [](LPVOID self) -> DWORD { return static_cast<DWORD>(static_cast<CTScanner*>(self)->Scan()); },
                             this, CREATE_SUSPENDED, nullptr);
    if (!m_hThread) {
        DebugPrintA("CTScanner::StartScan  State_Stop NULL == m_hThread");
        m_nLastError = ScanLink_STATUS_NO_MEMORY;
        m_state = State_Stop;
        return ScanLink_STATUS_INVALID_STATE;
    }
    SetThreadPriority(m_hThread, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(m_hThread);
    return 0;
}

// Body of the job thread. Its failures reach the other threads through m_nLastError and m_state,
// which the fail helper sets; the return value becomes only the thread's exit code.
int32_t CTScanner::Scan()
{
    // ES_CONTINUOUS keeps the system awake until the next call that carries it, so both the fail
    // helper and the normal end must call again with ES_CONTINUOUS alone to withdraw the request.
    SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_AWAYMODE_REQUIRED | ES_CONTINUOUS);
    auto fail = [this](const char* text, int32_t error) {
        // The status is stored before the state turns to State_Stop. In the other order
        // ReadScanData could see the stop without its cause and record
        // ScanLink_STATUS_INVALID_STATE instead.
        m_nLastError = DevErrToAPPErr(error);
        m_state = State_Stop;
        DebugPrintA(text, m_nLastError.load());
        SetThreadExecutionState(ES_CONTINUOUS);
        return m_nLastError.load();
    };
    if (mvScanApi::mvIsLocked(m_hScanDevice)) {
        DebugPrintA("CTScanner::Scan: No need to call mvLockScanner, scanner already locked");
    } else {
        // The confirmation comes before the lock, and both are skipped when the scanner is already
        // locked.
        if (g_bSafe20) {
            if (int32_t e = mvScanApi::mvTwoConfirm(m_hScanDevice); e != 0) return fail("CTScanner::Scan: mvTwoConfirm error: %d", e);
            DebugPrintA("CTScanner::Scan: mvTwoConfirm success");
        }
        if (int32_t e = mvScanApi::mvLockScanner(m_hScanDevice); e != 0) return fail("CTScanner::Scan: mvLockScanner error: %d", e);
        DebugPrintA("CTScanner::Scan: mvLockScanner success");
    }
    // Registered before mvStartScan so that the job's first events find their receiver. The device
    // layer gets a bare pointer to this object, which must therefore outlive the job.
    mvScanApi::mvSetReceiver(m_hScanDevice, ScanEventThunk, this);
    DebugPrintA("isLocked  :%d", mvScanApi::mvIsLocked(m_hScanDevice));
    if (int32_t e = mvScanApi::mvSetScanDefaultSetting(m_hScanDevice); e != 0)
        return fail("CTScanner::Scan: mvSetScanDefaultSetting error: %d", e);
    asp::ScanSettings settings;
    // The structure is filled from the device after its defaults are set, so fields not assigned
    // below keep the device's values, and AreaRight and AreaBottom are known for the window
    // limits.
    if (int32_t e = mvScanApi::mvGetScanSetting(m_hScanDevice, &settings); e != 0)
        return fail("CTScanner::Scan: mvGetScanSetting error: %d", e);

    settings.ScanType = static_cast<uint32_t>(m_nScanType);
    settings.Resolution = static_cast<uint32_t>(m_nResolution);
    settings.WindowTop = static_cast<uint32_t>(m_scanWindow.top);
    settings.WindowLeft = static_cast<uint32_t>(m_scanWindow.left);
    settings.WindowBottom = static_cast<uint32_t>(m_scanWindow.bottom);
    settings.WindowRight = static_cast<uint32_t>(m_scanWindow.right);
    // Except with g_bIsLumoA3, the window is cut to the scannable area: a WindowRight of 2600 with
    // an AreaRight of 2550 becomes 2550. Only the right and bottom edges are limited.
    if (!g_bIsLumoA3) {
        if (settings.WindowRight > settings.AreaRight) {
            DebugPrintA("scan window right(%d) greater than scannable right(%d)", settings.WindowRight, settings.AreaRight);
            settings.WindowRight = settings.AreaRight;
        }
        if (settings.WindowBottom > settings.AreaBottom) {
            DebugPrintA("scan window bottom(%d) greater than scannable bottom(%d)", settings.WindowBottom, settings.AreaBottom);
            settings.WindowBottom = settings.AreaBottom;
        }
    }
    // Flags are added to those the device reported, so a flag already set there can't be cleared
    // through m_settings.
    settings.SourceFlags |= static_cast<uint32_t>(m_settings.SourceFlags);
    settings.RemoteScan = static_cast<uint32_t>(m_settings.RemoteScan);
    settings.reserved1 = static_cast<uint32_t>(m_settings.reserved1);
    if (g_bIsLumoA3) settings.ScanCustom = g_nScanCustom ? 1 : 0;
    DebugPrintA("settings.ScanType :%d  , m_settings.DataType:%d ", settings.ScanType, settings.DataType);
    DebugPrintA("Remote scan:%d", settings.RemoteScan);
    DebugPrintA("settings.reserved1 :%d  , m_settings.reserved1:%d ", settings.reserved1, m_settings.reserved1);

    // The last page's DataAdj must be done before a new job starts, because it works on the same
    // pools and members.
    waitAndClose(m_hAdjThread);
    mvScanApi::mvSetAutoDuplex(g_bIsLumoA3 ? 1 : g_bIsAmbit ? 2 : 0, static_cast<int32_t>(m_outWidth),
                               static_cast<int32_t>(m_outLength), 3);
    if (int32_t e = mvScanApi::mvSetScanSetting(m_hScanDevice, &settings); e != 0)
        return fail("CTScanner::Scan: mvSetScanSetting error: %d", e);
    int32_t e = mvScanApi::mvStartScan(m_hScanDevice);
    DebugPrintA("CTScanner::Scan: mvStartScan return %d, m_state = %d, m_nLastError = %d", e, m_state.load(), m_nLastError.load());
    if (e != 0) return fail("CTScanner::Scan: mvStartScan error: %d", e);
    // The result is only logged: a failed unlock doesn't turn a started job into a failed one.
    int32_t unlock = mvScanApi::mvUnlockScanner(m_hScanDevice);
    DebugPrintA("CTScanner::Scan: mvUnlockScanner return %d, m_state = %d, m_nLastError = %d", unlock, m_state.load(),
                m_nLastError.load());
    SetThreadExecutionState(ES_CONTINUOUS);
    return 0;
}

// Static entry for the device layer; receiver is the pointer Scan registered. Apart from a null
// receiver it returns 0, so trouble in a handler shows only in m_nLastError and m_state.
int CTScanner::ScanEventThunk(void* receiver, int32_t event, int32_t value, unsigned char* data)
{
    if (!receiver) return -1;
    auto* self = static_cast<CTScanner*>(receiver);
    if (g_bIsAmbit || g_bIsLumoA3) self->HandlePageFileMsg(event, value, data);
    else self->HandleScanMsg(event, value, data);
    return 0;
}

// Expects a block's header event before its data event, since AddDataToPool reads the layout from
// m_BlockHead. Data events are the one handled kind that isn't forwarded to m_pCallBack.
void CTScanner::HandleScanMsg(int32_t event, int32_t value, unsigned char* data)
{
    auto forward = [&] {
        if (m_pCallBack) m_pCallBack(m_pReceiver, event, value, data);
    };
    switch (event) {
    case eScnrNotify_startjob:
        // Clearing both counters also removes the kJobEnded offset of the job before, and happens
        // before the callback runs.
        m_PageNum = 0;
        m_ReadPages = 0;
        forward();
        break;
    case eScnrNotify_startpage:
        forward();
        // Counts the rows taken for the current page; AddDataToPool measures it against
        // m_inLength.
        itest = 0;
        DebugPrintA("new page");
        m_nAdfStatus = 2;
        // The previous page's DataAdj may still be taking lines from m_DataPoolFormMFP. Resetting
        // the pool before it ends would pull the rest of that page from under it.
        waitAndClose(m_hAdjThread);
        ++m_PageNum;
        m_DataPoolFormMFP.ResetPool();
        m_hAdjThread = CreateThread(nullptr, 0, [](LPVOID self) -> DWORD {
            static_cast<CTScanner*>(self)->DataAdj();
            return 0;
        }, this, 0, nullptr);
        DebugPrintA("new page begin");
        DebugPrintA("eScnrNotify_startpage, received pages: %d", m_PageNum.load());
        break;
    case eScnrNotify_readblockinfo:
        // A missing or short header leaves the former m_BlockHead in force for the data that
        // follows.
        if (data && value >= static_cast<int32_t>(asp::kBlockInfoSize)) {
            m_BlockHead = asp::loadBlockInfo(data);
            m_blockDataType = m_BlockHead.DataType;
        }
        DebugPrintA("eScnrNotify_readblockinfo");
        forward();
        break;
    case eScnrNotify_data:
        if (data && value > 0) AddDataToPool(data);
        break;
    case eScnrNotify_endpage:
        forward();
        DebugPrintA("eScnrNotify_endpage");
        DebugPrintA("itest %d, m_inLength %d", itest, m_inLength);
        // The page is closed as complete only when no error is recorded. The event is set either
        // way, so a waiting DataAdj wakes and looks again at the pool and at the state.
        if (m_nLastError == 0) m_DataPoolFormMFP.EndData();
        SetEvent(m_hBandArrived);
        m_nAdfStatus = 0;
        break;
    case eScnrNotify_startMannalDuplexWait:
        DebugPrintA("eScnrNotify_startMannalDuplexWait");
        forward();
        break;
    case eScnrNotify_endMannalDuplexWait:
        DebugPrintA("eScnrNotify_endMannalDuplexWait");
        forward();
        break;
    case eScnrNotify_endjob:
        // At the end of a job the callback runs before the counters and state change; at an abort
        // it runs after them, so it already finds State_Stop and the error.
        forward();
        jobEnded(value);
        break;
    case eScnrNotify_abort:
        jobAborted(value);
        forward();
        break;
    default: break;
    }
}

// Failed jobs get the offset too: three pages leave m_PageNum at 10003, from which StartScan
// recovers the 3.
void CTScanner::jobEnded(int32_t error)
{
    m_PageNum += kJobEnded;
    DebugPrintA("eScnrNotify_endjob  error %d", error);
    m_nAdfStatus = 3;
    if (error != 0) {
        m_nLastError = DevErrToAPPErr(error);
        m_state = State_Stop;
        DebugPrintA("HandleScanMsg: eScnrNotify_endjob m_nLastError = %d", m_nLastError.load());
    }
    // Comes last, so with m_bContinue the state ends as State_Open even after an error, while
    // m_nLastError keeps the cause.
    if (m_bContinue) {
        DebugPrintA("eScnrNotify_endjob  m_bContinue = %d, m_state = %d", m_bContinue ? 1 : 0, m_state.load());
        m_state = State_Open;
    }
}

// An abort without a device error counts as a cancellation, so m_nLastError is nonzero in either
// case.
void CTScanner::jobAborted(int32_t error)
{
    DebugPrintA("HandleScanMsg: eScnrNotify_abort");
    m_nLastError = error != 0 ? DevErrToAPPErr(error) : ScanLink_STATUS_CANCELLED;
    m_state = State_Stop;
}

// Converts the block inside the caller's buffer, and the order of steps matters: planes are
// interleaved first because mirroring swaps whole 3-byte pixels, and rows are fitted to the device
// line last, once their final length is known.
void CTScanner::AddDataToPool(unsigned char* data)
{
    const asp::DataBlockInfo head = m_BlockHead;
    if (itest == 0)
        DebugPrintA("m_BlockHead.ImageWidth %d,  DataType %d , DataNumberOfRows %d   ,  BytesPerColor %d  BytesPerRow %d",
                    head.ImageWidth, head.DataType, head.DataNumberOfRows, head.BytesPerPixel, head.BytesPerRow);
    if (head.BytesPerRow == 0 || head.BytesPerPixel == 0) return;
    // Rows beyond the page length are dropped. With m_inLength at 3300 and 3280 rows taken, a
    // 64-row block gives only 20.
    int32_t remain = static_cast<int32_t>(m_inLength) - itest;
    if (remain <= 0) {
        DebugPrintA("itest >= m_inLength");
        return;
    }
    uint32_t rows = head.DataNumberOfRows;
    if (static_cast<uint32_t>(remain) < rows) {
        DebugPrintA("remain(%d) < m_BlockHead.DataNumberOfRows(%d)", remain, rows);
        rows = static_cast<uint32_t>(remain);
    }
    // The block holds whole rows only up to its size.
    rows = std::min<uint32_t>(rows, head.ScanBlockSize / head.BytesPerRow);
    itest += static_cast<int32_t>(rows);
    // The distance between rows as they now lie in data; the xRGB step shortens it, and the later
    // steps depend on it.
    uint32_t rowLength = head.BytesPerRow;

    if (head.DataType == asp::e_BRGInterlaced || head.DataType == asp::e_BRGInterlacedMirrored) {
        DebugPrintA("RRRGGGBBB => RGBRGBRGB");
        uint32_t n = head.BytesPerRow / head.BytesPerPixel;
        for (auto& plane : m_planes)
            if (plane.size() < n) plane.resize(n);
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = data + size_t(r) * rowLength;
            // The planes are copied aside because the interleaved bytes overwrite the row they
            // come from. They go back in the order first, third, second: with n = 2, a0 a1 b0 b1
            // c0 c1 becomes a0 c0 b0 a1 c1 b1.
            for (int p = 0; p < 3; ++p) std::memcpy(m_planes[p].data(), row + size_t(p) * n, n);
            for (uint32_t k = 0; k < n; ++k) {
                row[3 * k] = m_planes[0][k];
                row[3 * k + 1] = m_planes[2][k];
                row[3 * k + 2] = m_planes[1][k];
            }
        }
    }
    if (head.DataType == asp::e_xRGBPacked) {
        DebugPrintA("xRGB => RGB");
        uint32_t pixels = std::min(head.ImageWidth, head.BytesPerRow / 4);
        uint8_t* to = data;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* row = data + size_t(r) * rowLength;
            // Keeps the first three of every four bytes. The target doesn't run ahead of the
            // source, so packing forward in place loses nothing, but the two can overlap (bytes 4
            // to 6 move to 3 to 5), hence memmove.
            for (uint32_t k = 0; k < pixels; ++k, to += 3) std::memmove(to, row + 4 * k, 3);
        }
        rowLength = head.BytesPerRow / head.BytesPerPixel * 3;
    }
    if (head.DataType == asp::e_MonoDataMirrored || head.DataType == asp::e_BRGInterlacedMirrored) {
        DebugPrintA("e_BRGInterlacedMirrored || e_MonoDataMirrored");
        int unit = head.DataType == asp::e_MonoDataMirrored ? 1 : 3;
        uint32_t pixels = std::min(head.ImageWidth, rowLength / unit);
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = data + size_t(r) * rowLength;
            // Swaps from both ends inwards, so of five pixels 0 and 4, then 1 and 3 change places.
            // The limit of ImageWidth keeps padding at the end of a row out of the image.
            for (uint32_t a = 0, b = pixels - 1; a < b; ++a, --b)
                for (int i = 0; i < unit; ++i) std::swap(row[a * unit + i], row[b * unit + i]);
        }
    }

    // Fit every row to the device line.
    const uint32_t lineIn = static_cast<uint32_t>(m_iLineBytesIn);
    std::vector<uint8_t> widened;
    uint8_t* band = data;
    if (rowLength < lineIn) {
        // Longer rows need a buffer of their own. The bytes past the source row stay 0xFF.
        widened.assign(size_t(rows) * lineIn, 0xFF);
        for (uint32_t r = 0; r < rows; ++r) std::memcpy(widened.data() + size_t(r) * lineIn, data + size_t(r) * rowLength, rowLength);
        band = widened.data();
    } else if (rowLength > lineIn) {
        // Row 0 is already in place. Going upwards, each row moves to a lower offset, so no row is
        // overwritten before it has been moved.
        for (uint32_t r = 1; r < rows; ++r) std::memmove(data + size_t(r) * lineIn, data + size_t(r) * rowLength, lineIn);
    }
    if (m_state == State_Close || m_state == State_Stop || m_nLastError != 0) {
        DebugPrintA("AddDataToPool  an error occur, state(%d),m_nLastError:(%d)  ", m_state.load(), m_nLastError.load());
        return;
    }
    uint32_t put = 0;
    m_DataPoolFormMFP.Put(band, rows * lineIn, &put);
    // Wakes DataAdj, which may be waiting for enough lines to fill its band.
    SetEvent(m_hBandArrived);
}

// Handles one page and returns when m_nInPageBytes input bytes are done or the job has stopped.
// The next page's start waits for this return, so each wait in here must notice a stop.
void CTScanner::DataAdj()
{
    const uint32_t lineIn = static_cast<uint32_t>(m_iLineBytesIn), lineOut = static_cast<uint32_t>(m_iLineBytesOut);
    const uint32_t pageBytes = static_cast<uint32_t>(m_nInPageBytes);
    std::vector<uint8_t> band;
    band.resize(size_t(kBandLines) * lineIn);
    DebugPrintA("CTScanner::DataAdj BEGIN");
    // Rows of 24-bit pixels for the margin whitening: its margins are counted in pixels.
    const int32_t sharpBits = m_icolorMode >= 2 ? 24 : 8;
    // Differs from sharpBits only for modes above 2; mode 3 skips the adjustment below altogether.
    const int32_t adjustBits = m_icolorMode == 2 ? 24 : 8;
    uint32_t done = 0;
    while (done < pageBytes) {
        // A running total for the page, not a band size. With 7650-byte lines and 150 lines it is
        // 489600, 979200, then 1147500, so the last chunk is 168300 bytes, or 22 rows.
        const uint32_t want = std::min<uint32_t>(done + kBandLines * lineIn, pageBytes);
        while (m_DataPoolFormMFP.GetCurPageSize() < want) {
            // Bands stop coming once an error is recorded (a low disk, a failed read): waiting on would
            // hold the job's end and Close for ever.
            if (stopped()) {
                DebugPrintA("Scan: While a band of data, an error occur, state(%d),m_nLastError:(%d)  ", m_state.load(),
                            m_nLastError.load());
                return;
            }
            // The 100 ms limit makes the loop check for a stop even when no further band sets the
            // event.
            WaitForSingleObject(m_hBandArrived, 100);
        }
        uint32_t chunk = want - done;
        uint32_t rows = chunk / lineIn;
        for (;;) {
            int32_t r = m_DataPoolFormMFP.WaitForDateLen(chunk);
            if (r == 0) break;
            if (stopped() || r != kNotYet) {
                DebugPrintA("Scan: While WaitForDateLen, an error occur, state(%d),m_nLastError:(%d)  ", m_state.load(),
                            m_nLastError.load());
                return;
            }
        }
        int32_t got = 0;
        m_DataPoolFormMFP.Get(band.data(), static_cast<int32_t>(chunk), &got);
        m_nBandBytes = static_cast<int32_t>(chunk);
        // Cuts the tail of each line and closes the rows up in place, so everything below steps by
        // lineOut.
        if (lineOut < lineIn) {
            for (uint32_t r = 1; r < rows; ++r) std::memmove(band.data() + size_t(r) * lineOut, band.data() + size_t(r) * lineIn, lineOut);
            m_nBandBytes = static_cast<int32_t>(rows * lineOut);
        }
        const uint32_t dataType = m_blockDataType;
        // Exchanges the first and third byte of each pixel. A pixel that AddDataToPool left as a,
        // c, b from planes a, b, c goes on as b, c, a.
        if (dataType != asp::e_RGBPacked && dataType != asp::e_JpegData && m_icolorMode >= 2 && !g_bIsLumoA3) {
            for (uint32_t r = 0; r < rows; ++r) {
                uint8_t* row = band.data() + size_t(r) * lineOut;
                for (uint32_t k = 0; k < m_outWidth; ++k) std::swap(row[3 * k], row[3 * k + 2]);
            }
        }
        if (m_state == State_Close || m_state == State_Stop) {
            DebugPrintA("Scan: an error occur, state(%d),m_nLastError:(%d)", m_state.load(), m_nLastError.load());
            return;
        }
        // The band's position in the page, without which margins at the top and bottom couldn't be
        // told from the edges of a band; the third full band starts at row 128.
        const int32_t firstRow = static_cast<int32_t>(done / lineIn);
        if (m_sharpLen.left || m_sharpLen.right || m_sharpLen.top || m_sharpLen.bottom) {
            ST_IMG img{static_cast<int32_t>(rows), static_cast<int32_t>(lineOut), static_cast<int32_t>(m_outWidth), sharpBits,
                       firstRow, m_nResolution};
            ImgSharp(img, band.data(), m_sharpLen, firstRow, static_cast<int32_t>(m_outLength));
        }
        if (m_icolorMode != 3 && m_enableImageProcess == 1) {
            ST_IMG img{static_cast<int32_t>(rows), static_cast<int32_t>(lineOut), static_cast<int32_t>(m_outWidth), adjustBits,
                       firstRow, m_nResolution};
            Adjust_InLLD(m_adjust, m_icolorMode, &img, band.data(), m_adjustParam);
            // The image description went in by pointer, so the band's size is taken from the line
            // length it holds after the call.
            if (m_icolorMode == 0) m_nBandBytes = static_cast<int32_t>(rows) * img.iLineBytes;
        } else {
            DebugPrintA("m_icolorMode = %d, m_enableImageProcess = %d", m_icolorMode, m_enableImageProcess);
        }
        // Checked again after the image work, so a band finished after a stop isn't handed to the
        // reader.
        if (stopped()) {
            DebugPrintA("Scan: While put data to data pool an error occur, state(%d),m_nLastError:(%d)", m_state.load(),
                        m_nLastError.load());
            return;
        }
        uint32_t put = 0;
        if (m_DataPoolToTwain.Put(band.data(), static_cast<uint32_t>(m_nBandBytes), &put) == 0 && m_nBandBytes > 0)
            DebugPrintA("\nScan: Put data to buffer error!");
        // Counts input bytes, like want and pageBytes; m_nBandBytes may be smaller after trimming
        // or adjustment.
        done += chunk;
    }
    DebugPrintA("CTScanner::DataAdj END");
}

// Blocks until len bytes of the current page are ready. Each pass repeats the disk and state
// checks, so an error recorded on another thread ends the loop; a wait result not handled below
// just starts another pass.
int32_t CTScanner::ReadScanData(unsigned char* buf, int32_t len, int32_t* actual)
{
    if (actual) *actual = 0;
    for (;;) {
        WCHAR windows[260] = {};
        GetWindowsDirectoryW(windows, 260);
        ULARGE_INTEGER free{}, total{}, totalFree{};
        // Looks at the volume that holds the Windows directory; if the query fails, reading goes
        // on. The recorded status also makes AddDataToPool drop further blocks.
        if (GetDiskFreeSpaceExW(windows, &free, &total, &totalFree) && free.QuadPart <= kLowDiskBytes) {
            m_nLastError = ScanLink_STATUS_DISK_LOW;
            DebugPrintA("\nReadScanData:: m_nLastError=%d", m_nLastError.load());
        }
        if (m_state == State_Close || m_state == State_Stop || m_nLastError != 0) {
            DebugPrintA("\nReadScan  return m_nLastError, m_nLastError= %d.\n", m_nLastError.load());
            // A stop without a recorded cause is given one, so the caller doesn't get 0 with no
            // data.
            if (m_nLastError == 0) {
                DebugPrintA("\nA unexpect error occur in ReadScanData() !!!!!! m_nLastError = %d.\n", m_nLastError.load());
                m_nLastError = ScanLink_STATUS_INVALID_STATE;
            }
            return m_nLastError;
        }
        // A request never spans two pages: one larger than the rest of the page is refused.
        if (len < 0 || (m_DataPoolToTwain.m_nCurFileIndexRead <= m_DataPoolToTwain.m_nCurFileIndexWrite &&
                        static_cast<uint64_t>(len) > m_DataPoolToTwain.m_allDataSize - m_DataPoolToTwain.m_nCurFileBytesOut)) {
            DebugPrintA("ERROR EOF!! AP require mora data than pool's data size .\n");
            return ScanLink_STATUS_EOF;
        }
        int32_t r = m_DataPoolToTwain.WaitForDateLen(static_cast<uint32_t>(len));
        if (r == ScanLink_STATUS_EOF) {
            DebugPrintA("ERROR EOF!! AP require mora data than pool's data size .\n");
            return ScanLink_STATUS_EOF;
        }
        // A page that never starts ends the wait on every path, not only on the Lumo A3 path.
        if (r == ScanLink_OverTime) return ScanLink_OverTime;
        // Tested before success, so a lost connection is reported even when the wait found enough
        // data.
        if (m_nLastError == ScanLink_STATUS_UNCONNECT) {
            DebugPrintA("CTScanner::ReadScanData:  ScanLink_STATUS_UNCONNECT.\n");
            return ScanLink_STATUS_UNCONNECT;
        }
        if (r == 0) break;
    }
    return m_DataPoolToTwain.Get(buf, len, actual);
}
