// The texts of WS-Scan network scanners, written and read without the scanner object: the four SOAP
// envelopes the library posts, the paper size of a window in thousandths of an inch, and the reply
// searches (the text between two markers, the JPEG picture inside a response body).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scanlink::wsd {

inline constexpr int kPort = 65004;
inline constexpr char kServicePath[] = "/Scanner1/WebServices";

struct ScanTicket {
    int32_t source = 0;      // 0 flatbed, 1 feeder, 3 feeder two-sided
    int32_t colorMode = 0;   // 0 line art, 1 grey, 2 colour, 3 preview
    int32_t resolution = 0;
    int32_t width = 0, height = 0;  // thousandths of an inch
};

// `address` is the scanner's "a.b.c.d:65004".
std::string createScanJob(const std::string& address, const ScanTicket& ticket);
std::string retrieveImage(const std::string& address, const std::string& jobId, const std::string& jobToken);
std::string getScannerElements(const std::string& address);
std::string cancelJob(const std::string& address, const std::string& jobId);

struct PaperSize {
    int32_t width, height;
};
// From the window's right and bottom edges (1/1200 inch).
PaperSize paperSize(int32_t endX, int32_t endY, bool hasA3, bool lrgb);

// ExtractBetween: the text between the first `start` and the first `end` after it; empty when either
// is missing.
std::string extractBetween(std::string_view text, std::string_view start, std::string_view end);

// FindJpeg_Net: the picture from the first FF D8 to the last FF D9 (both included); false when there is
// none.
bool findJpeg(std::string_view body, size_t& offset, size_t& length);

}  // namespace scanlink::wsd
