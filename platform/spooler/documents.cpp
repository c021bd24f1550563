// Documents: a job from StartDocPrinterW to EndDocPrinter, its bytes delivered to the port as written.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <cstring>
#include <ctime>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "buffer_packer.h"
#include "fs/paths.h"
#include "printer_handle.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"
#include "spool_store.h"
#include "sysinfo/sysinfo.h"

using ps::spool::ActiveJob;
using ps::spool::PortKind;
using ps::spool::PrinterHandle;

namespace ps::spool {

// Carries a print job from its start call to its end call. StartDocPrinterW saves a job record,
// opens a sink for the queue's port or the document's own output, and parks both in the printer
// handle. Page and write calls reach that job through withJob, which takes the handle's lock and
// fails when no document is open. WritePrinter feeds the sink, and a process-wide fault plan may
// cut one of its calls short. Both end calls empty the handle, then finish the sink and remove the
// record here; an abort reports success even when finishing failed.
bool endJob(ActiveJob& job, bool abort)
{
    bool ok = true;
    if (job.sink) {
        ok = job.sink->finish();
        DWORD error = GetLastError();
        job.sink.reset();
        if (!ok) SetLastError(error);
    }
    removeJob(job.record.id);
    return abort || ok;
}

}  // namespace ps::spool

namespace {

// Reads the clock once, so the seconds and the milliseconds belong to the same instant.
SYSTEMTIME utcNow()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds since the epoch modulo 1000 leave the part below one second: 1700000000123
    // gives 123.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm t{};
    ::gmtime_r(&seconds, &t);
    // SYSTEMTIME has the weekday before the day of the month. tm counts years from 1900 and months
    // from 0, so 124 and 0 become 2024 and 1.
    return SYSTEMTIME{static_cast<WORD>(t.tm_year + 1900), static_cast<WORD>(t.tm_mon + 1), static_cast<WORD>(t.tm_wday),
                      static_cast<WORD>(t.tm_mday),        static_cast<WORD>(t.tm_hour),    static_cast<WORD>(t.tm_min),
                      static_cast<WORD>(t.tm_sec),         static_cast<WORD>(ms)};
}

// The delivery of a job: the document's output when it names one (a port by its name, else a file),
// else the queue's port.
std::unique_ptr<ps::spool::PortSink> openDelivery(const std::u16string& portName, const WCHAR* output, DWORD jobId)
{
    auto toFile = [](std::u16string_view windowsPath) -> std::unique_ptr<ps::spool::PortSink> {
        auto host = ps::fs::toHostPath(windowsPath);
        return host ? ps::spool::openFileSink(*host) : nullptr;
    };
    // An empty output name counts as none, so the job goes to the queue's port.
    const bool named = output && *output;
    const std::u16string_view target = named ? ps::wview(output) : std::u16string_view(portName);
    auto port = ps::spool::findPort(target);
    // A named output that matches no port is taken as a Windows file path; a queue whose own port
    // is unknown is an error instead.
    if (!port && named) return toFile(target);
    if (!port) return ps::fail<std::unique_ptr<ps::spool::PortSink>>(nullptr, ERROR_UNKNOWN_PORT);
    switch (port->kind) {
    // The job id names the file, so job 7 is written to "7.prn" and jobs with different ids do not
    // share one.
    case PortKind::File: return ps::spool::openFileSink(ps::spool::jobsFolder() / (std::to_string(jobId) + ".prn"));
    case PortKind::Path: return toFile(port->name);
    case PortKind::Usb: return ps::spool::openUsbSink(ps::spool::usbEndpoint(port->name));
    case PortKind::Tcp:
        // The IP address wins over the host name when the port has both.
        return ps::spool::openTcpSink(ps::to_utf8(port->ipAddress.empty() ? port->hostName : port->ipAddress),
                                      port->portNumber);
    case PortKind::Other:
        // Ports of other monitors are listed for the programs that look at ports; nothing prints there.
        ps::debug::write("spooler: printing to a port of \"" + ps::to_utf8(port->monitor) + "\" is not written yet\n");
        return ps::fail<std::unique_ptr<ps::spool::PortSink>>(nullptr, ERROR_NOT_SUPPORTED);
    }
    return nullptr;
}

// Runs `body` on the queue's document under the handle's lock; FALSE with the platform's error when
// the handle is not a queue or no document is open.
template <class Body>
BOOL withJob(HANDLE printer, Body body)
{
    auto h = ps::spool::printerHandle(printer, PrinterHandle::Kind::Printer);
    if (!h) return FALSE;
    // Held while the body runs, so a write on this handle cannot overlap the call that ends its
    // document.
    std::lock_guard guard(h->lock);
    if (!h->job) return ps::fail(FALSE, ERROR_SPL_NO_STARTDOC);
    return body(*h);
}

}  // namespace

