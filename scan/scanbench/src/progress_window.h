// The progress window shown while the OCR program works: a modeless dialog on a thread of its own whose
// animation keeps running while the main thread waits.
#pragma once

#include <atomic>

#include "base/types.h"
#include "gdi/gdi.h"
#include "gdi/records.h"

namespace scanbench {

// Set when the OCR program has ended: the progress thread closes its window.
inline std::atomic<bool> g_stopProgress{false};

inline constexpr UINT IDD_PROGRESS = 129;
inline constexpr UINT IDS_PROGRESS_CAPTION = 102;
inline constexpr UINT IDS_PROGRESS_TEXT = 103;
inline constexpr int IDC_PROGRESS_TEXT = 1000;
inline constexpr int IDC_PROGRESS_PICTURE = 1002;
inline constexpr UINT IDB_EMPTY_FRAME = 172;
inline constexpr UINT kProgressFrames[20] = {150, 151, 152, 153, 154, 155, 156, 157, 158, 160,
                                             161, 162, 164, 165, 166, 167, 168, 169, 170, 171};

// A bitmap painted with one colour (white unless changed) left transparent.
class CImageStaticUpgrade {
public:
    CImageStaticUpgrade() = default;
    ~CImageStaticUpgrade();
    CImageStaticUpgrade(const CImageStaticUpgrade&) = delete;
    CImageStaticUpgrade& operator=(const CImageStaticUpgrade&) = delete;

    // Loads the program's bitmap resource `id` and reads its size.
    void SetBitmap(UINT id);
    // Draws the bitmap at (0, 0) of `dc`, its transparent colour masked out.
    void DrawBitmap(HDC dc) const;
    // Paints `window`'s client area: the button face, then the bitmap.
    void OnPaint(HWND window) const;

    UINT id() const { return m_id; }

private:
    HBITMAP m_bitmap = nullptr;
    BITMAP m_info{};
    COLORREF m_transparent = 0xFFFFFF;
    UINT m_id = 0;
};

// Starts the progress thread: 1, or 255 when the thread could not be made (progress then counts as
// finished, so that nothing waits for a window that never comes).
int StartProgressThread();

}  // namespace scanbench
