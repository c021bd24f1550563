// The user's default printer, kept where the system keeps it: HKCU "...\Windows" "Device".
#include <cstring>
#include <string>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/text.h"
#include "registry/registry.h"
#include "spool/winspool.h"
#include "spool_store.h"

namespace {

// Reads, sets and clears the user's default printer as one registry string whose part before the
// first comma is the queue name. deviceValue is the shared reader: GetDefaultPrinterW copies its
// result to the caller, and forgetDefaultPrinter compares it with a queue before deleting the
// value. SetDefaultPrinterW looks up the queue and writes the string in the form the reader
// splits.
constexpr char16_t kWindowsKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

std::u16string deviceValue()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    DWORD type = 0, size = 0;
    std::u16string text;
    // The first query only fetches type and size; under 2 bytes there isn't even one UTF-16 unit.
    if (RegQueryValueExW(key, u"Device", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size >= 2) {
        text.assign(size / 2, u'\0');
        if (RegQueryValueExW(key, u"Device", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
            text.clear();
        // The stored size includes the terminator, so the text is cut at its first null.
        text.resize(ps::wlen(text.c_str()));
    }
    RegCloseKey(key);
    // "Office,winspool,Ne00:" gives "Office"; without a comma, find returns npos and the whole
    // text is kept.
    return text.substr(0, text.find(u','));
}

}  // namespace

namespace ps::spool {

void forgetDefaultPrinter(std::u16string_view queueName)
{
    std::u16string current = deviceValue();
    // Another queue's default must survive, so the value goes only if it names this queue, in any
    // letter case.
    if (current.empty() || !ps::equalNoCase(current, queueName)) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, u"Device");
    RegCloseKey(key);
}

}  // namespace ps::spool

extern "C" BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size)
{
    if (!size) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::u16string name = deviceValue();
    if (name.empty()) return ps::fail(FALSE, ERROR_FILE_NOT_FOUND);
    // Counted in characters with the terminator: "Office" needs 7.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, name.c_str(), needed * sizeof(WCHAR));
    *size = needed;
    return TRUE;
}

extern "C" BOOL SetDefaultPrinterW(LPCWSTR printer)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    auto queue = ps::spool::findPrinter(ps::wview(printer));
    if (!printer || !*printer || !queue) return ps::fail(FALSE, ERROR_INVALID_PRINTER_NAME);
    // Uses the name from the queue record, not the caller's spelling.
    std::u16string value = queue->name + u",winspool,Ne00:";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    // The size is in bytes and covers the terminator: "Office,winspool,Ne00:" has 21 units, so 44
    // bytes are stored.
    LSTATUS status = RegSetValueExW(key, u"Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? TRUE : ps::fail(FALSE, static_cast<DWORD>(status));
}
