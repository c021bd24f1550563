// The manager's handling of the job's pages and messages.
#include "page_transfer.h"

#include "base/debug.h"
#include "base/format.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "memory/global_memory.h"
#include "document_merge.h"
#include "temp_folder.h"
#include "page_saver.h"
#include "scanner.h"

namespace scanrelay {

// Takes a scan job's messages and turns its pages into files. GetDataStream hands out a memory
// stream for a page, the end-of-stream message saves that page under a new name, and the
// end-of-transfer message merges the pages if needed and opens the result. The list of saved files
// links the two steps: it grows page by page, and a successful merge replaces it with the one
// document. Failures travel back through the message's status and the callback's return value.
int ErrorStringId(int status)
{
    switch (status) {
    case 3: return 8018;
    case 6: return 8023;
    case 7: return 8024;
    case 8: return 8026;
    case 12: return 8017;
    case 26:
    case kStatusDiskFull: return 8019;
    case 30: return 8032;
    case kStatusNoOutputFile: return 8021;
    case kStatusFolderMissing: return 8016;
    default: return 8017;
    }
}

CPageTransfer::CPageTransfer(const RelayFlags& flags, const PageTransferSettings& settings, const PushJob& job)
    : flags_(flags), settings_(settings), job_(job)
{
}

CPageTransfer::~CPageTransfer()
{
    // The stream was created with FALSE for delete-on-release, so releasing it leaves the memory
    // block behind and the block has to be freed separately, after the stream.
    if (stream_) stream_->Release();
    if (memory_) GlobalFree(memory_);
}

int CPageTransfer::GetDataStream(void*, IStream** stream)
{
    if (!stream) return kStatusNoStream;
    *stream = nullptr;
    // The last page's stream and memory go first, so a stream handed out earlier is invalid after
    // this call. On failure the caller's pointer stays null.
    if (stream_) stream_->Release();
    stream_ = nullptr;
    if (memory_) GlobalFree(memory_);
    memory_ = nullptr;
    if (CreateStreamOnHGlobal(nullptr, FALSE, &stream_) != S_OK) return kStatusNoStream;
    GetHGlobalFromStream(stream_, &memory_);
    *stream = stream_;
    return 0;
}

void CPageTransfer::ShowErrorMsg(int status)
{
    OutputDebugStringW(ps::format(u"ShowErrorMsg::ErrorCode:%d", status).c_str());
    OutputDebugStringW(u"Release Dialog 4");
    // Status 2 leaves a trace but opens no window.
    if (status == 2) return;
    if (status == 30) OutputDebugStringW(u"ScanLink_ERROR_ABORT");
    if (errorWindow) errorWindow(status, ErrorStringId(status));
}

// The common handling of a message. Only a status message can open the error window here; for the
// other codes the status is just returned, unless the user cancelled, which overrides it.
int CPageTransfer::stock(TransferMessage* message)
{
    switch (message->code) {
    case TRANSFER_MSG_STATUS:
        // 0, 1 and values from 200 up are not errors. Negative statuses lie below 200 and do open
        // the window.
        if (message->status != 0 && message->status != 1 && message->status < 200) {
            OutputDebugStringW(u"Release Dialog 1");
            ShowErrorMsg(message->status);
        }
        break;
    case TRANSFER_MSG_END_OF_STREAM: OutputDebugStringW(u"Release Dialog 2.2"); break;
    case TRANSFER_MSG_END_OF_TRANSFER:
        OutputDebugStringW(u"CTransferCallbackEx::TransferCallback TRANSFER_MSG_END_OF_TRANSFER");
        OutputDebugStringW(u"Release Dialog 3");
        break;
    // endOfPage takes a count of 0 or 1 as the job's first page, and nothing resets the count.
    case TRANSFER_MSG_NEW_PAGE: ++pages_; break;
    default: break;
    }
    return cancelled() ? kStatusCancelled : message->status;
}

int CPageTransfer::TransferCallback(void*, TransferMessage* message)
{
    if (!message) return kStatusNotPossible;
    switch (message->code) {
    case TRANSFER_MSG_END_OF_STREAM: return endOfPage(message);
    case TRANSFER_MSG_END_OF_TRANSFER: return endOfJob(message);
    case TRANSFER_MSG_THREAD_END: OutputDebugStringW(u"Exit utilty"); return stock(message);
    default: return stock(message);
    }
}

int CPageTransfer::endOfPage(TransferMessage* message)
{
    // A page that ends after a cancel is dropped without being named or saved.
    if (cancelled()) {
        OutputDebugStringW(u"is cancel");
        return 0;
    }
    PageFileType type = job_.saveType;
    std::u16string name;
    int status;
    // Checked for each page, because the folder can disappear while the job runs. A missing folder
    // gets its own status instead of the general one for an unusable output name.
    DWORD attributes = GetFileAttributesW(settings_.saveFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        status = kStatusFolderMissing;
    } else {
        status = GetFilePathForScanRelay(
            name, {settings_.saveFolder.c_str(), type, job_.source, fronts(), pages_ <= 1}, flags_, names_);
    }
    // Success is 1 here, not 0 as in most of the other calls.
    if (status != 1) {
        OutputDebugStringW(u"GetFilePathForScanRelay fail");
        message->status = status;
        return stock(message);
    }
    // For a merged job the naming call only tested the folder, so the empty file it reserved is
    // deleted below. PDF and OFD names don't use up a number on success, so with the counter at 0
    // every page can test number 000 again.
    if (merged()) {
        // The document is merged from temporary JPEG pages at the end of the job.
        DeleteFileW(name.c_str());
        WCHAR temporary[MAX_PATH] = {};
        const std::u16string folder = ProcessTempFolder();
        if (folder.empty()) {
            OutputDebugStringW(ps::format(u"GetTempPath error %d", static_cast<int>(GetLastError())).c_str());
            message->status = kStatusNotPossible;
            return stock(message);
        }
        // With 0 as the number Windows picks a unique name and creates the file, so two pages
        // can't share one.
        if (!GetTempFileNameW(folder.c_str(), u"Jpg", 0, temporary)) {
            OutputDebugStringW(ps::format(u"GetTempFileName error %d", static_cast<int>(GetLastError())).c_str());
            message->status = kStatusNotPossible;
            return stock(message);
        }
        name = temporary;
        type = PageFileType::Jpeg;
    }
    // A page that could not be written ends the job with the error window, like a page without a name.
    if (SaveScanPage(stream_, name.c_str(), type, job_.colourMode, job_.saveType) != 0) {
        message->status = kStatusNotPossible;
        return stock(message);
    }
    // Only saved pages enter the list, in order of arrival, and the merge relies on that order.
    m_lstScanFile.push_back(name);
    OutputDebugStringW(ps::format(u"now m_lstScanFile count:%d", static_cast<int>(m_lstScanFile.size())).c_str());
    return 0;
}

// Asked at the end of each page and again at the end of the job. Both answers must agree, so the
// job's type and mode must not change in between.
bool CPageTransfer::merged() const
{
    return job_.saveType == PageFileType::Ofd || (job_.multiPageMode && job_.saveType == PageFileType::Pdf);
}

int CPageTransfer::endOfJob(TransferMessage* message)
{
    // A cancelled job that already saved pages goes on: those pages are still merged or shown.
    if (cancelled() && m_lstScanFile.empty()) {
        OutputDebugStringW(u"is cancel,44444");
        return stock(message);
    }
    OutputDebugStringW(u"TRANSFER_MSG_END_OF_TRANSFER");
    if (merged()) {
        if (m_lstScanFile.empty()) {
            OutputDebugStringW(u"Exit utilty");
            return stock(message);
        }
        const MergeJob merge{settings_.saveFolder, job_, fronts()};
        const int result = job_.saveType == PageFileType::Pdf ? CreatePdfFromJpg(m_lstScanFile, merge, flags_, names_)
                                                               : CreateOfdFromJpg(m_lstScanFile, merge, flags_, names_);
        // A failed merge opens the window directly with string 8019, the one for a full disk, and
        // skips opening anything. The callback still returns 0.
        if (result != 0) {
            if (errorWindow) errorWindow(result, 8019);
            return 0;
        }
    }
    if (!m_lstScanFile.empty()) {
        OutputDebugStringW(u"Open Image\r\n");
        // The image opens only when the job left exactly one file, which is also the case after a
        // successful merge.
        if (settings_.autoOpenImage && m_lstScanFile.size() == 1) {
            OutputDebugStringW(m_lstScanFile.front().c_str());
            if (openImage) openImage(m_lstScanFile.front());
            OutputDebugStringW(u"Output Image end");
        }
        if (settings_.openFolder && openFolder) {
            const std::u16string& first = m_lstScanFile.front();
            // Keeps the final backslash: C:\Scans\a.jpg gives C:\Scans\.
            openFolder(first.substr(0, first.rfind(u'\\') + 1));
        }
    }
    OutputDebugStringW(u"Exit utilty");
    return stock(message);
}

}  // namespace scanrelay
