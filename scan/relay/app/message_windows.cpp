// The error window and the opening-image window.
#include "message_windows.h"

#include "resource_ids.h"
#include "ui/draw.h"
#include "ui/images.h"

namespace scanrelay {

// Shows an error message in a modal window with a skinned button and a stretched background
// picture. ShowErrorWindow stores the text in the dialog and then runs it; OnInitDialog copies the
// text into its control and loads the picture, which OnEraseBkgnd paints until the destructor
// frees it. The opening-image window adds nothing to its dialog template.
CDlg_error::CDlg_error(CWnd* parent) : CDialog(IDD_ERROR, parent) {}

CDlg_error::~CDlg_error()
{
    // Null when the dialog never opened or the picture failed to load.
    if (m_hBackground) ::DeleteObject(m_hBackground);
}

const afx::MessageMap* CDlg_error::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_ERASEBKGND, &CDlg_error::OnEraseBkgnd>(),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

BOOL CDlg_error::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString text;
    text.LoadString(IDS_ERROR_TITLE);
    SetWindowText(text);
    // The button must be attached to its control before a skin or text can be set.
    m_btnOK.SubclassDlgItem(IDOK, this);
    m_btnOK.SetSkin(IDB_SKIN_NORMAL, IDB_SKIN_DOWN, IDB_SKIN_OVER, IDB_SKIN_DISABLED);
    text.LoadString(IDS_OK);
    m_btnOK.SetWindowText(text);
    m_stcMessage.SubclassDlgItem(IDC_ERROR_TEXT, this);
    m_stcMessage.SetWindowText(m_strMessage);
    // Loaded without LR_SHARED, so this object owns the bitmap and has to delete it.
    m_hBackground = static_cast<HBITMAP>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_ERROR_BACKGROUND), IMAGE_BITMAP, 0, 0, 0));
    ::SetForegroundWindow(m_hWnd);
    return TRUE;
}

// The background picture stretched over the whole client area.
BOOL CDlg_error::OnEraseBkgnd(CDC* dc)
{
    // Without a picture the default erasing applies.
    if (!m_hBackground) return static_cast<BOOL>(Default());
    BITMAP info{};
    ::GetObjectW(m_hBackground, sizeof info, &info);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HDC memory = ::CreateCompatibleDC(dc->GetSafeHdc());
    // The previous bitmap is kept so it can be put back, because a bitmap still selected into a DC
    // can't be deleted.
    HGDIOBJ old = ::SelectObject(memory, m_hBackground);
    ::StretchBlt(dc->GetSafeHdc(), 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight,
                 SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    // TRUE tells Windows the background is done, so it doesn't paint over the picture.
    return TRUE;
}

void ShowErrorWindow(const CString& message, CWnd* parent)
{
    CDlg_error window(parent);
    // Must come before DoModal, since OnInitDialog reads the text once.
    window.m_strMessage = message;
    window.DoModal();
}

CMsgDlg::CMsgDlg(CWnd* parent) : CDialog(IDD_OPENING_IMAGE, parent) {}

}  // namespace scanrelay
