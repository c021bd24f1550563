// The drawing classes: CDC with its paint and client forms, the GDI objects (pen, brush, font,
// bitmap) that own their handles, and CMenu over the window's system menu.
#pragma once

#include <utility>

#include "afx/geometry.h"
#include "afx/string.h"
#include "gdi/gdi.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/paint.h"

// Puts GDI handles into objects whose destructors release them, with most members passing straight
// to the global call of the same name. A pen, brush, font or bitmap keeps its handle in the
// CGdiObject base, and CDC selects it by that handle. The order matters: SelectObject returns the
// previous object, which has to be selected back before the new one is destroyed. The paint and
// client forms remember their window because the calls that end them need it. CMenu is different,
// since it has no destructor and leaves the menu's lifetime to its user.
class CWnd;

// Owns its handle unless it only wraps one (FromHandle, Attach/Detach).
class CGdiObject {
public:
    CGdiObject() = default;
    // Copying is barred because two objects with one handle would both delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    // Runs for the derived classes too, which add no handle of their own. Select the object out of
    // any device context first, as GDI does not properly release one that is still selected.
    virtual ~CGdiObject() { DeleteObject(); }
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, void* out) const { return ::GetObjectW(m_hObject, size, out); }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // The constructor drops the creation result; call CreatePen on a default-constructed pen when
    // failure must be noticed.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    // Makes a new brush instead of using the shared one from GetSysColorBrush, so deleting it is
    // correct. It keeps the colour read now and does not follow a later change of the system
    // colours.
    BOOL CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }
    // `tenthsOfPoint` at the screen's 96 dpi, as dialogs size their fonts.
    BOOL CreatePointFont(int tenthsOfPoint, const WCHAR* face, HDC dc = nullptr);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    BOOL LoadBitmap(UINT id);  // from the resource module
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();
    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // A CDC for a handle that somebody else owns, valid while the calling thread's current message
    // (or its idle turn) lasts.
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    // Keep the returned handle: it is the object to select back when drawing is done. `object`
    // must not be null.
    HGDIOBJ SelectObject(CGdiObject* object) { return ::SelectObject(m_hDC, object->m_hObject); }
    // Takes a plain handle, which is the form the other overload returns, so it serves to put the
    // old object back.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, or -1 for the latest save. Restoring an older level also
    // discards those saved after it.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    void FillRect(const RECT* r, CBrush* brush) { ::FillRect(m_hDC, r, *brush); }
    void FillSolidRect(const RECT* r, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* r, CBrush* brush) { ::FrameRect(m_hDC, r, *brush); }
    // Drawn by inverting pixels, so a second call with the same rectangle removes the mark.
    void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }
    // `r` is writable because the BF_ADJUST flag shrinks it to the area inside the edge.
    BOOL DrawEdge(RECT* r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
    // With DT_CALCRECT nothing is drawn and `r` is resized to fit the text instead.
    int DrawText(const CString& text, RECT* r, UINT format) { return ::DrawTextW(m_hDC, text, text.GetLength(), r, format); }
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }
    CSize GetTextExtent(const CString& text) const;
    BOOL Rectangle(const RECT* r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(const RECT* r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    CPoint MoveTo(int x, int y);
    // Draws from the current position up to but not including (x, y), then makes that point the
    // current position.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop)
    {
        // `src` is read even for raster operations that use no source, so it must point to a CDC.
        return ::BitBlt(m_hDC, x, y, cx, cy, src->m_hDC, sx, sy, rop);
    }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

protected:
    bool owned_ = false;  // DeleteDC on destruction (CreateCompatibleDC)
};

// BeginPaint/EndPaint for the window's WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // Holds what BeginPaint reports, including the area to repaint in rcPaint; EndPaint needs the
    // same structure, so it must last as long as the object.
    PAINTSTRUCT m_ps{};

private:
    HWND hwnd_;
};

// GetDC/ReleaseDC of the window's client area.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND hwnd_;
};

// A menu handle; the system menu of a window is the menu the platform keeps for it, never destroyed here.
class CMenu {
public:
    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU menu);
    BOOL Attach(HMENU menu)
    {
        // Overwrites any handle already held without destroying it; detach or destroy that one
        // first.
        m_hMenu = menu;
        return menu != nullptr;
    }
    HMENU Detach() { return std::exchange(m_hMenu, nullptr); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    // Detach empties the member before the menu is destroyed, so the object is not left holding a
    // dead handle and a second call passes null.
    BOOL DestroyMenu() { return ::DestroyMenu(Detach()); }
    // Returns the item's previous state, or 0xFFFFFFFF if there is no such item. `item` is a
    // command id unless `enable` includes MF_BYPOSITION.
    UINT EnableMenuItem(UINT item, UINT enable) { return ::EnableMenuItem(m_hMenu, item, enable); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    // The defaults let a separator be added with the flag alone: AppendMenu(MF_SEPARATOR).
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const WCHAR* text = nullptr) { return ::AppendMenuW(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, const WCHAR* text = nullptr)
    {
        return ::InsertMenuW(m_hMenu, position, flags, id, text);
    }
    // Also destroys a submenu opened by the item, and items after it move down one position.
    BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    UINT CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
};
