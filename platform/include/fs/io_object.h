// The kernel objects ReadFile and WriteFile work on: files here, pipes and device endpoints elsewhere.
#pragma once

#include "base/handle.h"
#include "base/types.h"

struct OVERLAPPED;

namespace ps::fs {

// Each transfer is synchronous. On failure the object sets the last error and returns false.
// `at` is the caller's OVERLAPPED (its Offset), or null for the object's own position.
class IoObject : public KernelObject {
public:
    virtual bool read(void* buffer, DWORD size, DWORD* done, const OVERLAPPED* at) = 0;
    virtual bool write(const void* buffer, DWORD size, DWORD* done, const OVERLAPPED* at) = 0;
    virtual bool flush() { return true; }
    // The host descriptor a started program may be given as its standard input, output or error
    // (CreateProcessW with STARTF_USESTDHANDLES), or -1 when the handle is not inheritable.
    virtual int inheritableDescriptor() const { return -1; }
};

}  // namespace ps::fs
