// Reading binary PNM files into page rows.
#include "pnm.h"

#include <cctype>
#include <cstring>

namespace imgwrite {

namespace {

// Reads the next decimal header field, skipping blanks and comments; -1 when there is none.
int64_t headerNumber(std::span<const uint8_t> file, size_t& pos)
{
    for (;;) {
        while (pos < file.size() && std::isspace(file[pos])) ++pos;
        if (pos < file.size() && file[pos] == '#') {
            while (pos < file.size() && file[pos] != '\n') ++pos;
            continue;
        }
        break;
    }
    // Blanks and comments are behind us here, so a sign, a letter or the end of the file gives -1.
    // The caller's tests for positive sides and for maxval 255 then refuse it.
    if (pos >= file.size() || !std::isdigit(file[pos])) return -1;
    int64_t value = 0;
    while (pos < file.size() && std::isdigit(file[pos])) {
        value = value * 10 + (file[pos++] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the digit
        // run, and an accepted side still fits an int.
        if (value > 1'000'000'000) return -1;
    }
    return value;
}

}  // namespace

bool parsePnm(std::span<const uint8_t> file, PnmPage& page, std::string& why)
{
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '4' && file[1] != '5' && file[1] != '6')) {
        why = "not a binary PNM file (P4, P5 or P6)";
        return false;
    }
    const char kind = static_cast<char>(file[1]);
    size_t pos = 2;
    const int64_t width = headerNumber(file, pos);
    const int64_t height = headerNumber(file, pos);
    // P4 headers have no maxval field; reading one would eat into the pixel bytes.
    const int64_t maxval = kind == '4' ? 1 : headerNumber(file, pos);
    if (width <= 0 || height <= 0) {
        why = "width and height must be positive";
        return false;
    }
    if (kind != '4' && maxval != 255) {
        why = "only maxval 255 is taken";
        return false;
    }
    // One whitespace byte separates the header from the pixels.
    if (pos >= file.size() || !std::isspace(file[pos])) {
        why = "header not ended";
        return false;
    }
    // Just one byte is skipped, because a pixel byte may itself have the value of a blank.
    ++pos;
    // Width and bits must be set before lineBytes() is called. A later failure leaves them set
    // with the rows not refilled, so the page counts only when true is returned.
    page.width = static_cast<int>(width);
    page.height = static_cast<int>(height);
    page.bits = kind == '4' ? 1 : kind == '5' ? 8 : 24;
    const uint64_t packed = kind == '4' ? (static_cast<uint64_t>(width) + 7) / 8 : static_cast<uint64_t>(width) * (page.bits / 8);
    const uint64_t line = page.lineBytes();
    if (line * static_cast<uint64_t>(height) > (1ull << 30)) {
        why = "page larger than 1 GiB";
        return false;
    }
    if (file.size() - pos < packed * static_cast<uint64_t>(height)) {
        why = "pixel data shorter than the header says";
        return false;
    }
    // The zero fill supplies the padding bytes, which the row copies below do not touch.
    page.rows.assign(line * static_cast<uint64_t>(height), 0);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* src = file.data() + pos + y * packed;
        uint8_t* dst = page.rows.data() + y * line;
        if (kind == '4') {
            for (uint64_t i = 0; i < packed; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
        } else {
            std::memcpy(dst, src, packed);
        }
    }
    return true;
}

}  // namespace imgwrite
