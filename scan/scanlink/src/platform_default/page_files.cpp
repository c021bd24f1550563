// CTScanner's page-file paths (the Ambit and Lumo A3 models): the device layer hands each page as a
// JPEG file's path; one thread decodes the files in order, fits each page to the requested size,
// whitens and adjusts it, and delivers it whole to the caller's pool.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "clock/time.h"
#include "ct_scanner.h"
#include "debug_print.h"
#include "fs/cfile.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "image_routines.h"
#include "jpeg_page.h"
#include "switches.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "thread_handle.h"

// Turns the JPEG files a device reports into finished pages in m_DataPoolToTwain.
// HandlePageFileMsg runs on job events: it queues paths under m_fileNamesLock and starts the
// decoding thread at job start. PageFileThread calls DataAdj_JPG repeatedly, which takes the path
// at m_nCurIndex, decodes it, fits it by the model's own route and passes it to deliverFittedPage.
// At job end or abort the handler raises m_bJobEnded and joins the thread before reporting. This
// flag carries a page failure from the thread to the end-of-job event.
std::atomic<bool> g_bJpegPageFailed{false};

namespace {

// Longest pause between two passes of the decoding thread, which also sets how soon an unreadable
// file is tried again.
constexpr DWORD kPageFilePollMs = 200;
constexpr int32_t kPushTurned = 25;  // m_iPushStatus after the manual-duplex turn

// A page of `w` × `h` units fitted to `W` × `H`: the top-left part, or with `centre` the page put in
// the middle of a wider one; what the page lacks is white.
void FitData(int32_t& w, int32_t& h, std::unique_ptr<uint8_t[]>& buffer, int32_t c, int32_t W, int32_t H, bool centre)
{
    DebugPrintA("FitData()<----------");
    DebugPrintA("nOutHeight = %d, nOutWidth = %d, nReportHeight = %d, nReportWidth = %d", h, w, H, W);
    if (w == W && h == H) return;
    std::unique_ptr<uint8_t[]> fitted(new (std::nothrow) uint8_t[size_t(W) * H * c]);
    // On failed allocation w and h keep their old values; FitData_LumasA3 detects the failure by
    // comparing them with the target.
    if (!fitted) return;
    std::memset(fitted.get(), 0xFF, size_t(W) * H * c);
    int32_t leftSpan = 0, offset = 0;
    if (centre) {
        // Byte offset of the page in a wider row: 800 pixels in 1000 at 3 bytes each start at 3 *
        // 100 = 300. A wider page gives a negative span; then the whole excess is skipped in the
        // source, so 1000 pixels into 800 start at byte 600 and the right-hand 800 are kept.
        leftSpan = c * ((W - w) / 2);
        if (leftSpan < 0) {
            leftSpan = 0;
            offset = (w - W) * c;
        }
    }
    DebugPrintA("bCenterImage=%d, nLeftSpan = %d, nBytePerPixel = %d, nLeftSpan1=%d", centre ? 1 : 0, leftSpan, c, offset);
    // The narrower width bounds the copy, so neither a source row nor a target row is overrun.
    const size_t bytes = size_t(std::min(W, w)) * c;
    for (int32_t row = 0; row < std::min(h, H); ++row)
        std::memcpy(fitted.get() + size_t(row) * W * c + leftSpan, buffer.get() + size_t(row) * w * c + offset, bytes);
    buffer = std::move(fitted);
    w = W;
    h = H;
    DebugPrintA("FitData()---------->");
}

}  // namespace

