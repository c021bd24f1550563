// The hidden main dialog.
#include "relaywatch_dlg.h"

#include "monitor.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/images.h"
#include "ui/menu.h"

namespace relaywatch {

// Runs the window side of the monitor through message handlers: the map names four messages and
// leaves the rest to CDialog's own map. The icon loaded at construction is reused for the window,
// for painting while minimized and as the drag cursor. Power events end in g_paused, the flag
// shared with the poll passes.
CRelayWatchDlg::CRelayWatchDlg(CWnd* parent) : CDialog(IDD_RELAYWATCH_DIALOG, parent)
{
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

const afx::MessageMap* CRelayWatchDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_SYSCOMMAND, &CRelayWatchDlg::OnSysCommand>(),
        afx::On<WM_PAINT, &CRelayWatchDlg::OnPaint>(),
        afx::On<WM_QUERYDRAGICON, &CRelayWatchDlg::OnQueryDragIcon>(),
        afx::On<WM_POWERBROADCAST, &CRelayWatchDlg::OnPowerBroadcast>(),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

BOOL CRelayWatchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        CString about;
        about.LoadString(IDS_ABOUTBOX);
        if (!about.IsEmpty()) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    return TRUE;
}

void CRelayWatchDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a WM_SYSCOMMAND id itself, so they are masked off before
    // comparing. IDM_ABOUTBOX, 0x0010, has them clear and can therefore match.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
        return;
    }
    Default();
    (void)lParam;
}

void CRelayWatchDlg::OnPaint()
{
    if (!::IsIconic(m_hWnd)) {
        Default();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The +1 rounds an odd gap up: a client 101 wide with a 32 wide icon gives (101 - 32 + 1) / 2
    // = 35.
    int x = (client.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CRelayWatchDlg::OnQueryDragIcon() { return m_hIcon; }

LRESULT CRelayWatchDlg::OnPowerBroadcast(UINT event, LPARAM)
{
    // Events other than these two leave the flag as it was.
    if (event == PBT_APMSUSPEND) g_paused = 1;
    else if (event == PBT_APMRESUMEAUTOMATIC) g_paused = 0;
    return TRUE;
}

}  // namespace relaywatch
