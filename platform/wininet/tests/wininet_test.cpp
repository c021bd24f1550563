// WinINet: cracking URLs, the response reader over split and chunked bodies, and a POST against a
// loopback server (the request on the wire, the answers as numbers, the body in pieces, and the
// errors of a refused connection, a silent server and a name that does not resolve).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "clock/time.h"
#include "iphlp/resolver.h"
#include "wininet/wininet.h"

namespace {

// Checks URL cracking, the response reader on its own, and whole POST requests sent through the
// WinINet calls to a server on the loopback address. The crack and post helpers copy results and
// errors into plain structs, so the tests can compare them after buffers and handles are gone.
// OneShotServer serves one connection on a thread of its own and records the request, which a test
// may read only after joining that thread. The failure test also swaps the process-wide resolver
// and clock and puts them back before going on.
struct Cracked {
    bool ok = false;
    DWORD error = 0;
    std::string host, path, extra;
    INTERNET_PORT port = 0;
    DWORD scheme = 0;
};

Cracked crack(const std::string& url, DWORD flags = ICU_DECODE)
{
    char host[256] = {}, path[2048] = {}, extra[256] = {};
    URL_COMPONENTSA c{};
    // The structure size and the buffer sizes are inputs; the call writes the parts into the
    // arrays, which start zeroed and so are valid strings even after a failure.
    c.dwStructSize = sizeof c;
    c.lpszHostName = host;
    c.dwHostNameLength = sizeof host;
    c.lpszUrlPath = path;
    c.dwUrlPathLength = sizeof path;
    c.lpszExtraInfo = extra;
    c.dwExtraInfoLength = sizeof extra;
    Cracked out;
    out.ok = InternetCrackUrlA(url.c_str(), 0, flags, &c);
    // Read at once, before another call can change the last error.
    out.error = out.ok ? 0 : GetLastError();
    out.host = host;
    out.path = path;
    out.extra = extra;
    out.port = c.nPort;
    out.scheme = c.nScheme;
    return out;
}

TEST(WinInet, CrackingUrls)
{
    auto a = crack("http://127.0.0.5:65004/Scanner1/WebServices");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.host, "127.0.0.5");
    EXPECT_EQ(a.port, 65004);
    EXPECT_EQ(a.path, "/Scanner1/WebServices");
    EXPECT_EQ(a.scheme, INTERNET_SCHEME_HTTP);
    auto b = crack("http://localhost/a%20b/c?x=%41");
    ASSERT_TRUE(b.ok);
    // The URL names no port, so the scheme supplies 80.
    EXPECT_EQ(b.port, 80);
    // ICU_DECODE turns %20 into a space, and %41 in the extra part into A. The extra part begins
    // with its question mark.
    EXPECT_EQ(b.path, "/a b/c");
    EXPECT_EQ(b.extra, "?x=A");
    EXPECT_EQ(crack("http://localhost/a%20b", 0).path, "/a%20b");
    // Covers a missing scheme, a port above 65535, a letter in the port, an empty host, and a host
    // and a path too long for the buffers in crack. The long ones expect
    // ERROR_INTERNET_INVALID_URL, unlike the small buffer tested further down.
    struct Bad {
        std::string url;
        DWORD error;
    } bad[] = {
        {"127.0.0.1/Scanner1", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"http://127.0.0.1:99999/", ERROR_INTERNET_INVALID_URL},
        {"http://127.0.0.1:80x/", ERROR_INTERNET_INVALID_URL},
        {"http:///path", ERROR_INTERNET_INVALID_URL},
        {"http://" + std::string(256, 'h') + "/", ERROR_INTERNET_INVALID_URL},
        {"http://h/" + std::string(2048, 'p'), ERROR_INTERNET_INVALID_URL},
    };
    for (const auto& c : bad) {
        auto r = crack(c.url);
        EXPECT_FALSE(r.ok) << c.url;
        EXPECT_EQ(r.error, c.error) << c.url;
    }
    // A buffer too small for the host.
    char host[4];
    URL_COMPONENTSA c{};
    c.dwStructSize = sizeof c;
    c.lpszHostName = host;
    c.dwHostNameLength = sizeof host;
    EXPECT_FALSE(InternetCrackUrlA("http://127.0.0.1/", 0, 0, &c));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(c.dwHostNameLength, 10u);
}

