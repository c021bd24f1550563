// The poll cycle: list this driver's queues, reach each printer by its port kind, decode its answer,
// fetch its static record and colour file when needed, and post its row to the monitor window.
#include "statusmonitor/query_thread.h"

#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "common/printer_device_name.h"
#include "common/status_file.h"
#include "module/library.h"
#include "statusmonitor/addresses.h"
#include "statusmonitor/colour_collect.h"
#include "statusmonitor/panel_kind.h"
#include "statusmonitor/prnlink_calls.h"
#include "statusmonitor/sm_trace.h"
#include "statusmonitor/status_decoder.h"
#include "sysinfo/sysinfo.h"
#include "ui/message_queue.h"

namespace {

namespace key = statusfile::key;

// Polls the local print queues whenever a query message arrives and posts one row per decoded
// printer to the main window. For each watched queue the port's monitor name selects the USB or
// network branch, which first asks the spooler whether the printer is offline or paused and only
// then the printer itself. The dynamic record is decoded into the row, and the static record is
// fetched when needed. The status file carries state between cycles and to the window, which
// writes back some of the keys read here. This flag stays 1 until a first cycle has run through.
std::atomic<int> gFirstCycle{1};

constexpr std::u16string_view kUsbMonitor = u"Vizovod Evuze Rezuror";
constexpr std::u16string_view kTcpMonitor = u"TCPMON.DLL";

const std::u16string& path() { return StatusFilePath(); }
std::u16string section(const _ITEMDATA& row) { return std::u16string(FieldText(row.printerName)); }

void write(const _ITEMDATA& row, std::u16string_view k, std::u16string_view value)
{
    statusfile::WriteStatusKey(path(), section(row), k, value);
}
int readNumber(const _ITEMDATA& row, std::u16string_view k, int defaultValue)
{
    return statusfile::ReadStatusNumber(path(), section(row), k, defaultValue);
}
std::u16string readText(const _ITEMDATA& row, std::u16string_view k, size_t maxChars)
{
    return statusfile::ReadStatusText(path(), section(row), k, u"", maxChars);
}

bool contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != std::u16string_view::npos; }

// Whether this program watches the queue's driver.
bool watched(std::u16string_view driver)
{
    // The panel list decides first. The name test below is a fallback that refuses the PCL5e, PS
    // and Fax variants, so those are watched only when the list matches them.
    if (IsWatchedModel(driver, PanelKindList())) return true;
    return contains(driver, u"VEXO KRM7300ADN") && !contains(driver, u"PCL5e") && !contains(driver, u"PS") &&
           !contains(driver, u"Fax");
}

// Calls a sized spooler query twice (size, then fill). Empty when the size call does not ask for a
// buffer or the fill fails.
template <class Query>
std::vector<BYTE> sizedQuery(const char* function, DWORD& returned, Query query)
{
    DWORD needed = 0;
    returned = 0;
    // A size call that succeeds with no buffer means there is nothing to list, so "none" and
    // "failed" both come back empty.
    if (query(nullptr, 0, &needed, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return {};
    SMTrace(6, "Function: %s,  dwNeeded:%d ,dwReturned: %d \n ", function, static_cast<int>(needed), static_cast<int>(returned));
    // The buffer holds the structures and also the strings they point to, so it must outlive every
    // use of the entries.
    std::vector<BYTE> buffer(needed);
    if (!query(buffer.data(), needed, &needed, &returned)) return {};
    return buffer;
}

}  // namespace

bool IsFirstQueryCycle() { return gFirstCycle.load() != 0; }
void ResetFirstQueryCycleForTest() { gFirstCycle = 1; }

// The work records of one cycle, used for one printer after the other.
struct CThreadQueryStatus::Work {
    // Refilled with 0xFF before each fetch, so nothing of the previous printer's answer remains.
    PrinterDynamicStatus dynamic{};
    std::vector<uint8_t> trc = std::vector<uint8_t>(kTrcRecordSize);
    PrinterStaticStatus staticRecord{};
};

CThreadQueryStatus::CThreadQueryStatus()
{
    // The framework will not delete the thread object when the thread ends; its creator has to.
    m_bAutoDelete = FALSE;
    poster_ = [](std::unique_ptr<_ITEMDATA> row, LPARAM wantPopup) {
        CWinApp* app = AfxGetApp();
        HWND window = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
        // Ownership passes to the window only once the message is queued. Without a window, or
        // when posting fails, the unique_ptr still frees the row.
        if (window && PostMessageW(window, WM_SM_PRINTER_STATUS, reinterpret_cast<WPARAM>(row.get()), wantPopup))
            row.release();  // the window frees it
    };
}

CThreadQueryStatus::~CThreadQueryStatus()
{
    if (m_hPrnlink) FreeLibrary(m_hPrnlink);
}

const afx::MessageMap* CThreadQueryStatus::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnThreadMessage<&CThreadQueryStatus::OnRespSMQueryMSG>(WM_SM_QUERY_MSG),
    };
    static constexpr afx::MessageMap map{&CWinThread::GetThisMessageMap, entries};
    return &map;
}

