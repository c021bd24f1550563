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
};

}  // namespace ps::fs