// The reader over responses fed in pieces of every size from 1 byte up.
TEST(WinInet, TheResponseReader)
{
    using State = ps::wininet::ResponseReader::State;
    struct Case {
        const char* what;
        std::string bytes;
        // Reports the end of the connection after the last byte, which a body without length or
        // chunks needs to reach Done.
        bool closeAtEnd;
        State state;
        int status;
        std::string body;
        // -1 stands for no announced length. It is compared only in cases that end in Done.
        int64_t length;
    } cases[] = {
        {"a body by its length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", false, State::Done, 200, "hello", 5},
        {"a chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nwiki\r\n0A\r\npedia in\r\n\r\n0\r\n\r\n", false,
         State::Done, 200, "wikipedia in\r\n", -1},
        {"a body that ends with the connection", "HTTP/1.0 500 Oops\r\nServer: x\r\n\r\nall of it", true, State::Done, 500, "all of it", -1},
        {"no body after a 204", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\nnot body", false, State::Done, 204, "", 0},
        {"no chunks after a 204", "HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false, State::Done, 204, "", 0},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, State::Done, 200,
         "ok", 2},
        {"no status line", "HTTX/1.1 200 OK\r\n\r\n", false, State::Bad, 0, "", -1},
        {"a header without a colon", "HTTP/1.1 200 OK\r\nBroken\r\n\r\n", false, State::Bad, 200, "", -1},
        {"a bad length", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\n", false, State::Bad, 200, "", -1},
        {"a bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::Bad, 200, "", -1},
        {"a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY", false, State::Bad, 200, "ab", -1},
        {"the connection ends in the head", "HTTP/1.1 200 OK\r\nContent-", true, State::Bad, 0, "", -1},
    };
    // Pieces of 1, 3 and 7 bytes cut through line ends, chunk sizes and the blank line after the
    // head, while the last size feeds everything at once. The outcome must be the same for all of
    // them, each with a fresh reader.
    for (const auto& c : cases)
        for (size_t piece : {size_t(1), size_t(3), size_t(7), c.bytes.size()}) {
            ps::wininet::ResponseReader reader;
            std::string body;
            for (size_t at = 0; at < c.bytes.size(); at += piece) {
                reader.feed(reinterpret_cast<const uint8_t*>(c.bytes.data() + at), std::min(piece, c.bytes.size() - at));
                // Smaller than most of the bodies, so takeBody has to hand them out over several
                // calls. Draining after each feed also mixes taking with parsing.
                uint8_t out[5];
                for (size_t n; (n = reader.takeBody(out, sizeof out)) > 0;) body.append(reinterpret_cast<char*>(out), n);
            }
            if (c.closeAtEnd) reader.closed();
            uint8_t out[64];
            body.append(reinterpret_cast<char*>(out), reader.takeBody(out, sizeof out));
            EXPECT_EQ(reader.state(), c.state) << c.what << " in pieces of " << piece;
            EXPECT_EQ(reader.status(), c.status) << c.what;
            EXPECT_EQ(body, c.body) << c.what << " in pieces of " << piece;
            if (c.state == State::Done) {
                EXPECT_EQ(reader.contentLength(), c.length) << c.what;
            }
        }
}

// A loopback server for one connection: it records the request and sends `answer` (then closes).
struct OneShotServer {
    // The socket listens before the constructor returns, so a client can connect even if the
    // thread has not reached accept yet.
    explicit OneShotServer(std::string answer, bool silent = false)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname then tells which.
        sockaddr_in in{};
        in.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &in.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
        ::listen(fd, 1);
        socklen_t size = sizeof in;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &size);
        port = ntohs(in.sin_port);
        // The answer and the flag are copied because the thread outlives the constructor's
        // parameters. It also uses the object itself, which must stay in place until the thread is
        // joined.
        worker = std::thread([this, answer, silent] {
            int c = ::accept(fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            // The request: its head, then as many body bytes as it announces.
            for (;;) {
                const size_t head = request.find("\r\n\r\n");
                if (head != std::string::npos) {
                    const size_t at = request.find("Content-Length:");
                    // "Content-Length:" is 15 characters; stoul skips blanks after it and stops at
                    // the line end. No such header counts as no body.
                    const size_t length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 15));
                    // The 4 is the blank line's "\r\n\r\n". For the body "<x/>" the request is
                    // complete at head + 4 + 4 bytes.
                    if (request.size() >= head + 4 + length) break;
                }
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            // A silent server sends nothing and keeps the connection open, so the client runs into
            // its time-out rather than an early end.
            if (!silent) {
                (void)!::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
                ::shutdown(c, SHUT_WR);
            }
            // Waits for the client to close. Closing with unread input could reset the connection
            // and lose the answer on its way.
            while (::recv(c, buf, sizeof buf, 0) > 0) {}
            ::close(c);
        });
    }
    ~OneShotServer()
    {
        ::shutdown(fd, SHUT_RDWR);
        // The shutdown above wakes an accept still waiting for a client, so the join can end. A
        // test may already have joined. The descriptor is closed last, when the thread no longer
        // uses it.
        if (worker.joinable()) worker.join();
        ::close(fd);
    }
    int fd;
    uint16_t port;
    std::string request;
    std::thread worker;
};

struct Post {
    BOOL sent = FALSE;
    DWORD error = 0, status = 0, length = 0;
    // Tells a missing Content-Length from one of 0.
    BOOL hasLength = FALSE;
    std::string body;
};

Post post(uint16_t port, const std::string& body, const char* host = "127.0.0.1")
{
    Post out;
    HINTERNET session = InternetOpenA("create_scan_job", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectA(session, host, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    LPCSTR accept[] = {"*/*", nullptr};
    HINTERNET request = HttpOpenRequestA(connection, "POST", "/Scanner1/WebServices", "HTTP/1.1", nullptr, accept, 0, 0);
    // The agent given here has to replace the session's own, and the length is spelled out by the
    // caller. There is no line end after the last header.
    const std::string headers = "Cache-Control:no-cache\r\nConnection:Close\r\nUser-Agent:WSDAPI\r\nContent-Length:" + std::to_string(body.size());
    EXPECT_TRUE(HttpAddRequestHeadersA(request, headers.c_str(), static_cast<DWORD>(headers.size()), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE));
    DWORD timeout = 30000;
    EXPECT_TRUE(InternetSetOptionA(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout));
    out.sent = HttpSendRequestA(request, nullptr, 0, const_cast<char*>(body.data()), static_cast<DWORD>(body.size()));
    // Saved before the handles are closed, since those calls may change the last error.
    out.error = out.sent ? 0 : GetLastError();
    if (out.sent) {
        DWORD size = sizeof out.status;
        HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &out.status, &size, nullptr);
        // The size is both input and output, so it is set again for the second query.
        size = sizeof out.length;
        out.hasLength = HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &out.length, &size, nullptr);
        // Smaller than the 11-byte test body, so reading takes several calls. A successful read of
        // 0 bytes marks the end.
        char piece[7];
        DWORD got = 0;
        while (InternetReadFile(request, piece, sizeof piece, &got) && got > 0) out.body.append(piece, got);
    }
    // Closed from the inside out: request, connection, session.
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(connection));
    EXPECT_TRUE(InternetCloseHandle(session));
    return out;
}

