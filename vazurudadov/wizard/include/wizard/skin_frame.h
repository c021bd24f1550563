// The look the installer's and the uninstaller's main windows share: a frameless window with the
// language's background picture, a picture close button and the program icon when minimised.
#pragma once

#include <string_view>

#include "afx/afxwin.h"
#include "uicontrols/picture_button.h"

namespace wizard {

inline constexpr UINT kWindowIcon = 128;

// The background picture for a language: the Chinese ones have their own.
UINT BackgroundPicture(std::u16string_view language);
// The close button's pictures from the program's own resources, the button sized to them.
void SetUpCloseButton(CPicButton& button);
// The icon centred in the minimised window; false, painting nothing, when it is not minimised.
bool PaintMinimisedIcon(CWnd& window, HICON icon);
// The background stretched over the client area, white without one (`white` made once, kept by the
// window).
void PaintBackground(CWnd& window, HDC dc, HBITMAP background, HBRUSH& white);

}  // namespace wizard
