// Queues: open, add, delete, read and change printers, and list them.
#include <algorithm>
#include <cstring>

#include "base/case_map.h"
#include "base/endian.h"
#include "base/errors.h"
#include "base/text.h"
#include "buffer_packer.h"
#include "printer_handle.h"
#include "spool/winspool.h"
#include "spool/winddiui.h"
#include "ui_module.h"
#include "spool_store.h"

using ps::spool::BufferPacker;
using ps::spool::PrinterHandle;
using ps::spool::PrinterRecord;

namespace ps::spool {

// Opens, creates, changes, lists and deletes print queues for the winspool API. A queue's record
// lives in the spool store; a handle keeps the stored name rather than the record, so calls look
// the record up afresh and see changes made elsewhere. Changes are made to a copy, which is
// checked before it is stored, so a refused request leaves the store as it was. The handle's lock
// guards its name, which a rename rewrites. Destroying a handle whose document is still open
// aborts that job.
PrinterHandle::~PrinterHandle()
{
    // A queue closed in the middle of a document loses the document, as on the platform.
    if (job) endJob(*job, true);
}

// The shared pointer keeps the object alive through the caller's work, even if another thread
// closes the handle meanwhile.
std::shared_ptr<PrinterHandle> printerHandle(HANDLE handle, PrinterHandle::Kind kind)
{
    auto object = ps::lookupHandleAs<PrinterHandle>(handle);
    if (!object || object->kind != kind) return ps::fail<std::shared_ptr<PrinterHandle>>(nullptr, ERROR_INVALID_HANDLE);
    return object;
}

}  // namespace ps::spool