// A library that fails to load twice does not stop the thread: InitInstance still returns TRUE,
// and the dynamic-status calls try the load again in later cycles.
BOOL CThreadQueryStatus::InitInstance()
{
    m_hPrnlink = LoadPrnlink();
    if (!m_hPrnlink) m_hPrnlink = LoadPrnlink();
    if (!m_hPrnlink) {
        MessageBoxW(nullptr, u"LoadLibrary error", u"error", MB_OK);
        SMTrace(6, "initinstance----prnlink.dll load failed");
    } else if (auto setLevel = BindPrnlink<prnlink::SetLogLevel>(m_hPrnlink, prnlink::kSetLogLevel)) {
        setLevel(0);
    }
    m_pItemList = std::make_unique<std::list<_ITEMDATA>>();
    return TRUE;
}

// Keeps at most one query message waiting, so requests that come faster than a cycle runs do not
// pile up in the queue.
BOOL CThreadQueryStatus::RequestQuery()
{
    if (queryWaiting_.exchange(true)) return TRUE;  // one waits already
    if (PostThreadMessage(WM_SM_QUERY_MSG, 0, 0)) return TRUE;
    // Without this reset a failed post would leave the flag set, and later requests would report
    // success with nothing queued.
    queryWaiting_ = false;
    return FALSE;
}

void CThreadQueryStatus::OnRespSMQueryMSG(WPARAM, LPARAM)
{
    // Cleared before the work starts, so that a request made during this cycle queues another one
    // instead of being swallowed.
    queryWaiting_ = false;
    if (!m_pItemList) m_pItemList = std::make_unique<std::list<_ITEMDATA>>();
    auto work = std::make_unique<Work>();

    OSVERSIONINFOW version{};
    // GetVersionExW fails unless the structure's size is filled in.
    version.dwOSVersionInfoSize = sizeof version;
    DWORD flags = PRINTER_ENUM_LOCAL;
    if (GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) flags |= PRINTER_ENUM_CONNECTIONS;
    DWORD count = 0;
    std::vector<BYTE> printers = sizedQuery("OnRespSMQueryMSG", count, [&](LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) {
        return EnumPrintersW(flags, nullptr, 2, b, s, n, r);
    });
    if (printers.empty()) {
        SMReturnTrace("OnRespSMQueryMSG", 2);
        return;
    }
    auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(printers.data());
    if (!PanelKindList().empty()) {
        for (DWORD i = 0; i < count && info[i].pPrinterName; ++i)
            if (pollPrinter(info[i], *work) == Turn::EndCycle) break;
    } else {
        SMReturnTrace("OnRespSMQueryMSG", 3);
    }
    // A cycle that found no printers has returned above, so the next one still counts as the
    // first.
    gFirstCycle = 0;
}

