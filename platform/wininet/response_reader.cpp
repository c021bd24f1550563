// The HTTP/1.1 response reader: status line, headers, and a body by its length, in chunks, or up to
// the end of the connection.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "wininet/wininet.h"

namespace ps::wininet {
namespace {

// Turns the bytes of an HTTP response, arriving in pieces of whatever size, into a status, headers
// and a decoded body. feed appends to input_ and runs the head and then the body parser, which
// consume what is complete and leave the rest for the next call. Decoded bytes collect in pending_
// until takeBody removes them. The state moves from Head to Body to Done, or to Bad on malformed
// input, and feed ignores input after either end. The caller must report the end of the connection
// through closed, since a body without length or chunks has no other end.
constexpr size_t kMaxHead = 64 * 1024;       // a longer status line and headers are a damaged response
constexpr size_t kMaxChunkLine = 1024;

std::string trimmed(const std::string& text)
{
    // When the first search finds a character the second does too, so testing a is enough. For " 5
    // " both are 1 and the length is 1 - 1 + 1 = 1.
    size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// A decimal or hexadecimal count of at most 15 digits (no sign, nothing after it); -1 when it is not.
int64_t count(const std::string& text, int base)
{
    // Fifteen hexadecimal digits are 60 bits, so the sum below cannot overflow int64_t.
    if (text.empty() || text.size() > 15) return -1;
    int64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10 : -1;
        if (digit < 0) return -1;
        value = value * base + digit;
    }
    return value;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

void ResponseReader::feed(const uint8_t* bytes, size_t size)
{
    if (state_ == State::Done || state_ == State::Bad) return;
    input_.append(reinterpret_cast<const char*>(bytes), size);
    if (state_ == State::Head) parseHead();
    // Not an else: the piece that completes the head may already hold body bytes, and an empty
    // body must reach Done without further input.
    if (state_ == State::Body) parseBody();
}

void ResponseReader::closed()
{
    if (state_ == State::Head) state_ = State::Bad;
    else if (state_ == State::Body) state_ = State::Done;  // what came is the body
}

size_t ResponseReader::takeBody(uint8_t* out, size_t size)
{
    // A result of 0 means nothing is waiting right now; whether more can come is told by the
    // state.
    const size_t n = std::min(size, pending_.size());
    std::memcpy(out, pending_.data(), n);
    pending_.erase(0, n);
    return n;
}

const std::string* ResponseReader::header(const std::string& name) const
{
    // The first header of that name wins. The pointer leads into headers_ and goes stale when
    // another head is parsed.
    for (const auto& [key, value] : headers_)
        if (sameName(key, name)) return &value;
    return nullptr;
}

void ResponseReader::parseHead()
{
    for (;;) {
        const size_t end = input_.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (input_.size() > kMaxHead) state_ = State::Bad;
            return;
        }
        // Keeps the line end of the last header, so the search for "\r\n" in the loop below finds
        // one for each field.
        std::string head = input_.substr(0, end + 2);
        input_.erase(0, end + 4);
        // "HTTP/1.x NNN reason"
        const size_t lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        // "HTTP/1.1 200" is 12 characters; the length check also covers the index 8 and the three
        // digits at 9.
        if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[8] != ' ') {
            state_ = State::Bad;
            return;
        }
        // Anything but three digits gives -1, which the range check below turns into Bad.
        status_ = static_cast<int>(count(line.substr(9, 3), 10));
        if (status_ < 100 || (line.size() > 12 && line[12] != ' ')) {
            state_ = State::Bad;
            return;
        }
        // Headers of an interim answer must not mix with those of the final one.
        headers_.clear();
        for (size_t at = lineEnd + 2; at < head.size();) {
            const size_t next = head.find("\r\n", at);
            const std::string field = head.substr(at, next - at);
            at = next + 2;
            const size_t colon = field.find(':');
            if (colon == std::string::npos || colon == 0) {
                state_ = State::Bad;
                return;
            }
            headers_.emplace_back(trimmed(field.substr(0, colon)), trimmed(field.substr(colon + 1)));
        }
        if (status_ < 200) continue;  // an interim answer (100 Continue): the real one follows
        const std::string* encoding = header("Transfer-Encoding");
        chunked_ = encoding && encoding->find("chunked") != std::string::npos;
        // Chunked coding takes precedence, and a length sent beside it is not even parsed.
        if (const std::string* length = header("Content-Length"); length && !chunked_) {
            contentLength_ = count(*length, 10);
            if (contentLength_ < 0) {
                state_ = State::Bad;
                return;
            }
            bodyLeft_ = contentLength_;
        }
        // No body follows a 204 or a 304, whatever length or coding they name.
        if (status_ == 204 || status_ == 304) {
            chunked_ = false;
            contentLength_ = bodyLeft_ = 0;
        }
        state_ = State::Body;
        return;
    }
}

void ResponseReader::parseBody()
{
    if (!chunked_) {
        // Negative means no length was announced: all input is body until closed ends it.
        if (bodyLeft_ < 0) {
            pending_ += input_;
            input_.clear();
            return;
        }
        const size_t n = static_cast<size_t>(std::min<int64_t>(bodyLeft_, int64_t(input_.size())));
        pending_.append(input_, 0, n);
        input_.erase(0, n);
        bodyLeft_ -= int64_t(n);
        if (bodyLeft_ == 0) state_ = State::Done;
        return;
    }
    for (;;) {
        // In chunked mode bodyLeft_ counts what is left of the current chunk, not of the whole
        // body.
        if (inChunkData_) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(bodyLeft_, int64_t(input_.size())));
            pending_.append(input_, 0, n);
            input_.erase(0, n);
            bodyLeft_ -= int64_t(n);
            // The line end after the data may arrive later; the next call then comes back here
            // with 0 bytes left and checks it.
            if (bodyLeft_ > 0 || input_.size() < 2) return;
            if (input_.compare(0, 2, "\r\n") != 0) {
                state_ = State::Bad;
                return;
            }
            input_.erase(0, 2);
            inChunkData_ = false;
        }
        const size_t end = input_.find("\r\n");
        if (end == std::string::npos) {
            if (input_.size() > kMaxChunkLine) state_ = State::Bad;
            return;
        }
        std::string size = input_.substr(0, end);
        // "4;x=y" becomes "4". An empty size counts as -1 and is refused.
        size = trimmed(size.substr(0, size.find(';')));  // chunk extensions are ignored
        const int64_t n = count(size, 16);
        input_.erase(0, end + 2);
        if (n < 0) {
            state_ = State::Bad;
            return;
        }
        if (n == 0) {
            // The last chunk; trailers, if any, are not kept.
            state_ = State::Done;
            return;
        }
        bodyLeft_ = n;
        inChunkData_ = true;
    }
}

}  // namespace ps::wininet
