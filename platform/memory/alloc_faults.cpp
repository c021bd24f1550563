// The pending allocation faults, set by tests or by PRINTSUITE_FAIL_ALLOC at process start.
#include "memory/alloc_faults.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "base/debug.h"

namespace ps::memory {
namespace {

// Decides which allocation is made to fail, using one countdown per AllocKind behind a mutex. The
// first use of faults() builds the object and reads the environment setting; failNthAllocation,
// applyFaultSetting and clearAllocationFaults change the countdowns afterwards.
// allocationShouldFail uses them up, one step per call, and a countdown that reaches 0 stays there
// until it is set again.
struct Faults {
    std::mutex lock;
    unsigned countdown[3] = {0, 0, 0};  // by AllocKind; 0: no fault pending

    Faults()
    {
        const char* setting = std::getenv("PRINTSUITE_FAIL_ALLOC");
        if (setting && *setting && !apply(setting))
            ps::debug::write("memory: PRINTSUITE_FAIL_ALLOC: ignored \"" + std::string(setting) + "\"\n");
    }

    // Under `lock` (or in the constructor).
    bool apply(std::string_view setting)
    {
        // Parsed into a local copy, so a bad item leaves the pending faults as they were. Kinds
        // not named become 0: "fixed:3,any:5" gives {3, 0, 5}.
        unsigned parsed[3] = {0, 0, 0};
        for (;;) {
            size_t comma = setting.find(',');
            if (!parseItem(setting.substr(0, comma), parsed)) return false;
            if (comma == std::string_view::npos) break;
            setting.remove_prefix(comma + 1);
        }
        std::copy(std::begin(parsed), std::end(parsed), countdown);
        return true;
    }

    static bool parseItem(std::string_view item, unsigned (&parsed)[3])
    {
        size_t colon = item.find(':');
        // The length counted here includes the colon, so at most nine digits pass and 999999999
        // still fits in unsigned.
        if (colon == std::string_view::npos || colon + 1 == item.size() || item.size() - colon > 10) return false;
        std::string_view name = item.substr(0, colon);
        int kind = name == "fixed" ? 0 : name == "movable" ? 1 : name == "any" ? 2 : -1;
        if (kind < 0) return false;
        unsigned n = 0;
        for (char c : item.substr(colon + 1)) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        parsed[kind] = n;
        return true;
    }
};

Faults& faults()
{
    static auto* f = new Faults;  // never destroyed: blocks may be freed from static destructors
    return *f;
}

// Counts down one pending fault; true when this allocation is the one.
bool tick(unsigned& countdown)
{
    if (countdown == 0) return false;
    return --countdown == 0;
}

}  // namespace

// With n = 1 the next allocation of this kind fails; 0 cancels a pending fault.
void failNthAllocation(AllocKind kind, unsigned n)
{
    auto& f = faults();
    std::lock_guard guard(f.lock);
    f.countdown[static_cast<int>(kind)] = n;
}

bool applyFaultSetting(std::string_view setting)
{
    auto& f = faults();
    std::lock_guard guard(f.lock);
    return f.apply(setting);
}

void clearAllocationFaults()
{
    auto& f = faults();
    std::lock_guard guard(f.lock);
    f.countdown[0] = f.countdown[1] = f.countdown[2] = 0;
}

bool allocationShouldFail(AllocKind kind)
{
    auto& f = faults();
    std::lock_guard guard(f.lock);
    bool fail = tick(f.countdown[static_cast<int>(kind)]);
    // The Any tick stands left of || so that it counts even when the kind's own fault fires. With
    // fixed at 2 and any at 3, the second and third fixed allocations fail.
    if (kind != AllocKind::Any) fail = tick(f.countdown[static_cast<int>(AllocKind::Any)]) || fail;
    return fail;
}

}  // namespace ps::memory
