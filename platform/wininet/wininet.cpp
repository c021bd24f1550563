// WinINet's handles and calls: a session holds the agent, a connection the host and port, a request
// its headers, its socket and the response reader. Time-outs are inherited session → connection →
// request when each is made, and may be set on any of them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/handle.h"
#include "net/winsock.h"
#include "wininet/wininet.h"

namespace {

using ps::fail;
using ps::wininet::sameName;

// Carries out one HTTP exchange per request handle, over a socket that the request owns.
// InternetOpenA, InternetConnectA and HttpOpenRequestA have to run in that order, because the
// later calls look up the handle made before them and copy its settings; a child keeps no link to
// its parent. HttpSendRequestA then resolves, connects, writes the whole request and receives
// until the response head is complete. HttpQueryInfoA answers from the reader that this leaves
// behind, and InternetReadFile drains the body from it, receiving more when it runs dry.
// InternetCrackUrlA stands apart and uses no handle.
constexpr DWORD kDefaultTimeoutMs = 60'000;
constexpr size_t kMaxHost = 256;   // with its terminating zero
constexpr size_t kMaxPath = 2048;
constexpr size_t kReceivePiece = 16 * 1024;

// Sessions and connections are plain Internet objects told apart only by kind, so a call that
// needs one of them must check kind after the lookup. The host stays empty and the port at its
// default until InternetConnectA fills them in.
struct Internet : ps::KernelObject {
    enum class Kind { Session, Connection, Request } kind;
    explicit Internet(Kind k) : kind(k) {}
    DWORD connectMs = kDefaultTimeoutMs, sendMs = kDefaultTimeoutMs, receiveMs = kDefaultTimeoutMs;
    std::string agent;
    std::string host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
};

// A type of its own, so that objectOf<Request> comes back empty for a session or connection handle
// and the request calls need no check of kind.
struct Request : Internet {
    Request() : Internet(Kind::Request) {}
    // The socket lives as long as the request object. A call that is still running holds a
    // shared_ptr, so the socket is not closed under it.
    ~Request() override
    {
        if (socket != INVALID_SOCKET) closesocket(socket);
    }
    std::string verb, path, version;
    // Header lines as they go out ("Name:value" as added), with the name they are matched by.
    std::vector<std::pair<std::string, std::string>> headers;
    SOCKET socket = INVALID_SOCKET;
    // Set once the connection stands and before the first byte goes out, so a request whose
    // sending broke off halfway cannot be sent again on the same handle.
    bool sent = false;
    ps::wininet::ResponseReader reader;
};

// With the default type this finds any of the three kinds. The request calls use that on failure:
// if the plain lookup succeeds where the one for Request did not, the handle is good but of the
// wrong kind, and the error says so.
template <class T = Internet>
std::shared_ptr<T> objectOf(HINTERNET handle)
{
    return ps::lookupHandleAs<T>(static_cast<HANDLE>(handle));
}

// Copies by value at creation time: an option set on the parent later does not reach children that
// already exist. InternetConnectA overwrites host and port straight afterwards, so those two
// matter only from connection to request.
void inherit(Internet& child, const Internet& parent)
{
    child.connectMs = parent.connectMs;
    child.sendMs = parent.sendMs;
    child.receiveMs = parent.receiveMs;
    child.agent = parent.agent;
    child.host = parent.host;
    child.port = parent.port;
}

// Gives -1 for anything that is not a hex digit, which decoded relies on to leave a stray '%'
// alone. The cast to unsigned char is needed because isxdigit is undefined for negative values.
int hexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10 : -1;
}

std::string decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be there and valid, otherwise the '%' is copied as it stands: "%41"
        // becomes "A", while "%4" and "%zz" stay unchanged. The bound is tested first so that the
        // two look-aheads stay inside the text.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One part of a cracked URL into the caller's component: a copy into its buffer, or a pointer into the
