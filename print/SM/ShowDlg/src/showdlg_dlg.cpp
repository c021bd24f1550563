// The pop-up window: start of the window, its messages and commands, and the refresh that shows what
// the status file says about the printer.
#include "showdlg/showdlg_dlg.h"

#include <algorithm>

#include "base/debug.h"
#include "base/text.h"
#include "common/status_file.h"
#include "gdi/gdi.h"
#include "module/library.h"
#include "showdlg/showdlg_ids.h"
#include "showdlg/status_choice.h"
#include "ui/geometry.h"
#include "ui/images.h"

bool g_bPercentFirst = false;
HMODULE g_hPictureLibrary = nullptr;
HMODULE g_hLanguageLibrary = nullptr;

namespace {

// Reads from the current resource handle, so InitInstance must have set the language library
// first. RefreshStatus hands this function to the choosing code as its PopupStrings.
std::u16string loadString(UINT id)
{
    CString text;
    text.LoadString(id);
    return text.str();
}

// Copies at most `capacity` - 1 units and terminates.
template <size_t N>
void copyText(WCHAR (&buffer)[N], std::u16string_view text)
{
    // The cut keeps one unit for the terminator: a 300-character title in a 256-unit buffer keeps
    // 255.
    size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

}  // namespace

// Has to run before the dialog is created, because template 103 names this class and a window of
// an unregistered class cannot be created.
BOOL RegisterShowDlgClass()
{
    return RegisterDialogClassAs(kPopupClass);
}

// The icon comes from the current resource handle, so the language library must already be set
// there. A printer name beyond 259 characters is cut, and the cut name is then used for the status
// file section too.
CShowDlgDlg::CShowDlgDlg(std::u16string printerName, CWnd* parent)
    : CBitmapDialog(IDD_SHOWDLG, IDB_POPUP_BACKGROUND, parent),
      m_hIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SHOWDLG)))
{
    copyText(m_szPrinterName, printerName);
}

CShowDlgDlg::~CShowDlgDlg()
{
    // The hollow brush is a stock object: there is nothing to delete.
    m_hNullBrush = nullptr;
    // Clearing the handle keeps a second destructor run in the same process from freeing the
    // library twice.
    if (g_hLanguageLibrary) {
        FreeLibrary(g_hLanguageLibrary);
        g_hLanguageLibrary = nullptr;
    }
}

const afx::MessageMap* CShowDlgDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnMessage<&CShowDlgDlg::OnCloseRequest>(WM_SD_CLOSE),
        afx::OnMessage<&CShowDlgDlg::OnStatusChange>(WM_SD_STATUS_CHANGE),
        afx::On<WM_TIMER, &CShowDlgDlg::OnTimer>(),
        afx::On<WM_HELP, &CShowDlgDlg::OnHelpInfo>(),
        afx::OnCommand<&CShowDlgDlg::OnMinimise>(IDC_MINIMISE),
        afx::OnCommand<&CShowDlgDlg::OnDontShowAgain>(IDC_CLOSE_HIDE),
        afx::OnCommand<&CShowDlgDlg::OnDontShowAgain>(IDC_HIDE),
        afx::OnCommand<&CShowDlgDlg::OnNothing>(IDC_NOTHING),
    };
    static constexpr afx::MessageMap map{&CBitmapDialog::GetThisMessageMap, entries};
    return &map;
}

void CShowDlgDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_NOTHING, m_nothing);
    DDX_Control(dx, IDC_HIDE, m_hide);
    DDX_Control(dx, IDC_MINIMISE, m_minimise);
    DDX_Control(dx, IDC_CLOSE_HIDE, m_closeHide);
    DDX_Control(dx, IDC_PICTURE, m_picture);
    DDX_Control(dx, IDC_LINK, m_link);
}

