// The "Static" class: text aligned left, centred or right, icons and bitmaps ("#N" loads image N from
// the module), frames and rectangles, owner drawing, and STN_CLICKED under SS_NOTIFY.
#include "control_base.h"
#include "core_private.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/images.h"

namespace ps::ui::detail {

namespace {

// Draws the Static control and answers its messages from a small state record: a font and one
// image handle, whose meaning follows the style bits. staticProc passes each message through
// controlProc to handle, which offers it to the font first and then switches on it. WM_CREATE may
// fill the image through loadNamedImage, STM_SETIMAGE and STM_SETICON replace it, and paint reads
// it back together with the current style and text.
struct Static {
    FontHolder font;
    HANDLE image = nullptr;  // HICON or HBITMAP by the style
};

DWORD kind(HWND hwnd) { return static_cast<DWORD>(styleOf(hwnd)) & SS_TYPEMASK; }

// "#N" names image N of the window's module.
void loadNamedImage(HWND hwnd, Static& s, LPCWSTR text)
{
    // Null text becomes an empty view, which the length test below turns away.
    std::u16string_view name = text ? std::u16string_view(text) : std::u16string_view();
    if (name.size() < 2 || name[0] != u'#') return;
    unsigned id = 0;
    for (char16_t c : name.substr(1)) {
        if (c < u'0' || c > u'9') return;
        id = id * 10 + (c - u'0');
        // Testing after each digit keeps id from overflowing however long the name is; "#65536"
        // stops here, as resource ids have 16 bits.
        if (id > 0xFFFF) return;
    }
    auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    // In the other styles a text such as "#12" loads nothing and remains plain text.
    if (kind(hwnd) == SS_ICON) {
        s.image = LoadIconW(module, MAKEINTRESOURCEW(id));
    } else if (kind(hwnd) == SS_BITMAP) {
        s.image = LoadBitmapW(module, MAKEINTRESOURCEW(id));
        // A bitmap static takes the size of its image.
        BITMAP info{};
        if (s.image && GetObjectW(s.image, sizeof info, &info))
            SetWindowPos(hwnd, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void paint(HWND hwnd, Static& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD k = kind(hwnd);
    // An owner-drawn static leaves early, so the parent is not asked for colours and no sunken
    // edge is added. This path therefore needs its own EndPaint.
    if (k == SS_OWNERDRAW) {
        DRAWITEMSTRUCT item{ODT_STATIC, static_cast<UINT>(idOf(hwnd)), 0, ODA_DRAWENTIRE,
                            IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED, hwnd, dc, r, 0};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, static_cast<WPARAM>(idOf(hwnd)), reinterpret_cast<LPARAM>(&item));
        EndPaint(hwnd, &ps);
        return;
    }
    // Asked before anything is drawn, because the parent may set text colours on the DC while
    // answering and the text case below relies on them.
    HBRUSH brush = askColours(hwnd, dc, WM_CTLCOLORSTATIC);
    switch (k) {
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DHIGHLIGHT)); break;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DHIGHLIGHT)); break;
    case SS_ETCHEDHORZ: {
        // Only a strip two pixels high at the top is drawn, whatever the height of the control.
        RECT line{r.left, r.top, r.right, r.top + 2};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        break;
    }
    case SS_ETCHEDVERT: {
        RECT line{r.left, r.top, r.left + 2, r.bottom};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        break;
    }
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
    case SS_ICON:
        FillRect(dc, &r, brush);
        // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
        if (s.image) DrawIconEx(dc, 0, 0, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
        break;
    case SS_BITMAP:
        FillRect(dc, &r, brush);
        if (s.image) {
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, s.image);
            // Copied unscaled from the top left corner, so a control smaller than its bitmap shows
            // only that part of it.
            BitBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, SRCCOPY);
            // The bitmap has to leave the memory DC before the DC is deleted; the handle stays in
            // s.image for the next paint.
            SelectObject(source, old);
            DeleteDC(source);
        }
        break;
    default: {
        FillRect(dc, &r, brush);
        HGDIOBJ oldFont = s.font.select(dc);
        SetBkMode(dc, TRANSPARENT);
        // Comes after askColours, so grey wins over a text colour the parent chose.
        if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        UINT format = k == SS_CENTER ? DT_CENTER : k == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        if (k == SS_LEFTNOWORDWRAP || k == SS_SIMPLE) format |= DT_SINGLELINE;
        else format |= DT_WORDBREAK;
        if (styleOf(hwnd) & SS_NOPREFIX) format |= DT_NOPREFIX;
        // DT_VCENTER works only with DT_SINGLELINE, so word breaking is taken out again.
        if (styleOf(hwnd) & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        // Mirrored or right-aligned windows put their text on the right.
        if (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_RIGHT) format &= ~DT_CENTER;
        format = textDirection(hwnd, format);
        std::u16string text = windowText(hwnd);
        DrawTextW(dc, text.c_str(), -1, &r, format);
        SelectObject(dc, oldFont);
    }
    }
    // Drawn last, so the fills above cannot cover the edge.
    if (styleOf(hwnd) & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    EndPaint(hwnd, &ps);
}

LRESULT handle(HWND hwnd, Static& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // A message the font holder takes ends here with its result, and the switch never sees it.
    if (s.font.handle(message, wParam, result, hwnd, lParam)) return result;
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // An ordinal in lpszName is no pointer to text and must not be read; a null name counts as
        // an ordinal too and is skipped.
        if (cs && !IS_INTRESOURCE(cs->lpszName)) loadNamedImage(hwnd, s, cs->lpszName);
        return 0;
    }
    case WM_NCHITTEST:
        // Without SS_NOTIFY a static lets the pointer through to its parent.
        return (styleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (styleOf(hwnd) & SS_NOTIFY) notifyCommand(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (styleOf(hwnd) & SS_NOTIFY) notifyCommand(hwnd, STN_DBLCLK);
        return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ENABLE:
        if (styleOf(hwnd) & SS_NOTIFY) notifyCommand(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
        // The previous handle goes back to the sender and nothing here deletes it, so releasing it
        // is the sender's business.
        HANDLE old = s.image;
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The control keeps its
        // size, unlike with a bitmap loaded by name.
        s.image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s.image);
    case WM_SETTEXT: {
        // The default procedure handles the new text before the repaint is asked for. An "#N" set
        // this way loads no image, as names are read only in WM_CREATE.
        LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_PAINT: paint(hwnd, s); return 0;
    // Reports the background as erased; the text, icon and bitmap cases of paint fill it
    // themselves, which avoids a flash between the two steps.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Static, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
