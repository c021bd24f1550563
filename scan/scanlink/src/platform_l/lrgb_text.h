// The texts of L_RGB scanners, read and written without the scanner object: the JSON job ticket, the
// status text of message 4, and the two parsers of the framed image stream (the page block that opens
// a page, and the token at a block boundary).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scanlink::lrgb {

// A block may carry at most this many bytes; a larger count is a damaged stream.
inline constexpr uint64_t kMaxBlockBytes = 256ull << 20;

// What the ticket is made of, already limited and chosen by the job.
struct TicketValues {
    bool grey = false;     // "GRAY8BIT", else "RGB24BIT"
    int32_t resolution = 0;
    int32_t source = 0;    // 0 flatbed, 3 feeder two-sided, else feeder one-sided
    const char* mediaSize = "A4";
};
std::string jobTicket(const TicketValues& values);

// The mediaSize of a window's right and bottom edges (1/1200 inch).
const char* mediaSizeOf(int32_t endX, int32_t endY, bool hasA3);

// The reply code of a status text (searched lower-cased, up to its first zero byte), for a job that
// scans from the feeder or not and has started `pages` pages. `why` names the key found, for the log.
int32_t statusReply(std::string_view text, bool feeder, int32_t pages, const char** why = nullptr);

// The text view the parsers get: the bytes up to the first zero byte.
std::string_view textView(const uint8_t* data, size_t size);

// isFindLinfo: the page block at the start of a page. Positions count from the view's start.
struct PageBlock {
    enum Result { NotFound, Found, Damaged } result = NotFound;  // Damaged: a count that cannot be
    uint64_t blockBytes = 0;   // pixel bytes in this block     // right (negative or too large)
    size_t dataStart = 0;      // the first pixel byte
    int32_t width = 0, height = 0, resX = 0, resY = 0;
    size_t searched = 0;       // "BLOCK=" is not before this position in any longer view
};
// `from`: where the search for "BLOCK=" may start (an earlier call's `searched`).
PageBlock isFindLinfo(std::string_view text, size_t from = 0);

// FindBlock_L_RGB: the token at a block boundary.
struct Token {
    enum Kind { None, Data, NewFile, JobCancel, JobDone, Damaged } kind = None;
    uint64_t blockBytes = 0;  // Data: the bytes that follow the token
    size_t dataStart = 0;     // Data: their first position
};
Token FindBlock_L_RGB(std::string_view text);

}  // namespace scanlink::lrgb
