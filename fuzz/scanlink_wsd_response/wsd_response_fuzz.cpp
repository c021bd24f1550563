// A WS-Scan scanner's HTTP response as the library reads it: the WinINet response reader fed the bytes
// in pieces, then the job's searches in the body (JobId and JobToken, the JPEG picture) and the status
// decision. Every body byte must come from the input, a picture must lie inside the body between its
// markers, and nothing may be read or written outside the buffers.
//
// Input: byte 0 picks the piece size (bits 0-3, 1 to 16 bytes; 0: all at once), whether the connection
// ends after the bytes (bit 4) and the job's flags for the status (bits 5-7: feeder, first page, L_RGB);
// the rest is what the scanner sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fs/test_root.h"
#include "platform_l/scanner_l.h"
#include "platform_l/wsd_text.h"
#include "switches.h"
#include "wininet/wininet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16)) return 0;
    static ps::fs::ScopedTestRoot root;
    const uint8_t flags = data[0];
    const size_t piece = (flags & 15) ? (flags & 15) : size;
    ps::wininet::ResponseReader reader;
    std::string body;
    uint8_t out[97];
    for (size_t at = 1; at < size; at += piece) {
        reader.feed(data + at, std::min(piece, size - at));
        for (size_t n; (n = reader.takeBody(out, sizeof out)) > 0;) body.append(reinterpret_cast<char*>(out), n);
    }
    if (flags & 16) reader.closed();
    for (size_t n; (n = reader.takeBody(out, sizeof out)) > 0;) body.append(reinterpret_cast<char*>(out), n);
    if (body.size() > size) __builtin_trap();
    // A body by its length is complete when the reader says so, unless the connection cut it short.
    if (!(flags & 16) && reader.state() == ps::wininet::ResponseReader::State::Done && reader.contentLength() >= 0 &&
        body.size() != uint64_t(reader.contentLength()))
        __builtin_trap();

    const std::string text = reader.state() == ps::wininet::ResponseReader::State::Done ? body
                                                                                        : std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string id = scanlink::wsd::extractBetween(text, "<wscn:JobId>", "</wscn:JobId");
    const std::string token = scanlink::wsd::extractBetween(text, "<wscn:JobToken>urn:uuid:", "</wscn:JobToken>");
    if (id.size() > text.size() || token.size() > text.size()) __builtin_trap();
    size_t offset = 0, length = 0;
    if (scanlink::wsd::findJpeg(text, offset, length)) {
        if (offset + length > text.size() || length < 4) __builtin_trap();
        if (uint8_t(text[offset]) != 0xFF || uint8_t(text[offset + 1]) != 0xD8 || uint8_t(text[offset + length - 1]) != 0xD9)
            __builtin_trap();
    }
    static CTScanner_L scanner;
    scanner.m_strResponse = text;
    scanner.m_bAdf = (flags & 32) ? 1 : 0;
    scanner.m_bFirstPage = (flags & 64) ? 1 : 0;
    scanner.m_bNoImages = 0;
    scanner.m_bNotAccepting = 0;
    g_bIsPlatformL_RGB = flags & 128;
    const int32_t status = scanner.GetStatus();
    g_bIsPlatformL_RGB = false;
    if (status != 2 && status != 5 && status != 7 && status != 8 && status != 9) __builtin_trap();
    return 0;
}
