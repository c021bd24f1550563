// The uninstaller main window: its construction (package copy, models, language library), start-up
// checks, the three page creators, closing in each state and the end of a complete removal.
#include "wizard/uninstall_main.h"

#include <algorithm>

#include "base/debug.h"
#include "base/text.h"
#include "common/user_admin.h"
#include "gdi/gdi.h"
#include "gdiplus/gdiplus.h"
#include "module/library.h"
#include "setup/common.h"
#include "setup/file_routines.h"
#include "setup/paths.h"
#include "setup/services.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "sysinfo/sysinfo.h"
#include "ui/draw.h"
#include "ui/images.h"
#include "ui/menu.h"
#include "uicontrols/dialog_text.h"
#include "uicontrols/heading_text.h"
#include "wizard/key_filter.h"
#include "wizard/setup_app.h"
#include "wizard/skin_frame.h"
#include "wizard/uninstall_pages.h"

using namespace ps::setup;

namespace {

constexpr int IDC_CLOSE = 1109;

constexpr UINT IDS_CAPTION = 156, IDS_NOT_NT = 168, IDS_RESTART = 222, IDS_NEED_ADMIN = 308, IDS_EXIT_QUESTION = 309;
constexpr UINT IDS_ALREADY_RUNNING = 346;

// Text that does not fit is cut to N - 1 characters so that the terminator always has room: a
// buffer of 8 takes 7 characters of a longer text.
template <size_t N>
void copyText(WCHAR (&buffer)[N], std::u16string_view text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

}  // namespace

CDlg_UnistallMainManage::CDlg_UnistallMainManage(CWnd* parent) : CDialog(IDD_UNINSTALL_MAIN, parent)
{
    m_hIcon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(wizard::kWindowIcon));
    // The installer left its copy of the package configuration beside the uninstaller.
    InitModuleDir();
    LoadSetupCFG();
    ::ReadHeadingText();
    ReadMultiFuncType();
    // The selection page lists queues by these models, and BuildUninstallRequest copies them for
    // the engine.
    m_models = ReadModels();
    LoadUninstallLibrary();
}

// The order matters: the page windows go before their objects, and both go before the libraries
// and GDI objects. Handles that were not obtained are skipped.
CDlg_UnistallMainManage::~CDlg_UnistallMainManage()
{
    if (m_gdiplusToken) GdiplusShutdown(m_gdiplusToken);
    // The progress page waits for the engine before it goes.
    for (CDialog* page : {static_cast<CDialog*>(m_pSelection.get()), static_cast<CDialog*>(m_pProgress.get()),
                          static_cast<CDialog*>(m_pFinish.get())})
        if (page && page->m_hWnd) page->DestroyWindow();
    m_pSelection.reset();
    m_pProgress.reset();
    m_pFinish.reset();
    // Resource lookups must point back at the program before the library they may be using is
    // unloaded.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    if (m_hLangRes) FreeLibrary(m_hLangRes);
    if (m_hBitmapRes) FreeLibrary(m_hBitmapRes);
    if (m_hBackground) DeleteObject(m_hBackground);
    if (m_hWhiteBrush) DeleteObject(m_hWhiteBrush);
}

void CDlg_UnistallMainManage::LoadUninstallLibrary()
{
    std::u16string language;
    m_hLangRes = ps::setup::LoadUninstallLibrary(language);
    if (!m_hLangRes) return;  // the program's own resources serve, with no language name
    copyText(m_szLanguage, language);
    const std::u16string_view name = m_szLanguage;
    // For Arabic and Hebrew the bitmap library is not loaded; the background then comes from the
    // current resource module.
    m_bUseBitmapRes = !(name == u"Arabic" || name == u"Hebrew");
    if (m_bUseBitmapRes) {
        const std::u16string bitmaps = std::u16string(folderPart(programPath())) + u"\\Bmprcx32.dll";
        m_hBitmapRes = LoadLibraryW(bitmaps.c_str());
    }
}

