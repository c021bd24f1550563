// CNetworkStream: one TCP connection to a network scanner.
#include "network_stream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include "debug_print.h"
#include "scanlink/scanlink.h"
#include "switches.h"

namespace {

// Moves bytes over one blocking TCP socket and turns socket errors into the library's status
// codes. Open starts Winsock, connects and sets the first time-outs; Read and Write then loop
// until the whole length has moved, the connection ends or a call fails. A valid m_socket also
// stands for one Winsock start still to be undone, which Close does.
constexpr int32_t kDefaultTimeoutSeconds = 120;

// A time-out keeps a status of its own, so a caller can tell a silent scanner from a broken
// connection.
int32_t resultOf(int error) { return error == WSAETIMEDOUT ? ScanLink_OverTime : ScanLink_STATUS_IO_ERROR; }

}  // namespace

CNetworkStream::~CNetworkStream()
{
    Close();
}

SOCKET CNetworkStream::tcp_connect(const char* host, const char* service)
{
    DebugPrintA("tcp_connect: %s, %s\n", host ? host : "", service);
    auto addresses = ps::net::resolveStream(host ? host : "", service);
    for (const auto& address : addresses) {
        SOCKET s = ps::net::socketOf(address.ss_family, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) {
            DebugPrintA("create socket error\n");
            continue;
        }
        socklen_t size = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        // The connected socket passes to the caller, who must close it; one that fails is closed
        // here before the next address is tried.
        if (ps::net::connect(s, reinterpret_cast<const sockaddr*>(&address), size) == 0) return s;
        DebugPrintA("connect error\n");
        closesocket(s);
    }
    DebugPrintA("tcp_connect error\n");
    return INVALID_SOCKET;
}

int32_t CNetworkStream::Open(const char* host)
{
    WSADATA data;
    if (int error = WSAStartup(0x0202, &data); error != 0) {
        DebugPrintA("WSAStartup failed with error: %d\n", error);
        return ScanLink_STATUS_IO_ERROR;
    }
    m_socket = tcp_connect(host, g_bIsPlatformN ? "9200" : "23010");
    if (m_socket == INVALID_SOCKET) {
        DebugPrintA("CNetworkStream: tcp_connect failed!\n");
        // Close does nothing without a valid socket, so the Winsock start has to be undone here.
        WSACleanup();
        return ScanLink_STATUS_IO_ERROR;
    }
    // This must follow the connect, because SetTimeout drops its value while there is no socket.
    SetTimeout(kDefaultTimeoutSeconds);
    return ScanLink_STATUS_OK;
}

int32_t CNetworkStream::Read(void* buf, int32_t len, int32_t* actual)
{
    int32_t got = 0;
    int32_t result = ScanLink_STATUS_OK;
    while (got < len) {
        int n = ps::net::recv(m_socket, static_cast<char*>(buf) + got, len - got, 0);
        if (n > 0) {
            DebugPrintA("Bytes received: %d\n", n);
            got += n;
        } else if (n == 0) {
            // The peer closed: the short count tells the caller.
            DebugPrintA("Read zero byte, connection closed\n");
            break;
        } else {
            DebugPrintA("recv failed with error: %d\n", WSAGetLastError());
            result = resultOf(WSAGetLastError());
            break;
        }
    }
    // Bytes that arrived before a failure or a close are still counted, so the count matters even
    // when the result is not OK.
    if (actual) *actual = got;
    return result;
}

int32_t CNetworkStream::Write(const void* buf, int32_t len, int32_t* actual)
{
    // Held over the whole loop, so that a message sent in several pieces is not mixed with one
    // from another thread.
    std::lock_guard writing(m_writeLock);
    int32_t sent = 0;
    int32_t result = ScanLink_STATUS_OK;
    while (sent < len) {
        int n = ps::net::send(m_socket, static_cast<const char*>(buf) + sent, len - sent, 0);
        if (n <= 0) {
            DebugPrintA("send() failed with error: %d\n", WSAGetLastError());
            result = resultOf(WSAGetLastError());
            break;
        }
        sent += n;
    }
    if (actual) *actual = sent;
    return result;
}

int32_t CNetworkStream::Close()
{
    // The check makes a second Close harmless, as when the destructor follows an explicit one, and
    // keeps Winsock starts and cleanups paired.
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
        WSACleanup();
    }
    return 0;
}

int32_t CNetworkStream::SetTimeout(int32_t seconds)
{
    if (m_socket == INVALID_SOCKET) return 0;
    // 120 becomes 120000 ms; zero or a negative value becomes 0, which socket time-outs take as no
    // limit.
    DWORD ms = seconds <= 0 ? 0 : static_cast<DWORD>(seconds) * 1000;
    ps::net::setTimeouts(m_socket, ms, ms);
    return 0;
}
