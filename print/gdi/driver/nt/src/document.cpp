// Document and page events: the job's and the page's state bits, the document name and the page count.
// The page messages and the pipeline to the renderer hang off these events.
#include <chrono>
#include <cstring>
#include <thread>

#include "base/errors.h"
#include "base/text.h"
#include "drv_log.h"
#include "entry_points.h"
#include "pdev.h"

namespace driver {
namespace {

PDEV* pdevOf(SURFOBJ* pso) { return pso ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr; }

void stressPause() { std::this_thread::sleep_for(std::chrono::milliseconds(350)); }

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
    std::string name = docName ? ps::to_utf8(ps::wview(docName)) : std::string();
    if (name.size() > sizeof pdev->szDocName - 1)
        name.resize(sizeof pdev->szDocName - 1);
    std::memset(pdev->szDocName, 0, sizeof pdev->szDocName);
    std::memcpy(pdev->szDocName, name.data(), name.size());
    pdev->wLogicalPage = 0;
    pdev->flPageState = (pdev->flPageState & ~(kJobAborted | kInPage | kPageSent)) | kJobStarted;
    logLeave(kName);
    return TRUE;
}

BOOL StartPage(SURFOBJ* pso)
{
    constexpr const char* kName = "DrvStartPage";
    logEnter(kName);
    PDEV* pdev = pdevOf(pso);
    if (!checkPdev(pdev, kName, false))
        return FALSE;
    if (pdev->bStressMode) {
        stressPause();
        return TRUE;
    }
    if (pdev->flPageState & kJobAborted)
        return FALSE;
    ++pdev->wLogicalPage;
    pdev->flPageState = (pdev->flPageState & ~kPageSent) | kInPage;
    logLeave(kName);
    return TRUE;
}

BOOL SendPage(SURFOBJ* pso)
{
    constexpr const char* kName = "DrvSendPage";
    logEnter(kName);
    PDEV* pdev = pdevOf(pso);
    if (!checkPdev(pdev, kName, false))
        return FALSE;
    if (pdev->bStressMode) {
        stressPause();
        return TRUE;
    }
    pdev->flPageState = (pdev->flPageState & ~kInPage) | kPageSent;
    logLeave(kName);
    return TRUE;
}

BOOL EndDoc(SURFOBJ* pso, FLONG)
{
    constexpr const char* kName = "DrvEndDoc";
    logEnter(kName);
    PDEV* pdev = pdevOf(pso);
    if (!checkPdev(pdev, kName))
        return FALSE;
    if (pdev->bStressMode) {
        stressPause();
        return TRUE;
    }
    pdev->flPageState &= ~(kJobStarted | kJobAborted | kInPage);
    pdev->wPhysPageCount = 0;
    logLeave(kName);
    return TRUE;
}

ULONG Escape(SURFOBJ* pso, ULONG, ULONG, PVOID, ULONG, PVOID)
{
    constexpr const char* kName = "DrvEscape";
    logEnter(kName);
    if (!checkPdev(pdevOf(pso), kName))
        return 0;
    logLeave(kName);
    return 0;
}

ULONG DrawEscape(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return 0xFFFFFFFF; }

}  // namespace driver