TEST(WinInet, APostOnTheWireAndItsAnswer)
{
    {
        OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n<a>body</a>");
        Post p = post(server.port, "<x/>");
        ASSERT_TRUE(p.sent) << p.error;
        EXPECT_EQ(p.status, 200u);
        EXPECT_TRUE(p.hasLength);
        EXPECT_EQ(p.length, 11u);
        EXPECT_EQ(p.body, "<a>body</a>");
    }
    OneShotServer server("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    Post p = post(server.port, "<x/>");
    // The thread writes server.request, so it must be finished before the comparison below. It
    // ends once the client side is closed, and post closes its handles before returning.
    server.worker.join();
    ASSERT_TRUE(p.sent) << p.error;
    // A chunked answer announces no length, so the query for it fails although the body arrives
    // whole.
    EXPECT_FALSE(p.hasLength);
    EXPECT_EQ(p.body, "abcde");
    // The request line, the host with its port, the accepted types, the agent replaced by the added
    // header, the added headers as given and the body.
    EXPECT_EQ(server.request, "POST /Scanner1/WebServices HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                                  "\r\nAccept: */*\r\nUser-Agent:WSDAPI\r\nCache-Control:no-cache\r\nConnection:Close\r\n"
                                  "Content-Length:4\r\n\r\n<x/>");
}

TEST(WinInet, FailuresSetTheirErrors)
{
    // Nothing listens: refused.
    uint16_t closedPort = 0;
    {
        // Borrows a port the system considered free, then stops listening, so the next connection
        // to it is refused.
        OneShotServer server("");
        closedPort = server.port;
        ::shutdown(server.fd, SHUT_RDWR);
    }
    Post refused = post(closedPort, "x");
    EXPECT_FALSE(refused.sent);
    EXPECT_EQ(refused.error, ERROR_INTERNET_CANNOT_CONNECT);
    // A name that does not resolve.
    ps::net::setResolver([](const std::string&) { return std::optional<std::string>(); });
    // The resolver set above finds no address for any name, so the result does not depend on the
    // network.
    Post unknown = post(closedPort, "x", "scanner.invalid");
    // Removed before the checks, so it does not serve later requests.
    ps::net::setResolver(nullptr);
    EXPECT_FALSE(unknown.sent);
    EXPECT_EQ(unknown.error, ERROR_INTERNET_NAME_NOT_RESOLVED);
    // A server that never answers: the receive time-out passes on the virtual clock.
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    OneShotServer silent("", true);
    // post sets a receive time-out of 30000 ms; on the virtual clock the test does not have to
    // wait 30 real seconds.
    Post timedOut = post(silent.port, "x");
    // The clock is shared by the process, so it goes back to real time before anything else runs.
    ps::clock::useReal();
    EXPECT_FALSE(timedOut.sent);
    EXPECT_EQ(timedOut.error, ERROR_INTERNET_TIMEOUT);
    // Handles of the wrong kind.
    HINTERNET session = InternetOpenA("a", 0, nullptr, nullptr, 0);
    // Headers belong to a request, and this is a live handle of a session; hence the wrong-type
    // error rather than an invalid handle. The 3 is the length of "A:b".
    EXPECT_FALSE(HttpAddRequestHeadersA(session, "A:b", 3, HTTP_ADDREQ_FLAG_ADD));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_TRUE(InternetCloseHandle(session));
    // The handle was closed on the line before, so it now counts as invalid.
    EXPECT_FALSE(InternetCloseHandle(session));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
