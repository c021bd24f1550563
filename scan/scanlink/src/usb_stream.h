// The still-image USB transport, in the open mode the platform switches choose.
#pragma once

#include "stream.h"

class CUSBStream : public ITStream {
public:
    CUSBStream();
    ~CUSBStream() override;
    int32_t Open(const char* name) override;
    int32_t Read(void* buf, int32_t len, int32_t* actual) override;
    int32_t Write(const void* buf, int32_t len, int32_t* actual) override;
    int32_t Close() override;
    int32_t SetTimeout(int32_t seconds) override;

    HANDLE m_hPipe1;      // write handle; platform K: endpoint 0x81
    HANDLE m_hPipe2;      // read handle; platform K: endpoint 0x01
    HANDLE m_hEventPipe;  // default mode: the overlapped handle of the interrupt pipe
    HANDLE m_hPipe3;      // platform K: endpoint 0x82
    HANDLE m_hPipe4;      // platform K: endpoint 0x02
    HANDLE m_hDevice;     // platform N: the one device handle

private:
    int32_t OpenPort(const char* path);
    int32_t OpenPort_K(const char* path);
    void closeHandles();
};
