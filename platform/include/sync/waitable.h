// Kernel objects a thread can wait on (events, mutexes, threads, processes), as the waits see them.
#pragma once

#include "base/handle.h"
#include "base/types.h"

namespace ps::sync {

// Every member is called with ps::clock::stateLock() held; `tid` is the waiting thread.
class Waitable : public KernelObject {
public:
    enum class Kind {
        Local,    // state changes only in this process, always with a notification
        Process,  // another process ends; a notification comes, but the clock must not jump past it
        Shared,   // state lives in another process too (a named mutex): no notification, polled
    };
    virtual Kind kind() const { return Kind::Local; }

    // Whether a wait by `tid` would be satisfied now, without changing anything. For a Shared object
    // only what this process knows (false when unsure).
    virtual bool signaled(DWORD tid) const = 0;

    // Whether, as things stand, only another process can satisfy a wait by `tid`: a process has to
    // end, or a named mutex is not owned here (free, or owned elsewhere). The auto clock never jumps
    // past such a wait; a wait for a thread of this process is on the clock like any other.
    virtual bool awaitsOtherProcess(DWORD tid) const
    {
        (void)tid;
        return kind() != Kind::Local;
    }

    // Takes what a satisfied wait takes (resets an auto event, owns a mutex). A Local or Process
    // object is taken only after signaled() said yes; a Shared one may refuse (false). `abandoned`
    // is set when the object was a mutex whose owner died.
    virtual bool take(DWORD tid, bool& abandoned)
    {
        (void)abandoned;
        return signaled(tid);
    }

    // Gives back what take() took, for a wait-all that could not take every object.
    virtual void untake(DWORD tid) { (void)tid; }
};

}  // namespace ps::sync