// Receives the job's events in order. Paths are consumed here and not forwarded; the other handled
// events go on to the caller's callback, if one is set.
void CTScanner::HandlePageFileMsg(int32_t event, int32_t value, unsigned char* data)
{
    auto forward = [&](int32_t v) {
        if (m_pCallBack) m_pCallBack(m_pReceiver, event, v, data);
    };
    switch (event) {
    case eScnrNotify_startjob:
        m_PageNum = 0;
        m_ReadPages = 0;
        m_iPushStatus = 0;
        m_nDuplexTurnPage = 0;
        forward(value);
        m_DataPoolToTwain.Clear();
        {
            std::lock_guard lock(m_fileNamesLock);
            m_strFileNames.clear();
        }
        m_nCurIndex = 0;
        m_bJobEnded = 0;
        // Joins the thread of an earlier job first, so that two threads never work on the same
        // list and index.
        waitAndClose(m_hFileThread);
        m_hFileThread = CreateThread(nullptr, 0, [](LPVOID self) -> DWORD {
            static_cast<CTScanner*>(self)->PageFileThread();
            return 0;
        }, this, 0, nullptr);
        break;
    case eScnrNotify_startpage:
        forward(value);
        ++m_PageNum;
        break;
    case eScnrNotify_data:
        if (data && value > 0) {
            // The block is the path's text; its length is the event's value.
            std::string path(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size_t(value)));
            DebugPrintA("page file %s", path.c_str());
            {
                std::lock_guard lock(m_fileNamesLock);
                // The path is queued before the event is set, so the woken thread finds it.
                m_strFileNames.push_back(std::move(path));
            }
            SetEvent(m_hBandArrived);
        }
        break;
    case eScnrNotify_endpage:
        forward(value);
        DebugPrintA("eScnrNotify_endpage");
        m_nAdfStatus = 0;
        break;
    case eScnrNotify_startMannalDuplexWait:
        DebugPrintA("eScnrNotify_startMannalDuplexWait");
        m_iPushStatus = ScanLink_STATUS_startMannalDuplexWait;
        forward(value);
        break;
    case eScnrNotify_endMannalDuplexWait:
        DebugPrintA("eScnrNotify_endMannalDuplexWait");
        m_iPushStatus = kPushTurned;
        // The number of pages started so far is also the zero-based index of the first page after
        // the turn: with three fronts scanned, index 3 is the first back. FitData_Ambit compares
        // m_nCurIndex with it.
        m_nDuplexTurnPage = m_PageNum.load();
        forward(value);
        break;
    case eScnrNotify_endjob: {
        // Waits until the queued pages are decoded, so the caller hears of the job's end only
        // after the last page is in the pool, and the failure flag is final when it is read below.
        endPageFileThread();
        // A failed page overrides the device's own result, even a successful one.
        int32_t error = g_bJpegPageFailed ? 23 : value;
        forward(error);
        jobEnded(error);
        break;
    }
    case eScnrNotify_abort:
        endPageFileThread();
        jobAborted(value);
        forward(value);
        break;
    default: break;
    }
}

// Lets the thread finish its queue instead of stopping it. The flag goes up before the event, so
// the woken thread sees the job as ended; the call then blocks until the thread has returned.
void CTScanner::endPageFileThread()
{
    m_bJobEnded = 1;
    SetEvent(m_hBandArrived);
    waitAndClose(m_hFileThread);
}

// Runs until DataAdj_JPG returns -1, list finished, or -2, page failed. A 0 means either a page
// delivered or nothing ready yet, and both lead to another pass. After -2 the remaining paths are
// not decoded.
void CTScanner::PageFileThread()
{
    g_bJpegPageFailed = false;
    for (;;) {
        int32_t r = DataAdj_JPG();
        if (r == -1) {
            DebugPrintA("DataAdjThread exit");
            return;
        }
        if (r == -2) {
            g_bJpegPageFailed = true;
            return;
        }
        // A new path or the job's end wakes the thread before its pause is over.
        WaitForSingleObject(m_hBandArrived, kPageFilePollMs);
    }
}

