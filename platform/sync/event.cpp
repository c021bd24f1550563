// Events, manual or auto reset, and the process's table of event names.
#include "sync/event.h"

#include <map>
#include <memory>
#include <mutex>

#include "base/errors.h"
#include "base/text.h"
#include "clock/blocking.h"
#include "object_name.h"
#include "sync/waitable.h"

namespace ps::sync {

namespace {

// Implements events as waitable objects behind handles. Creating or opening by name goes through
// one table of weak pointers, so a name keeps no event alive; setting and resetting go from the
// handle to the object and change its flag under the clock's state lock. A take leaves a
// manual-reset event set but clears an auto-reset one.
class Event final : public Waitable {
public:
    Event(bool manual, bool set) : manual_(manual), set_(set) {}

    bool signaled(DWORD) const override { return set_; }
    bool take(DWORD, bool&) override
    {
        if (!set_) return false;
        if (!manual_) set_ = false;  // an auto-reset event lets exactly one waiter through
        return true;
    }
    // Gives back what take consumed. A manual-reset event lost nothing, so it is left as it is.
    void untake(DWORD) override
    {
        if (!manual_) set_ = true;
    }

    void set(bool state)
    {
        set_ = state;
        // Only a change to set can let a waiter proceed, so a reset wakes nobody.
        if (state) clock::notifyAll();
    }

private:
    bool manual_;
    bool set_;
};

// Named events are shared within the process only: no caller shares one with another process.
struct EventNames {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<Event>> events;
};

EventNames& names()
{
    static auto* n = new EventNames;  // never destroyed: handles may be closed from static destructors
    return *n;
}

HANDLE createEvent(BOOL manual, BOOL initial, LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return insertHandle(std::make_shared<Event>(manual != FALSE, initial != FALSE));
    }
    auto parsed = parseObjectName(wview(name));
    if (!parsed) return nullptr;
    auto& n = names();
    // Held from lookup to insertion, so two threads creating the same name cannot both make an
    // event.
    std::lock_guard guard(n.lock);
    // Adds an empty slot for a new key. An empty and an expired pointer both lock to null, so
    // either is filled below.
    auto& slot = n.events[parsed->key()];
    if (auto existing = slot.lock()) {
        HANDLE handle = insertHandle(existing);
        // Comes after insertHandle so that this is the error the caller sees. The requested reset
        // mode and initial state are ignored for an existing event.
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    auto event = std::make_shared<Event>(manual != FALSE, initial != FALSE);
    slot = event;
    SetLastError(ERROR_SUCCESS);
    return insertHandle(event);
}

BOOL setState(HANDLE handle, bool state)
{
    auto event = lookupHandleAs<Event>(handle);
    if (!event) return fail(FALSE, ERROR_INVALID_HANDLE);
    std::lock_guard guard(clock::stateLock());
    event->set(state);
    return TRUE;
}

}  // namespace

}  // namespace ps::sync

extern "C" HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    return ps::sync::createEvent(manualReset, initialState, name);
}

extern "C" HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (!name) return ps::sync::createEvent(manualReset, initialState, nullptr);
    std::u16string wide = ps::to_utf16(name);
    return ps::sync::createEvent(manualReset, initialState, wide.c_str());
}

extern "C" HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name)
{
    if (!name) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    auto parsed = ps::sync::parseObjectName(ps::wview(name));
    if (!parsed) return nullptr;
    auto& n = ps::sync::names();
    std::lock_guard guard(n.lock);
    auto it = n.events.find(parsed->key());
    // An entry whose event has died counts as not found, just like a missing one.
    auto event = it == n.events.end() ? nullptr : it->second.lock();
    if (!event) return ps::fail<HANDLE>(nullptr, ERROR_FILE_NOT_FOUND);
    return ps::insertHandle(event);
}

extern "C" BOOL SetEvent(HANDLE event) { return ps::sync::setState(event, true); }
extern "C" BOOL ResetEvent(HANDLE event) { return ps::sync::setState(event, false); }