namespace {

// Both prefixes start with a comma, which checkQueue forbids in a queue name, so a queue that
// passed it cannot be taken for a channel. The trailing blank belongs to the prefix.
constexpr std::u16string_view kXcvPort = u",XcvPort ";
constexpr std::u16string_view kXcvMonitor = u",XcvMonitor ";

// The public and private size of a DEVMODE, or 0 when the bytes do not hold a whole one.
size_t devmodeSize(const void* bytes, size_t available)
{
    // dmSize and dmDriverExtra both lie before dmFields, so this much must be present before
    // either is read.
    if (available < offsetof(DEVMODEW, dmFields)) return 0;
    auto* p = static_cast<const BYTE*>(bytes);
    // Both parts are 16-bit values added as size_t, so the sum cannot wrap: 65535 + 65535 stays
    // 131070. A dmSize of 220 with a dmDriverExtra of 100 gives 320.
    size_t size = ps::le16(p + offsetof(DEVMODEW, dmSize)) + size_t(ps::le16(p + offsetof(DEVMODEW, dmDriverExtra)));
    size_t publicSize = ps::le16(p + offsetof(DEVMODEW, dmSize));
    // The public part must at least include dmFields, which tells which of the other fields are
    // set.
    if (publicSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || size > available) return 0;
    return size;
}

// The queue behind a printer handle, with the error the platform gives for a queue deleted since.
std::optional<PrinterRecord> queueOf(PrinterHandle& h)
{
    // SetPrinterW rewrites the name under this lock. The record returned is a copy, so it can be
    // used after the lock is gone.
    std::lock_guard guard(h.lock);
    auto printer = ps::spool::findPrinter(h.name);
    if (!printer) SetLastError(ERROR_INVALID_PRINTER_NAME);
    return printer;
}

PRINTER_INFO_2W packInfo2(const PrinterRecord& p, BufferPacker& out)
{
    PRINTER_INFO_2W info{};
    // Stays null for a local queue; a server name marks a connection to another computer's queue.
    if (!p.server.empty()) info.pServerName = out.string(p.server);
    info.pPrinterName = out.string(p.name);
    info.pShareName = out.string(u"");
    info.pPortName = out.string(p.port);
    info.pDriverName = out.string(p.driver);
    info.pComment = out.string(p.comment);
    info.pLocation = out.string(p.location);
    info.pDevMode = static_cast<DEVMODEW*>(out.blob(p.devmode));
    info.pSepFile = out.string(u"");
    info.pPrintProcessor = out.string(p.printProcessor);
    info.pDatatype = out.string(p.datatype);
    info.pParameters = out.string(u"");
    info.Attributes = p.attributes;
    info.Priority = 1;
    info.DefaultPriority = 1;
    info.Status = p.status;
    // Counting reads the job files of all queues and removes those of dead processes, so level 2
    // costs one folder scan per packed queue.
    info.cJobs = static_cast<DWORD>(ps::spool::liveJobs(p.name).size());
    return info;
}

// Answers from the record alone, without the scan of job files that level 2 makes.
PRINTER_INFO_4W packInfo4(const PrinterRecord& p, BufferPacker& out)
{
    PRINTER_INFO_4W info{};
    info.pPrinterName = out.string(p.name);
    info.Attributes = p.attributes;
    return info;
}

// Lets GetPrinterW and EnumPrintersW share one packing path: the structure type is named by the
// caller, and pack turns one record into it.
template <class Record, class Pack>
BOOL packPrinters(const std::vector<PrinterRecord>& printers, LPBYTE buffer, DWORD size, LPDWORD needed, Pack pack)
{
    return BufferPacker::pack<Record>(buffer, size, needed, printers.size(),
                                      [&](size_t i, BufferPacker& out) { return pack(printers[i], out); });
}

// A DEVMODE given by a caller, copied whole, or "" when there is none; false when it is malformed.
bool takeDevmode(const DEVMODEW* devmode, std::string& bytes)
{
    // Cleared first, so neither a null nor a malformed DEVMODE leaves earlier bytes behind.
    bytes.clear();
    if (!devmode) return true;
    auto* p = reinterpret_cast<const BYTE*>(devmode);
    // The pointer comes without a length, so the two sizes in the header decide how much is
    // copied.
    size_t size = ps::le16(p + offsetof(DEVMODEW, dmSize)) + size_t(ps::le16(p + offsetof(DEVMODEW, dmDriverExtra)));
    if (devmodeSize(p, size) == 0) return false;
    bytes.assign(reinterpret_cast<const char*>(p), size);
    return true;
}

// Applies a PRINTER_INFO_2W onto a record: every field the caller filled in.
bool applyInfo2(const PRINTER_INFO_2W& info, PrinterRecord& p)
{
    // For name, port, driver, location and comment, null means "not given" while an empty string
    // replaces the stored text. Whether the result is acceptable is left to checkQueue.
    if (info.pPrinterName) p.name = ps::wview(info.pPrinterName);
    if (info.pPortName) p.port = ps::wview(info.pPortName);
    if (info.pDriverName) p.driver = ps::wview(info.pDriverName);
    // Print processor and datatype differ from the fields above: an empty string also keeps the
    // value the record already has.
    if (info.pPrintProcessor && *info.pPrintProcessor) p.printProcessor = ps::wview(info.pPrintProcessor);
    if (info.pDatatype && *info.pDatatype) p.datatype = ps::wview(info.pDatatype);
    if (info.pLocation) p.location = ps::wview(info.pLocation);
    if (info.pComment) p.comment = ps::wview(info.pComment);
    // Attributes have no "not given" form, so even 0 overwrites them. A caller who wants to change
    // one field must pass the current attributes back.
    p.attributes = info.Attributes;
    // A null pointer keeps the stored DEVMODE. On false the record is already partly changed, so
    // callers must drop it.
    if (info.pDevMode) return takeDevmode(info.pDevMode, p.devmode);
    return true;
}

// What a queue needs before it is stored: a name without "\" or ",", a known driver and port.
bool checkQueue(const PrinterRecord& p)
{
    if (p.name.empty() || p.name.size() > 220 || p.name.find_first_of(u"\\,") != std::u16string::npos)
        return ps::fail(false, ERROR_INVALID_PRINTER_NAME);
    // A driver for either architecture is enough.
    if (!ps::spool::findDriver(p.driver, u"Windows x64") && !ps::spool::findDriver(p.driver, u"Windows NT x86"))
        return ps::fail(false, ERROR_UNKNOWN_PRINTER_DRIVER);
    // A pooled queue names its ports in one comma-separated list; each must be known.
    std::u16string_view ports = p.port;
    // The loop runs at least once, so an empty port is looked up too and not waved through.
    // "USB001,FILE:" is checked as "USB001" and then "FILE:"; in "USB001," the trailing comma ends
    // the list without another lookup.
    do {
        size_t comma = ports.find(u',');
        if (!ps::spool::findPort(ports.substr(0, comma))) return ps::fail(false, ERROR_UNKNOWN_PORT);
        ports = comma == std::u16string_view::npos ? std::u16string_view() : ports.substr(comma + 1);
    } while (!ports.empty());
    return true;
}

}  // namespace

