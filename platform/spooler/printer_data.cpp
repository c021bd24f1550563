// Printer data: named values of a queue that drivers and their UI keep per printer.
#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "printer_handle.h"
#include "spool/winspool.h"
#include "spool_store.h"

namespace {

// The queue's stored name, or empty when the handle is not an open queue.
std::u16string queueName(HANDLE printer)
{
    auto h = ps::spool::printerHandle(printer, ps::spool::PrinterHandle::Kind::Printer);
    if (!h) return {};
    std::lock_guard guard(h->lock);
    return h->name;
}

}  // namespace

extern "C" DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed)
{
    std::u16string queue = queueName(printer);
    if (queue.empty()) return ERROR_INVALID_HANDLE;
    if (!needed) return ERROR_INVALID_PARAMETER;
    DWORD valueType = 0;
    std::string bytes;
    DWORD result = ps::spool::readPrinterData(queue, ps::wview(valueName), valueType, bytes);
    if (result != ERROR_SUCCESS) return result;
    if (type) *type = valueType;
    *needed = static_cast<DWORD>(bytes.size());
    if (!data || size < bytes.size()) return ERROR_MORE_DATA;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

extern "C" DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size)
{
    std::u16string queue = queueName(printer);
    if (queue.empty()) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    return ps::spool::writePrinterData(queue, ps::wview(valueName), type,
                                       std::string_view(reinterpret_cast<const char*>(data), data ? size : 0));
}