// URL when it asked for one with a null buffer and a length.
bool answerPart(LPCSTR url, size_t at, const std::string& text, bool decode, LPSTR& buffer, DWORD& length)
{
    // A null buffer with a zero length means the caller does not want this part, which counts as
    // success.
    if (!buffer) {
        if (length != 0) {
            // The pointer aims into the caller's own URL, so the part is neither decoded nor
            // zero-terminated: the length alone marks its end, and it is valid only as long as
            // that URL is.
            buffer = const_cast<LPSTR>(url + at);
            length = static_cast<DWORD>(text.size());
        }
        return true;
    }
    const std::string value = decode ? decoded(text) : text;
    // The length going in counts the terminating zero, the length coming out on success does not.
    // For "localhost" (9 characters) a length of 9 fails and is set to 10, the size to retry with;
    // a length of 10 succeeds and is set to 9. The size is that of the decoded text.
    if (length <= value.size()) {
        length = static_cast<DWORD>(value.size() + 1);
        return fail(false, ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    length = static_cast<DWORD>(value.size());
    return true;
}

// Builds the request line, Host, the stored header lines in the order they were added, and the
// blank line that ends the head. The body is not included, only its length.
std::string requestText(const Request& r, size_t bodyLength)
{
    std::string text = r.verb + " " + r.path + " " + r.version + "\r\n";
    // The port is named only when it is not the default: port 80 gives "Host: localhost", port
    // 8080 gives "Host: localhost:8080".
    text += "Host: " + r.host + (r.port != INTERNET_DEFAULT_HTTP_PORT ? ":" + std::to_string(r.port) : "") + "\r\n";
    bool hasLength = false;
    for (const auto& [name, line] : r.headers) {
        text += line + "\r\n";
        hasLength = hasLength || sameName(name, "Content-Length");
    }
    // A length the caller has added wins. Otherwise one is written for any body, and for a POST
    // even without one ("Content-Length: 0"), so that the server does not have to guess whether a
    // body follows.
    if (!hasLength && (bodyLength > 0 || r.verb == "POST")) text += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
    return text + "\r\n";
}

DWORD internetError(int wsaError)
{
    switch (wsaError) {
    case WSAETIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case WSAECONNABORTED: return ERROR_INTERNET_CONNECTION_ABORTED;
    default: return ERROR_INTERNET_CONNECTION_RESET;
    }
}

// Receives more of the response into its reader; false with the last error set on a failure.
bool receiveMore(Request& r)
{
    uint8_t piece[kReceivePiece];
    const int n = ps::net::recv(r.socket, piece, sizeof piece, 0);
    if (n < 0) return fail(false, internetError(WSAGetLastError()));
    // Zero from recv means that the peer has closed its side. The reader has to be told, since in
    // HTTP a body without a stated length ends that way; whether the close came too early is its
    // decision, which the check of its state below picks up.
    if (n == 0) r.reader.closed();
    else r.reader.feed(piece, static_cast<size_t>(n));
    if (r.reader.state() == ps::wininet::ResponseReader::State::Bad) return fail(false, ERROR_HTTP_INVALID_SERVER_RESPONSE);
    return true;
}

}  // namespace

extern "C" {

HINTERNET InternetOpenA(LPCSTR agent, DWORD, LPCSTR, LPCSTR, DWORD)
{
    // Whatever access type is asked for, requests go straight to their host: no proxy is used.
    auto session = std::make_shared<Internet>(Internet::Kind::Session);
    // A null agent is kept as an empty one, for which HttpOpenRequestA later adds no User-Agent
    // header.
    session->agent = agent ? agent : "";
    return ps::insertHandle(std::move(session));
}

BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* components)
{
    if (!url || !components || components->dwStructSize != sizeof(URL_COMPONENTSA)) return fail(FALSE, ERROR_INVALID_PARAMETER);
    // A length of zero means that the URL is zero-terminated.
    const std::string text(url, urlLength ? urlLength : std::strlen(url));
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) return fail(FALSE, ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    const std::string scheme = text.substr(0, schemeEnd);
    const size_t authority = schemeEnd + 3;
    const size_t pathAt = std::min(text.find_first_of("/?#", authority), text.size());
    std::string hostPort = text.substr(authority, pathAt - authority);
    size_t hostAt = authority;
    std::string user, password;
    // The last '@' separates the user from the host, so an '@' inside the password does not cut
    // the host short. The password begins at the first ':' of what stands before it.
    if (size_t at = hostPort.rfind('@'); at != std::string::npos) {
        user = hostPort.substr(0, at);
        if (size_t colon = user.find(':'); colon != std::string::npos) {
            password = user.substr(colon + 1);
            user.resize(colon);
        }
        hostPort.erase(0, at + 1);
        // Keeps the host's offset in step with the part just erased; without it the pointer handed
        // out for the host would aim at the user name.
        hostAt += at + 1;
    }
    std::string host = hostPort;
    INTERNET_PORT port = sameName(scheme, "http") ? INTERNET_DEFAULT_HTTP_PORT : 0;
    const size_t colon = hostPort.rfind(':');
    // A colon with a ']' after it belongs to a bracketed IPv6 address: "[::1]" has no port,
    // "[::1]:8080" has 8080.
    if (colon != std::string::npos && hostPort.find(']', colon) == std::string::npos) {
        host = hostPort.substr(0, colon);
        const std::string digits = hostPort.substr(colon + 1);
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, 10);
        // At most five digits keep the value small enough for unsigned long, and the range check
        // then refuses 65536 to 99999. An empty port, as in "localhost:", is refused too.
        if (digits.empty() || digits.size() > 5 || *end || value > 65535) return fail(FALSE, ERROR_INTERNET_INVALID_URL);
        port = static_cast<INTERNET_PORT>(value);
    }
    if (host.empty() || host.size() >= kMaxHost) return fail(FALSE, ERROR_INTERNET_INVALID_URL);
    // Everything from the first '?' or '#' goes into the extra part, with that character included;
    // a fragment after a query stays with it.
    const size_t extraAt = std::min(text.find_first_of("?#", pathAt), text.size());
    const std::string path = text.substr(pathAt, extraAt - pathAt), extra = text.substr(extraAt);
    if (path.size() >= kMaxPath) return fail(FALSE, ERROR_INTERNET_INVALID_URL);

    const bool decode = flags & ICU_DECODE;
    // A scheme other than http is no error here: it is reported as unknown, with port 0 unless the
    // URL names one.
    components->nScheme = sameName(scheme, "http") ? INTERNET_SCHEME_HTTP : INTERNET_SCHEME_UNKNOWN;
    components->nPort = port;
    const size_t userAt = authority, passwordAt = authority + user.size() + 1;
    // Stops at the first buffer that is too small, so the parts after it are left untouched and
    // the caller learns one missing size per call.
    return answerPart(url, 0, scheme, false, components->lpszScheme, components->dwSchemeLength) &&
           answerPart(url, hostAt, host, decode, components->lpszHostName, components->dwHostNameLength) &&
           answerPart(url, userAt, user, decode, components->lpszUserName, components->dwUserNameLength) &&
           answerPart(url, passwordAt, password, decode, components->lpszPassword, components->dwPasswordLength) &&
           answerPart(url, pathAt, path, decode, components->lpszUrlPath, components->dwUrlPathLength) &&
           answerPart(url, extraAt, extra, decode, components->lpszExtraInfo, components->dwExtraInfoLength);
}

