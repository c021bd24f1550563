// The drawing classes over the platform's GDI and window DCs.
#include "afx/gdi.h"

#include "afx/app.h"
#include "afx/wnd.h"
#include "handle_maps.h"
#include "ui/images.h"

// Takes ownership: the former object is deleted first and the new one goes with this object unless
// Detach gives it up. Null leaves the object empty and returns FALSE.
BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    DeleteObject();
    m_hObject = handle;
    return handle != nullptr;
}

HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    // Detach clears the member before the deletion, so no stale handle is left behind.
    return ::DeleteObject(Detach());
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, const WCHAR* face, HDC)
{
    LOGFONTW font{};
    // 90 tenths, or 9 points, gives 9000 / 720 = 12 pixels. The minus sign asks for the height of
    // the characters and not of the whole line cell.
    font.lfHeight = -((tenthsOfPoint * 96 + 360) / 720);  // points to pixels at 96 dpi, rounded
    font.lfWeight = 400;
    // Stops at 31 characters so that the last of the 32 places stays zero as the terminator.
    for (int i = 0; face && face[i] && i < 31; ++i) font.lfFaceName[i] = face[i];
    return CreateFontIndirect(&font);
}

BOOL CBitmap::LoadBitmap(UINT id) { return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id))); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

CDC::~CDC()
{
    // A DC from CreateCompatibleDC is deleted here; an attached one belongs to somebody else and
    // is left alone.
    if (owned_ && m_hDC) ::DeleteDC(m_hDC);
}

CDC* CDC::FromHandle(HDC dc) { return afx::handles::temporary(dc); }

BOOL CDC::Attach(HDC dc)
{
    m_hDC = dc;
    owned_ = false;
    return dc != nullptr;
}

HDC CDC::Detach()
{
    owned_ = false;
    return std::exchange(m_hDC, nullptr);
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    owned_ = m_hDC != nullptr;
    return owned_;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    owned_ = false;
    return ::DeleteDC(std::exchange(m_hDC, nullptr));
}

// Empty text with ETO_OPAQUE paints the rectangle in the background colour, with no brush to
// create. The old colour is put back for later text output.
void CDC::FillSolidRect(const RECT* r, COLORREF color)
{
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Sizes become edges: 10, 20, 30, 40 gives right 40 and bottom 60.
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, color);
}

CSize CDC::GetTextExtent(const CString& text) const
{
    SIZE size{};
    ::GetTextExtentPoint32W(m_hDC, text, text.GetLength(), &size);
    return CSize(size);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) { m_hDC = ::BeginPaint(hwnd_, &m_ps); }

CPaintDC::~CPaintDC()
{
    ::EndPaint(hwnd_, &m_ps);
    // EndPaint has already given the DC back, so the base destructor must find no handle here.
    m_hDC = nullptr;
}

// A null window gives the DC of the whole screen. The window is kept because ReleaseDC needs the
// same one.
CClientDC::CClientDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(hwnd_); }

CClientDC::~CClientDC()
{
    ::ReleaseDC(hwnd_, m_hDC);
    m_hDC = nullptr;
}

CMenu* CMenu::FromHandle(HMENU menu) { return afx::handles::temporary(menu); }
