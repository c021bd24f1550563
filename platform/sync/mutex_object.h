// What local and named mutexes share: release by the owner, and abandonment when the owner thread ends.
#pragma once

#include <memory>

#include "sync/waitable.h"

namespace ps::sync {

class MutexObject : public Waitable, public std::enable_shared_from_this<MutexObject> {
public:
    // Drops one level of ownership; false when `tid` does not own the mutex. Called with the state lock.
    virtual bool release(DWORD tid) = 0;
    // The owner thread `tid` ends while owning the mutex. Called with the state lock.
    virtual void abandonBy(DWORD tid) = 0;
};

// The calling thread now owns `mutex` (first level) or no longer owns it. When the thread ends, the
// mutexes it still owns are abandoned. Called with the state lock.
void noteOwned(const std::shared_ptr<MutexObject>& mutex);
void noteReleased(const MutexObject* mutex);

// Abandons the mutexes the calling thread owns, before its thread object is signalled.
void abandonOwnedMutexes();

}  // namespace ps::sync
