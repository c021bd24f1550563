// Mutexes private to the process, ownership bookkeeping per thread, and the mutex calls.
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "clock/blocking.h"
#include "named_mutex.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace ps::sync {

namespace {

// Implements mutexes with an owner thread and a recursion depth, and the calls that create, open
// and release them. A first take records the mutex in the calling thread's t_owned list and the
// last release removes it; whatever remains when the thread ends is marked abandoned, which the
// next owner learns. Ownership changes happen under the clock's state lock. Named mutexes come
// from openNamedMutex and share the same interface.
class LocalMutex final : public MutexObject {
public:
    bool signaled(DWORD tid) const override { return owner_ == 0 || owner_ == tid; }

    bool take(DWORD tid, bool& abandoned) override
    {
        // The owner never blocks on its own mutex. Two takes bring the count to 2, so two releases
        // are needed to free it.
        if (owner_ == tid) {
            ++count_;
            return true;
        }
        if (owner_ != 0) return false;
        owner_ = tid;
        count_ = 1;
        // Handed to the first new owner only, then cleared.
        abandoned = abandoned_;
        abandoned_ = false;
        noteOwned(shared_from_this());
        return true;
    }

    void untake(DWORD tid) override { release(tid); }

    bool release(DWORD tid) override
    {
        if (owner_ != tid || count_ == 0) return false;
        if (--count_ == 0) {
            owner_ = 0;
            // Edits the calling thread's list, so the release has to run on the owner thread.
            noteReleased(this);
            clock::notifyAll();
        }
        return true;
    }

    // Frees the mutex at any recursion depth. It leaves the list alone, since abandonOwnedMutexes
    // has already emptied it.
    void abandonBy(DWORD tid) override
    {
        if (owner_ != tid) return;
        owner_ = 0;
        count_ = 0;
        abandoned_ = true;
        clock::notifyAll();
    }

private:
    DWORD owner_ = 0;  // thread id, 0 when free
    DWORD count_ = 0;  // recursion depth
    bool abandoned_ = false;
};

// The mutexes a thread owns; what is left when it ends is abandoned.
struct OwnedMutexes {
    // Weak, so owning a mutex does not keep it alive once its other references are gone.
    std::vector<std::weak_ptr<MutexObject>> mutexes;
    // Covers threads that end without an explicit call; after one, the list is empty and this does
    // nothing.
    ~OwnedMutexes() { abandonOwnedMutexes(); }
};
thread_local OwnedMutexes t_owned;

HANDLE createMutex(LPCWSTR name, BOOL initialOwner)
{
    std::shared_ptr<MutexObject> mutex;
    bool existed = false;
    if (name && *name) {
        auto parsed = parseObjectName(wview(name));
        if (!parsed) return nullptr;
        mutex = openNamedMutex(*parsed, true, existed);
        if (!mutex) return nullptr;
    } else {
        mutex = std::make_shared<LocalMutex>();
    }
    // A mutex that already existed is not taken, even if ownership was asked for.
    if (initialOwner && !existed) {
        std::lock_guard guard(clock::stateLock());
        bool abandoned = false;
        mutex->take(GetCurrentThreadId(), abandoned);
    }
    HANDLE handle = insertHandle(mutex);
    // Set last, so that nothing done while inserting the handle can replace it.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE openMutex(LPCWSTR name)
{
    if (!name) return fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    auto parsed = parseObjectName(wview(name));
    if (!parsed) return nullptr;
    bool existed = false;
    auto mutex = openNamedMutex(*parsed, false, existed);
    if (!mutex) return nullptr;
    return insertHandle(mutex);
}

}  // namespace

void noteOwned(const std::shared_ptr<MutexObject>& mutex) { t_owned.mutexes.push_back(mutex); }

void noteReleased(const MutexObject* mutex)
{
    auto& list = t_owned.mutexes;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [mutex](const std::weak_ptr<MutexObject>& w) {
                                  auto held = w.lock();
                                  // Also clears out entries whose mutex has since been destroyed.
                                  return !held || held.get() == mutex;
                              }),
               list.end());
}

void abandonOwnedMutexes()
{
    // Takes the list away before walking it, so a second call finds nothing to abandon.
    auto owned = std::move(t_owned.mutexes);
    t_owned.mutexes.clear();
    if (owned.empty()) return;
    DWORD tid = GetCurrentThreadId();
    std::lock_guard guard(clock::stateLock());
    for (auto& weak : owned)
        if (auto mutex = weak.lock()) mutex->abandonBy(tid);
}

}  // namespace ps::sync

extern "C" HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    return ps::sync::createMutex(name, initialOwner);
}

extern "C" HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    if (!name) return ps::sync::createMutex(nullptr, initialOwner);
    std::u16string wide = ps::to_utf16(name);
    return ps::sync::createMutex(wide.c_str(), initialOwner);
}

extern "C" HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return ps::sync::openMutex(name); }

extern "C" HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name)
{
    if (!name) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    std::u16string wide = ps::to_utf16(name);
    return ps::sync::openMutex(wide.c_str());
}

extern "C" BOOL ReleaseMutex(HANDLE handle)
{
    auto mutex = ps::lookupHandleAs<ps::sync::MutexObject>(handle);
    if (!mutex) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // Covers both the ownership check and the change, so no waiter sees a half-released mutex.
    std::lock_guard guard(ps::clock::stateLock());
    if (!mutex->release(GetCurrentThreadId())) return ps::fail(FALSE, ERROR_NOT_OWNER);
    return TRUE;
}
