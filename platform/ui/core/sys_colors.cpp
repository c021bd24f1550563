// The system colours, the default scheme until SetSysColors changes one, and their stock brushes.
#include <array>
#include <mutex>

#include "gdi/gdi.h"
#include "ui/draw.h"

namespace {

constexpr std::array<COLORREF, 31> kDefaultColors = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // desktop
    RGB(153, 180, 209),  // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(0, 0, 0),        // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // application workspace
    RGB(0, 120, 215),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // 3-D dark shadow
    RGB(227, 227, 227),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(0, 0, 0),        // unused
    RGB(0, 102, 204),    // hot-tracked item
    RGB(185, 209, 234),  // active caption gradient
    RGB(215, 228, 242),  // inactive caption gradient
    RGB(0, 120, 215),    // menu highlight
    RGB(240, 240, 240),  // menu bar
};

struct Scheme {
    std::mutex lock;
    std::array<COLORREF, kDefaultColors.size()> colors = kDefaultColors;
    std::array<HBRUSH, kDefaultColors.size()> brushes{};
};

Scheme& scheme()
{
    static Scheme s;
    return s;
}

bool known(int index) { return index >= 0 && index < static_cast<int>(kDefaultColors.size()); }

}  // namespace

extern "C" DWORD GetSysColor(int index)
{
    if (!known(index)) return 0;
    std::lock_guard guard(scheme().lock);
    return scheme().colors[static_cast<size_t>(index)];
}

extern "C" HBRUSH GetSysColorBrush(int index)
{
    if (!known(index)) return nullptr;
    Scheme& s = scheme();
    std::lock_guard guard(s.lock);
    auto& brush = s.brushes[static_cast<size_t>(index)];
    if (!brush) brush = CreateSolidBrush(s.colors[static_cast<size_t>(index)]);
    return brush;
}

extern "C" BOOL SetSysColors(int count, const int* indices, const COLORREF* colors)
{
    if (count < 0 || (count > 0 && (!indices || !colors))) return FALSE;
    Scheme& s = scheme();
    std::lock_guard guard(s.lock);
    for (int i = 0; i < count; ++i) {
        if (!known(indices[i])) continue;
        const auto at = static_cast<size_t>(indices[i]);
        s.colors[at] = colors[i];
        // Brushes handed out stay valid: the changed colour gets a new one.
        s.brushes[at] = nullptr;
    }
    return TRUE;
}
