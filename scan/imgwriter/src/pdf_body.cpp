// The shared skeleton of the PDF writers: header, cross-reference table and closing objects.
#include "pdf_body.h"

#include <cstdarg>
#include <cstdio>

namespace imgwriter {

// Builds the parts of a PDF that surround the pages' own objects, in fixed areas, while a running
// offset tracks where the next text will lie in the file. The constructor starts that offset just
// after the header. A writer then calls setEntry before each object and advance after it, and end
// adds the catalogue, page tree, table and trailer. The entries hold true only if the texts are
// later written in the order they were counted.
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // Measuring uses up an argument list, so the first pass gets a copy and the second the
    // original.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

PdfBody::PdfBody()
{
    // The second line is a comment of high bytes, so transfer programs treat the file as binary.
    const int n = std::snprintf(header.data(), header.size(), "%%PDF-1.3\r\n%%%c---%c\r\n", 255, 255);
    headerLength = static_cast<size_t>(n);
    std::snprintf(&xref[0], kSlotBytes, "%010d 65535 f\r\n", 0);
    offset = headerLength;
}

bool PdfBody::setEntry(int object, uint64_t at)
{
    if (object <= 0 || object >= kXrefSlots || at > kMaxOffset) return false;
    std::snprintf(&xref[static_cast<size_t>(object) * kSlotBytes], kSlotBytes, "%010llu 00000 %c\r\n",
                  static_cast<unsigned long long>(at), 'n');
    return true;
}

bool PdfBody::advance(uint64_t bytes)
{
    offset += bytes;
    return offset <= kMaxOffset;
}

namespace {

// Appends formatted text to a fixed area; false when it does not fit.
bool appendf(std::span<char> area, size_t& length, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
bool appendf(std::span<char> area, size_t& length, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t room = area.size() - length;
    const int n = std::vsnprintf(area.data() + length, room, fmt, args);
    va_end(args);
    // vsnprintf returns the length it wanted; a result equal to the room means the terminator
    // pushed out the last character. The length then stays as it was.
    if (n < 0 || static_cast<size_t>(n) >= room) return false;
    length += static_cast<size_t>(n);
    return true;
}

}  // namespace

DWORD PdfBody::end(std::span<const int> pageObjects, uint64_t& totalSize)
{
    if (pageObjects.empty()) return kPdfFailed;
    // Taking the next free number leaves no gap in the table: after one page with objects 2 to 6
    // the catalogue is 7 and Size is 8.
    const int catalogue = nextObject;
    trailerLength = 0;
    size_t before = 0;

    if (!setEntry(catalogue, offset)) return kPdfFailed;
    if (!appendf(trailer, trailerLength, "%d 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>\r\nendobj\r\n", catalogue))
        return kPdfFailed;
    // The result can be ignored, because the next setEntry refuses an offset that is too large.
    advance(trailerLength - before);

    // The page tree is written late, but its number is fixed at 1 so that pages can name their
    // parent beforehand.
    if (!setEntry(1, offset)) return kPdfFailed;
    std::array<char, kKidsChars> kids{};
    size_t kidsLength = 0;
    for (int object : pageObjects)
        if (!appendf(kids, kidsLength, "%d 0 R ", object)) return kPdfFailed;
    kids[--kidsLength] = '\0';  // the last blank
    before = trailerLength;
    if (!appendf(trailer, trailerLength, "1 0 obj\r\n<</Type /Pages /Kids [%s] /Count %d>>\r\nendobj\r\n", kids.data(),
                 static_cast<int>(pageObjects.size())))
        return kPdfFailed;
    if (!advance(trailerLength - before)) return kPdfFailed;
    // startxref must give the position of the xref keyword, so the offset is kept before the table
    // is counted.
    const uint64_t xrefAt = offset;

    before = trailerLength;
    if (!appendf(trailer, trailerLength, "xref\r\n0 %d\r\n", catalogue + 1)) return kPdfFailed;
    // Each slot ends in its own terminator, so this prints one entry. A number that never got an
    // entry would print nothing and shift all later ones.
    for (int object = 0; object <= catalogue; ++object)
        if (!appendf(trailer, trailerLength, "%s", &xref[static_cast<size_t>(object) * kSlotBytes])) return kPdfFailed;
    if (!appendf(trailer, trailerLength, "trailer\r\n<</Root %d 0 R /Size %d>>\r\n", catalogue, catalogue + 1))
        return kPdfFailed;
    if (!appendf(trailer, trailerLength, "startxref\r\n%llu\r\n%%%%EOF\r\n", static_cast<unsigned long long>(xrefAt)))
        return kPdfFailed;
    advance(trailerLength - before);

    // At least one page's bytes lie between the header and the closing text.
    if (headerLength + trailerLength >= offset) return kPdfFailed;
    totalSize = offset;
    return kPdfOk;
}

std::string formatImageHead(int object, bool gray, int width, int height, uint64_t length)
{
    return format("\r\n%d 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode/BitsPerComponent 8/ColorSpace/%s"
                  "/Width %d/Height %d/Length %llu>>\r\nstream\r\n",
                  object, gray ? "DeviceGray" : "DeviceRGB", width, height, static_cast<unsigned long long>(length));
}

}  // namespace imgwriter
