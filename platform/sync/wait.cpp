// WaitForSingleObject and WaitForMultipleObjects: wait-any and wait-all over any mix of waitable objects.
#include "sync/wait.h"

#include <memory>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "clock/blocking.h"
#include "sync/thread.h"
#include "sync/waitable.h"

namespace ps::sync {

namespace {

using Objects = std::vector<std::shared_ptr<Waitable>>;

// Wait-any: the lowest index whose object can be taken.
std::optional<DWORD> takeAny(const Objects& objects, DWORD tid)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        auto& object = *objects[i];
        if (object.kind() != Waitable::Kind::Shared && !object.signaled(tid)) continue;
        bool abandoned = false;
        if (object.take(tid, abandoned)) return static_cast<DWORD>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
    }
    return std::nullopt;
}

// Wait-all: every object at once, or none of them.
std::optional<DWORD> takeAll(const Objects& objects, DWORD tid)
{
    for (auto& object : objects)
        if (object->kind() != Waitable::Kind::Shared && !object->signaled(tid)) return std::nullopt;
    std::vector<size_t> taken;
    std::optional<size_t> abandonedAt;
    // Objects of other processes first: they are the ones that can still refuse.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < objects.size(); ++i) {
            bool shared = objects[i]->kind() == Waitable::Kind::Shared;
            if (shared != (pass == 0)) continue;
            bool abandoned = false;
            if (!objects[i]->take(tid, abandoned)) {
                for (size_t j : taken) objects[j]->untake(tid);
                return std::nullopt;
            }
            taken.push_back(i);
            if (abandoned && (!abandonedAt || i < *abandonedAt)) abandonedAt = i;
        }
    }
    return abandonedAt ? WAIT_ABANDONED_0 + static_cast<DWORD>(*abandonedAt) : WAIT_OBJECT_0;
}

DWORD wait(const HANDLE* handles, DWORD count, bool all, DWORD timeout)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return fail(WAIT_FAILED, ERROR_INVALID_PARAMETER);
    Objects objects;
    bool local = true, shared = false;
    for (DWORD i = 0; i < count; ++i) {
        auto object = lookupHandleAs<Waitable>(handles[i]);
        if (!object) return fail(WAIT_FAILED, ERROR_INVALID_HANDLE);
        local &= object->kind() == Waitable::Kind::Local;
        shared |= object->kind() == Waitable::Kind::Shared;
        objects.push_back(std::move(object));
    }
    DWORD tid = GetCurrentThreadId();
    DWORD result = WAIT_TIMEOUT;
    clock::WaitSpec spec;
    spec.attempt = [&] {
        auto taken = all ? takeAll(objects, tid) : takeAny(objects, tid);
        if (taken) result = *taken;
        return taken.has_value();
    };
    spec.ready = [&] {
        for (auto& object : objects) {
            bool on = object->signaled(tid);
            if (on && !all) return true;
            if (!on && all) return false;
        }
        return all;
    };
    // Whether the wait is on the clock can change while it lasts: a named mutex that a thread here
    // lets go of may be taken by another process next.
    if (!local) {
        spec.externalNow = [&] {
            for (auto& object : objects)
                if (object->awaitsOtherProcess(tid)) return true;
            return false;
        };
    }
    spec.poll = shared;
    std::unique_lock lock(clock::stateLock());
    return clock::blockUntil(lock, timeout, spec) ? result : WAIT_TIMEOUT;
}

}  // namespace

}  // namespace ps::sync

extern "C" DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return ps::sync::wait(&handle, 1, false, milliseconds);
}

extern "C" DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    return ps::sync::wait(handles, count, waitAll != FALSE, milliseconds);
}

extern "C" DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL)
{
    // Nothing queues asynchronous procedure calls in this platform, so an alertable wait is a plain one
    // (WAIT_IO_COMPLETION never comes).
    return ps::sync::wait(handles, count, waitAll != FALSE, milliseconds);
}
