// The quality page (template 1069): density mode and level, toner saving, monochrome, black text, the
// colour adjustment and the colour pick, with the colour balance (1070) and detail (1073) dialogs.
#pragma once

#include "base/types.h"
#include "driverui/control_wrappers.h"
#include "driverui/page_services.h"
#include "driverui/ui_context.h"

namespace driverui {

// The calling thread's quality page record (cell 9).
class QualityPageState : public PageState {
public:
    DlgCtrl densityModeList;        // 1395
    DlgCtrl tonerSavingList;        // 1393
    SliderCtrl densitySlider;       // 1358
    RadioList hiddenBox;            // 1414
    RadioList monochromeBox;        // 1463
    RadioList blackTextBox;         // 1464
    RadioList colourPickBox;        // 1465
    DlgCtrl hiddenList;             // 1010
    DlgCtrl colourModeList;         // 1009 (hidden)
    SliderCtrl colourSliders[3];    // 1356 brightness, 1355 contrast, 1357 saturation
    IntEdit colourFields[3];        // 1444, 1442, 1443
    HWND page = nullptr;
    HWND tooltips[3] = {};          // of the icons 6789 (lock), 6790 (monochrome or black text), 6877 (lock)
};

QualityPageState* GetQualityPageState();

// The parameter of the dialogs 1070, 1073 and the test chart: set when the dialog changed settings.
struct QualityDlgParam {
    BYTE changed;
    UiContext* ctx;
    LONG mode;
};

// The page's steps, for the page procedure and for tests.
void InitQualityPage(QualityPageState* state, HWND page);
void RefreshQualityPage(QualityPageState* state);
// Button 1064; TRUE when a field changed (the sheet is not told).
BOOL ResetQualityDefaults(QualityPageState* state);
// After a sub-dialog returned: the page is changed; a dialog that reports a change also names the
// settings with the custom-settings name.
void AfterQualityDialog(HWND page, UiContext* ctx, INT_PTR result, const QualityDlgParam& param);

// Control ids of template 1069.
inline constexpr int kDensityModeList = 1395;
inline constexpr int kTonerSavingList = 1393;
inline constexpr int kDensitySlider = 1358;
inline constexpr int kQualityHiddenBox = 1414;
inline constexpr int kMonochromeBox = 1463;
inline constexpr int kBlackTextBox = 1464;
inline constexpr int kColourPickBox = 1465;
inline constexpr int kQualityHiddenList = 1010;
inline constexpr int kColourModeList = 1009;
inline constexpr int kQualityDefaults = 1064;
inline constexpr int kBalanceButton = 1388;
inline constexpr int kDetailButton = 1387;
inline constexpr int kTestChartButton = 1389;
inline constexpr int kLockIcon = 6789;
inline constexpr int kMonochromeIcon = 6790;
inline constexpr int kDensityLockIcon = 6877;
inline constexpr int kBalanceTemplate = 1070;
inline constexpr int kDetailTemplate = 1073;
inline constexpr int kTestChartTemplate = 1137;

// ---- The colour balance dialog (1070) and the detail dialog (1073)

class BalanceDlgState : public PageState {
public:
    DlgCtrl balanceSwitch;          // 1505, kept hidden
    SliderCtrl sliders[4];          // 1496 cyan, 1359 magenta, 1360 yellow, 1497 black
    HWND dialog = nullptr;
    QualityDlgParam* param = nullptr;   // the open dialog's parameter; its window keeps the context
};

class DetailDlgState : public PageState {
public:
    DlgCtrl lists[7];               // 1009 mode, 1010..1012 levels, 1013..1015 choices
    HWND dialog = nullptr;
    QualityDlgParam* param = nullptr;
};

BalanceDlgState* GetBalanceDlgState();
DetailDlgState* GetDetailDlgState();
INT_PTR Dlg1070Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Dlg1073Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- The test chart dialog (1137)

inline constexpr int kChartPatches = 121;   // 11 rows of 11, numbered row by row from 0

// The calling thread's test chart record (cell 16); it outlives the dialog and is filled again at
// every opening.
class TestChartDlgState : public PageState {
public:
    IntEdit colourEdits[3];         // 1534 red, 1537 green, 1540 blue: 0..255
    IntSpin colourSpins[3];         // 1535, 1538, 1541
    IntEdit patchEdit;              // 1572
    HCURSOR pickingCursor = nullptr;
    HCURSOR savedCursor = nullptr;  // the cursor before the eyedropper was taken
    HWND dialog = nullptr;
    QualityDlgParam* param = nullptr;
    int picking = 0;                // 1 while the eyedropper is held
};

TestChartDlgState* GetTestChartDlgState();
INT_PTR TestChartDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Prints the chart on the dialog's queue with a copy of the settings; prints nothing when no printer DC
// can be made.
void PrintTestChart(HWND dialog);

}  // namespace driverui
