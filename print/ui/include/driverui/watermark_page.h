// The watermark page (template 645): the list of stored watermarks, the first-page-only choice and the
// page preview, with the rules of the watermark store that the text and bitmap editors share.
#pragma once

#include <vector>

#include "base/types.h"
#include "driverui/control_wrappers.h"
#include "driverui/page_services.h"
#include "driverui/settings_record.h"
#include "driverui/ui_context.h"
#include "gdi/gdi.h"
#include "ui/controls.h"

namespace driverui {

// The calling thread's watermark page record (cell 3).
class WatermarkPageState : public PageState {
public:
    HWND page = nullptr;
    DlgCtrl list;                   // 1145, item data the watermark's id
    HWND tooltip = nullptr;         // of the icon 1519 (poster printing)
};

WatermarkPageState* GetWatermarkPageState();

// Process-wide: the visible preview (1193 portrait, 1350 landscape), and whether a new bitmap
// watermark may be made (a local queue, or one whose record cannot be read).
int PagePreviewId();
int CanCreateBitmapWatermark();

// ---- The store's rules

// The largest stored id plus 1 (1 for an empty store).
SHORT NextWatermarkId();
// Nonzero when the store took the record under its name (replacing a record of that name).
BOOL AddStoredWatermark(const WatermarkData& record);
// The stored record of the same id replaced by `record` under its own name; 0 when no record has the id.
BOOL UpdateStoredWatermark(const WatermarkData& record);
// "WatermarkData" := the record.
void SetCurrentWatermark(UiContext* ctx, const WatermarkData& record);

// The list box filled from the store sorted by id; a store out of id order is rewritten in id order.
// Returns the sorted records.
std::vector<WatermarkData> FillWatermarkList(WatermarkPageState* state);
// Selects the first stored record with this id and the current record's name: 1, else 0.
int SelectStoredWatermark(WatermarkPageState* state, UiContext* ctx, SHORT id);
void UpdateWatermarkButtons(WatermarkPageState* state, SHORT id, SHORT poster);
void RefreshWatermarkSelection(WatermarkPageState* state, UiContext* ctx);
// The id of the chosen entry, or -1; under poster printing a watermark is refused and entry 0 chosen.
int OnWatermarkListSelect(WatermarkPageState* state, UiContext* ctx, SHORT currentId);
void InitWatermarkPage(WatermarkPageState* state, HWND page);

// The page's preview and pictures for WM_DRAWITEM.
void UpdateWatermarkPreview(HWND page, UiContext* ctx, const DRAWITEMSTRUCT* item);

// Control ids of template 645.
inline constexpr int kWatermarkList = 1145;
inline constexpr int kNewTextWatermark = 1185;
inline constexpr int kNewBitmapWatermark = 1186;
inline constexpr int kEditWatermark = 1182;
inline constexpr int kDeleteWatermark = 1066;
inline constexpr int kFirstPageOnlyBox = 1195;
inline constexpr int kWatermarkDefault = 1064;
inline constexpr int kPortraitPreview = 1193;
inline constexpr int kLandscapePreview = 1350;
inline constexpr int kPosterWatermarkIcon = 1519;
inline constexpr int kTextWatermarkTemplate = 646;
inline constexpr int kBitmapWatermarkTemplate = 647;
inline constexpr int kWatermarkStoreFull = 2057;

// The editors (templates 646 and 647), parameter WatermarkDlgParam; nonzero at OK.
INT_PTR TextWatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR BitmapWatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace driverui
