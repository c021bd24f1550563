// The process-wide kernel-object handle table.
#include "base/handle.h"

#include <mutex>
#include <unordered_map>

#include "base/errors.h"

namespace {

// Handle values are multiples of 4 from 0x100 upwards, like the platform's, so they never collide
// with small integers, null or the pseudo handles.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<ps::KernelObject>> objects;
    uintptr_t next = 0x100;
};

HandleTable& table()
{
    static auto* t = new HandleTable;  // never destroyed: handles may be closed from static destructors
    return *t;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

}  // namespace

namespace ps {

HANDLE insertHandle(std::shared_ptr<KernelObject> object)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool removeHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        auto& t = table();
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) return false;
        object = std::move(it->second);
        t.objects.erase(it);
    }
    object->onHandleClosed();  // outside the table lock: closing may block or take other locks
    return true;
}

}  // namespace ps

extern "C" BOOL CloseHandle(HANDLE handle)
{
    if (!ps::removeHandle(handle)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    return TRUE;
}

extern "C" BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD)
{
    auto object = ps::lookupHandle(source);
    if (!object || !target) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    *target = ps::insertHandle(std::move(object));
    return TRUE;
}

extern "C" HANDLE GetCurrentProcess() { return kCurrentProcess; }
extern "C" HANDLE GetCurrentThread() { return kCurrentThread; }
