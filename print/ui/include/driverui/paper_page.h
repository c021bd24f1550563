// The paper page (template 693): paper size, media type, paper source, feed orientation and the hidden
// print-mode list, with the custom paper dialog behind button 1407.
#pragma once

#include <atomic>
#include <string>

#include "base/types.h"
#include "driverui/control_wrappers.h"
#include "driverui/page_services.h"
#include "driverui/settings_record.h"
#include "driverui/ui_context.h"

namespace driverui {

// The calling thread's paper page record (cell 1). The general and layout pages write
// `allMediaTypes`; the page takes it into its media list at its next refresh.
class PaperPageState : public PageState {
public:
    HWND page = nullptr;
    DlgCtrl paperList;              // 1404
    DlgCtrl mediaList;              // 1009
    DlgCtrl sourceList;             // 1393
    DlgCtrl printModeList;          // 1010, hidden
    CheckList feedGroup;            // 1240: 1240 and 1125
    RadioList feedButtons[2];       // 1240 (feed orientation 1), 1125 (2)
    int allMediaTypes = 1;          // 1: all 11 media types, 0: the first two (two-sided printing)
    HWND tooltips[3] = {};          // of the icons 1446 (media list shortened), 1450 (source forced), 1449 (feed fixed)
};

PaperPageState* GetPaperPageState();

// The paper code last chosen in a paper size list, process-wide; A4 (9) at first.
extern std::atomic<SHORT> LastPaperChoice;


// The page procedure is PaperPageProc (property_sheets.h).

// The page's steps, for the page procedure and for tests that reach rules no click can.
void FillPaperSizeList(PaperPageState* state);
void RefreshPaperPage(PaperPageState* state);
void OnMediaTypeChange(PaperPageState* state);

// The size text that follows a stored custom paper's name in the paper list: "(210.0 × 297.0 mm)" in
// the paper's own unit, with decimal commas when `decimalComma`; `unitName` is string 191 or 192.
std::u16string CustomPaperSizeText(const CUSTOMPAPER& paper, std::u16string_view unitName, bool decimalComma);

// dmPaperWidth and dmPaperLength (tenths of a millimetre) of a stored custom paper, from its exact size.
SHORT CustomPaperWidthTenths(const CUSTOMPAPER& paper);
SHORT CustomPaperLengthTenths(const CUSTOMPAPER& paper);

// Control ids of template 693.
inline constexpr int kPaperSizeList = 1404;
inline constexpr int kMediaTypeList = 1009;
inline constexpr int kPaperSourceList = 1393;
inline constexpr int kPrintModeList = 1010;
inline constexpr int kPrintModeLabel = 1520;
inline constexpr int kFeedOrient1 = 1240;
inline constexpr int kFeedOrient2 = 1125;
inline constexpr int kCustomPaperButton = 1407;
inline constexpr int kMediaIcon = 1446;
inline constexpr int kSourceIcon = 1450;
inline constexpr int kFeedIcon = 1449;
inline constexpr int kPaperDefaults = 1064;

}  // namespace driverui