const afx::MessageMap* CDlg_UnistallMainManage::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_CLOSE, &CDlg_UnistallMainManage::OnClose>(),
        afx::On<WM_PAINT, &CDlg_UnistallMainManage::OnPaint>(),
        afx::On<WM_QUERYDRAGICON, &CDlg_UnistallMainManage::OnQueryDragIcon>(),
        afx::On<WM_LBUTTONDOWN, &CDlg_UnistallMainManage::OnLButtonDown>(),
        afx::On<WM_ERASEBKGND, &CDlg_UnistallMainManage::OnEraseBkgnd>(),
        afx::OnCommand<&CDlg_UnistallMainManage::OnCloseButton>(IDC_CLOSE),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

void CDlg_UnistallMainManage::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_CLOSE, m_closeButton); }

BOOL CDlg_UnistallMainManage::PreTranslateMessage(MSG* msg)
{
    if (wizard::IsSwallowedKey(*msg, wizard::kSetupKeys, wizard::EditHasFocus())) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// Both refusals end the dialog before a page is created. The running-copy test comes first, ahead
// of GDI+ start-up and the prerequisite checks.
BOOL CDlg_UnistallMainManage::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (g_bAlreadyRunning) {
        const std::u16string text = loadResText(IDS_ALREADY_RUNNING);
        MessageBoxW(nullptr, text.c_str(), u"", rightToLeftType(MB_ICONWARNING, m_szLanguage));
        EndProgram(0);
        return TRUE;
    }

    Gdiplus::GdiplusStartupInput input;
    GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    wizard::SetUpCloseButton(m_closeButton);

    if (!CheckPrerequisites()) {
        EndProgram(0);
        return TRUE;
    }

    const UINT background = wizard::BackgroundPicture(m_szLanguage);
    HMODULE pictures = m_bUseBitmapRes ? m_hBitmapRes : AfxGetResourceHandle();
    // If the bitmap library failed to load, or lacks the picture, m_hBackground gets no bitmap and
    // OnEraseBkgnd fills the window white.
    if (pictures) m_hBackground = LoadBitmapW(pictures, MAKEINTRESOURCEW(background));
    SetWindowText(headingText().c_str());
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // OnClose chooses its behaviour by this number: 0 on the selection page, 1 while the engine
    // runs, 2 on the finish page.
    m_nUninstallPage = 0;
    ShowSelectionPage();
    return TRUE;
}

bool CDlg_UnistallMainManage::CheckPrerequisites()
{
    const std::u16string caption = loadResText(IDS_CAPTION);
    if (!common::IsUserAdmin()) {
        const std::u16string text = loadResText(IDS_NEED_ADMIN);
        MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), MB_OK);
        return false;
    }
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Only a successful query that names another platform refuses; when the version call fails,
    // the check passes.
    if (GetVersionExW(&version) && version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        const std::u16string text = loadResText(IDS_NOT_NT);
        MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), MB_OK);
        return false;
    }
    // The 64-bit build runs on 64-bit Windows: it has no bitness refusal.
    return true;
}

// Ends the modal loop with IDCANCEL and leaves the exit code in the application object, if there
// is one.
void CDlg_UnistallMainManage::EndProgram(int exitCode)
{
    if (CWinApp* app = AfxGetApp()) app->m_exitCode = exitCode;
    EndDialog(IDCANCEL);
}

void CDlg_UnistallMainManage::setCloseItem(UINT state)
{
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | state);
}

// Creates the page on the first call and reuses it later. The member is set only after the window
// exists, so a failed Create leaves it null and a later call tries again.
template <class Page>
void CDlg_UnistallMainManage::showPage(std::unique_ptr<Page>& page)
{
    if (!page) {
        auto created = std::make_unique<Page>(this);
        if (!created->Create(created->templateId(), this)) return;
        page = std::move(created);
    }
    PlaceChildDialog(m_hWnd, page->m_hWnd);
}

void CDlg_UnistallMainManage::ShowSelectionPage() { showPage(m_pSelection); }

void CDlg_UnistallMainManage::ShowProgressPage()
{
    // The system menu's close item is greyed while the engine works; ShowFinishPage enables it
    // again. OnClose ignores closing in that state as well, which covers the dialog's own close
    // button.
    setCloseItem(MF_GRAYED);
    showPage(m_pProgress);
}