extern "C" BOOL OpenPrinterW(LPWSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSW)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (!printer) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *printer = nullptr;
    std::u16string_view name = ps::wview(printerName);
    std::shared_ptr<PrinterHandle> h;
    if (name.empty()) {
        h = std::make_shared<PrinterHandle>(PrinterHandle::Kind::Server, u"");
    } else if (name.substr(0, kXcvPort.size()) == kXcvPort) {
        auto port = ps::spool::findPort(name.substr(kXcvPort.size()));
        if (!port) return ps::fail(FALSE, ERROR_INVALID_PRINTER_NAME);
        h = std::make_shared<PrinterHandle>(PrinterHandle::Kind::XcvPort, port->name);
    } else if (name.substr(0, kXcvMonitor.size()) == kXcvMonitor) {
        // The monitor's name is not checked here; an unknown one is refused when XcvDataW gets a
        // command for it.
        h = std::make_shared<PrinterHandle>(PrinterHandle::Kind::XcvMonitor, std::u16string(name.substr(kXcvMonitor.size())));
    } else {
        auto queue = ps::spool::findPrinter(name);
        if (!queue) return ps::fail(FALSE, ERROR_INVALID_PRINTER_NAME);
        // The handle takes the name from the record found, not the caller's spelling.
        h = std::make_shared<PrinterHandle>(PrinterHandle::Kind::Printer, queue->name);
    }
    *printer = ps::insertHandle(h);
    return TRUE;
}

extern "C" BOOL ClosePrinter(HANDLE printer)
{
    // The type is tested first, so that a handle to some other object is not closed through this
    // call.
    if (!ps::lookupHandleAs<PrinterHandle>(printer)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // This gives up the table's hold on the object. A document still open is aborted by the
    // destructor, once no running call holds the object any more.
    ps::removeHandle(printer);
    return TRUE;
}

extern "C" HANDLE AddPrinterW(LPWSTR serverName, DWORD level, LPBYTE printerInfo)
{
    if (ps::spool::spoolerStopped()) return ps::fail<HANDLE>(nullptr, ERROR_SPOOLER_UNAVAILABLE);
    if (serverName && *serverName) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_NAME);
    if (level != 2) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_LEVEL);
    if (!printerInfo) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    PRINTER_INFO_2W info;
    // Copied out because a byte pointer promises no alignment for the structure. The strings it
    // points to still belong to the caller.
    std::memcpy(&info, printerInfo, sizeof info);
    PrinterRecord p;
    // Tested here because applyInfo2 skips null fields without complaint.
    if (!info.pPrinterName || !info.pPortName || !info.pDriverName) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    if (!applyInfo2(info, p)) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    p.attributes |= PRINTER_ATTRIBUTE_LOCAL;
    if (!checkQueue(p)) return nullptr;
    if (!ps::spool::isKnownPrintProcessor(p.printProcessor)) return ps::fail<HANDLE>(nullptr, ERROR_UNKNOWN_PRINTPROCESSOR);
    if (ps::spool::findPrinter(p.name)) return ps::fail<HANDLE>(nullptr, ERROR_PRINTER_ALREADY_EXISTS);
    // Has to come before the event below, since the UI module is called for a queue that must
    // already exist.
    if (!ps::spool::storePrinter(p)) return nullptr;
    HANDLE handle = ps::insertHandle(std::make_shared<PrinterHandle>(PrinterHandle::Kind::Printer, p.name));
    // The driver's UI module sets the new queue up (per-user settings, print processor).
    ps::spool::raisePrinterEvent(p.name, PRINTER_EVENT_INITIALIZE);
    return handle;
}

extern "C" BOOL DeletePrinter(HANDLE printer)
{
    auto h = ps::spool::printerHandle(printer, PrinterHandle::Kind::Printer);
    if (!h) return FALSE;
    // The UI module hears of the deletion while the queue and its driver can still be found.
    ps::spool::raisePrinterEvent(h->name, PRINTER_EVENT_DELETE);
    // Held over both calls, so the name removed from the store is the same one dropped as default.
    std::lock_guard guard(h->lock);
    if (!ps::spool::removePrinter(h->name)) return FALSE;
    ps::spool::forgetDefaultPrinter(h->name);
    return TRUE;
}

