// The custom paper dialog (template 657): the user's named paper sizes in the settings file, edited in
// millimetres or inches, and the chosen one made the current paper of the settings.
#pragma once

#include "base/types.h"
#include "driverui/control_wrappers.h"
#include "driverui/page_services.h"
#include "driverui/settings_record.h"

namespace driverui {

// The calling thread's dialog record (cell 4); every opening initialises it again.
class CustomPaperDlgState : public PageState {
public:
    ClampingNumEdit widthEdit;      // 1358
    ClampingNumEdit lengthEdit;     // 1442
    FloatSpin widthSpin;            // 1270
    FloatSpin lengthSpin;           // 1273
    HWND dialog = nullptr;
    DlgCtrl nameBox;                // 1009, with its edit field
    HWND nameBoxParent = nullptr;
    LONG unit = 1;                  // 1 millimetres, 2 inches
    CUSTOMPAPER edited{};
    SHORT openingWidth = 0;         // dmPaperWidth, dmPaperLength and dmPaperSize at opening
    SHORT openingLength = 0;
    SHORT openingPaper = 0;
    bool resetOnCancel = false;     // the paper current at opening was deleted
};

CustomPaperDlgState* GetCustomPaperDlgState();

// The dialog procedure; its parameter is the UiContext. Ends with 1 after OK, 0 after Cancel.
INT_PTR CustomPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The code a new custom paper gets: 288 with none stored, -1 with 16 stored, else the smallest of
// 288..351 no stored paper uses (-1 when all are).
LONG NextCustomPaperCode();

inline constexpr int kCustomPaperTemplate = 657;

}  // namespace driverui