int32_t CTScanner::DataAdj_JPG()
{
    // Read before the list is counted. Paths are queued before the flag is raised, so an ended job
    // seen here has its complete list; a flag raised later is noticed on the next pass.
    const bool ended = m_bJobEnded != 0;
    std::string path;
    size_t count;
    {
        std::lock_guard lock(m_fileNamesLock);
        count = m_strFileNames.size();
        if (ended && static_cast<size_t>(m_nCurIndex) >= count) {
            // The JPEG files are removed together once all of them are delivered. A job that stops
            // on a failed page does not reach this point and leaves them on disk.
            if (!g_bKeepImageFiles)
                for (const auto& name : m_strFileNames) DeleteFileW(ps::to_utf16(name).c_str());
            m_strFileNames.clear();
            return -1;
        }
        if (static_cast<size_t>(m_nCurIndex) >= count) return 0;
        // Copied so that the lock is released during decoding and the event handler can go on
        // queueing.
        path = m_strFileNames[static_cast<size_t>(m_nCurIndex)];
    }
    // An entry that cannot be read is tried again while the job runs; once it has ended nothing can
    // make it readable, and the job ends with the page failed.
    if (path.empty()) {
        DebugPrintA("strPath = %s, m_nCurIndex = %d, nCount = %d", path.c_str(), m_nCurIndex, static_cast<int>(count));
        return ended ? -2 : 0;
    }
    const std::u16string wide = ps::to_utf16(path);
    // This trial open separates a file that cannot be opened yet, which is worth a retry, from one
    // that opens but does not decode, which fails the job.
    FILE* probe = wide.empty() ? nullptr : _wfopen(wide.c_str(), u"rb");
    if (!probe) {
        DebugPrintA("fopen error!");
        return ended ? -2 : 0;
    }
    std::fclose(probe);
    DebugPrintA("uncompress jpeg data BEGIN");
    scanlink::JpegPage page;
    if (!scanlink::decodeJpegFile(wide, page)) {
        DebugPrintA("uncompress jpeg, JPEG code has signaled an error");
        return -2;
    }
    // The page fitted and delivered has the job's bytes a pixel, whatever kind the device sent.
    if (!scanlink::matchComponents(page, m_nScanType ? 3 : 1)) return -2;
    DebugPrintA("uncompress jpeg data END");
    int32_t result = 0;
    if (g_bIsAmbit) {
        DebugPrintA("the jpeg file =%s", path.c_str());
        std::u16string dat = wide;
        if (size_t at = dat.rfind(u".jpg"); at != std::u16string::npos) dat.replace(at, 4, u".dat");
        DebugPrintA("the dat file =%s", scanlink::utf8(dat).c_str());
        FILE* out = _wfopen(dat.c_str(), u"wb");
        if (!out) {
            DebugPrintA("Open dat file false!");
        } else {
            const size_t bytes = size_t(page.width) * page.height * page.components;
            bool written = std::fwrite(page.pixels.get(), 1, bytes, out) == bytes;
            // fclose comes first in the expression so the file is closed even after a short write.
            // Its result counts because buffered bytes may only reach the disk here.
            written = std::fclose(out) == 0 && written;
            // Frees the decoded page before FitData_Ambit allocates the output page, so the two
            // large buffers do not exist together.
            page.pixels.reset();
            result = written ? FitData_Ambit(dat, page.width, page.height, page.components) : 0;
        }
    } else {
        // Clamped to the page height, so the row count below cannot go negative. The rows move up
        // within one buffer and may overlap, hence memmove.
        int32_t h = page.height, skip = std::clamp(m_nLumoSkipRows, 0, page.height);
        if (skip > 0) {
            const size_t stride = size_t(page.width) * page.components;
            std::memmove(page.pixels.get(), page.pixels.get() + size_t(skip) * stride, size_t(h - skip) * stride);
        }
        result = FitData_LumasA3(std::move(page.pixels), page.width, h - skip, page.components);
    }
    if (result == 0) {
        DebugPrintA("DataAdj_JPG fail! return -2");
        return -2;
    }
    // Advanced only after delivery: a retry takes the same path again, and the fitting methods use
    // the index to tell front from back.
    ++m_nCurIndex;
    return 0;
}

int32_t CTScanner::FitData_Ambit(const std::u16string& path, int32_t w, int32_t h, int32_t c)
{
    // A back side is each odd index when m_nScanSrc is 3, or, in a relay scan, each page from the
    // manual turn onwards. It is rotated by 180 degrees in the raw file itself, before that is
    // read.
    const bool back = (m_nScanSrc == 3 && m_nCurIndex % 2 == 1) ||
                      (m_bScanRelay && m_iPushStatus == kPushTurned &&
                       static_cast<uint32_t>(m_nCurIndex) >= m_nDuplexTurnPage);
    if (back && Rotate180(w, h, path.c_str(), c) == 0) return 0;
    FILE* in = _wfopen(path.c_str(), u"rb");
    if (!in) {
        DebugPrintA("Open RawFile = FALSE");
        return 0;
    }
    const int32_t W = static_cast<int32_t>(m_outWidth), H = static_cast<int32_t>(m_outLength);
    DebugPrintA("nOutHeight = %d, nOutWidth = %d, nReportHeight = %d, nReportWidth = %d", h, w, H, W);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(W) * H * c]);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t(w) * c]);
    if (!out || !row) {
        std::fclose(in);
        DebugPrintA("pDst == NULL");
        return 0;
    }
    std::memset(out.get(), 0xFF, size_t(W) * H * c);
    for (int32_t y = 0; y < std::min(h, H); ++y) {
        // Reads the full source row even when only part of it is copied, so the next read starts
        // on a row boundary. A file that ends early leaves the remaining rows white.
        if (std::fread(row.get(), 1, size_t(w) * c, in) != size_t(w) * c) break;
        std::memcpy(out.get() + size_t(y) * W * c, row.get(), size_t(std::min(w, W)) * c);
    }
    std::fclose(in);
    DeleteFileW(path.c_str());
    deliverFittedPage(out.get(), c);
    DebugPrintA("FitData_Ambit()-------->");
    return 1;
}