HINTERNET InternetConnectA(HINTERNET internet, LPCSTR serverName, INTERNET_PORT serverPort, LPCSTR, LPCSTR, DWORD service,
                           DWORD, DWORD_PTR)
{
    auto session = objectOf(internet);
    if (!session) return fail<HINTERNET>(nullptr, ERROR_INVALID_HANDLE);
    if (session->kind != Internet::Kind::Session || service != INTERNET_SERVICE_HTTP)
        return fail<HINTERNET>(nullptr, ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    if (!serverName || !*serverName || std::strlen(serverName) >= kMaxHost) return fail<HINTERNET>(nullptr, ERROR_INTERNET_INVALID_URL);
    auto connection = std::make_shared<Internet>(Internet::Kind::Connection);
    inherit(*connection, *session);
    connection->host = serverName;
    // Port zero asks for the service's default, 80 for HTTP.
    connection->port = serverPort ? serverPort : INTERNET_DEFAULT_HTTP_PORT;
    return ps::insertHandle(std::move(connection));
}

HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR version, LPCSTR, LPCSTR* acceptTypes, DWORD,
                           DWORD_PTR)
{
    auto connection = objectOf(connect);
    if (!connection) return fail<HINTERNET>(nullptr, ERROR_INVALID_HANDLE);
    if (connection->kind != Internet::Kind::Connection) return fail<HINTERNET>(nullptr, ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    auto request = std::make_shared<Request>();
    inherit(*request, *connection);
    request->verb = verb && *verb ? verb : "GET";
    request->path = objectName && *objectName ? objectName : "/";
    request->version = version && *version ? version : "HTTP/1.1";
    std::string accept;
    // The array ends with a null entry, and a null array means no Accept header. Two types become
    // one line, such as "Accept: text/html, text/plain".
    for (LPCSTR* type = acceptTypes; type && *type; ++type) accept += (accept.empty() ? "" : ", ") + std::string(*type);
    if (!accept.empty()) request->headers.emplace_back("Accept", "Accept: " + accept);
    if (!request->agent.empty()) request->headers.emplace_back("User-Agent", "User-Agent: " + request->agent);
    return ps::insertHandle(std::move(request));
}

// Takes one or more header lines separated by CRLF and applies them one by one, so lines ahead of
// a faulty one stay in the request although the call fails.
BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD headersLength, DWORD modifiers)
{
    auto r = objectOf<Request>(request);
    if (!r) return fail(FALSE, objectOf(request) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
    if (!headers) return fail(FALSE, ERROR_INVALID_PARAMETER);
    // A length of -1 means that the text is zero-terminated; any other value is taken as the exact
    // count.
    const std::string text(headers, headersLength == static_cast<DWORD>(-1) ? std::strlen(headers) : headersLength);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // May step two past the end after a last line without CRLF; the loop condition then ends
        // the loop.
        at = end + 2;
        if (line.empty()) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return fail(FALSE, ERROR_INVALID_PARAMETER);
        std::string name = line.substr(0, colon);
        // Blanks before the colon are dropped from the name used for matching, while the line
        // itself is kept as given.
        name.erase(name.find_last_not_of(" \t") + 1);
        auto existing = std::find_if(r->headers.begin(), r->headers.end(), [&](const auto& h) { return sameName(h.first, name); });
        // Replacing changes the first header of that name in place. If there is none, the line is
        // added only when the add flag is set as well. Without the replace flag a line is appended
        // even if the name is already there, which gives a repeated header.
        if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
            if (existing != r->headers.end()) {
                existing->second = line;
                continue;
            }
            if (!(modifiers & HTTP_ADDREQ_FLAG_ADD)) return fail(FALSE, ERROR_HTTP_HEADER_NOT_FOUND);
        }
        r->headers.emplace_back(name, line);
    }
    return TRUE;
}

