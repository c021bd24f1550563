// Document and page events: the job's and the page's state bits, the display list's job and pages,
// the job's temporary folder for kept pages, the page-pattern flag and the last half-filled N-up sheet.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "base/debug.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "dl_frame.h"
#include "doc_style.h"
#include "drv_log.h"
#include "entry_points.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "pdev.h"
#include "text_convert.h"

namespace driver {
namespace {

PDEV* pdevOf(SURFOBJ* pso) { return pso ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr; }

// The stress-test tool only measures the engine: every job entry point waits and reports success.
void stressPause() { std::this_thread::sleep_for(std::chrono::milliseconds(350)); }

constexpr int kFolderAttempts = 100;
constexpr char16_t kNoTempText[] =
    u"Cannot create temp file for current feature(s).\r\nPlease check your permission and free disk space. Error : 0x00001000";
constexpr char16_t kNoFolderText[] =
    u"Cannot create temp folder for current feature(s).\r\nPlease check your permission and free disk space. Error : 0x00001000";

bool keepsPages(const DrvPrivate& p) { return isBookletStyle(p) || p.wPrinterType != 0; }

std::u16string systemTempFolder()
{
    WCHAR buf[256]{};
    DWORD n = GetTempPathW(256, buf);
    if (n == 0 || n > 255) {
        n = GetWindowsDirectoryW(buf, 256);
        if (n == 0 || n > 255)
            return {};
    }
    std::u16string folder(buf, n);
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        folder.pop_back();
    return folder;
}

// The job's folder "<temp>\<instance address>[n]\" for the pages kept until job end; false when the
// job cannot keep pages (szTempDir left empty).
bool makeJobFolder(PDEV* pdev, std::u16string_view temp)
{
    const std::u16string base =
        std::u16string(temp) + u"\\" + ps::to_utf16(std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pdev))));
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        const std::u16string name = attempt == 0 ? base : base + ps::to_utf16(std::to_string(attempt));
        if (name.size() + 2 > std::size(pdev->szTempDir))   // the closing backslash and the NUL
            return false;
        if (CreateDirectoryW(name.c_str(), nullptr)) {
            std::memcpy(pdev->szTempDir, name.c_str(), name.size() * sizeof(WCHAR));
            pdev->szTempDir[name.size()] = u'\\';
            pdev->szTempDir[name.size() + 1] = 0;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// A job that cannot keep its pages does not start: the display list's job is closed unsent.
BOOL failJobStart(PDEV* pdev, const char16_t* text)
{
    MessageBoxW(nullptr, text, u"Error Message", MB_OK);
    pdev->szTempDir[0] = 0;
    DLCMF_CloseJob(pdev, 0);
    pdev->flPageState = 0;
    return FALSE;
}

int pagesPerSheet(const PDEV& pdev)
{
    return pdev.enviro.priv.dwPagesPerSheet > 1 ? static_cast<int>(pdev.enviro.priv.dwPagesPerSheet) : 1;
}

// The page the counters of the path drawing recognise: 20 circles, 8 line hits, 5 circles of each colour.
bool isPagePattern(const PagePattern& p)
{
    if (p.wCircles != 20 || p.wLineHits != 8)
        return false;
    for (WORD c : p.wColorCircles)
        if (c != 5)
            return false;
    return true;
}

}  // namespace

BOOL StartDoc(SURFOBJ* pso, LPWSTR docName, DWORD)
{
    constexpr const char* kName = "DrvStartDoc";
    PDEV* pdev = pdevOf(pso);
    if (!checkPdev(pdev, kName))
        return FALSE;
    if (pdev->bStressMode) {
        stressPause();
        return TRUE;
    }
    if (docName) {
        std::memset(pdev->szDocName, 0, sizeof pdev->szDocName);
        WideToAnsiBuffer(docName, pdev->szDocName, sizeof pdev->szDocName);
    }
    if ((pdev->flPageState & kJobStarted) && pdev->wLogicalPage != 0)
        return TRUE;   // a job going on on a reset device
    pdev->wLogicalPage = 0;
    GX_ResetTextState(pdev);
    if (DLCMF_OpenJob(pdev) != 1)
        return FALSE;
    pdev->flPageState |= kJobStarted;
    if (keepsPages(pdev->enviro.priv)) {
        pdev->szTempDir[0] = 0;
        const std::u16string temp = systemTempFolder();
        if (temp.empty())
            return failJobStart(pdev, kNoTempText);
        if (!makeJobFolder(pdev, temp))
            return failJobStart(pdev, kNoFolderText);
    }
    logLeave(kName);
    return TRUE;
}

BOOL StartPage(SURFOBJ* pso)
{
    constexpr const char* kName = "DrvStartPage";
    PDEV* pdev = pdevOf(pso);
    if (IsValidPDEV(pdev))
        pdev->Pattern.dwFound = 0;
    logEnter(kName);
    if (!checkPdev(pdev, kName, false))
        return FALSE;
    if (pdev->flPageState & kJobAborted)
        return FALSE;
    if (pdev->bStressMode) {
        stressPause();
        return TRUE;
    }
    pdev->flPageState = (pdev->flPageState & ~kPageSent) | kInPage;
    GX_ResetPending(pdev);
    const BOOL result = DLCMF_LogicalPageStart(pdev) == 1;
    logLeave(kName);
    pdev->Pattern = PagePattern{};
    return result;
}

BOOL SendPage(SURFOBJ* pso)
{
    constexpr const char* kName = "DrvSendPage";
    logEnter(kName);
    PDEV* pdev = pdevOf(pso);
    if (!checkPdev(pdev, kName, false))
        return FALSE;
    if (isPagePattern(pdev->Pattern)) {
        OutputDebugStringA("===============find this document==============\n");
        pdev->Pattern.dwFound = 1;
    } else {
        pdev->Pattern.dwFound = 0;
    }
    if (pdev->bStressMode) {
        stressPause();
        return TRUE;
    }
    pdev->flPageState = (pdev->flPageState & ~kInPage) | kPageSent;
    // A sheet the pipeline could not deliver is reported; a dropped or unsent page is not a failure.
    const int ended = DLCMF_LogicalPageEnd(pdev, 1);
    logLeave(kName);
    return ended == 0 ? FALSE : TRUE;
}

BOOL EndDoc(SURFOBJ* pso, FLONG fl)
{
    constexpr const char* kName = "DrvEndDoc";
    logEnter(kName);
    PDEV* pdev = pdevOf(pso);
    if (!checkPdev(pdev, kName))
        return FALSE;
    if (!(pdev->flPageState & kJobStarted)) {
        logLine(u"====Core==== Leaving DrvEndDoc because job never begin\r\n");
        return TRUE;
    }
    if (pdev->bStressMode) {
        stressPause();
        return TRUE;
    }
    const int send = fl == 1 ? 0 : 1;
    const int n = pagesPerSheet(*pdev);
    if (n > 1 && pdev->wLogicalPage % n != 0) {
        // The last sheet of an N-up job is only partly filled.
        ++pdev->wLogicalPage;
        pdev->bPageOpen = 1;
        DLCMF_EndPage(pdev, send);
        pdev->bPageOpen = 0;
    }
    GX_FreeGlyphCache(pdev);
    DLCMF_CloseJob(pdev, send);
    GX_ResetTextState(pdev);
    pdev->flPageState = 0;
    pdev->wLogicalPage = 0;
    pdev->wPhysPageCount = 0;
    logLeave(kName);
    return TRUE;
}

}  // namespace driver
