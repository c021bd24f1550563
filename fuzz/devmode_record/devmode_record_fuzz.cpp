// Feeds arbitrary bytes as a caller's record and as a whole record through the merge, repair and copy
// paths; a repaired record must pass a second repair unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driverui/settings.h"

using namespace driverui;

namespace {

void requireStableRepair(OEMDEV& oem)
{
    ValidatePrivate(&oem);
    OEMDEV once = oem;
    ValidatePrivate(&oem);
    if (std::memcmp(&once, &oem, sizeof oem) != 0) std::abort();
}

// The settings a fresh context starts from, made once: defaults read the adapter list and the locale.
const XPSDEVMODE& defaultRecord()
{
    static const XPSDEVMODE record = [] {
        XPSDEVMODE r{};
        SetPublicDefaults(&r.dmPublic, u"Fuzz");
        SetPrivateDefaults(&r.dmPrivate, nullptr);
        return r;
    }();
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A record is 5,608 bytes; twice that leaves room for callers that claim more than they are.
    if (size > 2 * sizeof(XPSDEVMODE)) return 0;

    // The caller's record, as large as its header claims (the spooler hands over dmSize + dmDriverExtra).
    std::vector<BYTE> caller(std::max(size, sizeof(DEVMODEW)), 0);
    std::memcpy(caller.data(), data, size);
    DEVMODEW header;
    std::memcpy(&header, caller.data(), sizeof header);
    caller.resize(std::max(caller.size(), size_t{header.dmSize} + header.dmDriverExtra), 0);
    const std::vector<BYTE> callerBefore = caller;
    const auto* callerDm = reinterpret_cast<const DEVMODEW*>(caller.data());

    XPSDEVMODE target = defaultRecord();
    MergeCallerDevMode(&target, callerDm);
    requireStableRepair(target.dmPrivate);
    if (caller != callerBefore) std::abort();

    // The same bytes as a whole record.
    XPSDEVMODE whole{};
    std::memcpy(&whole, data, std::min(size, sizeof whole));
    requireStableRepair(whole.dmPrivate);

    // Copies in both directions, each target bounded by what it really holds.
    std::vector<BYTE> out(caller.size(), 0);
    std::memcpy(out.data(), caller.data(), std::min(out.size(), sizeof(DEVMODEW)));
    CopyDevMode(reinterpret_cast<DEVMODEW*>(out.data()), out.size(), &target.dmPublic);
    CopyDevMode(&whole.dmPublic, sizeof whole, callerDm);
    return 0;
}