BOOL InternetSetOptionA(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    auto object = objectOf(internet);
    if (!object) return fail(FALSE, ERROR_INVALID_HANDLE);
    if (!buffer || bufferLength < sizeof(DWORD)) return fail(FALSE, ERROR_INVALID_PARAMETER);
    DWORD value = 0;
    // Copied rather than read through a cast, since the caller's buffer need not be aligned for a
    // DWORD.
    std::memcpy(&value, buffer, sizeof value);
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: object->connectMs = value; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: object->sendMs = value; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: object->receiveMs = value; return TRUE;
    default: return fail(FALSE, ERROR_INVALID_PARAMETER);
    }
}

BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength)
{
    auto r = objectOf<Request>(request);
    if (!r) return fail(FALSE, objectOf(request) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
    if (r->sent) return fail(FALSE, ERROR_INVALID_PARAMETER);
    // The extra headers are stored in the request before its text is built, so a Content-Length
    // given here keeps requestText from writing its own.
    if (headers && headersLength && !HttpAddRequestHeadersA(request, headers, headersLength, HTTP_ADDREQ_FLAG_ADD)) return FALSE;
    const auto addresses = ps::net::resolveStream(r->host, std::to_string(r->port));
    if (addresses.empty()) return fail(FALSE, ERROR_INTERNET_NAME_NOT_RESOLVED);
    // Only the first address is tried; a refusal there fails the call.
    const sockaddr_storage& address = addresses.front();
    r->socket = ps::net::socketOf(address.ss_family, SOCK_STREAM, 0);
    if (r->socket == INVALID_SOCKET) return fail(FALSE, ERROR_INTERNET_CANNOT_CONNECT);
    // A loopback connection is made or refused at once; the connect time-out has nothing to wait for.
    const socklen_t size = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (ps::net::connect(r->socket, reinterpret_cast<const sockaddr*>(&address), size) != 0)
        return fail(FALSE, WSAGetLastError() == WSAETIMEDOUT ? ERROR_INTERNET_TIMEOUT : ERROR_INTERNET_CANNOT_CONNECT);
    ps::net::setTimeouts(r->socket, r->receiveMs, r->sendMs);
    r->sent = true;
    std::string bytes = requestText(*r, optional ? optionalLength : 0);
    if (optional && optionalLength) bytes.append(static_cast<const char*>(optional), optionalLength);
    for (size_t at = 0; at < bytes.size();) {
        // One send may take fewer bytes than offered, hence the loop. Each piece is capped at 1
        // MiB so that the size fits the int parameter whatever the body's length.
        const int n = ps::net::send(r->socket, bytes.data() + at, static_cast<int>(std::min<size_t>(bytes.size() - at, 1 << 20)), 0);
        if (n <= 0) return fail(FALSE, internetError(WSAGetLastError()));
        at += size_t(n);
    }
    // Returning only once the head is complete lets HttpQueryInfoA answer without touching the
    // socket. Body bytes that arrived along with the head wait in the reader for InternetReadFile.
    while (r->reader.state() == ps::wininet::ResponseReader::State::Head)
        if (!receiveMore(*r)) return FALSE;
    return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD)
{
    auto r = objectOf<Request>(request);
    if (!r) return fail(FALSE, objectOf(request) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
    if (!bufferLength) return fail(FALSE, ERROR_INVALID_PARAMETER);
    if (!r->sent || r->reader.state() == ps::wininet::ResponseReader::State::Head) return fail(FALSE, ERROR_HTTP_HEADER_NOT_FOUND);
    std::string value;
    // The low 16 bits choose the item, the bits above carry flags such as the one for a numeric
    // answer.
    switch (infoLevel & 0xFFFF) {
    case HTTP_QUERY_STATUS_CODE: value = std::to_string(r->reader.status()); break;
    case HTTP_QUERY_CONTENT_LENGTH:
        if (const std::string* length = r->reader.header("Content-Length")) value = *length;
        else return fail(FALSE, ERROR_HTTP_HEADER_NOT_FOUND);
        break;
    default: return fail(FALSE, ERROR_HTTP_HEADER_NOT_FOUND);
    }
    if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
        if (*bufferLength < sizeof(DWORD) || !buffer) {
            *bufferLength = sizeof(DWORD);
            return fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
        }
        const DWORD number = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
        std::memcpy(buffer, &number, sizeof number);
        *bufferLength = sizeof(DWORD);
        return TRUE;
    }
    // Same convention as in InternetCrackUrlA: status "200" needs a length of at least 4 and comes
    // back with 3.
    if (!buffer || *bufferLength <= value.size()) {
        *bufferLength = static_cast<DWORD>(value.size() + 1);
        return fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    *bufferLength = static_cast<DWORD>(value.size());
    return TRUE;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead)
{
    auto r = objectOf<Request>(file);
    if (!r) return fail(FALSE, objectOf(file) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
    if (!numberOfBytesRead || (!buffer && numberOfBytesToRead)) return fail(FALSE, ERROR_INVALID_PARAMETER);
    *numberOfBytesRead = 0;
    if (!r->sent) return fail(FALSE, ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    for (;;) {
        // The body is taken before the state is looked at, so bytes still waiting are handed out
        // before the end is reported. Success with zero bytes read is how the caller recognises
        // the end; a short count is no sign of it.
        const size_t n = r->reader.takeBody(static_cast<uint8_t*>(buffer), numberOfBytesToRead);
        if (n > 0 || numberOfBytesToRead == 0 || r->reader.state() == ps::wininet::ResponseReader::State::Done) {
            *numberOfBytesRead = static_cast<DWORD>(n);
            return TRUE;
        }
        if (!receiveMore(*r)) return FALSE;
    }
}

BOOL InternetCloseHandle(HINTERNET internet)
{
    // Works for all three kinds. The object itself goes away when its last shared_ptr does.
    if (!objectOf(internet)) return fail(FALSE, ERROR_INVALID_HANDLE);
    ps::removeHandle(static_cast<HANDLE>(internet));
    return TRUE;
}

}  // extern "C"
