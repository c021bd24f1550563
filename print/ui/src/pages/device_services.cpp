// The device pages' queue tests (idle, network port, port and driver names), the driver version from
// the installed INF, the maker's web page, and the lists, captions and boxes the pages share.
#include <string>
#include <vector>

#include "base/text.h"
#include "clock/time.h"
#include "driverui/device_page.h"
#include "driverui/page_utilities.h"
#include "fs/find.h"
#include "fs/special_folders.h"
#include "profile/profile.h"
#include "registry/registry.h"
#include "spool/winspool.h"
#include "ui/controls.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace driverui {

namespace {

// Answers questions about a print queue from the spooler, the oem*.inf files and the registry, and
// offers small dialog helpers. The queue functions go through one level-2 query whose record lies
// in a buffer the caller owns. The network test chains these steps: queue to port name, port name
// to monitor name, monitor name to a verdict. Lookups that fail give an empty string, FALSE or the
// caller's fallback, so pages need no error path of their own. The functions keep no state between
// calls.
constexpr DWORD kIdleSettleMs = 500;
constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x400;

// The queue's level-2 record in `buffer`; null when it cannot be read.
const PRINTER_INFO_2W* printerInfo(HANDLE printer, std::vector<BYTE>& buffer)
{
    // The first call only asks for the size. The record's string pointers lead into the same
    // buffer, so the caller must keep `buffer` alive and unchanged while it uses the result.
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0) return nullptr;
    buffer.assign(needed, 0);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return nullptr;
    return reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
}

void copyText(const WCHAR* text, WCHAR* out, size_t capacity)
{
    // A null text becomes an empty string. At most capacity - 1 characters are copied, so the
    // terminator always fits: with capacity 130, a text of 200 characters is cut to 129 and
    // out[129] is 0.
    std::u16string_view view = text ? ps::wview(text) : std::u16string_view();
    view = view.substr(0, capacity - 1);
    view.copy(out, view.size());
    out[view.size()] = 0;
}

}  // namespace

// A queue whose record cannot be read counts as busy, and so does one set to work offline even
// with no jobs. The answer is taken before the pause, so jobs that arrive during those 500 ms do
// not change it; the calling thread is blocked meanwhile.
BOOL IsPrinterIdle(HANDLE printer)
{
    std::vector<BYTE> buffer;
    const PRINTER_INFO_2W* info = printerInfo(printer, buffer);
    BOOL idle = info && info->cJobs == 0 && !(info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE);
    Sleep(kIdleSettleMs);
    return idle;
}

// Level 2 is needed because it carries the monitor name beside the port name. The port must match
// exactly, case included; an unknown port or a failed listing gives an empty string.
std::u16string MonitorOfPort(std::u16string_view port)
{
    DWORD needed = 0, count = 0;
    EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &count)) return {};
    const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (ports[i].pPortName && ps::wview(ports[i].pPortName) == port && ports[i].pMonitorName)
            return std::u16string(ps::wview(ports[i].pMonitorName));
    return {};
}

bool IsNetworkMonitor(std::u16string_view monitor)
{
    // The two full names must match exactly, while WSD may stand anywhere in the name. An empty
    // monitor name matches none of them, so an unknown port counts as not being a network port.
    return monitor == u"TCPMON.DLL" || monitor.find(u"WSD") != std::u16string_view::npos || monitor == u"Tavrin TCP MON";
}

BOOL IsNetworkPort(HANDLE printer)
{
    WCHAR port[130] = {}, driver[130] = {};
    if (!GetPrinterPortAndDriver(printer, port, driver)) return FALSE;
    return IsNetworkMonitor(MonitorOfPort(ps::wview(port)));
}

bool GetPrinterPortAndDriver(HANDLE printer, WCHAR (&port)[130], WCHAR (&driver)[130])
{
    std::vector<BYTE> buffer;
    const PRINTER_INFO_2W* info = printerInfo(printer, buffer);
    if (!info) return false;
    copyText(info->pPortName, port, 130);
    copyText(info->pDriverName, driver, 130);
    return true;
}

