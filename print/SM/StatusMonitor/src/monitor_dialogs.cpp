// The monitor's dialogs: their common face, the about box and the port information.
#include "statusmonitor/monitor_dialogs.h"

#include "statusmonitor/monitor_ids.h"

CString LoadResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

const afx::MessageMap* CBitmapDialog::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_ERASEBKGND, &CBitmapDialog::OnEraseBkgnd>(),
        afx::On<afx::WM_CTLCOLOR, &CBitmapDialog::OnCtlColor>(),
        afx::On<WM_NCHITTEST, &CBitmapDialog::OnNcHitTest>(),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

BOOL CBitmapDialog::OnEraseBkgnd(CDC* dc)
{
    CBitmap picture;
    if (!picture.LoadBitmap(backgroundId_)) return static_cast<BOOL>(Default());
    BITMAP info{};
    picture.GetObject(sizeof info, &info);
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return static_cast<BOOL>(Default());
    memory.SelectObject(&picture);
    CRect client;
    GetClientRect(&client);
    ::StretchBlt(*dc, 0, 0, client.Width(), client.Height(), memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    return TRUE;
}

HBRUSH CBitmapDialog::OnCtlColor(CDC* dc, CWnd*, UINT)
{
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    return hollowBrush_;
}

LRESULT CBitmapDialog::OnNcHitTest(CPoint point)
{
    // Dragged from anywhere inside: the client area counts as the caption.
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    if (::PtInRect(&client, point)) return HTCAPTION;
    return Default();
}

CAboutDlg::CAboutDlg(CWnd* parent) : CBitmapDialog(IDD_ABOUT, IDB_DIALOG_BACKGROUND, parent) {}

const afx::MessageMap* CAboutDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CAboutDlg::OnButton>(IDC_ABOUT_OK),
        afx::OnCommand<&CAboutDlg::OnButton>(IDC_ABOUT_CLOSE),
        afx::On<WM_HELP, &CAboutDlg::OnHelpInfo>(),
    };
    static constexpr afx::MessageMap map{&CBitmapDialog::GetThisMessageMap, entries};
    return &map;
}

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_ABOUT_OK, ok_);
    DDX_Control(dx, IDC_ABOUT_CLOSE, close_);
}

BOOL CAboutDlg::OnInitDialog()
{
    CBitmapDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_TEXT, LoadResourceText(IDS_ABOUT_TEXT));
    SetDlgItemText(IDC_ABOUT_VERSION, kAboutVersion);
    SetDlgItemText(IDC_ABOUT_COPYRIGHT, LoadResourceText(IDS_ABOUT_COPYRIGHT));
    SetWindowText(LoadResourceText(IDS_ABOUT_TITLE));
    ok_.SetBitmaps(140, 142, 141);
    close_.SetBitmaps(158, 157, 157);
    return TRUE;
}

CMsgDlg::CMsgDlg(CWnd* parent, const WCHAR* text) : CBitmapDialog(IDD_PORT_INFO, IDB_DIALOG_BACKGROUND, parent), text_(text) {}

const afx::MessageMap* CMsgDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CMsgDlg::OnButton>(IDC_PORT_OK),
        afx::OnCommand<&CMsgDlg::OnButton>(IDC_PORT_CLOSE),
    };
    static constexpr afx::MessageMap map{&CBitmapDialog::GetThisMessageMap, entries};
    return &map;
}

void CMsgDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PORT_OK, ok_);
    DDX_Control(dx, IDC_PORT_CLOSE, close_);
}

BOOL CMsgDlg::OnInitDialog()
{
    CBitmapDialog::OnInitDialog();
    SetDlgItemText(IDC_PORT_TITLE, LoadResourceText(IDS_MONITOR_TITLE));
    SetDlgItemText(IDC_PORT_TEXT, text_ ? text_ : u"");
    ok_.SetBitmaps(140, 142, 141);
    close_.SetBitmaps(145, 144, 144);
    return TRUE;
}