// Takes ownership of the pixels; rotation works in that buffer, and FitData replaces it when the
// size differs. Returns 0 only if the page did not reach the requested size.
int32_t CTScanner::FitData_LumasA3(std::unique_ptr<uint8_t[]> buffer, int32_t w, int32_t h, int32_t c)
{
    DebugPrintA("FitData_LumasA3()<--------");
    const bool back = m_nScanSrc == 3 && m_nCurIndex % 2 == 1;
    const int32_t W = static_cast<int32_t>(m_outWidth), H = static_cast<int32_t>(m_outLength);
    DebugPrintA("bBack = %d, g_bBackRotation = %d, nDstWidth=%d,nDstHeight=%d, nWidth=%d, nHeight=%d ", back ? 1 : 0,
                g_bBackRotation ? 1 : 0, W, H, w, h);
    if (back && g_bBackRotation) Rotate180(w, h, buffer.get(), c);
    bool centre = false;
    if (m_icolorMode != 3 && !g_bHorizontal && W < H && h < w) {
        // A landscape image of a portrait page is turned upright; the turned image is h wide and w high.
        bool turned = false;
        if (m_nScanSrc != 0) {
            if (back) RotateRight90(w, h, buffer.get(), c);
            else RotateLeft90(w, h, buffer.get(), c);
            turned = true;
        } else if (g_nScanCustom == 0) {
            RotateRight90(w, h, buffer.get(), c);
            DebugPrintA("m_nScanSrc == SCANSRC_FLATBED............");
            centre = true;
            turned = true;
        }
        // The buffer now holds the turned image, so the sizes must follow before FitData works out
        // its row lengths.
        if (turned) std::swap(w, h);
    }
    FitData(w, h, buffer, c, W, H, centre);
    if (w != W || h != H) {
        DebugPrintA("pDst == NULL");
        return 0;
    }
    deliverFittedPage(buffer.get(), c);
    DebugPrintA("FitData_LumasA3()-------->");
    return 1;
}

// Finishes a page of exactly m_outWidth by m_outLength pixels with c bytes each, in place, and
// puts it into the pool. The caller keeps the buffer.
void CTScanner::deliverFittedPage(uint8_t* page, int32_t c)
{
    const int32_t W = static_cast<int32_t>(m_outWidth), H = static_cast<int32_t>(m_outLength);
    uint32_t size = static_cast<uint32_t>(size_t(W) * H * c);
    DebugPrintA("ImgSharp()<--------");
    if (m_sharpLen.left || m_sharpLen.right || m_sharpLen.top || m_sharpLen.bottom) {
        // Margins are counted in pixels: the rows' own pixel size.
        ST_IMG img{H, W * c, W, 8 * c, 0, m_nResolution};
        ImgSharp(img, page, m_sharpLen, 0, H);
    }
    DebugPrintA("ImgSharp()-------->");
    DebugPrintA("Adjust_InLLD()<--------");
    if (m_icolorMode != 3 && m_enableImageProcess == 1) {
        ST_IMG img{H, W * c, W, m_icolorMode == 2 ? 24 : 8, 0, m_nResolution};
        Adjust_InLLD(m_adjust, m_icolorMode, &img, page, m_adjustParam);
        // The line length is read back from img after the adjustment, because in mode 0 the
        // adjusted rows no longer take W * c bytes.
        if (m_icolorMode == 0) size = static_cast<uint32_t>(H * img.iLineBytes);
    }
    DebugPrintA("Adjust_InLLD()-------->");
    uint32_t put = 0;
    m_DataPoolToTwain.Put(page, size, &put);
}
