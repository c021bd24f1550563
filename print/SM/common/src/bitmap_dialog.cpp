/*
 * Gives dialogs a stretched bitmap background and dragging by the client area, and registers the
 * system dialog class under another name. The message map routes three messages to the handlers
 * here and leaves the rest to CDialog. Erasing and hit testing fall back to Default() when they
 * have no answer of their own.
 */
#include "smcommon/bitmap_dialog.h"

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
    // Declared before the memory context, so the context is destroyed first and the bitmap is no
    // longer selected when it is deleted.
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
    // A hollow brush paints nothing, so the bitmap stays visible behind the control.
    return hollowBrush_;
}

LRESULT CBitmapDialog::OnNcHitTest(CPoint point)
{
    // Dragged from anywhere inside: the client area counts as the caption.
    CRect client;
    GetClientRect(&client);
    // WM_NCHITTEST gives the point in screen coordinates, so the rectangle must be converted
    // before the comparison.
    ClientToScreen(&client);
    if (::PtInRect(&client, point)) return HTCAPTION;
    return Default();
}

BOOL RegisterDialogClassAs(LPCWSTR name)
{
    WNDCLASSEXW dialog{};
    dialog.cbSize = sizeof dialog;
    // Dialogs need the system class's procedure and its extra window bytes, so both are copied
    // from here.
    if (!GetClassInfoExW(nullptr, u"#32770", &dialog)) return FALSE;
    WNDCLASSW cls{};
    cls.style = dialog.style;
    cls.lpfnWndProc = dialog.lpfnWndProc;
    cls.cbClsExtra = dialog.cbClsExtra;
    cls.cbWndExtra = dialog.cbWndExtra;
    cls.hInstance = dialog.hInstance;
    cls.hIcon = dialog.hIcon;
    cls.hCursor = dialog.hCursor;
    cls.hbrBackground = dialog.hbrBackground;
    cls.lpszClassName = name;
    return AfxRegisterClass(&cls);
}
