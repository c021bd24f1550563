// The common property sheet's host side: the sheet entry's reasons, the pages it adds through the
// service function, and the sheet those pages make.
#include "compstui/sheet_host.h"

#include <cstring>

#include "base/errors.h"
#include "module/resources.h"
#include "ui/propsheet.h"

namespace ps::compstui {

// A page description kept past the entry's call: the entry may build it, and its title, on its stack.
struct SheetHost::StoredPage {
    std::vector<unsigned char> bytes;
    // The record's pszTitle and pszTemplate can point into these two strings, so a stored page
    // must stay at one address. The list holds it by pointer, and growing the list moves only the
    // pointers.
    std::u16string title;
    std::u16string templateName;

    PROPSHEETPAGEW* record() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace {

constexpr DWORD kLargestPageRecord = 64 * 1024;

}  // namespace

SheetHost::SheetHost(PFNPROPSHEETUI entry, LPARAM propertyHeader) : entry_(entry)
{
    // info_ carries this object's address to the entry, so a host must not be copied or moved once
    // built.
    info_.cbSize = sizeof info_;
    info_.Version = PROPSHEETUI_INFO_VERSION;
    info_.hComPropSheet = this;
    info_.pfnComPropSheet = service;
    info_.lParamInit = propertyHeader;
}

// Does nothing when destroy() has already run or INIT never succeeded, so the entry gets one
// DESTROY for each successful INIT.
SheetHost::~SheetHost() { destroy(); }

LONG SheetHost::call(WORD reason, LPARAM param)
{
    if (!entry_) return ps::fail(-1L, ERROR_INVALID_PARAMETER);
    info_.Reason = reason;
    return entry_(&info_, param);
}

LONG SheetHost::init()
{
    if (live_) return ps::fail(-1L, ERROR_INVALID_FUNCTION);  // one INIT per sheet
    // The entry adds its pages during this call, through service(), so added_ and stored_ are
    // filled by the time it returns.
    LONG answer = call(PROPSHEETUI_REASON_INIT, info_.lParamInit);
    // An answer of zero or less leaves the sheet not live: no later reason, DESTROY included, is
    // sent to the entry.
    live_ = answer > 0;
    return answer;
}

LONG SheetHost::infoHeader(PROPSHEETUI_INFO_HEADER& header)
{
    header.cbSize = sizeof header;
    return live_ ? call(PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) : -1;
}

LONG SheetHost::setResult(LRESULT result)
{
    // This only tells the entry. result_ changes when the entry calls service() with
    // CPSFUNC_SET_RESULT.
    SETRESULT_INFO info{sizeof info, 0, this, result};
    return live_ ? call(PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info)) : -1;
}

LONG SheetHost::destroy()
{
    if (!live_) return -1;
    // Cleared before the call, so a second destroy(), even one made from inside the entry, returns
    // -1 without sending DESTROY again.
    live_ = false;
    return call(PROPSHEETUI_REASON_DESTROY, 0);
}

LONG_PTR SheetHost::service(HANDLE sheet, UINT function, LPARAM param1, LPARAM param2)
{
    auto* host = static_cast<SheetHost*>(sheet);
    if (!host) return 0;
    if (function == CPSFUNC_SET_RESULT) {
        host->result_ = param2;
        return 1;
    }
    if (function != CPSFUNC_ADD_PROPSHEETPAGEW) return 0;
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(param1);
    // The size is checked before the other fields are read. The lower bound guarantees that the
    // flags, template and title exist, the upper one limits the copy.
    if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > kLargestPageRecord) return 0;
    // With refuseFrom_ at 2, the first two pages are taken and the third gets 0.
    if (host->added_.size() >= host->refuseFrom_) return 0;

