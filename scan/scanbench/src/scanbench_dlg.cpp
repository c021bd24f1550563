// ScanBench's main dialog and transfer loop.
#include "scanbench_dlg.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "after_scan.h"
#include "blank_page.h"
#include "common/family_ini.h"
#include "debug_line.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/mapping.h"
#include "fs/special_folders.h"
#include "memory/global_memory.h"
#include "language.h"
#include "profile/profile.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "ui/images.h"

namespace scanbench {
namespace {

// Acts as the TWAIN application behind a hidden dialog: it opens the source, receives pages in
// memory blocks, saves them and starts the after-scan work. DSMCallback sends the source's
// messages to the window, where DoTwainEvent handles them; a ready message runs TransferImage,
// which fetches each page through GetImage or GetImageForOCR, and both rely on ReceivePage. The
// settings, the output path and the file list are shared by these steps, and m_lastMemXferCode
// carries the outcome of a page to the code that saves it. The callback reaches the dialog through
// this pointer.
CScanBenchDlg* g_mainDialog = nullptr;

template <size_t N>
std::u16string textOf(const char16_t (&text)[N])
{
    size_t length = 0;
    while (length < N && text[length]) ++length;
    return {text, length};
}

}  // namespace

// The low half is the signed whole part and the high half counts 65536ths: 0x8000012C gives 300 +
// 0.5 = 300.5. The fraction is added for negative values too, so 0x8000FFFF gives -0.5.
float FIX32ToFloat(uint32_t fix)
{
    const auto whole = static_cast<int16_t>(fix & 0xFFFF);
    const auto frac = static_cast<uint16_t>(fix >> 16);
    return static_cast<float>(whole) + static_cast<float>(frac) / 65536.0f;
}

std::u16string saveSettingsPath(std::u16string_view appData, std::u16string_view settingPath)
{
    std::u16string path(appData);
    path += settingPath;   // it carries its own backslashes
    path += u"imgSaveSettings.dat";
    return path;
}

void GetSaveSettingsPath(WCHAR* buffer, size_t size)
{
    WCHAR appData[260] = {}, ini[260], folder[260], settingPath[260];
    // If the folder cannot be found or created, the path simply starts with the setting path.
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData) != 0) appData[0] = u'\0';
    common::GetIniFilePath(ini, 7);
    if (!GetPrivateProfileStringW(u"TWAIN", u"Setting Folder", u"", folder, 260, ini))
        debugLine("Error: GetPrivateProfileString(Setting Folder) failed with 0x%x", static_cast<unsigned>(GetLastError()));
    if (!GetPrivateProfileStringW(u"TWAIN", u"Setting Path", u"", settingPath, 260, ini))
        debugLine("Error: GetPrivateProfileString(Setting Path) failed with 0x%x", static_cast<unsigned>(GetLastError()));
    std::u16string path = saveSettingsPath(appData, settingPath);
    // A size of 0 has no room for the terminator, and size - 1 would wrap to a huge count.
    if (size == 0) return;
    size_t count = std::min(path.size(), size - 1);
    path.copy(buffer, count);
    buffer[count] = u'\0';
    debugLine("%s", narrow(buffer).c_str());
}

// The message is sent, not posted, so the callback returns after DoTwainEvent has finished; for a
// ready message that covers the whole transfer. Without a dialog window the message is dropped.
TW_UINT16 DSMCallback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF)
{
    debugLine("MSG :%d", msg);
    Sleep(10);
    if (g_mainDialog && g_mainDialog->m_hWnd) ::SendMessageW(g_mainDialog->m_hWnd, WM_TWAIN_EVENT, msg, 0);
    return 0;
}

CScanBenchDlg::CScanBenchDlg(const char* sourceName, bool idCardWithoutProcessing, CWnd* parent)
    : CDialog(IDD_SCANBENCH_DIALOG, parent), m_sourceName(sourceName ? sourceName : ""),
      m_idCardWithoutProcessing(idCardWithoutProcessing)
{
    m_hIcon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CScanBenchDlg::~CScanBenchDlg()
{
    // A callback that comes late then finds no dialog instead of a destroyed one.
    if (g_mainDialog == this) g_mainDialog = nullptr;
    if (m_duplexEvent) CloseHandle(m_duplexEvent);
    // The list is global and would otherwise keep its pages beyond the dialog's life.
    g_pageList.clear();
}

const afx::MessageMap* CScanBenchDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnMessage<&CScanBenchDlg::DoTwainEvent>(WM_TWAIN_EVENT),
        afx::OnMessage<&CScanBenchDlg::OnUpdateCaption>(WM_UPDATE_CAPTION),
    };
    // The map chains to CDialog's, which gets the messages not listed here. Both tables are static
    // because the caller receives a pointer to them.
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

