// What setup's wizard pages share: their texts from string resources, their place in the main
// window and their fonts.
#pragma once

#include "base/types.h"

// One entry of a page's text table: a control (or the page itself, for its caption) and the id of
// the string resource it shows.
struct DLGITEMTEXT {
    HWND hWnd;
    UINT nStringId;
};

// Sets each entry's control text: the string from the current resource module, else from the
// program's own, or "Load String Error!" when neither holds it; every "%Text%" in it becomes the
// heading text. A null table does nothing.
void SetDlgItemTexts(const DLGITEMTEXT* table, int count);

// The placeholder control of the main windows that every page is laid over.
inline constexpr int IDC_PAGE_PLACEHOLDER = 1100;

// Moves `page` onto the rectangle of `main`'s control 1100 (in main's client coordinates), shows it
// and gives it the focus. Answers the window that had the focus before.
HWND PlaceChildDialog(HWND main, HWND page);

// The four page fonts, made once for the whole process by CreateDialogFonts and kept until it ends.
enum class DialogFont { LargeBold, SmallBold, Small, ChineseLargeBold };
void CreateDialogFonts();
// Null before CreateDialogFonts.
HFONT GetDialogFont(DialogFont which);
