// The common property sheet: runs a printer driver's sheet entry through its reasons, keeps the pages
// the entry adds, and shows them as one modal property sheet.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"
#include "spool/compstui.h"

// A sheet entry: DrvDocumentPropertySheets, DrvDevicePropertySheets or an application's own.
using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM param);

inline constexpr LONG ERR_CPSUI_GETLASTERROR = -1;

namespace ps::compstui {

// A page as the entry added it.
struct AddedPage {
    ULONG_PTR templateId;  // the dialog template's resource id; 0 for a named or in-memory template
    std::u16string title;  // empty without PSP_USETITLE
    DWORD flags;           // PSP_*
    bool operator==(const AddedPage&) const = default;
};

// One sheet entry's sheet. The reasons are the caller's to run, so a host may list the pages without
// showing them; a sheet whose INIT succeeded gets its DESTROY at the latest when the host goes.
class SheetHost {
public:
    SheetHost(PFNPROPSHEETUI entry, LPARAM propertyHeader);
    ~SheetHost();
    SheetHost(const SheetHost&) = delete;
    SheetHost& operator=(const SheetHost&) = delete;

    // Pages from the n-th on (counted from 0) are refused, as a sheet that is full refuses them.
    void refuseFrom(size_t n) { refuseFrom_ = n; }

    LONG init();                                      // PROPSHEETUI_REASON_INIT: the entry's answer
    LONG infoHeader(PROPSHEETUI_INFO_HEADER& header);  // PROPSHEETUI_REASON_GET_INFO_HEADER
    LONG setResult(LRESULT result);                   // PROPSHEETUI_REASON_SET_RESULT with this result
    LONG destroy();                                   // PROPSHEETUI_REASON_DESTROY (once)

    // The added pages as a modal sheet owned by `owner`, its caption, icon and Apply button taken
    // from the information header: PropertySheetW's answer (1 after OK or Apply, 0 cancelled, -1).
    INT_PTR show(HWND owner, const PROPSHEETUI_INFO_HEADER& header);

    const std::vector<AddedPage>& pages() const { return added_; }
    // What the entry last handed to CPSFUNC_SET_RESULT.
    std::optional<LONG_PTR> result() const { return result_; }

private:
    struct StoredPage;
    static LONG_PTR service(HANDLE sheet, UINT function, LPARAM param1, LPARAM param2);
    LONG call(WORD reason, LPARAM param);

    PFNPROPSHEETUI entry_;
    PROPSHEETUI_INFO info_{};
    size_t refuseFrom_ = static_cast<size_t>(-1);
    std::vector<AddedPage> added_;
    std::vector<std::unique_ptr<StoredPage>> stored_;
    std::optional<LONG_PTR> result_;
    bool live_ = false;
};

}  // namespace ps::compstui

extern "C" {
// The whole sheet: INIT, GET_INFO_HEADER, the sheet shown modally, SET_RESULT with CPSUI_OK after OK,
// DESTROY. CPSUI_OK or CPSUI_CANCEL; ERR_CPSUI_GETLASTERROR with the last error set when the entry
// refuses or no page was added. `result` (may be null) gets what the entry handed to CPSFUNC_SET_RESULT.
LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI entry, LPARAM param, LPDWORD result);
}
