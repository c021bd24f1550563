// A decoded push-scan event turned into the scan thread's transfer context and started.
#pragma once

#include <functional>

#include "base/types.h"
#include "common/relay_event.h"
#include "push_event.h"
#include "scan_utility.h"
#include "transfer_context.h"

namespace scanrelay {

struct PushJobStart {
    LPCWSTR devicePath = nullptr;
    LPCWSTR saveFolder = nullptr;              // from the per-user settings
    CTransferCallback* callback = nullptr;     // the application's page-transfer object
    std::function<void(int)> showError;        // the error window for a status
    std::function<void(const PushJob&)> decoded;  // the job's settings, before its thread starts
};

// Nonzero when the scan thread was started. The context must outlive the thread; job receives the
// decoded settings (the page size in pixels and the document flag among them).
int DecodeScanRelayEvent(const common::relay::EventData& event, const PushJobStart& start, const RelayFlags& flags,
                         CScanUtility& utility, TransferContext& context, PushJob& job);

}  // namespace scanrelay