void CScanBenchDlg::ShowMessage(UINT id)
{
    AfxMessageBox(id, MB_OK | (g_bRightToLeft ? MB_RTLREADING : 0));
}

// Start-up goes from the image saver through TWAIN and the source to the callback and the
// acquisition. A failing step shows its message and ends the dialog; since EndDialog merely marks
// it for closing, each of these branches must return as well.
BOOL CScanBenchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SendMessageW(m_hWnd, WM_SETICON, 1, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, 0, reinterpret_cast<LPARAM>(m_hIcon));
    std::u16string tag;
    GetLanguageIndex(tag);

    if (!m_imageSave.Init()) {
        ShowMessage(g_ocrLibraryFailed ? IDS_OCR_LIBRARY_FAILED : IDS_ENCODER_FAILED);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (!InitTwain(m_hWnd) || !SelectSource(m_sourceName.c_str())) {
        ShowMessage(IDS_OPEN_SOURCE_FAILED);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    OpenSource(nullptr);
    // Capability ids from 0x8000 up are defined by the source itself in TWAIN. The container is
    // movable global memory that the application allocates and frees, and it is unlocked before
    // the source gets it. Start-up goes on whether or not the value is accepted.
    TW_CAPABILITY cap{0x8123, TWON_ONEVALUE, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE))};
    if (auto* one = cap.hContainer ? static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer)) : nullptr) {
        *one = {TWTY_BOOL, 1};
        GlobalUnlock(cap.hContainer);
        SetCapability(cap);
    }
    if (cap.hContainer) GlobalFree(cap.hContainer);
    // Set before the callback is registered and the source enabled, because messages may arrive
    // from then on.
    g_mainDialog = this;
    // A source that refuses the callback, or cannot be enabled, would leave the hidden program waiting for ever.
    if (!RegisterCallback(DSMCallback, this) || !Acquire(1, TRUE)) {
        ShowMessage(IDS_OPEN_SOURCE_FAILED);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.flags = WPF_RESTORETOMAXIMIZED;
    // The window is never meant to be seen, but it must exist to receive the messages and to own
    // the source's windows.
    placement.showCmd = SW_HIDE;
    placement.rcNormalPosition = {-10000, -10000, -10000, -10000};
    ::SetWindowPlacement(m_hWnd, &placement);
    OnUpdateCaption();
    m_nBlankPages = 0;
    return TRUE;
}

// The base class is not called, so Enter hides the window and the modal loop goes on.
void CScanBenchDlg::OnOK() { ::ShowWindow(m_hWnd, SW_HIDE); }

// WM_CLOSE is posted so that DoTwainEvent, which calls this, can return before the dialog closes.
// It is posted even if closing the source failed.
BOOL CScanBenchDlg::CloseSource()
{
    BOOL closed = CTwain::CloseSource();
    ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return closed;
}

// Takes the same way into DoTwainEvent as DSMCallback and also waits until the message is handled.
void CScanBenchDlg::ProcessTwainMessage(const TwainEvent& event)
{
    ::SendMessageW(m_hWnd, WM_TWAIN_EVENT, event.TWMessage, 0);
}

// Despite the name, the page comes in memory-transfer blocks, as GetImage uses ReceivePage.
BOOL CScanBenchDlg::TransferNative(const TW_IMAGEINFO& info) { return GetImage(info); }

LRESULT CScanBenchDlg::OnUpdateCaption(WPARAM, LPARAM)
{
    // GetActiveWindow sees just this thread's windows; with none active the old caption stays.
    HWND active = ::GetActiveWindow();
    if (!active) return 0;
    WCHAR caption[260] = {};
    ::GetWindowTextW(active, caption, 260);
    ::SetWindowTextW(m_hWnd, caption);
    return 0;
}

// The layout setting matters only for cards that are processed; the merge without deskew takes the
// path alone.
void CScanBenchDlg::MergeCardSides()
{
    if (m_idCardWithoutProcessing) m_imageSave.IDCardMergewithoutDeskew(m_outputPath);
    else m_imageSave.IDCardMerge(m_outputPath, m_saveSettings.nIDCardLayout);
}

