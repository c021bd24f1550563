// The two property sheets DriverUi offers: the document sheet (per job) and the device sheet (per
// printer), their page tables, and the services the sheets' pages share with them.
#pragma once

#include <array>

#include "base/types.h"
#include "driverui/ui_context.h"
#include "spool/compstui.h"

namespace driverui {

// One row of a page table.
struct PageDef {
    WORD templateId;
    UINT titleId;
    DLGPROC dialogProc;
};

// The pages' procedures; placeholders that keep their defaults until the pages are built.
INT_PTR GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PaperPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR LayoutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR QualityPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr std::array<PageDef, 5> kDocumentPages = {{
    {111, 1089, GeneralPageProc},
    {693, 1117, PaperPageProc},
    {626, 1092, LayoutPageProc},
    {1069, 1079, QualityPageProc},
    {645, 142, WatermarkPageProc},
}};
inline constexpr std::array<PageDef, 2> kDevicePages = {{
    {651, 6414, DevicePageProc},
    {1077, 1088, AboutPageProc},
}};

// The sheet's icon and the size of the settings record the document sheet answers without a sheet.
inline constexpr ULONG_PTR kSheetIconId = 64082;

// Without sheet information: the record size (5608), or for a mode asking for an update or a copy the
// settings written into the header's output record (1); -1 when no context can be made.
LONG QueryDocumentSettings(DOCUMENTPROPERTYHEADER* header);

// The activation context every page is created under, made once from this library's manifest (resource
// 2); INVALID_HANDLE_VALUE when it cannot be made.
HANDLE CreateUiActivationContext();

// The first page's callback: a last commit at page release when the pages committed before.
UINT PropSheetPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);

}  // namespace driverui