// Returns the job id, or 0 on failure. The job is built in a local and moved into the handle as
// the last step, so a failure on the way leaves the handle without a document.
extern "C" DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo)
{
    auto h = ps::spool::printerHandle(printer, PrinterHandle::Kind::Printer);
    if (!h) return 0;
    if (level != 1) return ps::fail<DWORD>(0, ERROR_INVALID_LEVEL);
    if (!docInfo) return ps::fail<DWORD>(0, ERROR_INVALID_PARAMETER);
    DOC_INFO_1W doc;
    // Copied out because a byte pointer promises no alignment for the structure; the strings it
    // points to stay in the caller's memory.
    std::memcpy(&doc, docInfo, sizeof doc);
    std::lock_guard guard(h->lock);
    // A handle holds one document at a time; the open one must be ended or aborted first.
    if (h->job) return ps::fail<DWORD>(0, ERROR_INVALID_PRINTER_STATE);
    auto queue = ps::spool::findPrinter(h->name);
    if (!queue) return ps::fail<DWORD>(0, ERROR_INVALID_PRINTER_NAME);

    ActiveJob job;
    job.record.id = ps::spool::newJobId();
    // 0 cannot serve as a job id, since it is also this function's failure result.
    if (job.record.id == 0) return 0;
    job.record.printer = queue->name;
    job.record.document = ps::wview(doc.pDocName);
    job.record.user = ps::sysinfo::userName();
    job.record.machine = u"\\\\" + ps::sysinfo::computerName();
    // Without a datatype from the caller the record keeps the value it was constructed with.
    if (doc.pDatatype && *doc.pDatatype) job.record.datatype = ps::wview(doc.pDatatype);
    job.record.status = JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING;
    job.record.process = static_cast<DWORD>(::getpid());
    job.record.submitted = utcNow();
    if (!ps::spool::saveJob(job.record)) return 0;
    job.sink = openDelivery(queue->port, doc.pOutputFile, job.record.id);
    if (!job.sink) {
        // Read before removeJob, which may replace it; the caller should learn why the delivery
        // did not open.
        DWORD error = GetLastError();
        ps::spool::removeJob(job.record.id);
        return ps::fail<DWORD>(0, error);
    }
    DWORD id = job.record.id;
    h->job = std::move(job);
    return id;
}

// Checks that a document is open and changes nothing; pages are counted when they end.
extern "C" BOOL StartPagePrinter(HANDLE printer)
{
    return withJob(printer, [](PrinterHandle&) { return TRUE; });
}

extern "C" BOOL EndPagePrinter(HANDLE printer)
{
    return withJob(printer, [](PrinterHandle& h) {
        ++h.job->record.pages;
        ps::spool::saveJob(h.job->record);  // the count is for watchers only; a failed update loses no output
        return TRUE;
    });
}

namespace {

// The armed write fault: the call number it hits (0: none) and what it does.
struct FaultPlan {
    // Guards the fields below. The handles' own locks are not enough, because writes on different
    // handles share this plan.
    std::mutex lock;
    // Set once the environment has been consulted or setWriteFault has been called; either one
    // settles the plan.
    bool loaded = false;
    unsigned long calls = 0;
    // Counted from 1, and cleared when the fault fires.
    unsigned long target = 0;
    ps::spool::WriteFault kind = ps::spool::WriteFault::Fail;
};

FaultPlan& faultPlan()
{
    static FaultPlan plan;
    return plan;
}

// Accepts a call number, a colon and a kind: "3:short" halves the third write, "3:fail" stops it.
// With other text the target stays 0 and no fault is armed.
void loadFaultSetting(FaultPlan& plan)
{
    // Marked before parsing, so a missing or malformed setting is not looked up again on later
    // writes.
    plan.loaded = true;
    const char* setting = std::getenv("PRINTSUITE_SPOOL_WRITE_FAULT");
    if (!setting) return;
    char* end = nullptr;
    unsigned long n = std::strtoul(setting, &end, 10);
    if (end == setting || *end != ':') return;
    std::string_view kind(end + 1);
    if (kind == "short") plan.kind = ps::spool::WriteFault::Short;
    else if (kind == "fail") plan.kind = ps::spool::WriteFault::Fail;
    else return;
    plan.target = n;
}

// The bytes this call may deliver: all of them, or fewer when the armed fault hits it.
DWORD allowedBytes(DWORD size)
{
    FaultPlan& plan = faultPlan();
    std::lock_guard guard(plan.lock);
    if (!plan.loaded) loadFaultSetting(plan);
    ++plan.calls;
    if (plan.target == 0 || plan.calls != plan.target) return size;
    // Disarmed as it fires, so a retry of the same write goes through.
    plan.target = 0;
    // A short fault lets 2048 of 4096 bytes pass; a write of one byte is halved to 0.
    return plan.kind == ps::spool::WriteFault::Short ? size / 2 : 0;
}

}  // namespace