// Polls one queue from start to end. Turn::Next leaves the remaining queues to be polled, whatever
// became of this one; Turn::EndCycle is returned only when the port list cannot be read.
CThreadQueryStatus::Turn CThreadQueryStatus::pollPrinter(const PRINTER_INFO_2W& printer, Work& work)
{
    std::u16string_view driver = ps::wview(printer.pDriverName);
    if (!watched(driver)) return Turn::Next;
    if (printer.pServerName && *printer.pServerName) return Turn::Next;  // another computer's queue

    work.staticRecord = PrinterStaticStatus{};
    _ITEMDATA row{};
    SetField(row.printerName, ps::wview(printer.pPrinterName));
    SetField(row.port, ps::wview(printer.pPortName));
    SetField(row.model, driver);
    _ITEMDATA* node = nullptr;
    // The list keeps one row per printer name across cycles. Adding to a std::list does not move
    // its elements, so the pointer stays valid until the new row is stored through it.
    for (auto& existing : *m_pItemList)
        if (FieldText(existing.printerName) == FieldText(row.printerName)) node = &existing;
    if (!node) node = &m_pItemList->emplace_back(row);

    DWORD portCount = 0;
    std::vector<BYTE> ports = sizedQuery("OnRespSMQueryMSG", portCount, [](LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) {
        return EnumPortsW(nullptr, 2, b, s, n, r);
    });
    // The port list is the same for every queue, so a failure here ends the cycle instead of
    // skipping one printer.
    if (ports.empty()) {
        SMReturnTrace("OnRespSMQueryMSG", 4);
        return Turn::EndCycle;
    }
    // Assume silence until a branch shows otherwise; PopupWanted turns a 1 into a request when
    // jobs are waiting.
    m_bNoAnswer = 1;
    BOOL parseOk = 1;
    const PORT_INFO_2W* port = nullptr;
    auto* portList = reinterpret_cast<const PORT_INFO_2W*>(ports.data());
    for (DWORD i = 0; i < portCount && !port; ++i)
        if (ps::wview(portList[i].pPortName) == FieldText(row.port)) port = &portList[i];
    // A queue on a pooled or vanished port is passed over; the queues after it are still polled.
    if (!port) {
        SMReturnTrace("OnRespSMQueryMSG", 5);
        return Turn::Next;
    }
    // The window's handler raises this count for rows with value 133, so a printer drops out of
    // polling once it reaches 3.
    if (readNumber(row, key::CheckTimes, 0) > 2) {
        SMReturnTrace("OnRespSMQueryMSG", 6);
        return Turn::Next;
    }
    m_nJobOwnerForm = GetJobOwnerForm(driver, PanelKindList());
    // Read before the branches because they fetch the static record again when no file name is
    // stored yet.
    std::u16string fileName = readText(row, key::Filename, 259);

    int portType = 0;
    std::u16string_view monitor = ps::wview(port->pMonitorName);
    if (monitor.empty()) {
        row.statusClass = kClassNoAnswer;
        // With 0 here, waiting jobs do not ask for a pop-up: PopupWanted passes its first test and
        // returns 0 for the no-answer class.
        m_bNoAnswer = 0;
    } else {
        if (readNumber(row, key::StatesMark, 0) == 0) write(row, key::StatesMark, u"0");
        if (monitor == kUsbMonitor) {
            portType = 1;
            usbBranch(printer, row, work, parseOk, fileName);
        } else if (monitor == kTcpMonitor) {
            portType = 2;
            // The port's configuration names the printer's address.
            std::u16string xcvName = u",XcvPort " + std::u16string(FieldText(row.port));
            HANDLE xcv = nullptr;
            if (OpenPrinterW(xcvName.data(), &xcv, nullptr)) {
                BYTE answer[512] = {};
                DWORD needed = 0, status = 0;
                // The return value tells whether the call went through, and status whether the
                // port monitor carried it out; both must be good.
                if (XcvDataW(xcv, u"IPAddress", nullptr, 0, answer, sizeof answer, &needed, &status) && status == ERROR_SUCCESS) {
                    std::u16string address(reinterpret_cast<const char16_t*>(answer), sizeof answer / 2);
                    // The string was made from the whole 512-byte buffer, 256 characters, so it is
                    // cut at the first null. If the lookup fails, the row keeps its port name and
                    // the branch below works with that.
                    address.resize(std::char_traits<char16_t>::length(address.c_str()));
                    SetField(row.port, address);
                }
                ClosePrinter(xcv);
            }
            networkBranch(printer, row, work, parseOk, fileName, std::u16string(FieldText(row.port)), false);
        } else if (contains(monitor, u"WSD")) {
            portType = 2;
            std::u16string portName(FieldText(row.port)), printerName = section(row);
            std::u16string address;
            // WsdPort names the port the last lookup was made for. While it matches, the address
            // comes from PortName, which the window stored from the previous row; a different port
            // forces a new lookup.
            if (readText(row, key::WsdPort, 63) == portName) {
                address = readText(row, key::PortName, 63);
            } else {
                address = LookUpWsdAddress(portName, printerName);
                write(row, key::WsdPort, portName);
            }
            if (address.size() > 6) {
                SetField(row.port, address);
            } else if (address.empty()) {
                address = LookUpWsdAddress(portName, printerName);
                write(row, key::WsdPort, portName);
            }
            networkBranch(printer, row, work, parseOk, fileName, address, true);
        } else {
            row.statusClass = kClassNoAnswer;
            m_bNoAnswer = 0;
        }
    }
    // 1 is USB, 2 is a network port including WSD, and 0 is any other monitor; the window's
    // handler tests for 1 before it forces a pop-up.
    write(row, key::PortType, ps::to_utf16(std::to_string(portType)));
    // StatesMark is 1 once a static record has been requested and goes back to 0 when the printer
    // is offline or gives no answer.
    if (readNumber(row, key::StatesMark, 0) != 0)
        ColourFileStep(*this, row, portType, work.trc, work.staticRecord, fileName);

    *node = row;
    // A failed decode posts nothing, so the window keeps its last state. Offline and paused queues
    // leave parseOk at 1 and are posted, and so is a network printer that did not answer; a failed
    // USB call clears it.
    if (!parseOk) {
        SMTrace(6, "bParseStatuaOk : FALSE\n");
        return Turn::Next;
    }
    SMTrace(6, "bParseStatuaOk : TRUE\n");
    LPARAM wanted = PopupWanted(*node, printer);
    SMTrace(6, wanted ? "post message to show dlg!\n" : "post message to close dlg or not show!\n");
    GetStatusDesc(*node);
    post(*node, wanted);
    return Turn::Next;
}

