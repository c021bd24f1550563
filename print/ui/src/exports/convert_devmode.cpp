// DrvConvertDevMode: settings records between sizes, and the driver's default record.
#include <cstring>
#include <memory>
#include <new>

#include "base/errors.h"
#include "driverui/exports.h"
#include "driverui/settings.h"
#include "spool/winspool.h"

using namespace driverui;

namespace {

// Serves three conversion modes on a caller's settings record. The caller passes the buffer's byte
// count in size and gets back the bytes the record takes, or, in the two modes of fixed size, the
// count needed along with ERROR_INSUFFICIENT_BUFFER. The default mode first asks the spooler for
// the queue's driver name, then fills both halves of the record from it.
constexpr LONG kConvert351Size = 192 + 112;
// The part of a record up to dmFields holds dmSize and dmDriverExtra, so a buffer at least this
// long lets both be read.
constexpr size_t kHeaderBytes = offsetof(DEVMODEW, dmFields);

// The driver name of a queue, read through DRIVER_INFO_2.
bool readDriverName(LPWSTR printerName, std::u16string& name)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, nullptr)) return false;
    DWORD needed = 0;
    bool ok = false;
    // With no buffer this call can only report the byte count, which covers the structure and the
    // strings its pointers lead to.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed >= sizeof(DRIVER_INFO_2W)) {
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]());
        if (buffer && GetPrinterDriverW(printer, nullptr, 2, buffer.get(), needed, &needed)) {
            const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.get());
            // The name is copied because pName points into the buffer, which is freed at the end
            // of this block.
            name = info->pName ? std::u16string(info->pName) : std::u16string();
            ok = true;
        }
    }
    ClosePrinter(printer);
    return ok;
}

}  // namespace

extern "C" BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode)
{
    if (!size) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    switch (mode) {
    case CDM_CONVERT: {
        if (!in || !out || *size < static_cast<LONG>(kHeaderBytes)) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        // The caller states the target layout in out's own header: dmSize 220 with 1000 extra
        // bytes needs *size to be at least 1220.
        LONG outSize = LONG{out->dmSize} + out->dmDriverExtra;
        if (outSize > *size || CopyDevMode(out, static_cast<size_t>(*size), in) == 0)
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        *size = LONG{out->dmSize} + out->dmDriverExtra;
        return TRUE;
    }
    case CDM_CONVERT351:
        if (!out || *size < kConvert351Size) {
            *size = kConvert351Size;
            return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
        }
        if (!in) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        // The target header goes in before the copy, as CDM_CONVERT likewise finds it already in
        // out; 192 + 112 gives the 304 bytes reported.
        out->dmSpecVersion = 0x320;
        out->dmSize = 192;
        out->dmDriverVersion = 0x350;
        out->dmDriverExtra = 112;
        CopyDevMode(out, static_cast<size_t>(*size), in);
        *size = kConvert351Size;
        return TRUE;
    case CDM_DRIVER_DEFAULT: {
        if (!out || *size < static_cast<LONG>(kRecordSize)) {
            *size = kRecordSize;
            return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
        }
        *size = kRecordSize;
        std::u16string driver;
        if (!readDriverName(printerName, driver)) return FALSE;
        SetPublicDefaults(out, driver.c_str());
        SetPrivateDefaults(privatePart(out), driver.c_str());
        return TRUE;
    }
    default:
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    }
}
