// The scanner classes' worker threads: each is waited for and its handle closed in one place.
#pragma once

#include "base/handle.h"
#include "sync/wait.h"

// Waits until the thread has ended, closes its handle and clears it; a null handle is left alone.
inline void waitAndClose(HANDLE& thread)
{
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}
