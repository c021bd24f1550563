// GDI+ bitmaps made from resources: the holder of one bitmap, and the one made from a "PNG" resource
// whose bytes stay in a movable block while the bitmap lives.
#pragma once

#include <memory>

#include "base/types.h"
#include "gdiplus/gdiplus.h"
#include "memory/global_buffer.h"

class CGdiPlusBitmap {
public:
    CGdiPlusBitmap() = default;
    CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;
    virtual ~CGdiPlusBitmap() = default;

    Gdiplus::Bitmap* get() const { return m_pBitmap.get(); }
    operator Gdiplus::Bitmap*() const { return m_pBitmap.get(); }

protected:
    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
};

class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    CGdiPlusBitmapResource() = default;
    ~CGdiPlusBitmapResource() override;

    // Replaces any bitmap held with one made from the module's resource of type "PNG". FALSE (and
    // nothing held) when the resource is missing, empty or no picture.
    BOOL Load(LPCWSTR name, HMODULE module = nullptr);
    BOOL Load(UINT id, HMODULE module = nullptr);
    // The held bitmap's size in pixels; 0 × 0 when none is held.
    void GetSize(int& width, int& height) const;

private:
    void Empty();
    ps::memory::GlobalBuffer m_buffer;  // the PNG bytes in a movable block, locked while the bitmap lives
};

// The size of an image resource of the program: kind 1 a bitmap resource, kind 0 a "PNG" resource.
// Any other kind, or a missing picture, reports nothing (the outputs are left as they are).
void GetImageResourceSize(UINT id, int kind, int* width, int* height);

// Gives a child window a new size where it stands in its parent, and repaints it.
void ResizeWindowInParent(HWND child, int width, int height);
