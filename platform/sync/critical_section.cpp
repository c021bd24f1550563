// Critical sections: a recursive host mutex kept inside the caller's CRITICAL_SECTION.
#include "sync/critical_section.h"

#include <pthread.h>

#include <new>

namespace {

// Places a recursive pthread mutex in the bytes the caller provides, so no section needs an
// allocation. Initialization must come before any other call, and deletion last. These checks stop
// the build on a platform whose mutex would not fit or align.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));

pthread_mutex_t* lockOf(LPCRITICAL_SECTION section) { return std::launder(reinterpret_cast<pthread_mutex_t*>(section->opaque)); }

}  // namespace

extern "C" void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // The owning thread may enter again; each enter then needs its own leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (section->opaque) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

extern "C" BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD)
{
    InitializeCriticalSection(section);
    return TRUE;
}

extern "C" void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(lockOf(section)); }

extern "C" BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    // Never blocks: a nonzero result, such as EBUSY when another thread holds it, becomes FALSE.
    return pthread_mutex_trylock(lockOf(section)) == 0 ? TRUE : FALSE;
}

extern "C" void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(lockOf(section)); }

extern "C" void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(lockOf(section)); }
