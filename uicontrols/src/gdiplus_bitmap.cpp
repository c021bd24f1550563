// GDI+ bitmaps from "PNG" and bitmap resources, and the two window helpers the image buttons use.
#include "uicontrols/gdiplus_bitmap.h"

#include <cstring>

#include "afx/app.h"
#include "memory/global_memory.h"
#include "module/resources.h"
#include "ole/objbase.h"
#include "ui/geometry.h"
#include "ui/window.h"

namespace {
// Decodes pictures held in a module's resources: PNG data is copied into global memory and read
// through a stream, while bitmap resources go to GDI+ directly. The stream only borrows m_buffer,
// so the class keeps bitmap and buffer together and frees them in a fixed order. Measuring an
// image loads it in full and discards it again. GDI+ must already be started.
const WCHAR kPngType[] = u"PNG";
}

CGdiPlusBitmapResource::~CGdiPlusBitmapResource() { Empty(); }

void CGdiPlusBitmapResource::Empty()
{
    // The bitmap goes first: GDI+ may still read from the stream over m_buffer for as long as the
    // bitmap exists.
    m_pBitmap.reset();
    m_buffer.reset();
}

BOOL CGdiPlusBitmapResource::Load(UINT id, HMODULE module) { return Load(MAKEINTRESOURCEW(id), module); }

BOOL CGdiPlusBitmapResource::Load(LPCWSTR name, HMODULE module)
{
    Empty();
    HRSRC found = FindResourceW(module, name, kPngType);
    if (!found)
        return FALSE;
    DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = size ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return FALSE;
    m_buffer = ps::memory::GlobalBuffer::allocate(GMEM_MOVEABLE, size);
    if (m_buffer.empty())
        return FALSE;
    std::memcpy(m_buffer.data(), bytes, size);
    IStream* stream = nullptr;
    // FALSE leaves the memory block with m_buffer when the stream is released; TRUE would free it
    // twice.
    if (CreateStreamOnHGlobal(m_buffer.handle(), FALSE, &stream) == S_OK) {
        m_pBitmap.reset(Gdiplus::Bitmap::FromStream(stream));
        // The bitmap holds its own reference to the stream, so this one can be given up.
        stream->Release();
    }
    // FromStream can return an object even for data it cannot decode, hence the status test
    // besides the null test.
    if (m_pBitmap && m_pBitmap->GetLastStatus() == Gdiplus::Ok)
        return TRUE;
    Empty();
    return FALSE;
}

void CGdiPlusBitmapResource::GetSize(int& width, int& height) const
{
    width = m_pBitmap ? static_cast<int>(m_pBitmap->GetWidth()) : 0;
    height = m_pBitmap ? static_cast<int>(m_pBitmap->GetHeight()) : 0;
}

void GetImageResourceSize(UINT id, int kind, int* width, int* height)
{
    HINSTANCE program = AfxGetInstanceHandle();
    int w = 0, h = 0;
    // Kind 1 is a bitmap resource, kind 0 a "PNG" one. Another kind or a failed load leaves the
    // caller's width and height untouched.
    if (kind == 1) {
        std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromResource(program, MAKEINTRESOURCEW(id)));
        if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
            return;
        w = static_cast<int>(bitmap->GetWidth());
        h = static_cast<int>(bitmap->GetHeight());
    } else if (kind == 0) {
        CGdiPlusBitmapResource picture;
        if (!picture.Load(id, program))
            return;
        picture.GetSize(w, h);
    } else {
        return;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void ResizeWindowInParent(HWND child, int width, int height)
{
    // The window's place in the parent's client area, mapped directly from its screen rectangle.
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<LPPOINT>(&r), 2);
    // The top left corner stays where it was; only the size changes.
    MoveWindow(child, r.left, r.top, width, height, TRUE);
}
