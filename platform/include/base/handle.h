// The process-wide table of kernel-object handles that CloseHandle and the waits work on.
#pragma once

#include <memory>

#include "base/types.h"

namespace ps {

// A kernel object (file, mapping, event, mutex, thread, process, ...). Each area derives its own;
// the object lives while any handle or other owner holds a reference.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Called when one handle to the object is closed (the object may outlive it).
    virtual void onHandleClosed() {}
};

// Adds an object to the table and returns its new handle (never null, never INVALID_HANDLE_VALUE).
HANDLE insertHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null (without touching the last error).
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> lookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(lookupHandle(handle));
}

// Removes a handle; false when the handle is not in the table.
bool removeHandle(HANDLE handle);

}  // namespace ps

extern "C" {
BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options);
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
}
