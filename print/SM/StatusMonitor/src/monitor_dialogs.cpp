// The monitor's dialogs: their common face, the about box and the port information.
#include "statusmonitor/monitor_dialogs.h"

#include "statusmonitor/monitor_ids.h"

// Fills in two dialogs with a bitmap face, the about box and the port information, from string
// resources and a text given by the caller. Each sends its OK and its close button to the same
// OnButton handler and dresses them with bitmaps when the window is set up.
CString LoadResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

CAboutDlg::CAboutDlg(CWnd* parent) : CBitmapDialog(IDD_ABOUT, IDB_DIALOG_BACKGROUND, parent) {}

const afx::MessageMap* CAboutDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CAboutDlg::OnButton>(IDC_ABOUT_OK),
        afx::OnCommand<&CAboutDlg::OnButton>(IDC_ABOUT_CLOSE),
        afx::On<WM_HELP, &CAboutDlg::OnHelpInfo>(),
    };
    // Messages without an entry above go on to the map of CBitmapDialog.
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
    // The base call comes first: it runs the data exchange that attaches ok_ and close_, which
    // SetBitmaps needs.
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
    // There is no WM_HELP entry here, so unlike the about box this dialog leaves help to the base
    // map.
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
    // A null text shows as empty. The text goes into the control once, so later changes to the
    // caller's buffer do not appear.
    SetDlgItemText(IDC_PORT_TEXT, text_ ? text_ : u"");
    ok_.SetBitmaps(140, 142, 141);
    close_.SetBitmaps(145, 144, 144);
    return TRUE;
}