extern "C" BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    auto h = ps::spool::printerHandle(printer, PrinterHandle::Kind::Printer);
    if (!h) return FALSE;
    if (!needed) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto queue = queueOf(*h);
    if (!queue) return FALSE;
    // A list of one lets the packing code of EnumPrintersW serve here too.
    std::vector<PrinterRecord> one{*queue};
    switch (level) {
    case 2: return packPrinters<PRINTER_INFO_2W>(one, buffer, size, needed, packInfo2);
    case 4: return packPrinters<PRINTER_INFO_4W>(one, buffer, size, needed, packInfo4);
    default: return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    }
}

extern "C" BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE printerInfo, DWORD command)
{
    auto h = ps::spool::printerHandle(printer, PrinterHandle::Kind::Printer);
    if (!h) return FALSE;
    auto queue = queueOf(*h);
    if (!queue) return FALSE;
    // Changes go into this copy, while queue keeps the old name for the rename test and for the
    // store.
    PrinterRecord p = *queue;
    if (level == 0) {
        switch (command) {
        case PRINTER_CONTROL_PAUSE: p.status |= PRINTER_STATUS_PAUSED; break;
        case PRINTER_CONTROL_RESUME: p.status &= ~PRINTER_STATUS_PAUSED; break;
        case PRINTER_CONTROL_PURGE:
            // Purging touches job files only; the record is unchanged, so there is nothing to
            // store.
            for (const auto& job : ps::spool::liveJobs(p.name)) ps::spool::removeJob(job.id);
            return TRUE;
        case PRINTER_CONTROL_SET_STATUS:
            if (!printerInfo) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
            // Here the pointer leads to a bare 32-bit status, not a PRINTER_INFO structure. It
            // replaces the whole status, the paused bit included.
            p.status = ps::le32(printerInfo);
            break;
        default: return ps::fail(FALSE, ERROR_INVALID_PRINTER_COMMAND);
        }
        return ps::spool::storePrinter(p) ? TRUE : FALSE;
    }
    if (level != 2) return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    if (!printerInfo) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    PRINTER_INFO_2W info;
    std::memcpy(&info, printerInfo, sizeof info);
    if (!applyInfo2(info, p)) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (!checkQueue(p)) return FALSE;
    // A change of case alone is no rename: going from "Office" to "OFFICE", the lookup below would
    // find the queue itself and refuse the change.
    bool renamed = !ps::equalNoCase(p.name, queue->name);
    if (renamed && ps::spool::findPrinter(p.name)) return ps::fail(FALSE, ERROR_PRINTER_ALREADY_EXISTS);
    // applyInfo2 leaves the status alone, so these bits build on the stored one. Commands other
    // than pause and resume change nothing here.
    if (command != 0) {
        // A command given with level 2 is carried out too, as on the platform.
        if (command == PRINTER_CONTROL_PAUSE) p.status |= PRINTER_STATUS_PAUSED;
        else if (command == PRINTER_CONTROL_RESUME) p.status &= ~PRINTER_STATUS_PAUSED;
    }
    // The old name goes along because the record may already carry a new one.
    if (!ps::spool::storePrinter(p, queue->name)) return FALSE;
    std::lock_guard guard(h->lock);
    // Updated only after the store took the record; a failed rename must leave the handle on the
    // name that still exists.
    h->name = p.name;
    return TRUE;
}

extern "C" BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                              LPDWORD returned)
{
    if (ps::spool::spoolerStopped()) return ps::fail(FALSE, ERROR_SPOOLER_UNAVAILABLE);
    if (!needed || !returned) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *returned = 0;
    if ((flags & PRINTER_ENUM_NAME) && name && *name) return ps::fail(FALSE, ERROR_INVALID_NAME);
    std::vector<PrinterRecord> printers;
    // With none of these flags set the list stays empty and the count is 0.
    if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NAME | PRINTER_ENUM_DEFAULT))
        printers = ps::spool::listPrinters();
    // Connections to other computers' queues are listed only when asked for.
    if (!(flags & PRINTER_ENUM_CONNECTIONS))
        std::erase_if(printers, [](const PrinterRecord& p) { return !p.server.empty(); });
    BOOL ok;
    switch (level) {
    case 2: ok = packPrinters<PRINTER_INFO_2W>(printers, buffer, size, needed, packInfo2); break;
    case 4: ok = packPrinters<PRINTER_INFO_4W>(printers, buffer, size, needed, packInfo4); break;
    default: return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    }
    // Set only when the structures were packed, so a caller never walks entries that were not
    // written.
    if (ok) *returned = static_cast<DWORD>(printers.size());
    return ok;
}
