// The push-scan job on its scan thread.
#include "scan_utility.h"

#include <memory>
#include <string>

#include "base/debug.h"
#include "base/format.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace scanrelay {

namespace {

// Room kept free on the volumes beside the page itself.
constexpr uint64_t kDiskReserve = 314572800;  // 300 MiB
constexpr SIZE_T kScanThreadStack = 0x200000;
// The scanner's answers to the next-sheet question that the job reads.
constexpr int kNextSheetNotYet = 13;
constexpr int kStartManualDuplexWait = 24;  // ScanLink_STATUS_startMannalDuplexWait
// These two answers from closing the scanner replace the job's status in Scan, even after a
// successful page loop.
constexpr int kCloseAborted = 30;           // ScanLink_ERROR_ABORT
constexpr int kCloseUnconnected = 12;       // ScanLink_STATUS_UNCONNECT

bool folderExists(LPCWSTR folder)
{
    DWORD attributes = GetFileAttributesW(folder);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Carries two pointers through the single thread parameter. StartScanThread allocates it and
// ScanThreadProc frees it.
struct ThreadStart {
    CScanUtility* utility;
    TransferContext* context;
};

}  // namespace

// Gives 128 KiB, 256 KiB or 1 MiB; every resolution not named here, 600 among them, gets the
// largest band.
size_t BandSize(int resolution)
{
    if (resolution == 75 || resolution == 150) return 0x20000;
    if (resolution == 200 || resolution == 300) return 0x40000;
    return 0x100000;
}

// Returns 1 when there is room and 0 when there isn't. If the folder's volume can't be queried it
// also returns 1, so an unknown figure doesn't stop a job.
int CheckDiskFree(int lines, LPCWSTR folder, int colourMode, int pixelsPerLine)
{
    OutputDebugStringW(u"CheckDiskFree===>Enter");
    int bits = colourMode == 0 ? 1 : colourMode == 1 ? 8 : 24;
    // Rows are rounded up to whole bytes, and the page counts twice. At 2480 pixels, 3507 lines
    // and colour, a row is 7440 bytes, the page 26092080, and the need 52184160 + 314572800 =
    // 366756960 bytes. Negative sizes are clamped first, since they would turn into huge unsigned
    // numbers.
    uint64_t need = uint64_t(std::max(lines, 0)) * ((uint64_t(std::max(pixelsPerLine, 0)) * bits + 7) / 8) * 2 +
                    kDiskReserve;
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    // The first three characters are the drive's root, such as "C:\".
    std::u16string drive = std::u16string(windows).substr(0, 3);
    ULARGE_INTEGER freeWindows{}, freeFolder{};
    bool windowsKnown = GetDiskFreeSpaceExW(drive.c_str(), nullptr, nullptr, &freeWindows);
    if (!GetDiskFreeSpaceExW(folder, nullptr, nullptr, &freeFolder)) return 1;
    // A volume whose figure was had must hold more than the need; an empty volume holds nothing.
    if ((windowsKnown && freeWindows.QuadPart <= need) || freeFolder.QuadPart <= need) {
        OutputDebugStringW(u"memory full, return false!");
        return 0;
    }
    return 1;
}

// The thread works on this object and its scanner, so it must have ended before either goes away.
// terminate_ is looked at between bands and pages, so the wait lasts at least until the current
// call returns. Destroying the object from the scan thread itself would wait forever.
CScanUtility::~CScanUtility()
{
    OutputDebugStringW(u"~CScanUtility");
    if (running_ && thread_) {
        running_ = false;
        terminate_ = true;
        WaitForSingleObject(thread_, INFINITE);
    }
    if (thread_) CloseHandle(thread_);
    thread_ = nullptr;
    scanner_.Close();
    scanner_.Unbind();
}

// Returns once the thread is created, not when the scan is done. The thread keeps the bare context
// pointer.
bool CScanUtility::StartScanThread(TransferContext* context)
{
    terminate_ = false;
    auto* start = new ThreadStart{this, context};
    DWORD id = 0;
    thread_ = CreateThread(nullptr, kScanThreadStack, ScanThreadProc, start, 0, &id);
    if (!thread_) {
        // No thread took the block over, so it is still owned here.
        delete start;
        OutputDebugStringW(u"Create Scan thread fail");
        return false;
    }
    running_ = true;
    return true;
}

// Returns at once when no thread was started. The handle stays open for the destructor.
void CScanUtility::WaitScanThread()
{
    if (thread_) WaitForSingleObject(thread_, INFINITE);
}

DWORD CScanUtility::ScanThreadProc(LPVOID parameter)
{
    // Takes ownership, so the block is freed however the scan ends.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    OutputDebugStringW(u"begin Scan thread");
    start->utility->Scan(start->context);
    // Sent after Scan has returned on any path, a failed open included. The context is read here
    // once more, so it must not be released on the earlier end-of-transfer message.
    if (start->context && start->context->scan.callback)
        start->utility->send(start->context->scan.callback, TRANSFER_MSG_THREAD_END);
    start.reset();
    OutputDebugStringW(u"ScanThreadProc end");
    return 0;
}

// Given to the scanner by SetCallBack together with the object as receiver. It records the latest
// event in eventState_, which manualDuplex reads to learn how the wait for the turned sheets
// ended.
int CScanUtility::myScanCallBack(void* receiver, int32_t event, int32_t, unsigned char*)
{
    auto* utility = static_cast<CScanUtility*>(receiver);
    if (!utility) return 0;
    switch (event) {
    case eScnrNotify_startjob: utility->eventState_ = kEventJobStarted; break;
    case eScnrNotify_startpage: utility->eventState_ = kEventPageStarted; break;
    case eScnrNotify_startMannalDuplexWait:
        OutputDebugStringW(u"myScanCallBack: eScnrNotify_startMannalDuplexWait");
        // Cleared for each wait, so an earlier turn can't vouch for this one.
        utility->duplexTurned_ = false;
        utility->eventState_ = kEventDuplexWaitStarted;
        break;
    case eScnrNotify_endMannalDuplexWait:
    case eScnrNotify_endjob:
    case eScnrNotify_abort:
        OutputDebugStringW(event == eScnrNotify_endMannalDuplexWait ? u"myScanCallBack: eScnrNotify_endMannalDuplexWait"
                           : event == eScnrNotify_endjob            ? u"myScanCallBack: eScnrNotify_endjob"
                                                                    : u"myScanCallBack: eScnrNotify_abort");
        // Kept apart from eventState_ because the next page start overwrites that state and the
        // turn would be forgotten.
        if (event == eScnrNotify_endMannalDuplexWait) utility->duplexTurned_ = true;
        utility->eventState_ = event == eScnrNotify_endMannalDuplexWait ? kEventDuplexWaitEnded : kEventJobEnded;
        // Runs for an ended job and an abort as well as for the turn, so the wait doesn't outlive
        // the job.
        if (utility->duplexClose_) utility->duplexClose_();
        break;
    default: break;
    }
    return 0;
}

// A missing callback answers 0, which callers take as "go on". With a callback, its answer comes
// back and can stop the job.
int CScanUtility::send(CTransferCallback* callback, int32_t code, int32_t value1, int32_t value2, int32_t status)
{
    TransferMessage message{code, value1, value2, status};
    return callback ? callback->TransferCallback(nullptr, &message) : 0;
}

// Runs one whole job: open, set parameters, check room and folder, read pages, close, report. A
// failed open sends its status and returns at once; from the parameters on, every outcome passes
// through the common ending, and the result is the callback's answer to the end-of-transfer
// message.
int CScanUtility::Scan(TransferContext* context)
{
    OutputDebugStringW(u"Start Scan thread scan");
    frontCount_ = 0;
    if (!context) {
        OutputDebugStringW(u"CScanUtility::Scan false1");
        return kStatusNoContext;
    }
    CTransferCallback* callback = context->scan.callback;
    int status = scanner_.DevMon_Open(context->devicePath, context->openFlag, context->pushScan);
    if (status != 0) {
        OutputDebugStringW(u"Scanner open fail");
        send(callback, TRANSFER_MSG_STATUS, 0, 0, status);
        return status;
    }
    // Has to precede the page loop, whose duplex handling depends on the events recorded by this
    // callback.
    scanner_.SetCallBack(myScanCallBack, this);
    scanner_.SetBackRotation(context->scan.backSide);
    if (!scanner_.bound() || !scanner_.opened()) {
        OutputDebugStringW(u"Scanner start scan fail");
        send(callback, TRANSFER_MSG_STATUS, 0, 0, kStatusNotOpened);
        return kStatusNotOpened;
    }
    // A parameter failure ends like every other failure: stopped, closed, shown once, end of transfer.
    status = scanner_.SetScanParameterEx(context->scan);
    if (status == 0) {
        const ScanParameters& scan = context->scan;
        // The product is formed in 64 bits before dividing: 14031 units at 600 dpi give 7015
        // lines.
        int lines = static_cast<int>(int64_t(scan.height) * scan.resolutionY / 1200);
        int pixels = static_cast<int>(int64_t(scan.width) * scan.resolutionX / 1200);
        // Checked before any page is announced; pageLoop repeats the check per page because saved
        // pages use up room.
        if (!CheckDiskFree(lines, context->saveFolder, scan.colourMode, pixels))
            status = kStatusDiskFull;
        else if (!folderExists(context->saveFolder))
            status = kStatusFolderMissing;
        else
            status = pageLoop(context);
    }
    OutputDebugStringW(ps::format(u"CScanUtility::Scan() nRet:%d", status).c_str());
    // Only a failed job is stopped; a finished one is just closed.
    if (status != 0) scanner_.Stop();
    int closed = scanner_.Close();
    if (closed == kCloseAborted || closed == kCloseUnconnected) status = closed;
    bool errorSent = false;
    if (status != 0) {
        OutputDebugStringW(u"first popup error message, then abort scan task");
        send(callback, TRANSFER_MSG_STATUS, 0, 0, status);
        errorSent = true;
    }
    // Sent after failures too, so the receiver can always finish up. Its own failure is shown only
    // when no error was shown before, which keeps it to one message per job.
    int result = send(callback, TRANSFER_MSG_END_OF_TRANSFER, 0, 0, status);
    if (result != 0 && !errorSent) {
        OutputDebugStringW(u"TRANSFER_MSG_END_OF_TRANSFER fail");
        send(callback, TRANSFER_MSG_STATUS, 0, 0, result);
    }
    return result;
}

// For each page the callback sees a new-page message, a request for a stream, the band messages
// and an end-of-stream message, in that order. Any nonzero answer ends the job with that status.
int CScanUtility::pageLoop(TransferContext* context)
{
    CTransferCallback* callback = context->scan.callback;
    const ScanParameters& scan = context->scan;
    size_t bandSize = BandSize(scan.resolutionX);
    // The band lives on the heap: a sanitizer's stack redzones would not leave room for it on the stack.
    std::vector<BYTE> band(bandSize);
    int pages = 0;
    for (;;) {
        int status = send(callback, TRANSFER_MSG_NEW_PAGE);
        if (status != 0) {
            OutputDebugStringW(u"New page error");
            return status;
        }
        if (terminate_) {
            OutputDebugStringW(u"Scan thread is terminated");
            return kStatusCancelled;
        }
        if (!folderExists(context->saveFolder)) return kStatusFolderMissing;
        int lines = static_cast<int>(int64_t(scan.height) * scan.resolutionY / 1200);
        int pixels = static_cast<int>(int64_t(scan.width) * scan.resolutionX / 1200);
        if (!CheckDiskFree(lines, context->saveFolder, scan.colourMode, pixels)) return kStatusDiskFull;
        IStream* stream = nullptr;
        // Without a callback there is nowhere to write, so the job ends here although send treats
        // a missing callback as success.
        status = callback ? callback->GetDataStream(nullptr, &stream) : kStatusNoStream;
        if (status != 0 || !stream) {
            OutputDebugStringW(u"new stream fail");
            return status != 0 ? status : kStatusNoStream;
        }
        status = readPage(context, stream, band, bandSize);
        if (status != 0) return status;
        ++pages;
        OutputDebugStringW(ps::format(u"page scanned %d", pages).c_str());
        status = send(callback, TRANSFER_MSG_END_OF_STREAM);
        if (status != 0) {
            OutputDebugStringW(u"TRANSFER_MSG_END_OF_STREAM fail");
            return status;
        }
        // False ends the job; status is 0 after a normal last page and otherwise the scanner's
        // error.
        if (!nextSheet(context, pages, status)) return status;
    }
}

// Writes the bitmap header and then appends bands until the scanner reports the page complete.
// Returns 0 only for a whole page.
int CScanUtility::readPage(TransferContext* context, IStream* stream, std::vector<BYTE>& band, size_t bandSize)
{
    CTransferCallback* callback = context->scan.callback;
    std::vector<BYTE> header;
    scanner_.BmpHeader(header);
    ULONG written = 0;
    if (FAILED(stream->Write(header.data(), static_cast<ULONG>(header.size()), &written)) || written != header.size())
        return kStatusNoStream;
    int64_t pageBytes = 0;
    for (;;) {
        DWORD bytes = 0;
        int percent = 0;
        int status = scanner_.ReadBand(band.data(), bandSize, bytes, percent);
        // The normal way out, so it must be tested before the general nonzero check. Bytes
        // delivered together with this status are not written.
        if (status == kStatusPageComplete) return 0;
        if (status != 0) {
            OutputDebugStringW(ps::format(u"Scan thread fail: %d", status).c_str());
            return status;
        }
        if (terminate_) {
            OutputDebugStringW(u"Scan thread is terminate2");
            return kStatusCancelled;
        }
        // A band that cannot be appended would leave a short page reported as whole.
        LARGE_INTEGER zero{};
        // Seeking to the end each time makes the write independent of where the stream was left
        // after the previous status message.
        if (FAILED(stream->Seek(zero, STREAM_SEEK_END, nullptr)) || FAILED(stream->Write(band.data(), bytes, &written)) ||
            written != bytes)
            return kStatusNoStream;
        pageBytes += bytes;
        // Doubles as the cancel check: the receiver gets the percentage and the bytes so far, and
        // its answer decides whether reading continues.
        status = send(callback, TRANSFER_MSG_STATUS, percent, static_cast<int32_t>(pageBytes), 0);
        if (status == kStatusCancelled) {
            OutputDebugStringW(u"Scan thread is cancel");
            return kStatusCancelled;
        }
        if (status != 0) {
            OutputDebugStringW(u"Scan thread fail3");
            return status;
        }
    }
}

// True means another page follows. False ends the job with status, which stays 0 unless platform
// C's scanner answers with an error.
bool CScanUtility::nextSheet(TransferContext* context, int pages, int& status)
{
    status = 0;
    if (flags_.platformC) {
        if (context->iMultiplePushType == 0) return false;
        for (;;) {
            // Asked on every round, so that closing the progress display ends the polling; the job
            // then counts as finished, with status 0.
            if (progressGone_ && progressGone_()) {
                scanner_.Stop();
                return false;
            }
            int answer = scanner_.GetNextPushStatus();
            if (answer == kNextSheetNotYet) {
                // Waits half a second between questions while the scanner answers "not yet"; 0
                // brings the next page and any other answer becomes the job's status.
                Sleep(500);
                continue;
            }
            if (answer == 0) return true;
            status = answer;
            return false;
        }
    }
    if (flags_.platformN) {
        OutputDebugStringW(u"PlatformN!");
        // Platform N stops after one page in single mode and otherwise continues like the
        // remaining platforms, which ask the scanner whatever the page mode.
        if (context->iMultiplePushType == 0) return false;
        OutputDebugStringW(u"PlatformN:: multi-mode!");
    }
    return manualDuplex(context, pages, status);
}

// Asks the scanner once, without polling. Answers other than 0 and the duplex wait end the job
// normally, with status 0.
bool CScanUtility::manualDuplex(TransferContext* context, int pages, int& status)
{
    status = 0;
    if (progressGone_ && progressGone_()) {
        scanner_.Stop();
        return false;
    }
    int answer = scanner_.GetNextPushStatus();
    if (answer == 0) {
        OutputDebugStringW(u"next page.");
        return true;
    }
    if (answer == kStartManualDuplexWait) {
        OutputDebugStringW(u"iStatus == ScanLink_STATUS_startMannalDuplexWait");
        // The state is read right after these messages, so the receiver has to hold this one until
        // the wait for the turn is over.
        send(context->scan.callback, TRANSFER_MSG_SHOW_DUPLEX);
        send(context->scan.callback, TRANSFER_MSG_STATUS, 0, 0, 0);
        OutputDebugStringW(u"End ManualDuplex Dlg");
        // The backs may already have begun: a page start after the turn still means the next page.
        const int state = eventState_;
        if (state == kEventDuplexWaitEnded || (state == kEventPageStarted && duplexTurned_)) {
            // The pages so far are the fronts: after three fronts this is 3, and Scan sets it back
            // to 0 for the next job.
            frontCount_ = pages;
            OutputDebugStringW(u"next page.");
            return true;
        }
    }
    OutputDebugStringW(u"no page.");
    return false;
}

}  // namespace scanrelay