// Searches the oem*.inf files for the first one with a non-empty entry for this driver in its
// Tavrin section, and takes the version from that same file.
std::u16string GetDriverVersion(const WCHAR* driverName)
{
    if (!driverName || !*driverName) return {};
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::u16string folder = std::u16string(ps::wview(windows)) + u"\\inf\\";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + u"oem*.inf").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    std::u16string version;
    do {
        const std::u16string file = folder + std::u16string(ps::wview(found.cFileName));
        WCHAR key[MAX_PATH] = {};
        GetPrivateProfileStringW(u"Tavrin", driverName, u"", key, MAX_PATH, file.c_str());
        // In a do-while loop `continue` jumps to the FindNextFileW condition, so a file without
        // the driver's entry just moves the search on.
        if (!key[0]) continue;
        WCHAR value[260] = {};
        GetPrivateProfileStringW(u"Version", u"DriverVer", u"", value, 260, file.c_str());
        std::u16string_view text = ps::wview(value);
        if (size_t comma = text.find(u','); comma != std::u16string_view::npos) text.remove_prefix(comma + 1);
        version = std::u16string(text.substr(0, 128));
        break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return version;
}

std::u16string MakerWebPage(const WCHAR* driverName)
{
    if (!driverName) return {};
    std::u16string keyName = u"Software\\" + std::u16string(ps::wview(driverName));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    WCHAR text[1024] = {};
    // The size offered leaves out the last element. Registry strings may be stored without a
    // terminator, and the zeroed element 1023 then ends the text.
    DWORD type = 0, size = sizeof text - sizeof(WCHAR);
    LSTATUS rc = RegQueryValueExW(key, u"SupportUrl", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
    return std::u16string(ps::wview(text));
}

void FillDeviceList(HWND dialog, const UiContext* ctx, int control, const DeviceListEntry* entries, int count,
                    int selection)
{
    HWND list = GetDlgItem(dialog, control);
    if (!list) return;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        std::u16string text = LoadResText(ctx, entries[i].stringId, 256);
        LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The value is attached to the index the list returned, not to `i`, because a sorted list
        // may place the string elsewhere. SelectedValue reads this item data back.
        SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), entries[i].value);
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

LONG SelectedValue(HWND dialog, int control, LONG fallback)
{
    HWND list = GetDlgItem(dialog, control);
    if (!list) return fallback;
    LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative result when nothing is selected, and the caller's fallback is
    // then returned.
    if (at < 0) return fallback;
    return static_cast<LONG>(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

std::u16string ResStringOrEmpty(const UiContext* ctx, UINT id)
{
    const UiResources* library = ResourcesOf(ctx);
    if (!library) return {};
    auto text = library->loadString(id);
    return text ? *text : std::u16string();
}

void SetCaptions(HWND dialog, const UiContext* ctx, const CaptionPair* pairs, int count)
{
    for (int i = 0; i < count; ++i) {
        std::u16string text = ResStringOrEmpty(ctx, pairs[i].stringId);
        HWND control = GetDlgItem(dialog, pairs[i].control);
        // A missing string leaves the control with the caption it already has instead of blanking
        // it, and a control absent from this dialog is skipped.
        if (control && !text.empty()) SetWindowTextW(control, text.c_str());
    }
}

int DeviceBox(HWND owner, const UiContext* ctx, UINT captionId, UINT textId, UINT flags)
{
    std::u16string caption = LoadResText(ctx, captionId, 256);
    std::u16string text = LoadResText(ctx, textId, 2560);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), BoxFlags(flags));
}

void ShowControl(HWND dialog, int id, bool visible)
{
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void EnableControl(HWND dialog, int id, bool enabled)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, enabled ? TRUE : FALSE);
}

}  // namespace driverui