// Drives a batch from its messages. A merge or card series may span several ready messages;
// between them m_fileList stays filled, and this marks the series as open.
LRESULT CScanBenchDlg::DoTwainEvent(WPARAM message, LPARAM)
{
    switch (message) {
    case MSG_XFERREADY: {
        // A ready message that arrives during a running transfer is ignored, since a second
        // TransferImage would clear the pages and the event handle of the first.
        if (m_bInTransfer) return 0;
        m_nBlankPages = 0;
        // An open series keeps its settings, path and save type, so that later pages join the same
        // document. An ordinary scan reads them afresh each time.
        if ((!m_saveSettings.bMergeScan && !m_saveSettings.bIDCardScan) || m_fileList.empty()) {
            GetSaveSettings();
            m_imageSave.SetSaveType(m_outputPath);
            if (m_saveSettings.bIDCardScan) {
                // Card sides are saved as BMP first, so the type the user chose is put aside
                // before the cards' type is set.
                m_imageSave.m_nKeptSaveType = m_imageSave.SaveType();
                m_imageSave.ClearCards();
                m_imageSave.SetSaveTypeForCards(kSaveBmp);
            }
        }
        m_bInTransfer = TRUE;
        TransferImage();
        m_bInTransfer = FALSE;
        if (m_saveSettings.bMergeScan) {
            TW_UINT32 more = 0;
            if (GetCapabilityOneValue(0x8125, more)) debugLine("*** merge scan dialog return %d", static_cast<int>(more));
            else {
                debugLine("*** merge scan dialog. Failed to get");
                // A source that does not answer counts as having no more pages, so the document is
                // finished and not left open.
                more = 0;
            }
            // Returning here skips the clearing below, and the next ready message carries on with
            // the same document.
            if (more) return 0;
            // The document is ended before the after-scan work gets it.
            m_imageSave.EndSave(m_lastMemXferCode);
            if (!m_fileList.empty()) DoAfterScan();
        } else if (m_saveSettings.bIDCardScan) {
            TW_UINT32 more = 0;
            if (GetCapabilityOneValue(0x8126, more)) debugLine("*** idcard scan dialog return %d", static_cast<int>(more));
            else {
                debugLine("*** idcard scan dialog. Failed to get");
                more = 0;
            }
            if (more) return 0;
            if (!m_fileList.empty()) {
                // The sides must be merged into the output file before the after-scan work uses
                // it. EndSave is not called for cards, whose sides do not go through SavePage.
                MergeCardSides();
                DoAfterScan();
            }
            m_nBlankPages = 0;
            m_fileList.clear();
            // This branch returns by itself, so it does its own clearing, including the card count
            // for the next series.
            m_imageSave.m_nCardCount = 0;
            return 0;
        } else {
            int finished = m_imageSave.EndSave(m_lastMemXferCode);
            if (m_saveSettings.bSkipBlankPage && m_nBlankPages != 0) {
                debugLine("load rc file success!");
                CString format;
                format.LoadString(IDS_BLANK_PAGES);
                std::u16string text = format.str();
                size_t at = text.find(u"%d");
                // The number replaces the first "%d" as plain text, so a translation without it is
                // shown unchanged and is never used as a format.
                if (at != std::u16string::npos) text.replace(at, 2, ps::to_utf16(std::to_string(m_nBlankPages)));
                AfxMessageBox(text.c_str(), MB_OK | (g_bRightToLeft ? MB_RTLREADING : 0));
            }
            // A zero from EndSave, or a batch in which no file was listed, starts no after-scan
            // work.
            if (!m_fileList.empty() && finished) DoAfterScan();
        }
        m_nBlankPages = 0;
        m_fileList.clear();
        return 0;
    }
    case MSG_CLOSEDSREQ:
        if (ShouldCloseSource()) {
            m_nBlankPages = 0;
            CloseSource();
        }
        return 0;
    // Finishes a merge or card series that was left open because more pages were expected. After
    // an ordinary scan the list is already empty, so the after-scan work does not run twice.
    case MSG_CLOSEDSOK:
        debugLine("DoTwainEvent::MSG_CLOSEDSOK");
        m_nBlankPages = 0;
        m_bInTransfer = FALSE;
        if (!m_saveSettings.bIDCardScan) m_imageSave.EndSave(m_lastMemXferCode);
        if (!m_fileList.empty()) {
            debugLine("file name is not empty");
            if (m_saveSettings.bIDCardScan) MergeCardSides();
            DoAfterScan();
        }
        m_imageSave.m_nCardCount = 0;
        m_fileList.clear();
        return 0;
    default: return 0;
    }
}

