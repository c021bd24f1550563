/*
 * Shows an animated help picture in a modal dialog that looks like a darkened layer over the main
 * window. ShowGifHelp stores the animation and text number and runs the dialog; OnInitDialog
 * copies what the main window shows, OnEraseBkgnd paints that copy with a dark veil, and
 * OnShowWindow loads the animation and texts. Closing goes through CloseGifHelp, which ends the
 * modal run but leaves deletion to ShowGifHelp.
 */
#include "wizard/gif_show_dialog.h"

#include "base/debug.h"
#include "gdi/gdi.h"
#include "setup/common.h"
#include "setup/setup_cfg.h"
#include "ui/draw.h"
#include "uicontrols/dialog_text.h"
#include "wizard/main_manage.h"
#include "wizard/strings.h"

namespace {

constexpr UINT IDD_GIF_SHOW = 214;
constexpr int IDC_PICTURE = 1086;
constexpr int IDC_CLOSE = 1022;
constexpr int IDC_TITLE = 1115;
constexpr int IDC_TEXT = 1116;
constexpr UINT kCloseNormal = 12026;
constexpr UINT kCloseDown = 12027;

// Continues behind the inserted text, so a replacement is not searched again. The pattern must not
// be empty, or the loop would not end.
void replaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// Modes 0 to 2 select the strings 328 to 330, so mode 2 loads 330; other modes give an empty text.
// The spelling "WiFi" is used only for modes 1 and 2 on the printer type asked for.
std::u16string GifHelpText(int mode, bool printerType1700)
{
    if (mode < 0 || mode > 2) return {};
    std::u16string text = ps::setup::loadResText(static_cast<UINT>(328 + mode));
    if (mode != 0 && printerType1700) replaceAll(text, u"Wi-Fi", u"WiFi");
    return text;
}

GifShowDialog::GifShowDialog(CDlg_MainManage* main) : CSetupPage(IDD_GIF_SHOW, main) {}

GifShowDialog::~GifShowDialog()
{
    if (m_hCapture) {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back in first.
        SelectObject(m_hCapture, m_hCaptureOld);
        DeleteDC(m_hCapture);
    }
    if (m_hCaptureBitmap) DeleteObject(m_hCaptureBitmap);
}

const afx::MessageMap* GifShowDialog::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_SHOWWINDOW, &GifShowDialog::OnShowWindow>(),
        afx::On<WM_ERASEBKGND, &GifShowDialog::OnEraseBkgnd>(),
        afx::On<afx::WM_CTLCOLOR, &GifShowDialog::OnCtlColor>(),
        afx::OnCommand<&GifShowDialog::OnClose>(IDC_CLOSE),
        afx::OnCommand<&GifShowDialog::OnNothing>(IDC_PICTURE),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void GifShowDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PICTURE, m_picture);
    DDX_Control(dx, IDC_CLOSE, m_close);
}

BOOL GifShowDialog::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    whiteBrush();
    RECT client{};
    GetClientRect(&client);
    HWND parent = m_pMain->m_hWnd;
    // Copies the main window's client area now, before this dialog becomes visible, so the dialog
    // does not appear in its own background.
    HDC screen = ::GetDC(parent);
    m_hCapture = CreateCompatibleDC(screen);
    m_hCaptureBitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    m_hCaptureOld = SelectObject(m_hCapture, m_hCaptureBitmap);
    BitBlt(m_hCapture, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    ::ReleaseDC(parent, screen);
    return TRUE;
}