BOOL CShowDlgDlg::OnInitDialog()
{
    // The base call comes first: the button, picture and link members must be attached to their
    // controls through DoDataExchange before they are used below.
    CBitmapDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // The monitor finds the window by its class and this title.
    SetWindowText((std::u16string(ps::wview(m_szPrinterName)) + loadString(IDS_TITLE_SUFFIX)).c_str());
    // RefreshStatus and the message handlers read this path, so it is set before the first
    // refresh.
    copyText(m_szStatusFile, statusfile::ReaderStatusFilePath());
    m_hNullBrush = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));

    SetDlgItemText(IDC_STATIC_1005, loadString(1005).c_str());
    SetDlgItemText(IDC_STATIC_1009, loadString(1009).c_str());
    SetDlgItemText(IDC_STATIC_1023, loadString(IDS_STATIC_1023).c_str());
    const std::u16string link = loadString(IDS_LINK);
    // SetLink stores the address to open, SetText the text that is painted and measured, and
    // SetWindowText the control's own window text.
    m_link.SetLink(link.c_str());
    m_link.SetText(link.c_str());
    m_link.SetWindowText(link.c_str());

    m_hide.SetBitmaps(IDB_HIDE_NORMAL, IDB_HIDE_PRESSED, IDB_HIDE_HOVER);
    m_minimise.SetBitmaps(IDB_MINIMISE_NORMAL, IDB_MINIMISE_HOVER, IDB_MINIMISE_HOVER);
    m_closeHide.SetBitmaps(IDB_CLOSE_NORMAL, IDB_CLOSE_HOVER, IDB_CLOSE_HOVER);
    EnableToolTips(TRUE);

    // Filled before the slide-in, so the window already holds the printer's state as it appears.
    RefreshStatus();

    // Bottom right of the work area, two pixels in from its right edge, size unchanged.
    RECT work{}, window{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(&window);
    // In a 1920 by 1040 work area starting at 0,0, a 400 by 300 window goes to x 1518 and y 740.
    const int width = window.right - window.left, height = window.bottom - window.top;
    ::SetWindowPos(m_hWnd, nullptr, work.right - width - 2, work.bottom - height, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // To the front without staying above everything.
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::AnimateWindow(m_hWnd, 200, AW_SLIDE | AW_VER_NEGATIVE);

    if (CWnd* control = GetDlgItem(IDC_LINK)) {
        RECT area{};
        control->GetWindowRect(&area);
        ScreenToClient(&area);
        InvalidateRect(&area, TRUE);
    }
    Invalidate(TRUE);
    return TRUE;
}

BOOL CShowDlgDlg::PreTranslateMessage(MSG* msg)
{
    // Neither Enter, Escape nor Space closes or presses anything.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE))
        return TRUE;
    return CBitmapDialog::PreTranslateMessage(msg);
}

// A wParam of 1 closes without reading the file. With another wParam, RunMode 1 only refreshes the
// window, and a missing RunMode reads as 0 and closes it.
LRESULT CShowDlgDlg::OnCloseRequest(WPARAM wParam, LPARAM)
{
    // The user's own request (RunMode 1) keeps the window; an automatic close request ends it.
    if (wParam != 1 &&
        statusfile::ReadStatusNumber(m_szStatusFile, m_szPrinterName, statusfile::key::RunMode, 0) == 1) {
        RefreshStatus();
        return 0;
    }
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CShowDlgDlg::OnStatusChange(WPARAM, LPARAM)
{
    OutputDebugStringA("------I am SD-------\n");
    RefreshStatus();
    return 0;
}

void CShowDlgDlg::OnMinimise() { ShowWindow(SW_MINIMIZE); }

void CShowDlgDlg::OnDontShowAgain()
{
    statusfile::WriteStatusKey(m_szStatusFile, m_szPrinterName, statusfile::key::ShowDlgAgain, u"1");
    OnCancel();
}

void CShowDlgDlg::OnTimer(UINT_PTR id)
{
    // The description timer only marks that the description is too tall; its ticks do nothing.
    if (id != kDescriptionTimer) Default();
}

void CShowDlgDlg::RefreshStatus()
{
    const PopupSection section = ReadPopupSection(m_szStatusFile, m_szPrinterName);
    // Panel kind and model flag must be set before ShowStatusPicture, which adds their offsets.
    // The model flag is not cleared here, so once a section has named such a model the window
    // keeps that picture set.
    m_nPanelKind = section.display;
    if (HasModelPictures(section.model)) m_bModelPictures = 1;
    const PopupChoice choice = ChoosePopupDisplay(section, loadString);
    if (choice.picture != kKeepPicture) ShowStatusPicture(choice.picture);
    showTitleAndDescription(choice.title, choice.description);
    showTonerLine(section, TonerValuesShown(section.tonerRemain, g_bPercentFirst, loadString));
    m_picture.Draw();
}

void CShowDlgDlg::ShowStatusPicture(int picture)
{
    const int number = PictureResourceNumber(picture, m_bModelPictures != 0, m_nPanelKind);
    HINSTANCE language = AfxGetResourceHandle();
    // Only the picture load uses the picture library. The language library has to be put back,
    // because loadString reads the later texts from the current handle.
    if (g_hPictureLibrary) AfxSetResourceHandle(g_hPictureLibrary);
    m_picture.Load(MAKEINTRESOURCEW(number));  // a missing resource leaves the picture as it was
    AfxSetResourceHandle(language);
}

// Slot 0 takes the new text and slot 1 holds what was last shown. Comparing the copies, both
// already cut to the buffer, keeps an unchanged text from being set and repainted on each refresh.
void CShowDlgDlg::showTitleAndDescription(const std::u16string& title, const std::u16string& description)
{
    auto invalidateControl = [this](int id) {
        if (CWnd* control = GetDlgItem(id)) {
            RECT area{};
            control->GetWindowRect(&area);
            ScreenToClient(&area);
            InvalidateRect(&area, TRUE);
        }
        Invalidate(TRUE);
    };
    copyText(m_szTitle[0], title);
    if (ps::wview(m_szTitle[0]) != ps::wview(m_szTitle[1])) {
        SetDlgItemText(IDC_TITLE, m_szTitle[0]);
        copyText(m_szTitle[1], ps::wview(m_szTitle[0]));
        invalidateControl(IDC_TITLE);
    }
    copyText(m_szDescription[0], description);
    if (ps::wview(m_szDescription[0]) != ps::wview(m_szDescription[1])) {
        SetDlgItemText(IDC_DESCRIPTION, m_szDescription[0]);
        copyText(m_szDescription[1], ps::wview(m_szDescription[0]));
        invalidateControl(IDC_DESCRIPTION);
    }
    if (IsDescriptionTooTall(m_szDescription[0])) {
        // Setting the same timer id again replaces the running timer, so repeated refreshes do not
        // pile up timers.
        SetTimer(kDescriptionTimer, kDescriptionTimerMs);
        m_bDescTimer = 1;
    } else if (m_bDescTimer) {
        KillTimer(kDescriptionTimer);
        m_bDescTimer = 0;
    }
}

// Estimates the height from a line count: each part between line feeds counts one line, plus its
// width divided by the control's. With a control 200 wide and 40 high, a part 450 wide gives 1 +
// 450/200 = 3 lines; at 16 per line that is 48, so TRUE. Word breaks are not considered, and an
// empty text counts as one line.
BOOL CShowDlgDlg::IsDescriptionTooTall(const WCHAR* text)
{
    CWnd* control = GetDlgItem(IDC_DESCRIPTION);
    HFONT font = GetFont();
    if (!control || !font) return FALSE;
    RECT area{};
    control->GetClientRect(&area);
    const int width = area.right - area.left, height = area.bottom - area.top;
    // A control without width shows nothing: nothing is too tall for it.
    if (width <= 0) return FALSE;
    CClientDC dc(this);
    HGDIOBJ previous = dc.SelectObject(static_cast<HGDIOBJ>(font));
    // Only the height of this space is used, as the height of a line.
    SIZE space{};
    ::GetTextExtentPoint32W(dc, u" ", 1, &space);
    long long lines = 0;
    std::u16string_view rest = ps::wview(text);
    while (true) {
        size_t feed = rest.find(u'\n');
        std::u16string_view part = rest.substr(0, feed);
        ++lines;
        if (!part.empty()) {
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, part.data(), static_cast<int>(part.size()), &extent);
            if (extent.cx > width) lines += extent.cx / width;
        }
        if (feed == std::u16string_view::npos) break;
        rest.remove_prefix(feed + 1);
    }
    dc.SelectObject(previous);
    return lines * space.cy > height;
}

void CShowDlgDlg::showTonerLine(const PopupSection& section, const std::array<std::u16string, 4>& shown)
{
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        copyText(m_szTonerRemain[0][i], shown[i]);
        if (ps::wview(m_szTonerRemain[0][i]) != ps::wview(m_szTonerRemain[1][i])) changed = true;
    }
    // The values in slot 1 are those of the last line set, so equal values leave both controls
    // untouched.
    if (!changed) return;
    SetDlgItemText(IDC_PRINTER, m_szPrinterName);
    SetDlgItemText(IDC_TONER, TonerLine(section, shown, loadString).c_str());
    // MoveWindow wants client coordinates, so the screen rectangle is converted first; the control
    // stays where it is and is repainted.
    if (CWnd* control = GetDlgItem(IDC_TONER)) {
        RECT area{};
        control->GetWindowRect(&area);
        ScreenToClient(&area);
        control->MoveWindow(area, TRUE);
    }
    for (int i = 0; i < 4; ++i) copyText(m_szTonerRemain[1][i], ps::wview(m_szTonerRemain[0][i]));
    if (CWnd* control = GetDlgItem(IDC_TONER)) {
        RECT area{};
        control->GetWindowRect(&area);
        ScreenToClient(&area);
        InvalidateRect(&area, TRUE);
    }
}
