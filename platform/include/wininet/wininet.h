// WinINet as the scanner library uses it: an HTTP/1.1 client for one POST at a time. Sessions,
// connections and requests are handles of the process's handle table; every failure sets the last
// error (the WinINet codes for a bad URL, a name that does not resolve, a refused connection and a
// time-out). Requests go straight to the URL's host (no proxy is ever used), under the sockets'
// rule on destinations; time-outs are measured on the process clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/types.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;

inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;

inline constexpr DWORD INTERNET_SCHEME_UNKNOWN = static_cast<DWORD>(-1);
inline constexpr DWORD INTERNET_SCHEME_HTTP = 1;

// InternetCrackUrlA flags.
inline constexpr DWORD ICU_ESCAPE = 0x80000000;
inline constexpr DWORD ICU_DECODE = 0x10000000;

// HttpAddRequestHeadersA modifiers.
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// InternetSetOptionA options (milliseconds, a DWORD).
inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// HttpQueryInfoA levels.
inline constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;

// The parts of a URL. A part whose pointer is null and whose length is not 0 is answered with a
// pointer into the URL and its length; a part with a buffer is copied into it (length: its size in,
// the text's length out).
struct URL_COMPONENTSA {
    DWORD dwStructSize;
    LPSTR lpszScheme;
    DWORD dwSchemeLength;
    DWORD nScheme;
    LPSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPSTR lpszUserName;
    DWORD dwUserNameLength;
    LPSTR lpszPassword;
    DWORD dwPasswordLength;
    LPSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};

extern "C" {
HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* components);
HINTERNET InternetConnectA(HINTERNET internet, LPCSTR serverName, INTERNET_PORT serverPort, LPCSTR userName, LPCSTR password,
                           DWORD service, DWORD flags, DWORD_PTR context);
HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR version, LPCSTR referrer,
                           LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD headersLength, DWORD modifiers);
BOOL InternetSetOptionA(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength);
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength);
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead);
BOOL InternetCloseHandle(HINTERNET internet);
}

namespace ps::wininet {

// Header names, and a URL's scheme, match without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b);

// The response reader, apart from the sockets: fed the bytes as they arrive, it gives the status
// line, the headers and the body (a chunked body decoded).
class ResponseReader {
public:
    enum class State { Head, Body, Done, Bad };

    // Takes arrived bytes; body bytes become available through takeBody.
    void feed(const uint8_t* bytes, size_t size);
    // The connection has ended: a body without a length ends with it.
    void closed();
    // Moves up to `size` decoded body bytes out; the count moved.
    size_t takeBody(uint8_t* out, size_t size);

    State state() const { return state_; }
    int status() const { return status_; }
    // The value of a header (the first of its name, without regard to case), or nullptr.
    const std::string* header(const std::string& name) const;
    // The body's length by its Content-Length (0 for a 204 or a 304), or -1 when none was given (or
    // the body is chunked).
    int64_t contentLength() const { return contentLength_; }
    bool bodyComplete() const { return state_ == State::Done && pending_.empty(); }

private:
    void parseHead();
    void parseBody();

    State state_ = State::Head;
    std::string input_;     // bytes not parsed yet
    std::string pending_;   // decoded body bytes not taken yet
    int status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    int64_t contentLength_ = -1;
    int64_t bodyLeft_ = -1;  // bytes of the body (or the current chunk) still due; -1 until the end
    bool chunked_ = false;
    bool inChunkData_ = false;
};

}  // namespace ps::wininet
