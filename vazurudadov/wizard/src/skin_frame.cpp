/*
 * Holds the drawing shared by frame windows: choice of background, close button pictures,
 * minimised icon and background painting. The caller passes in its window and keeps ownership of
 * the bitmap and brush, while temporary GDI objects are released here.
 */
#include "wizard/skin_frame.h"

#include "gdi/gdi.h"
#include "ui/draw.h"
#include "ui/images.h"

namespace wizard {
namespace {

constexpr UINT kCloseNormal = 12034;
constexpr UINT kCloseHover = 12035;
constexpr UINT kBackgroundChinese = 12024;
constexpr UINT kBackground = 12077;

}  // namespace

UINT BackgroundPicture(std::u16string_view language)
{
    return language == u"Simplified_Chinese" || language == u"Traditional_Chinese" ? kBackgroundChinese : kBackground;
}

void SetUpCloseButton(CPicButton& button)
{
    button.m_nImageKind = 1;
    button.m_hImageModule = AfxGetInstanceHandle();
    button.m_nNormalId = kCloseNormal;
    button.m_nHoverId = kCloseHover;
    button.m_nPressedId = kCloseHover;
    if (HBITMAP picture = LoadBitmapW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kCloseNormal))) {
        BITMAP info{};
        GetObjectW(picture, sizeof info, &info);
        // The button takes the size of its normal picture; the bitmap is loaded only to be
        // measured and is deleted afterwards.
        button.SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
        DeleteObject(picture);
    }
}

// On false nothing has been painted and no paint DC was opened, so the caller must still handle
// WM_PAINT.
bool PaintMinimisedIcon(CWnd& window, HICON icon)
{
    if (!::IsIconic(window.m_hWnd)) return false;
    CPaintDC dc(&window);
    RECT client{};
    window.GetClientRect(&client);
    const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc.m_hDC, x, y, icon);
    return true;
}

// Without a bitmap the area is filled white. The brush is stored through the reference, so later
// calls reuse it and the caller must delete it.
void PaintBackground(CWnd& window, HDC dc, HBITMAP background, HBRUSH& white)
{
    RECT client{};
    window.GetClientRect(&client);
    if (!background) {
        if (!white) white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &client, white);
        return;
    }
    BITMAP info{};
    GetObjectW(background, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, background);
    StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap must leave the memory DC before that DC is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
}

}  // namespace wizard
