// The queue's information and the per-user copy of the settings in printer data.
#include "driverui/printer_data.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "registry/registry.h"
#include "sysinfo/sysinfo.h"

namespace driverui {

namespace {

// Indexed by the numeric value of PrinterDataPair, so the rows must stay in the order of that
// enumeration.
constexpr std::pair<std::u16string_view, std::u16string_view> kPairNames[] = {
    {u"PrinterDataSize", u"PrinterData"},
    {u"DeviceDataSize", u"DeviceData"},
    {u"PrivateDevmodeDataSize", u"PrivateDevmodeData"},
    {u"CustomPaperSize", u"CustomPaperData"},
    {u"FontDataSize", u"FontData"},
};

constexpr size_t kShortUserNameChars = 31;

}  // namespace

// Asks for the size first, then reads into a buffer the caller owns. Any failure writes a debug
// line and returns null.
PrinterInfoBuffer GetPrinterInfo(HANDLE printer, DWORD level)
{
    DWORD needed = 0;
    PrinterInfoBuffer buffer;
    if (!GetPrinterW(printer, level, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed) {
        buffer.reset(new (std::nothrow) BYTE[needed]);
        if (buffer && GetPrinterW(printer, level, buffer.get(), needed, &needed)) return buffer;
        // The nothrow new does not set an error code, so it is set here for the debug line below.
        if (!buffer) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    char line[96];
    std::snprintf(line, sizeof line, "Registry_GetHL fail, level:%d, error code is %d\n", static_cast<int>(level),
                  static_cast<int>(GetLastError()));
    OutputDebugStringA(line);
    return nullptr;
}

std::pair<std::u16string, std::u16string> PrinterDataValueNames(PrinterDataPair pair, std::u16string_view userName)
{
    auto [sizeName, dataName] = kPairNames[static_cast<int>(pair)];
    std::pair<std::u16string, std::u16string> names{std::u16string(sizeName), std::u16string(dataName)};
    // Only this pair is kept per user: for "ann" the names become "PrivateDevmodeDataSizeann" and
    // "PrivateDevmodeDataann".
    if (pair == PrinterDataPair::PrivateDevmode) {
        std::u16string_view user = userName.substr(0, kShortUserNameChars);
        names.first += user;
        names.second += user;
    }
    return names;
}

BOOL WriteDriverPrinterData(HANDLE printer, const void* data, DWORD size, PrinterDataPair pair)
{
    // The unsigned comparison also rejects negative enumeration values. Null data is accepted only
    // with size 0.
    if (static_cast<unsigned>(pair) > static_cast<unsigned>(PrinterDataPair::Font) || (size && !data))
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto [sizeName, dataName] = PrinterDataValueNames(pair, GetShortUserName());
    BYTE sizeBytes[4];
    std::memcpy(sizeBytes, &size, sizeof sizeBytes);
    // The size and the bytes are two separate values, written in this order; the first failure
    // ends the call with its code.
    DWORD rc = SetPrinterDataW(printer, sizeName.data(), REG_DWORD, sizeBytes, sizeof sizeBytes);
    if (rc != ERROR_SUCCESS) return ps::fail(FALSE, rc);
    rc = SetPrinterDataW(printer, dataName.data(), REG_BINARY, static_cast<BYTE*>(const_cast<void*>(data)), size);
    if (rc != ERROR_SUCCESS) return ps::fail(FALSE, rc);
    return TRUE;
}

std::u16string GetShortUserName()
{
    WCHAR name[257] = {};
    // Room for the longest Windows user name, 256 characters, and its terminator.
    DWORD size = 257;
    if (!GetUserNameW(name, &size)) return {};
    return std::u16string(ps::wview(name).substr(0, kShortUserNameChars));
}

size_t WideToOem(char* out, size_t capacity, const WCHAR* text)
{
    if (!out || capacity == 0) return 0;
    // The bytes written are UTF-8, whatever the name says, and the count returned leaves out the
    // terminator.
    std::string narrow = ps::to_utf8(ps::wview(text));
    size_t n = std::min(narrow.size(), capacity - 1);
    // Cut before a continuation byte so the text stays whole characters.
    while (n > 0 && n < narrow.size() && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, narrow.data(), n);
    out[n] = '\0';
    return n;
}

}  // namespace driverui
