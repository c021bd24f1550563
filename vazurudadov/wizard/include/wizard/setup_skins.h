// The skin bitmaps of the wizard's push buttons, taken from the bitmap library when the language uses it.
#pragma once

#include <initializer_list>

#include "uicontrols/skin_button.h"

class CDlg_MainManage;

inline constexpr UINT IDB_SKIN_NORMAL = 149;
inline constexpr UINT IDB_SKIN_DOWN = 150;
inline constexpr UINT IDB_SKIN_OVER = 151;
inline constexpr UINT IDB_SKIN_DISABLED = 152;

// Loads skins 149-152 into every button, with the bitmap library as resource module while it loads.
void SetWizardSkins(const CDlg_MainManage& main, std::initializer_list<CxSkinButton*> buttons);