// Restarts the count, so 1 hits the next non-empty write and 0 disarms. Marking the plan loaded
// keeps the environment setting from overriding it.
void ps::spool::setWriteFault(unsigned long nthCall, WriteFault kind)
{
    FaultPlan& plan = faultPlan();
    std::lock_guard guard(plan.lock);
    plan.loaded = true;
    plan.calls = 0;
    plan.target = nthCall;
    plan.kind = kind;
}

extern "C" BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written)
{
    if (!written) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *written = 0;
    return withJob(printer, [&](PrinterHandle& h) {
        if (!data && size) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        // An empty write succeeds before the fault count is touched, so it does not use up a call
        // number.
        if (size == 0) return TRUE;
        const DWORD allowed = allowedBytes(size);
        *written = allowed ? h.job->sink->write(static_cast<const BYTE*>(data), allowed) : 0;
        if (*written == size) return TRUE;
        // The sink may have taken its reduced share without an error, so one is supplied. For 100
        // bytes cut to 50, the caller sees 50 written, FALSE and this code.
        if (allowed != size) SetLastError(ERROR_WRITE_FAULT);
        DWORD error = GetLastError();
        // The error status is saved at the first failed write; later failures find the flag set
        // and skip the save.
        if (!(h.job->record.status & JOB_STATUS_ERROR)) {
            h.job->record.status |= JOB_STATUS_ERROR;
            ps::spool::saveJob(h.job->record);
        }
        return ps::fail(FALSE, error);
    });
}

namespace {

// Ends the open document: delivered whole, or cut short when aborting.
BOOL finishDocument(HANDLE printer, bool abort)
{
    return withJob(printer, [abort](PrinterHandle& h) {
        // The job leaves the handle before it is finished, so the handle can start a new document
        // even when finishing fails.
        ActiveJob job = std::move(*h.job);
        h.job.reset();
        return ps::spool::endJob(job, abort) ? TRUE : FALSE;
    });
}

}  // namespace

extern "C" BOOL EndDocPrinter(HANDLE printer) { return finishDocument(printer, false); }
extern "C" BOOL AbortPrinter(HANDLE printer) { return finishDocument(printer, true); }

extern "C" BOOL EnumJobsW(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
                          LPDWORD needed, LPDWORD returned)
{
    auto h = ps::spool::printerHandle(printer, PrinterHandle::Kind::Printer);
    if (!h) return FALSE;
    if (!needed || !returned) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1) return ps::fail(FALSE, ERROR_INVALID_LEVEL);
    std::u16string queue;
    {
        // The lock covers just the copying of the name, so listing the jobs does not hold up a
        // write on the handle.
        std::lock_guard guard(h->lock);
        queue = h->name;
    }
    auto jobs = ps::spool::liveJobs(queue);
    // Clamped so a start past the end gives no jobs. With 5 jobs, firstJob 3 and count 10, first
    // is 3 and n is 2.
    size_t first = std::min<size_t>(firstJob, jobs.size());
    size_t n = std::min<size_t>(count, jobs.size() - first);
    using ps::spool::BufferPacker;
    BOOL ok = BufferPacker::pack<JOB_INFO_1W>(buffer, size, needed, n, [&](size_t i, BufferPacker& out) {
        const auto& job = jobs[first + i];
        JOB_INFO_1W info{};
        info.JobId = job.id;
        info.pPrinterName = out.string(job.printer);
        info.pMachineName = out.string(job.machine);
        info.pUserName = out.string(job.user);
        info.pDocument = out.string(job.document);
        info.pDatatype = out.string(job.datatype);
        info.Status = job.status;
        info.Priority = 1;
        // Counted from 1 over the whole queue, not over the part returned: the two jobs of that
        // example get 4 and 5.
        info.Position = static_cast<DWORD>(first + i + 1);
        info.TotalPages = job.pages;
        info.PagesPrinted = 0;
        info.Submitted = job.submitted;
        return info;
    });
    if (ok) *returned = static_cast<DWORD>(n);
    return ok;
}