void CScanBenchDlg::TransferImage()
{
    // Pages a batch before kept (the after-scan work did not run for it) are released with their files.
    g_pageList.clear();
    // Decided once for the batch, so all its pages take the same receiver in the loop below.
    g_interleavedOffice = m_saveSettings.bInterleavePages && m_saveSettings.bInterleaveEnable && g_officeFormat;
    // The old handle is dropped so that this batch looks for the duplex event anew.
    if (m_duplexEvent) CloseHandle(m_duplexEvent);
    m_duplexEvent = nullptr;
    BOOL pending = TRUE;
    while (pending) {
        TW_IMAGEINFO info{};
        if (!GetImageInfo(info)) {
            // Asking again would repeat for ever: the pending transfers are reset and the batch ends.
            ResetXfers();
            break;
        }
        m_ImageInfo = info;
        bool stop = false;
        // A skipped image is still ended with EndXfer, which tells whether another one waits; any
        // other answer resets the pending ones.
        switch (ShouldTransfer(info)) {
        case kTransfer: pending = g_interleavedOffice ? GetImageForOCR(info) : TransferNative(info); break;
        case kSkipImage: pending = EndXfer(); break;
        default:
            ResetXfers();
            stop = true;
            break;
        }
        // The break in the switch leaves just the switch, so this flag is what ends the loop.
        if (stop) break;
        if (!m_duplexEvent) {
            // The event's existence shows that the stack was turned. The page count at that moment
            // becomes the number of fronts, and because the handle is kept, later pages do not
            // overwrite it.
            m_duplexEvent = OpenEventW(SYNCHRONIZE, FALSE, u"Global\\manual_duplex");
            if (m_duplexEvent) {
                debugLine("CScanBenchDlg::TransferImage, hEvent not NULL");
                m_imageSave.SetFrontsCount(m_imageSave.PageCounter());
            }
        }
        // BMP, PNG and JPEG write a file for each page, so the settings are read again for the
        // next page's path. TIFF and the types above it keep their path.
        if (m_imageSave.SaveType() <= kSaveJpeg) GetSaveSettings();
    }
}

// Answers FALSE so that callers can return it directly, which also ends the loop in TransferImage.
BOOL CScanBenchDlg::DropPage(CMappedImage& page)
{
    ResetXfers();
    page.Release();
    return FALSE;
}