void CDlg_UnistallMainManage::ShowFinishPage()
{
    setCloseItem(MF_ENABLED);
    showPage(m_pFinish);
}

// Gives the engine its own set of values, so its thread need not read this window. The printer,
// driver and queue count are filled in by OnDeleteOne; a complete removal leaves them as they
// were.
UninstallRequest CDlg_UnistallMainManage::BuildUninstallRequest() const
{
    UninstallRequest request;
    request.m_bDeleteAll = m_bDeleteAll;
    request.m_strPrinter = m_strPrinter;
    request.m_nDriverQueues = m_nDriverQueues;
    request.m_strDriver = m_strDriver;
    request.m_models = m_models;
    request.m_szLanguage = m_szLanguage;
    return request;
}

// Closing depends on the page: selection asks first, progress refuses, and finish ends the dialog,
// after folder removal and a restart question if everything was uninstalled.
void CDlg_UnistallMainManage::OnClose()
{
    const std::u16string caption = loadResText(IDS_CAPTION);
    switch (m_nUninstallPage) {
    case 0: {
        const std::u16string text = loadResText(IDS_EXIT_QUESTION);
        if (MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), rightToLeftType(MB_OKCANCEL, m_szLanguage)) == IDOK) EndDialog(IDCANCEL);
        return;
    }
    case 1:
        return;  // the engine cannot be interrupted
    default:
        break;
    }
    // After a single queue was removed the package stays installed, so its folder is kept and no
    // restart is offered.
    if (!m_bDeleteAll) {
        EndDialog(IDOK);
        return;
    }
    // This text must be loaded before RemoveOwnFolder, which unloads the language library that
    // holds it.
    const std::u16string restart = loadResText(IDS_RESTART);
    RemoveOwnFolder();
    if (MessageBoxW(m_hWnd, restart.c_str(), caption.c_str(), rightToLeftType(MB_OKCANCEL, m_szLanguage)) == IDOK) RebootSystem();
    // Set whichever button was pressed. InitInstance tests it after DoModal has returned and then
    // has the script written.
    m_bSelfDeletePending = true;
    EndDialog(IDOK);
}

void CDlg_UnistallMainManage::RemoveOwnFolder()
{
    AfxSetResourceHandle(AfxGetInstanceHandle());
    // Windows does not delete the file of a loaded library, so the language library is released
    // before the folder tree is removed. Clearing the handle keeps the destructor from freeing it
    // twice.
    if (m_hLangRes) FreeLibrary(m_hLangRes);
    m_hLangRes = nullptr;
    const std::u16string product = productFolderPath();
    // With no product path there is no folder of the package's own to name, and the deletion must
    // not be aimed at the system folder itself.
    if (product.empty()) return;
    const std::u16string folder = joinPath(systemFolder(), product);
    DeleteFolderTree(folder);
    RemoveEmptyFolders(folder);
}

bool CDlg_UnistallMainManage::WriteSelfDeleteScript() { return ps::setup::WriteSelfDeleteScript(programPath()); }

void CDlg_UnistallMainManage::OnPaint()
{
    // Outside the minimised state the default handler has to process the paint message, or the
    // window would stay invalid and be asked to paint again and again.
    if (!wizard::PaintMinimisedIcon(*this, m_hIcon)) Default();
}

HCURSOR CDlg_UnistallMainManage::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CDlg_UnistallMainManage::OnLButtonDown(UINT, CPoint) { SendMessage(WM_SYSCOMMAND, 0xF012, 0); }

BOOL CDlg_UnistallMainManage::OnEraseBkgnd(CDC* dc)
{
    wizard::PaintBackground(*this, dc->m_hDC, m_hBackground, m_hWhiteBrush);
    // TRUE tells Windows that the background is done, so it does not erase over the picture.
    return TRUE;
}

// Goes through WM_CLOSE so that the picture button obeys the same page rules in OnClose as the
// system menu.
void CDlg_UnistallMainManage::OnCloseButton() { SendMessage(WM_CLOSE, 0, 0); }
