// StatusWatch's query thread: one poll cycle per request, over every queue of this driver.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "afx/app.h"
#include "spool/winspool.h"
#include "statusmonitor/item_data.h"
#include "statusmonitor/prnlink.h"
#include "statusmonitor/query_state.h"

// Messages between the monitor window and the query thread.
inline constexpr UINT WM_SM_QUERY_MSG = 1028;       // window -> thread: one poll cycle
inline constexpr UINT WM_SM_PRINTER_STATUS = 1029;  // thread -> window: wParam a heap copy of the row

// The process-wide first-cycle flag: 1 at start, cleared by every cycle that got a printer list.
bool IsFirstQueryCycle();
void ResetFirstQueryCycleForTest();

class CThreadQueryStatus : public CWinThread, public QueryState {
public:
    CThreadQueryStatus();
    ~CThreadQueryStatus() override;

    // Loads prnlink (a failure shows "LoadLibrary error" and the thread runs without it) and makes the
    // row list; always TRUE.
    BOOL InitInstance() override;

    // One poll cycle (WM_SM_QUERY_MSG).
    void OnRespSMQueryMSG(WPARAM = 0, LPARAM = 0);

    // Posts WM_SM_QUERY_MSG unless one is already waiting: a slow cycle never piles up requests.
    BOOL RequestQuery();

    // Where a printer's status goes: a heap copy of its row (description filled) and the pop-up wish.
    // By default WM_SM_PRINTER_STATUS to the application's main window, which frees the copy; a copy
    // whose post fails is freed at once.
    using Poster = std::function<void(std::unique_ptr<_ITEMDATA> row, LPARAM wantPopup)>;
    void SetPoster(Poster poster) { poster_ = std::move(poster); }

    // One row per printer ever polled; rows are never removed while the thread lives.
    std::unique_ptr<std::list<_ITEMDATA>> m_pItemList;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // The pop-up rule and the spooler's verdict, for the window and the tests.
    LPARAM PopupWanted(const _ITEMDATA& row, const PRINTER_INFO_2W& printer) const;
    static int JudgePrinterStatus(const PRINTER_INFO_2W& printer);

private:
    enum class Turn { Next, EndCycle };
    struct Work;
    Turn pollPrinter(const PRINTER_INFO_2W& printer, Work& work);
    void usbBranch(const PRINTER_INFO_2W& printer, _ITEMDATA& row, Work& work, BOOL& parseOk,
                   std::u16string_view fileName);
    void networkBranch(const PRINTER_INFO_2W& printer, _ITEMDATA& row, Work& work, BOOL& parseOk,
                       std::u16string_view fileName, std::u16string address, bool wsd);
    void GetUSBDynamicStatus(_ITEMDATA& row, PrinterDynamicStatus& record, BOOL& parseOk);
    BOOL GetNetDynamicStatus(std::u16string_view address, _ITEMDATA& row, PrinterDynamicStatus& record, BOOL& parseOk);
    void post(const _ITEMDATA& row, LPARAM wantPopup);

    Poster poster_;
    std::atomic<bool> queryWaiting_{false};
};