    auto stored = std::make_unique<StoredPage>();
    // A record shorter than the current structure gets a zeroed tail, so its missing fields read
    // as unset. A longer one keeps its extra bytes.
    stored->bytes.assign(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(stored->bytes.data(), page, page->dwSize);
    PROPSHEETPAGEW& copy = *stored->record();
    AddedPage added{0, u"", page->dwFlags};
    if ((page->dwFlags & PSP_USETITLE) && page->pszTitle && !IS_INTRESOURCE(page->pszTitle)) {
        stored->title = page->pszTitle;
        copy.pszTitle = stored->title.c_str();
        added.title = stored->title;
    }
    // With PSP_DLGINDIRECT the field points to a dialog template in memory, not to a name, so it
    // is copied as it stands and templateId stays 0.
    if (!(page->dwFlags & PSP_DLGINDIRECT)) {
        if (IS_INTRESOURCE(page->pszTemplate)) {
            added.templateId = reinterpret_cast<ULONG_PTR>(page->pszTemplate);
        } else {
            stored->templateName = page->pszTemplate;
            copy.pszTemplate = stored->templateName.c_str();
        }
    }
    // Both lists grow together, so one index names the same page in each. The answer is the new
    // count: 1 for the first page.
    host->stored_.push_back(std::move(stored));
    host->added_.push_back(std::move(added));
    return static_cast<LONG_PTR>(host->added_.size());
}

INT_PTR SheetHost::show(HWND owner, const PROPSHEETUI_INFO_HEADER& header)
{
    if (stored_.empty()) return ps::fail<INT_PTR>(-1, ERROR_INVALID_PARAMETER);
    std::vector<HPROPSHEETPAGE> handles;
    for (auto& page : stored_) {
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(page->record());
        if (!handle) {
            // The sheet has not taken these handles yet, so they are released here: if the third
            // page fails, the first two are destroyed.
            for (HPROPSHEETPAGE made : handles) DestroyPropertySheetPage(made);
            return -1;
        }
        handles.push_back(handle);
    }
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof sheet;
    sheet.dwFlags = (header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0;
    if (header.Flags & PSUIHDRF_NOAPPLYNOW) sheet.dwFlags |= PSH_NOAPPLYNOW;
    // IconID is an icon handle under PSUIHDRF_USEHICON and a resource id otherwise. Zero without
    // the flag means no icon.
    if (header.Flags & PSUIHDRF_USEHICON) {
        sheet.dwFlags |= PSH_USEHICON;
        sheet.hIcon = reinterpret_cast<HICON>(header.IconID);
    } else if (header.IconID) {
        sheet.dwFlags |= PSH_USEICONID;
        sheet.pszIcon = MAKEINTRESOURCEW(header.IconID);
    }
    sheet.hwndParent = owner;
    sheet.hInstance = header.hInst;
    sheet.pszCaption = header.pTitle;
    sheet.nPages = static_cast<UINT>(handles.size());
    sheet.phpage = handles.data();
    // The sheet owns the handles it is given, and releases each page before it returns.
    return PropertySheetW(&sheet);
}

}  // namespace ps::compstui

extern "C" LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI entry, LPARAM param, LPDWORD result)
{
    if (!entry) return ps::fail(ERR_CPSUI_GETLASTERROR, ERROR_INVALID_PARAMETER);
    ps::compstui::SheetHost host(entry, param);
    // Cleared first, so that a failure below can tell an error the entry set from none at all.
    SetLastError(ERROR_SUCCESS);
    if (host.init() <= 0 || host.pages().empty()) {
        if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_DATA);
        return ERR_CPSUI_GETLASTERROR;
    }
    PROPSHEETUI_INFO_HEADER header{};
    header.hWndParent = owner;
    host.infoHeader(header);
    INT_PTR shown = host.show(owner, header);
    if (shown < 0) {
        // Saved before DESTROY, because the entry may change the last error while it cleans up.
        DWORD error = GetLastError();
        host.destroy();
        return ps::fail(ERR_CPSUI_GETLASTERROR, error);
    }
    // Must come before destroy(), since setResult() reaches the entry only while the sheet is
    // live.
    if (shown > 0) host.setResult(CPSUI_OK);
    host.destroy();
    LONG answer = shown > 0 ? CPSUI_OK : CPSUI_CANCEL;
    // Read after DESTROY, so a result the entry sets that late still counts. If it set 7, the
    // caller gets 7 here while the function returns CPSUI_OK or CPSUI_CANCEL.
    if (result) *result = static_cast<DWORD>(host.result().value_or(answer));
    return answer;
}