// True means that the transfer has come to an end, not that the page is good: failure and cancel
// answer true too, and the callers look at m_lastMemXferCode. On false the page is already
// released.
bool CScanBenchDlg::ReceivePage(const TW_IMAGEINFO& info, CMappedImage& page, bool withLines)
{
    // A side of 0 or less (TWAIN allows a length of -1) gives no room for the page: it is refused.
    const uint64_t stride = (uint64_t(info.BitsPerPixel > 0 ? info.BitsPerPixel : 0) * uint64_t(info.ImageWidth > 0 ? info.ImageWidth : 0) + 31) / 32 * 4;
    // Rows are padded to 4 bytes: 2481 pixels of 24 bits are 59544 bits, so the stride is 7444
    // bytes, and 3508 rows take 26113552 bytes plus the headroom. The 64-bit sum lets the test
    // below refuse sizes that the DWORD parameter would cut.
    const uint64_t size = stride * uint64_t(info.ImageLength > 0 ? info.ImageLength : 0) + kMappingHeadroom;
    if (info.ImageWidth <= 0 || info.ImageLength <= 0 || info.BitsPerPixel <= 0 || size > 0xFFFFFFFFull ||
        !page.CreateMapping(static_cast<DWORD>(size)))
        return DropPage(page);

    TW_SETUPMEMXFER setup{};
    if (!CallDSMEntry(&m_AppId, &m_Source, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup)) {
        debugLine("the ds donot support MEMXFER");
        m_returnCode = TWRC_FAILURE;
        page.Release();
        return false;
    }
    const uint32_t bufferSize = std::min<uint32_t>(setup.MaxBufSize, kMaxTransferBuffer);
    // A refused allocation becomes an ordinary failure instead of an exception, and a size of 0
    // still gets a valid pointer.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferSize ? bufferSize : 1]);
    if (!buffer) {
        m_returnCode = TWRC_FAILURE;
        page.Release();
        return false;
    }
    if (withLines)
        debugLine("GetImage11: the bAutoCrop=TRUE: clipwidth=%d, clipheight=%d,  info.BitsPerPixel=%d",
                  m_saveSettings.nClipWidth, m_saveSettings.nClipHeight, info.BitsPerPixel);

    uint64_t offset = 0;
    TW_UINT32 lastBytesPerRow = 0;
    // The code left by the setup request lets the first round in. The last block arrives together
    // with TWRC_XFERDONE, so it is still copied before this condition ends the loop.
    while (m_returnCode == TWRC_SUCCESS) {
        TW_IMAGEMEMXFER xfer{};
        xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, bufferSize, buffer.get()};
        CallDSMEntry(&m_AppId, &m_Source, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        if (m_returnCode != TWRC_SUCCESS && m_returnCode != TWRC_XFERDONE) break;
        // The factors are multiplied in 64 bits, so a huge row count cannot wrap to a small size
        // and pass the checks.
        const uint64_t bytes = uint64_t{xfer.BytesPerRow} * xfer.Rows;
        // A block the buffer cannot hold, or one past the page's end, fails the page.
        if (bytes > bufferSize || offset + bytes > page.size()) {
            debugLine("APP::GetImage : block of %llu bytes refused", static_cast<unsigned long long>(bytes));
            return DropPage(page);
        }
        // A block without rows is passed over, as there is no range to map.
        if (bytes) {
            void* data = nullptr;
            // Just the block's range is mapped, which keeps large pages out of the address space.
            // The two pointers may differ, because Windows starts views at multiples of its
            // allocation granularity; the view is the one to unmap.
            void* view = page.GetDataHandle(static_cast<DWORD>(offset), static_cast<DWORD>(bytes), &data);
            if (!view) return DropPage(page);
            std::memcpy(data, buffer.get(), bytes);
            UnmapViewOfFile(view);
        }
        offset += bytes;
        lastBytesPerRow = xfer.BytesPerRow;
    }
    // Kept apart because later TWAIN calls change m_returnCode, while GetImage and EndSave still
    // need this page's outcome.
    m_lastMemXferCode = m_returnCode;
    if (withLines)
        debugLine("GetImage12: info.ImageWidth= %d, info.ImageLength=%d, ImgMemXfer.BytesPerRow=%d", info.ImageWidth,
                  info.ImageLength, static_cast<int>(lastBytesPerRow));
    uint32_t resolution = 0;
    // The structure holds the whole part first, which puts it in the low half as FIX32ToFloat
    // expects. The resolution is then cut to an integer, 300.5 to 300.
    std::memcpy(&resolution, &info.XResolution, sizeof resolution);
    page.SetImageInfo(info.ImageWidth, info.ImageLength, info.BitsPerPixel, static_cast<int>(lastBytesPerRow),
                      static_cast<int>(FIX32ToFloat(resolution)));
    return true;
}

// An empty folder counts as missing. The notice is posted to the enabled popup the dialog owns, or
// to the dialog itself without one, and is not waited for.
bool CScanBenchDlg::SaveFolderMissing()
{
    const std::u16string folder = textOf(m_saveSettings.szSaveFolder);
    if (!folder.empty() && PathFileExistsW(folder.c_str())) return false;
    ::PostMessageW(::GetWindow(m_hWnd, GW_ENABLEDPOPUP), WM_SAVE_FOLDER_MISSING, 10, 0);
    return true;
}

