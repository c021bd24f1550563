// What both PDF writers share: the file header, the cross-reference table, the running byte offset and the
// closing objects (catalogue, page tree, cross-reference section, trailer).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/types.h"

namespace imgwriter {

// Result codes of the writers' internal operations, as the platform spells a failed function.
inline constexpr DWORD kPdfOk = 0;
inline constexpr DWORD kPdfFailed = 1627;  // ERROR_FUNCTION_FAILED

struct PdfBody {
    static constexpr int kMaxPages = 1000;
    static constexpr int kXrefSlots = 5003;     // object numbers 0..5002: five objects a page, 1,000 pages
    static constexpr size_t kSlotBytes = 21;    // a 20-character entry and its terminator
    static constexpr size_t kKidsChars = 10000;
    static constexpr size_t kTrailerBytes = 110316;
    // An entry holds ten digits, so no object may start at or beyond this offset.
    static constexpr uint64_t kMaxOffset = 9999999999ull;

    std::array<char, 32> header{};
    size_t headerLength = 0;
    std::array<char, kXrefSlots * kSlotBytes> xref{};
    uint64_t offset = 0;      // bytes the file holds before the next text to be placed
    int nextObject = 2;       // object 1 is the page tree; the catalogue takes the last number
    int imageCounter = 0;     // next image name: I0, I1, ... across the document
    std::array<char, kTrailerBytes> trailer{};
    size_t trailerLength = 0;

    PdfBody();

    std::string_view headerText() const { return {header.data(), headerLength}; }
    std::string_view trailerText() const { return {trailer.data(), trailerLength}; }

    // Records where object `object` starts; false when the object number or the offset has no slot.
    bool setEntry(int object, uint64_t at);

    // Advances the running offset past a placed text; false once the file grew past what the table can name.
    bool advance(uint64_t bytes);

    // Builds the catalogue, the page tree over `pageObjects`, the cross-reference section and the trailer.
    // Fails when no page was added or a text does not fit its area; otherwise `totalSize` is the file size.
    DWORD end(std::span<const int> pageObjects, uint64_t& totalSize);
};

// The head of an image object, up to its stream keyword: the JPEG bytes follow it.
std::string formatImageHead(int object, bool gray, int width, int height, uint64_t length);

// The text that ends an image object after its JPEG bytes.
inline constexpr std::string_view kImageTail = "\r\nendstream\r\nendobj\r\n";

// printf into a string (the writers' texts are all narrow).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace imgwriter
