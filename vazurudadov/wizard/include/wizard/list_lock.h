// The found-printer lists' lock: the named mutex held for a scope, with the waiting texts the support
// staff read ("[]<who>: Waiting Mutex", "Get Mutex", "Release Mutex").
#pragma once

#include <string>

#include "base/debug.h"
#include "base/types.h"
#include "sync/mutex.h"
#include "sync/wait.h"

namespace wizard {

class ListLock {
public:
    ListLock(HANDLE mutex, const char* who) : m_mutex(mutex), m_who(who)
    {
        ps::debug::write(std::string("[]") + m_who + ": Waiting Mutex\n");
        WaitForSingleObject(m_mutex, INFINITE);
        ps::debug::write(std::string("[]") + m_who + ": Get Mutex\n");
    }
    ~ListLock()
    {
        ReleaseMutex(m_mutex);
        ps::debug::write(std::string("[]") + m_who + ": Release Mutex\n");
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    HANDLE m_mutex;
    const char* m_who;
};

}  // namespace wizard
