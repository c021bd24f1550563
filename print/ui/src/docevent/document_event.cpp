// DrvDocumentEvent: DriverUi's part of every print job, in the printing application's process.
#include <cstring>

#include "base/text.h"
#include "ddi/docevent.h"
#include "device/setupapi.h"
#include "document_events.h"
#include "driverui/exports.h"
#include "driverui/page_marks.h"
#include "driverui/page_services.h"
#include "driverui/port_info.h"
#include "driverui/printer_data.h"
#include "fs/files.h"
#include "spool/winspool.h"

namespace driverui {

namespace {

// Does the driver's share of work at the document events of a print job. At the start of a
// document it may show a trace notice, gets the status monitor going and sends tone curves; at the
// end of each page it draws the watermark and page marks into the device context. Nothing is kept
// between events, so the queue's name is read anew each time. The helpers give up quietly, and
// their failures do not change the success reported for the event.
constexpr DWORD kWorkOffline = 0x400;       // PRINTER_ATTRIBUTE_WORK_OFFLINE
constexpr DWORD kStatusUnusable = 0x80000000u;

// The queue's name as the spooler has it (at most 259 characters); empty when it cannot be read.
std::u16string printerNameOf(HANDLE printer)
{
    // The buffer starts zeroed, so the name is empty if nothing gets written.
    WCHAR name[MAX_PATH] = {};
    GetPrinterName(printer, name);
    return std::u16string(ps::wview(name));
}

// Tone curves go only to a USB printer that is there: the queue on line, its status usable and its
// device path open for reading and writing.
void sendToneCurves(HANDLE printer, HDC dc, const std::u16string& printerName)
{
    PrinterInfoBuffer buffer = GetPrinterInfo(printer, 2);
    if (!buffer) return;
    const auto* queue = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
    if ((queue->Attributes & kWorkOffline) || (queue->Status & kStatusUnusable)) return;
    PortInfo port;
    port.printer = printer;
    if (!GetPortInfo(port) || port.kind != PortKind::Usb) return;
    size_t pathChars = ps::wlen(port.address);
    if (pathChars < 1 || pathChars > 259) return;
    // The handle only proves that the device can be opened: nothing is written through it, and the
    // curves travel through the device context.
    HANDLE device = CreateFileW(port.address, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return;
    TRCDATA curves = ReadToneCurves(printerName);
    CloseHandle(device);
    ExtEscape(dc, SETJOBDATA1, static_cast<int>(curves.size()), reinterpret_cast<LPCSTR>(curves.data()), 0, nullptr);
}

void startDocument(HANDLE printer, HDC dc)
{
    TRACEMARKINFO trace{};
    // trace is zeroed first, so an escape that fills nothing in leaves both flags off and shows no
    // notice.
    ExtEscape(dc, GETTRACEMARKINFO, 0, nullptr, sizeof trace, reinterpret_cast<LPSTR>(&trace));
    if (trace.QRNotice && trace.QROpen) ShowTraceNotice(printer);
    // Tested after the notice, which therefore does not depend on a printer handle.
    if (!printer) return;
    std::u16string name = printerNameOf(printer);
    if (name.empty()) return;
    // A monitor is started only when the hand-off returns false.
    if (!HandOffToStatusMonitor(name)) StartStatusMonitor(name.c_str());
    sendToneCurves(printer, dc, name);
}

void endPage(HANDLE printer, HDC dc)
{
    std::u16string name = printerNameOf(printer);
    DrawPageWatermark(dc, name.c_str());
    // The watermark call above is made even without a device context; the two calls below are not.
    if (!dc) return;
    legacy::PrintoutPlainSource(dc, name.c_str());
    PrintoutPlainSource(dc, name.c_str());
}

}  // namespace

}  // namespace driverui

extern "C" int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG, PVOID, ULONG, PVOID)
{
    using namespace driverui;
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
    case DOCUMENTEVENT_ENDDOC:
    case DOCUMENTEVENT_ABORTDOC:
    case DOCUMENTEVENT_DELETEDC:
    case DOCUMENTEVENT_STARTDOCPOST:
        // These events need no work here but still count as handled.
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC:
        startDocument(printer, dc);
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTPAGE:
        // The escape carries no data in either direction, and its result does not affect the
        // event.
        ExtEscape(dc, STARTPAGENOTIFY, 0, nullptr, 0, nullptr);
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDPAGE:
        endPage(printer, dc);
        return DOCUMENTEVENT_SUCCESS;
    default:
        return DOCUMENTEVENT_UNSUPPORTED;
    }
}
