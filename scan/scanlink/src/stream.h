// Byte-stream transports to a scanner: the abstract ITStream, and the per-port lock that only a USB
// stream's port name and mutex give meaning to.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/types.h"

class ITStream {
public:
    virtual ~ITStream();                                                     // 0
    virtual int32_t Open(const char* name) = 0;                              // 1
    virtual int32_t Read(void* buf, int32_t len, int32_t* actual) = 0;       // 2
    virtual int32_t Write(const void* buf, int32_t len, int32_t* actual) = 0;  // 3
    virtual int32_t Close() = 0;                                             // 4
    virtual int32_t SetTimeout(int32_t seconds) = 0;                         // 5

    // The per-port lock "zvq" + the port's "Usbscan" part: 0, or 3 when another holder has it.
    int32_t LockScanner();
    int32_t UnlockScanner();

    // Set by FindUsbScanner or LockScanner; closed by UnlockScanner or the destructor.
    HANDLE m_hMutex = nullptr;
    char m_szPortName[100] = {};

protected:
    // Two threads may write one stream (a stop request while the scan thread sends a message):
    // each whole write holds this lock so messages never interleave. Reads take no lock.
    std::mutex m_writeLock;
};