// Answers whether another image waits, which TransferImage uses as its loop condition.
BOOL CScanBenchDlg::GetImage(const TW_IMAGEINFO& info)
{
    debugLine("GetImage11: info.ImageWidth= %d, info.ImageLength=%d", info.ImageWidth, info.ImageLength);
    CMappedImage page;
    if (!ReceivePage(info, page, true)) return FALSE;
    if (SaveFolderMissing()) {
        page.Release();
        return FALSE;
    }
    debugLine(m_saveSettings.bMergeScan ? "*** bMergeScan = TRUE in GetImage()" : "*** bMergeScan = FALSE in GetImage()");
    switch (m_lastMemXferCode) {
    case TWRC_FAILURE:
    case TWRC_CANCEL:
        // With the count at 0, DoTwainEvent shows no blank-page message for a batch that was
        // broken off.
        m_nBlankPages = 0;
        return DropPage(page);
    case TWRC_XFERDONE: {
        debugLine("GetImage: the skipblankpage: %d, the m_PageNum=%d", m_saveSettings.bSkipBlankPage,
                  m_imageSave.PageCounter());
        // A blank page is counted but neither saved nor listed; the break still leads to EndXfer,
        // so the next page follows.
        if (m_saveSettings.bSkipBlankPage && scanbench::IsBlankPage(page)) {
            ++m_nBlankPages;
            debugLine("GetImage: the current page is blank, current scan pages=%d", m_imageSave.PageCounter());
            break;
        }
        debugLine("GetImage: the current page is not blank, current scan pages=%d", m_imageSave.PageCounter());
        debugLine(m_saveSettings.bIDCardScan ? "*** bIDCardScan = TRUE in GetImage()" : "*** bIDCardScan = FALSE in GetImage()");
        // The crop size is read again once the page is here. The reload leaves m_outputPath alone,
        // so the page still goes to its batch's path.
        if (m_saveSettings.bAutoCrop) ReloadSaveSettings();
        else debugLine("*** bAutoCrop = FALSE in GetImage()");
        if (m_saveSettings.bIDCardScan) {
            if (m_idCardWithoutProcessing) m_imageSave.CreateIDCardFile(m_outputPath, page);
            else m_imageSave.AutoIDCardscanDeskew(m_outputPath, page);
            // The sides share one path, which is listed once; the filled list also tells
            // DoTwainEvent that a series is open.
            if (m_fileList.empty()) m_fileList.push_back(m_outputPath);
            break;
        }
        m_imageSave.SavePage(m_outputPath, page);
        // Checked after SavePage, which the counter follows: three JPEG pages give three entries,
        // while a three-page PDF is listed once, with its first page.
        if (m_imageSave.SaveType() <= kSaveJpeg || m_imageSave.PageCounter() == 1) m_fileList.push_back(m_outputPath);
        break;
    }
    default: break;
    }
    BOOL more = EndXfer();
    page.Release();
    return more;
}

// The page lives on the heap because it goes to g_pageList and stays there for the after-scan
// work, unlike in GetImage, which releases it. Blank pages are not looked for.
BOOL CScanBenchDlg::GetImageForOCR(const TW_IMAGEINFO& info)
{
    auto page = std::make_unique<CMappedImage>();
    if (!ReceivePage(info, *page, false)) return FALSE;
    if (SaveFolderMissing()) {
        g_pageList.push_back(std::move(page));
        return FALSE;
    }
    debugLine(m_saveSettings.bMergeScan ? "*** bMergeScan = TRUE in GetImage()" : "*** bMergeScan = FALSE in GetImage()");
    switch (m_lastMemXferCode) {
    case TWRC_FAILURE:
    case TWRC_CANCEL: ResetXfers(); break;
    case TWRC_XFERDONE:
        m_imageSave.SavePage(m_outputPath, *page);
        if (m_imageSave.PageCounter() == 1) m_fileList.push_back(m_outputPath);
        break;
    default: break;
    }
    g_pageList.push_back(std::move(page));
    return EndXfer();
}

// If the file cannot be opened, the earlier settings stay in force. A file that is too short still
// counts as read, with the missing fields zero.
BOOL CScanBenchDlg::ReadSaveSettings()
{
    WCHAR path[260];
    GetSaveSettingsPath(path, 260);
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead, &error)) {
        WCHAR text[1024] = {};
        error.GetErrorMessage(text, 1024);
        debugLine("Error: CFile.Open(%s) failed. %s", narrow(path).c_str(), narrow(text).c_str());
        return FALSE;
    }
    uint8_t bytes[kSaveSettingsSize];
    const UINT got = file.Read(bytes, kSaveSettingsSize);
    file.Close();
    m_saveSettings = readSaveSettings(std::span<const uint8_t>(bytes, got));
    return TRUE;
}

BOOL CScanBenchDlg::GetSaveSettings()
{
    // Cleared first, so a failed read leaves an empty path and not the one of an earlier batch.
    m_outputPath.clear();
    if (!ReadSaveSettings()) return FALSE;
    m_outputPath = outputPath(m_saveSettings);
    debugLine(m_saveSettings.bMergeScan ? "*** bMergeScan = TRUE in GetSaveSettings()"
                                        : "*** bMergeScan = FALSE in GetSaveSettings()");
    debugLine(m_saveSettings.bIDCardScan ? "*** bIDCardScan = TRUE in GetSaveSettings()"
                                         : "*** bIDCardScan = FALSE in GetSaveSettings()");
    return TRUE;
}

BOOL CScanBenchDlg::ReloadSaveSettings() { return ReadSaveSettings(); }

void CScanBenchDlg::DoAfterScan()
{
    // The namespace is needed: without it the name would find this method again.
    scanbench::DoAfterScan(AfterScanJob{m_saveSettings, m_fileList, m_outputPath, m_imageSave.SaveType()});
}

}  // namespace scanbench