void CThreadQueryStatus::usbBranch(const PRINTER_INFO_2W& printer, _ITEMDATA& row, Work& work, BOOL& parseOk,
                                   std::u16string_view fileName)
{
    // An offline or paused queue is settled from the spooler alone, without talking to the device.
    switch (JudgePrinterStatus(printer)) {
    case 0:
        row.statusClass = kClassNoAnswer;
        write(row, key::StatesMark, u"0");
        return;
    case 1:
        row.statusClass = kClassState;
        row.statusValue = kValuePaused;
        return;
    default: break;
    }
    m_bNoAnswer = 0;
    GetUSBDynamicStatus(row, work.dynamic, parseOk);
    bool first = IsFirstQueryCycle();
    // The static record is fetched again only in the first cycle, when no file name is stored, or
    // when GetUSBDynamicStatus has just found a new port or no device name.
    if (!fileName.empty() && !first && !m_bDeviceChanged) return;
    MultiLanCom::GetUSBStaticStatus(m_hPrnlink, work.staticRecord, row.port);
    write(row, key::StatesMark, u"1");
    if (first) {
        SMTrace(6, "----------the first time to SM ----------\n");
        // Overrides what the decoder set from the stored check value, so the first cycle counts as
        // changed.
        m_bCrc = 1;
    }
}

