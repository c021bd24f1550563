// An open printer handle: a queue (with the job it spools), a port or monitor channel, or the server.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/handle.h"
#include "jobs.h"
#include "port_sink.h"

namespace ps::spool {

struct ActiveJob {
    JobRecord record;
    std::unique_ptr<PortSink> sink;
};

class PrinterHandle : public ps::KernelObject {
public:
    enum class Kind {
        Server,      // OpenPrinterW of no name: the local print server
        Printer,     // a queue
        XcvPort,     // ",XcvPort <port>"
        XcvMonitor,  // ",XcvMonitor <monitor>"
    };

    PrinterHandle(Kind k, std::u16string n) : kind(k), name(std::move(n)) {}
    ~PrinterHandle() override;

    const Kind kind;
    std::mutex lock;
    std::u16string name;               // the queue's name as stored (follows a rename)
    std::optional<ActiveJob> job;      // the document between StartDocPrinterW and EndDocPrinter
};

// The handle's object when it is of the kind asked for; null with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<PrinterHandle> printerHandle(HANDLE handle, PrinterHandle::Kind kind);

// Ends a job: the port's delivery is finished (or cut, when aborting) and the job file removed.
// False with the last error when finishing lost bytes.
bool endJob(ActiveJob& job, bool abort);

}  // namespace ps::spool
