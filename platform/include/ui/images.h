// Images of the window system: bitmaps, icons and cursors from module resources, and drawing icons.
#pragma once

#include <vector>

#include "base/types.h"
#include "module/resources.h"

inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCEW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);
inline const LPCWSTR IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDI_ERROR = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDI_WARNING = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDI_INFORMATION = MAKEINTRESOURCEW(32516);

inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_SHARED = 0x8000;

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

extern "C" {
// A bitmap (RT_BITMAP) of the module as a 32-bit DIB section; the caller deletes it.
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
// The icon of the group (RT_GROUP_ICON) nearest the system's icon size (32 x 32).
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
// A cursor of the module, or with a null module one of the system's (IDC_ARROW, IDC_HAND, IDC_WAIT, ...).
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
}
namespace ps::ui {
// The resource id of a bitmap or icon loaded from a module by number; 0 for any other image.
WORD resourceIdOfImage(HANDLE image);

// While one lives, the resource ids of the bitmaps and icons the calling thread loads by number, in
// order (the test driver's `draw` step names the pictures a handler drew with it).
class ImageLoadLog {
public:
    ImageLoadLog();
    ~ImageLoadLog();
    ImageLoadLog(const ImageLoadLog&) = delete;
    ImageLoadLog& operator=(const ImageLoadLog&) = delete;
    const std::vector<WORD>& ids() const { return ids_; }
    // Called by the loaders for the innermost log of the thread.
    void record(WORD id) { ids_.push_back(id); }

private:
    std::vector<WORD> ids_;
    ImageLoadLog* outer_;
};
}  // namespace ps::ui

// LoadImageW (gdi/gdi.h) serves resources through this layer: IMAGE_ICON and IMAGE_CURSOR pick the
// image nearest the size asked for (0: the system's), IMAGE_BITMAP gives the module's bitmap.