void CThreadQueryStatus::networkBranch(const PRINTER_INFO_2W& printer, _ITEMDATA& row, Work& work, BOOL& parseOk,
                                       std::u16string_view fileName, std::u16string address, bool wsd)
{
    // An unusable address is treated like an offline printer, without asking the spooler.
    int verdict = IsUsableAddress(address) ? JudgePrinterStatus(printer) : 0;
    if (verdict == 0) {
        row.statusClass = kClassNoAnswer;
        write(row, key::StatesMark, u"0");
        return;
    }
    if (verdict == 1) {
        row.statusClass = kClassState;
        row.statusValue = kValuePaused;
        return;
    }
    m_bNoAnswer = 0;
    if (!GetNetDynamicStatus(address, row, work.dynamic, parseOk)) {
        row.statusClass = kClassNoAnswer;
        // Set back to 1 so that PopupWanted asks for the pop-up when jobs are waiting for a
        // printer that does not answer.
        m_bNoAnswer = 1;
        write(row, key::StatesMark, u"0");
        if (wsd) {
            // The printer may have moved: ask the bus again for the next cycle.
            WCHAR found[kPortChars] = {};
            std::u16string portName(ps::wview(printer.pPortName)), printerName = section(row);
            GetWsdAddressFromBus(portName.c_str(), found, printerName.c_str());
            std::u16string_view text = ps::wview(found);
            // An empty result is stored on purpose: the window writes it to PortName, and the next
            // cycle finds no address there and looks it up again.
            if (text.empty() || text.size() > 6) SetField(row.port, text);
        }
        return;
    }
    bool first = IsFirstQueryCycle();
    // A no-answer cycle has set StatesMark to 0, so a printer that comes back gets its static
    // record fetched again even though its file name is known.
    if (readNumber(row, key::StatesMark, 0) != 0 && !fileName.empty() && !first) return;
    std::u16string target = address;
    MultiLanCom::GetNetStaticStatus(m_hPrnlink, work.staticRecord, target.c_str());
    write(row, key::StatesMark, u"1");
    if (first) {
        SMTrace(6, "----------the first time to SM ----------\n");
        m_bCrc = 1;
    }
}

void CThreadQueryStatus::GetUSBDynamicStatus(_ITEMDATA& row, PrinterDynamicStatus& record, BOOL& parseOk)
{
    m_bDeviceChanged = 0;
    // The decoder reads 0xFF as "not reported", so fields the library does not fill stay
    // unreported instead of looking like zeros.
    std::memset(&record, 0xFF, sizeof record);
    std::u16string port(FieldText(row.port));
    auto lookUpDevice = [&] {
        WCHAR device[kDevicePathChars] = {};
        if (!statuswatch::GetPrinterDeviceName_IPP(port.c_str(), device)) {
            // Clears whatever the first lookup may have left before the second one tries.
            device[0] = 0;
            GetPrinterDeviceName(port.c_str(), device);
        }
        write(row, key::DeviceName, ps::wview(device));
    };
    // PortName still holds the port from the last row the window stored, so this notices a queue
    // moved to another port.
    if (port != readText(row, key::PortName, 63) || readText(row, key::DeviceName, 259).empty()) {
        lookUpDevice();
        m_bDeviceChanged = 1;
    }
    if (!m_hPrnlink) {
        // A library loaded now serves the next cycle; this one still counts as failed.
        m_hPrnlink = LoadPrnlink();
        parseOk = 0;
        return;
    }
    auto call = BindPrnlink<prnlink::UsbDynamic>(m_hPrnlink, prnlink::kUsbDynamic);
    if (!call) {
        SMTrace(6, "tl_usb_get_dynamic_data fail");
        parseOk = 0;
        return;
    }
    std::string ansiPort = AnsiText(port, 64);
    if (int result = call(ansiPort.c_str(), 0, 30000, &record, sizeof record, nullptr)) {
        SMTrace(6, "tl_usb_get_dynamic_data : %d\n", result);
        lookUpDevice();
        row.statusClass = kClassNoAnswer;
        row.statusValue = 0;
        parseOk = 0;
        return;
    }
    LogDynamicRecord(record);
    parseOk = ParseDynamicStatus(*this, record, row);
    m_bNoAnswer = 0;
}

