// The TCP transport to a network scanner.
#pragma once

#include "net/winsock.h"
#include "stream.h"

class CNetworkStream : public ITStream {
public:
    ~CNetworkStream() override;
    int32_t Open(const char* host) override;
    int32_t Read(void* buf, int32_t len, int32_t* actual) override;
    int32_t Write(const void* buf, int32_t len, int32_t* actual) override;
    int32_t Close() override;
    // Receive and send time-outs in seconds; a timed-out Read or Write gives 14. A new connection
    // starts with 120 s, so a scanner that vanishes without closing cannot hang the caller for ever.
    int32_t SetTimeout(int32_t seconds) override;

    // The connected socket of the first address of host and service that connects, or INVALID_SOCKET.
    static SOCKET tcp_connect(const char* host, const char* service);

private:
    SOCKET m_socket = INVALID_SOCKET;
};
