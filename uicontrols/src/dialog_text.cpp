// Page texts from string resources, page placement and the page fonts.
#include "uicontrols/dialog_text.h"

#include <array>
#include <mutex>
#include <string>

#include "afx/app.h"
#include "base/text.h"
#include "gdi/gdi.h"
#include "module/library.h"
#include "module/resources.h"
#include "uicontrols/heading_text.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/window.h"

namespace {

// Fills controls with resource strings in which the marker gives way to the heading, lays a page
// over the main dialog's placeholder, and creates four fonts that the pages share. Heading text is
// fetched at each SetDlgItemTexts call, so it must have been read beforehand. The font handles
// stay null until CreateDialogFonts has run, so that call has to come before GetDialogFont.
constexpr std::u16string_view kMarker = u"%Text%";

// The string from the current resource module, else from the program's own module; empty (and
// false) when neither has it.
bool loadPageString(UINT id, std::u16string& text)
{
    for (HINSTANCE module : {AfxGetResourceHandle(), GetModuleHandleW(nullptr)}) {
        const WCHAR* counted = nullptr;
        // With a buffer length of 0, LoadStringW stores a pointer to the resource's own characters
        // and returns their count. They have no terminating zero, so the text is copied by length.
        int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&counted), 0);
        if (length > 0 && counted) {
            text.assign(counted, static_cast<size_t>(length));
            return true;
        }
    }
    return false;
}

void replaceMarkers(std::u16string& text, std::u16string_view heading)
{
    // The search goes on behind the inserted heading, so a heading that itself contains the marker
    // cannot loop forever. With the marker at 4 and a 10-unit heading, the next search starts at
    // 14.
    for (size_t at = text.find(kMarker); at != std::u16string::npos; at = text.find(kMarker, at + heading.size()))
        text.replace(at, kMarker.size(), heading);
}

struct FontRow {
    const char16_t* face;
    LONG height;  // cell height in logical units
    LONG weight;
};
constexpr std::array<FontRow, 4> kFontRows{{
    {u"MS Shell Dlg", 20, FW_BOLD},
    {u"MS Shell Dlg", 14, FW_BOLD},
    {u"MS Shell Dlg", 14, FW_NORMAL},
    {u"宋体", 20, FW_BOLD},
}};

std::once_flag g_fontsOnce;
std::array<HFONT, 4> g_fonts{};

}  // namespace

void SetDlgItemTexts(const DLGITEMTEXT* table, int count)
{
    if (!table)
        return;
    std::u16string_view heading = ps::wview(GetHeadingText());
    for (int i = 0; i < count; ++i) {
        std::u16string text;
        if (!loadPageString(table[i].nStringId, text))
            text = u"Load String Error!";
        replaceMarkers(text, heading);
        SetWindowTextW(table[i].hWnd, text.c_str());
    }
}

HWND PlaceChildDialog(HWND main, HWND page)
{
    RECT r{};
    GetWindowRect(GetDlgItem(main, IDC_PAGE_PLACEHOLDER), &r);
    // The rectangle is mapped as two points from screen to client coordinates of the main dialog,
    // which MoveWindow expects for a child.
    MapWindowPoints(nullptr, main, reinterpret_cast<LPPOINT>(&r), 2);
    MoveWindow(page, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    ShowWindow(page, SW_SHOW);
    return SetFocus(page);
}

void CreateDialogFonts()
{
    std::call_once(g_fontsOnce, [] {
        for (size_t i = 0; i < kFontRows.size(); ++i) {
            LOGFONTW lf{};
            lf.lfHeight = kFontRows[i].height;
            lf.lfWeight = kFontRows[i].weight;
            lf.lfCharSet = ANSI_CHARSET;
            lf.lfPitchAndFamily = FF_SWISS;
            std::u16string_view face = kFontRows[i].face;
            // The structure was zeroed, so copying at most 31 units leaves the face name
            // terminated.
            face.copy(lf.lfFaceName, LF_FACESIZE - 1);
            g_fonts[i] = CreateFontIndirectW(&lf);
        }
    });
}

// The enumerator's value is the index into kFontRows; the two orders must match.
HFONT GetDialogFont(DialogFont which) { return g_fonts[static_cast<size_t>(which)]; }
