// Fault injection for the platform's allocations: make the n-th next allocation of a kind fail.
//
// This is how tests reach the "fixed, then movable" fallbacks and the out-of-memory paths of the
// renderer and the driver. The environment variable PRINTSUITE_FAIL_ALLOC sets the same at process
// start, as a list "kind:n[,kind:n...]" with kind "fixed", "movable" or "any" (for example
// "fixed:1,movable:1" fails the first fixed and the first movable allocation). Started processes
// inherit it; a malformed list is reported on the debug sink and ignored.
#pragma once

#include <string_view>

namespace ps::memory {

enum class AllocKind {
    Fixed,    // GMEM_FIXED/LMEM_FIXED blocks and heap blocks
    Movable,  // GMEM_MOVEABLE/LMEM_MOVEABLE blocks
    Any,      // either
};

// The n-th next allocation of the kind (n = 1: the very next) fails; n = 0 cancels. Each kind has
// one pending fault; a reallocation that needs a new block counts as an allocation.
void failNthAllocation(AllocKind kind, unsigned n);
void clearAllocationFaults();

// Sets the pending faults from a PRINTSUITE_FAIL_ALLOC-style list; false (nothing set) when malformed.
bool applyFaultSetting(std::string_view setting);

// Counts one allocation of a kind and tells whether it is the one to fail.
bool allocationShouldFail(AllocKind kind);

}  // namespace ps::memory