// FALSE means the printer could not be reached. TRUE means it answered, and parseOk then tells
// whether the answer could be decoded.
BOOL CThreadQueryStatus::GetNetDynamicStatus(std::u16string_view address, _ITEMDATA& row, PrinterDynamicStatus& record,
                                             BOOL& parseOk)
{
    std::memset(&record, 0xFF, sizeof record);
    std::string target = NetworkTarget(address);
    if (!m_hPrnlink) {
        m_hPrnlink = LoadPrnlink();
        return FALSE;
    }
    auto call = BindPrnlink<prnlink::NetDynamic>(m_hPrnlink, prnlink::kNetDynamic);
    if (!call) {
        SMTrace(6, "GetNetDynamicStatus-----tl_socket_get_dynamic_data failed\n");
        return FALSE;
    }
    int result = call(target.c_str(), 8000, &record, sizeof record, nullptr);
    SMTrace(6, "GetNetDynamicStatus-----tl_socket_get_dynamic_data : %d\n", result);
    SMTrace(6, "IP:  %s\n", target.c_str());
    if (result != 0) return FALSE;
    LogDynamicRecord(record);
    parseOk = ParseDynamicStatus(*this, record, row);
    return TRUE;
}

// Returns 0 for an offline queue, 1 for a paused one and 2 when the printer itself should be
// asked. Failures to open the queue or list its jobs give 2, so they do not hide the printer.
int CThreadQueryStatus::JudgePrinterStatus(const PRINTER_INFO_2W& printer)
{
    if (printer.Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) return 0;
    if (printer.Status & PRINTER_STATUS_PAUSED) return 1;
    if (printer.cJobs == 0) return 2;
    HANDLE queue = nullptr;
    if (!OpenPrinterW(printer.pPrinterName, &queue, nullptr)) return 2;
    DWORD needed = 0, returned = 0;
    std::vector<BYTE> jobs;
    BOOL listed = EnumJobsW(queue, 0, printer.cJobs, 1, nullptr, 0, &needed, &returned);
    if (!listed && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        jobs.resize(needed);
        listed = EnumJobsW(queue, 0, printer.cJobs, 1, jobs.data(), needed, &needed, &returned);
    }
    ClosePrinter(queue);
    if (!listed) return 2;
    auto* list = reinterpret_cast<const JOB_INFO_1W*>(jobs.data());
    // One job whose status is anything but exactly "paused" is enough to go on and ask the
    // printer, so a paused job with a further flag set counts as not paused.
    for (DWORD i = 0; i < returned; ++i)
        if (list[i].Status != JOB_STATUS_PAUSED) return 2;
    return 1;
}

// The order of the tests matters. Silence with waiting jobs asks for the pop-up before the
// no-answer class is turned down, and the value tests at the end see only kClassState rows. Value
// 132 asks only when the toner-low mask is not 0; values 144 to 147 always ask.
LPARAM CThreadQueryStatus::PopupWanted(const _ITEMDATA& row, const PRINTER_INFO_2W& printer) const
{
    if (m_bNoAnswer == 1 && printer.cJobs >= 1) return 1;
    if (row.statusClass == kClassState && row.statusValue == kValuePaused) return 1;
    if (row.statusClass != kClassState && row.statusClass != kClassNoAnswer) return 1;
    if (row.statusClass == kClassNoAnswer) return 0;
    if (row.statusValue == 132 && readNumber(row, key::TonerLow, 0) != 0) return 1;
    if (row.statusValue >= 144 && row.statusValue <= 147) return 1;
    return 0;
}

void CThreadQueryStatus::post(const _ITEMDATA& row, LPARAM wantPopup)
{
    // The window gets its own copy, because the list's row stays with this thread and is
    // overwritten in the next cycle.
    if (poster_) poster_(std::make_unique<_ITEMDATA>(row), wantPopup);
}
