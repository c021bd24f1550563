// From a push-scan event to a running scan thread.
#include "push_job.h"

#include <string>

#include "base/debug.h"
#include "base/format.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"

namespace scanrelay {

// Turns a push event into a filled transfer context and starts the scan thread on it. The device
// path, the save folder and the event are checked in that order, and the first failure returns 0;
// only the folder failure is reported through showError. The context is reset before the later
// checks, so after a 0 it may be partly filled, while job is written only once decoding has
// succeeded.
int DecodeScanRelayEvent(const common::relay::EventData& event, const PushJobStart& start, const RelayFlags& flags,
                         CScanUtility& utility, TransferContext& context, PushJob& job)
{
    if (!start.devicePath || !*start.devicePath) {
        OutputDebugStringW(u"Invalid device path.");
        return 0;
    }
    context = TransferContext{};
    WideCharToMultiByte(CP_ACP, 0, start.devicePath, -1, context.devicePath, sizeof context.devicePath, nullptr,
                        nullptr);
    // A path that fills the buffer is not terminated by the conversion, so the last byte is forced
    // to zero.
    context.devicePath[sizeof context.devicePath - 1] = '\0';
    context.openFlag = 1;
    context.pushScan = 1;
    LPCWSTR folder = start.saveFolder ? start.saveFolder : u"";
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (start.showError) start.showError(kStatusFolderMissing);
        return 0;
    }
    DecodedEvent decoded = DecodePushEvent(event, flags);
    if (decoded.failure != DecodeFailure::None) return 0;
    job = decoded.job;
    // Called before the thread exists, so the receiver knows the settings before the first page
    // message.
    if (start.decoded) start.decoded(job);
    context.iMultiplePushType = job.multiPageMode;
    ps::copyTruncated(context.saveFolder, std::size(context.saveFolder), folder);
    ScanParameters& scan = context.scan;
    scan.source = job.source;
    scan.colourMode = job.colourMode;
    scan.resolutionX = scan.resolutionY = job.resolution;
    scan.left = scan.top = 0;
    // Sizes stay in 1/1200 inch here; the scan thread converts them with the resolution.
    scan.width = job.width;
    scan.height = job.height;
    scan.reserved = 0;
    scan.eighth = 127;
    scan.callback = start.callback;
    scan.backSide = job.backSide;
    return utility.StartScanThread(&context) ? 1 : 0;
}

}  // namespace scanrelay