void GifShowDialog::OnShowWindow(BOOL show, UINT)
{
    Default();
    // The message also arrives when the window is hidden, and then nothing needs loading.
    if (!show) return;
    const bool bitmaps = m_pMain->m_bUseBitmapRes && m_pMain->m_hBitmapRes;
    if (bitmaps) AfxSetResourceHandle(m_pMain->m_hBitmapRes);
    // The pressed picture also serves for the hover and disabled states.
    m_close.SetSkin(kCloseNormal, kCloseDown, kCloseDown, kCloseDown);
    // Number 0 stands for no animation; the dialog then opens with its texts only.
    if (m_nAnimation == 0) {
        ps::debug::write("szResourceName or szResourceType is NULL. Return.\n");
    } else if (m_picture.Load(MAKEINTRESOURCEW(static_cast<WORD>(m_nAnimation)), u"GIF")) {
        m_picture.Draw();
    }
    if (bitmaps && m_pMain->m_hLangRes) AfxSetResourceHandle(m_pMain->m_hLangRes);
    // Text 328 is only a first filling: the last line of this method replaces it with the text for
    // m_nValue.
    const DLGITEMTEXT texts[] = {{m_hWnd, IDS_CAPTION}, {::GetDlgItem(m_hWnd, IDC_TITLE), 336}, {::GetDlgItem(m_hWnd, IDC_TEXT), 328}};
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    CreateDialogFonts();
    const std::u16string_view language = m_pMain->m_szLanguage;
    const bool chinese = language == u"Simplified_Chinese" || language == u"Traditional_Chinese";
    // If no such font is available, the title keeps the one it has.
    if (HFONT font = GetDialogFont(chinese ? DialogFont::ChineseLargeBold : DialogFont::LargeBold))
        ::SendDlgItemMessageW(m_hWnd, IDC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetDlgItemText(IDC_TEXT, GifHelpText(m_nValue, ps::setup::IsPrinterType1700() != 0).c_str());
}

// Paints in two layers: the captured main window stretched to the client area, then a nearly black
// bitmap blended over it.
BOOL GifShowDialog::OnEraseBkgnd(CDC* dc)
{
    RECT client{};
    GetClientRect(&client);
    if (m_hCapture) StretchBlt(dc->m_hDC, 0, 0, client.right, client.bottom, m_hCapture, 0, 0, 720, 540, SRCCOPY);
    HDC shade = CreateCompatibleDC(dc->m_hDC);
    HBITMAP bitmap = CreateCompatibleBitmap(dc->m_hDC, 720, 540);
    HGDIOBJ old = SelectObject(shade, bitmap);
    RECT all{0, 0, 720, 540};
    HBRUSH dark = CreateSolidBrush(RGB(10, 10, 10));
    FillRect(shade, &all, dark);
    DeleteObject(dark);
    ps::debug::write("Create CDC.\n");
    // A constant alpha of 153 out of 255 makes the veil 60 percent opaque: a white pixel ends at
    // about 0.6 * 10 + 0.4 * 255 = 108.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 153, 0};
    const BOOL blended = AlphaBlend(dc->m_hDC, 0, 0, client.right, client.bottom, shade, 0, 0, 720, 540, blend);
    ps::debug::write(blended ? "AlphaBlend Set Success.\n" : "AlphaBlend Set Fail.\n");
    SelectObject(shade, old);
    DeleteObject(bitmap);
    DeleteDC(shade);
    return FALSE;
}

HBRUSH GifShowDialog::OnCtlColor(CDC* dc, CWnd* control, UINT)
{
    dc->SetTextColor(control && control->GetDlgCtrlID() == IDC_TITLE ? RGB(255, 0, 0) : RGB(0, 0, 0));
    return whiteBrush();
}

void GifShowDialog::StopAnimation() { m_picture.UnLoad(); }

void GifShowDialog::OnClose() { m_pMain->CloseGifHelp(); }

// Both values have to be set before DoModal, since OnShowWindow reads them during the run. DoModal
// returns only when the dialog has ended, so the code after it can delete the object.
void CDlg_MainManage::ShowGifHelp(short animation, int value)
{
    if (!m_pGifHelp) m_pGifHelp = std::make_unique<GifShowDialog>(this);
    m_pGifHelp->m_nAnimation = animation;
    m_pGifHelp->m_nValue = value;
    m_pGifHelp->DoModal();
    // The close button ended the dialog from inside its own run: it is deleted only now.
    if (m_pGifHelp && !m_pGifHelp->m_hWnd && m_bGifHelpClosed) m_pGifHelp.reset();
    // Cleared for the next run; otherwise an old close request would count for that one too.
    m_bGifHelpClosed = false;
}

bool CDlg_MainManage::IsGifHelpOpen() const { return m_pGifHelp && m_pGifHelp->m_hWnd; }

void CDlg_MainManage::CloseGifHelp()
{
    if (!m_pGifHelp) return;
    m_pGifHelp->StopAnimation();
    // Ends the run only while the window exists; a dialog object without a window is just marked.
    if (m_pGifHelp->m_hWnd) m_pGifHelp->EndDialog(0);
    // Forgotten once its modal run has returned (deleting it inside its own handler would pull the
    // dialog from under the running loop).
    m_bGifHelpClosed = true;
}
