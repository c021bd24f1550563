// NetScanDevice and TcpSocket: the protocol over a TCP connection to port 9200.
#include <sys/socket.h>

#include <mutex>

#include "clock/time.h"
#include "debug_print.h"
#include "scan_device.h"
#include "switches.h"

namespace mvScanApi {
namespace {

// Carries the device protocol's bytes over a TCP socket. TcpSocket owns the handle and keeps the
// last socket error; NetScanDevice loops over its partial sends and receives and turns errors into
// device codes. A lost connection sets m_broken, after which Read and Write fail at once until
// Open connects again. A timed-out Read or Write can still return true with a short count, so
// callers must compare the count with what they asked for.
constexpr int kZeroReceivesBroken = 10;

// A SOCKET beyond the int range, INVALID_SOCKET included, becomes -1, which setsockopt rejects as
// a bad descriptor.
int hostFd(SOCKET s) { return s > static_cast<SOCKET>(INT32_MAX) ? -1 : static_cast<int>(s); }

}  // namespace

SOCKET TcpSocket::Connect(const std::u16string& host, uint16_t port)
{
    Close();
    auto addresses = ps::net::resolveStream(scanlink::utf8(host), std::to_string(port));
    if (addresses.empty()) {
        m_lastError = WSAGetLastError();
        return INVALID_SOCKET;
    }
    // Only the first resolved address is tried; there is no fallback to the others.
    const auto& address = addresses.front();
    SOCKET s = ps::net::socketOf(address.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        m_lastError = WSAGetLastError();
        return INVALID_SOCKET;
    }
    // Linger so a closing host still delivers its last block (the unlock) to the device.
    linger stay{1, 120};
    ::setsockopt(hostFd(s), SOL_SOCKET, SO_LINGER, &stay, sizeof stay);
    DWORD receiveMs = g_bDeviceLongTimeout ? 180000 : 120000;
    if (!ps::net::setTimeouts(s, receiveMs, 0)) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    // The length has to match the address family, as the storage itself is larger than either
    // address type.
    socklen_t size = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (ps::net::connect(s, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        m_lastError = WSAGetLastError();
        closesocket(s);
        return INVALID_SOCKET;
    }
    // Host and socket are stored only once connected, so after a failure IsValid() stays false and
    // the caller has nothing to close.
    m_host = host;
    m_socket = s;
    return s;
}

int TcpSocket::Send(const void* buffer, int length)
{
    int n = ps::net::send(m_socket, buffer, length, 0);
    if (n < 0) m_lastError = WSAGetLastError();
    return n;
}

int TcpSocket::Receive(void* buffer, int length)
{
    int n = ps::net::recv(m_socket, buffer, length, 0);
    if (n < 0) m_lastError = WSAGetLastError();
    return n;
}

void TcpSocket::Close()
{
    if (m_socket == INVALID_SOCKET) return;
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
}

NetScanDevice::NetScanDevice(std::u16string host) : m_host(std::move(host))
{
    // Winsock is started once per process, by the first network device built, however many follow.
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data;
        WSAStartup(0x0202, &data);
    });
}

bool NetScanDevice::Open()
{
    bool connected = m_socket.Connect(m_host, m_port) != INVALID_SOCKET;
    m_broken = false;
    if (!connected) m_LastError = kNotConnected;
    return connected;
}

bool NetScanDevice::Close()
{
    if (m_broken) return true;
    if (!m_socket.IsValid()) return false;
    m_socket.Close();
    return true;
}

// The deadline is renewed after each receive, so timeoutMs limits the silence between pieces and
// not the whole transfer.
bool NetScanDevice::Read(void* buffer, uint32_t length, uint32_t* count, DWORD timeoutMs)
{
    *count = 0;
    if (m_broken) return false;
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    int zeroReceives = 0;
    while (*count < length && GetTickCount64() < deadline) {
        int n = m_socket.Receive(static_cast<uint8_t*>(buffer) + *count, static_cast<int>(length - *count));
        if (n < 0) {
            int error = m_socket.m_lastError;
            // These three errors mean the connection is gone and mark the device broken; other
            // errors fail only this call.
            if (error == WSAECONNABORTED || error == WSAECONNRESET || error == WSAETIMEDOUT) {
                m_broken = true;
                m_LastError = kNotConnected;
            }
            return false;
        }
        *count += static_cast<uint32_t>(n);
        m_totalRead += static_cast<uint32_t>(n);
        deadline = GetTickCount64() + timeoutMs;
        if (n == 0) {
            // A closed peer answers every receive with nothing: after ten the device counts as gone.
            if (++zeroReceives >= kZeroReceivesBroken) {
                m_broken = true;
                return false;
            }
            Sleep(1000);
        }
    }
    return true;
}

bool NetScanDevice::Write(const void* buffer, uint32_t length, uint32_t* count, DWORD timeoutMs)
{
    *count = 0;
    if (m_broken) return false;
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // Send may take only part of the buffer, so each round continues at *count and gets a fresh
    // deadline.
    while (*count < length && GetTickCount64() < deadline) {
        int n = m_socket.Send(static_cast<const uint8_t*>(buffer) + *count, static_cast<int>(length - *count));
        if (n < 0) {
            if (m_socket.m_lastError == WSAETIMEDOUT) m_LastError = kNotConnected;
            return false;
        }
        *count += static_cast<uint32_t>(n);
        deadline = GetTickCount64() + timeoutMs;
    }
    return true;
}

}  // namespace mvScanApi
