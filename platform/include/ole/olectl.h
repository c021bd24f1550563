// The OLE picture object and its loader: still pictures from a stream, sized in HIMETRIC.
#pragma once

#include "gdi/gdi.h"
#include "ole/objbase.h"

using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;

inline constexpr IID IID_IPicture{0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr SHORT PICTYPE_BITMAP = 1;
inline constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1);

// The picture calls that callers use.
struct IPicture : IUnknown {
    virtual HRESULT get_Type(SHORT* type) = 0;
    // The size in HIMETRIC (0.01 mm): pixels × 2540 / 96, rounded.
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    // Draws the picture's source rectangle (HIMETRIC, y counted up from the bottom: a caller passes
    // ySrc = height and cySrc = -height for the upright picture) into (x, y, cx, cy) of the DC,
    // blended over it where the picture is transparent.
    virtual HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                           OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, const RECT* wBounds) = 0;
};
using LPPICTURE = IPicture*;

extern "C" {
// Reads a BMP, GIF (its first image) or JPEG picture of `size` bytes from the stream's position
// (size 0: to its end). Icons, metafiles, PNG and anything else fail with CTL_E_INVALIDPICTURE, as
// does a malformed picture; E_NOINTERFACE for an interface other than IPicture or IUnknown.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL runnable, REFIID riid, void** picture);
}
