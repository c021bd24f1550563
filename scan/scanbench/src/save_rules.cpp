// The pure rules of saving pages.
#include "save_rules.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <zlib.h>

#include "base/endian.h"

namespace scanbench {
namespace {

// Decides file types, page orders, path names and PNG bytes without touching a file itself;
// findPhysChunk reads through the callback it is given. The two PNG functions belong together:
// findPhysChunk returns where the chunk's length field starts, and the bytes of patchedPhys begin
// at the type, four bytes further on. Name comparisons fold only A to Z, so other characters, such
// as those in the official PDF extension, must match exactly.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool sameNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return lower(x) == lower(y);
           });
}

}  // namespace

// Goes by what follows the last dot: "scan.JPEG" gives kSaveJpeg. An extension outside the table
// is not an error but kSaveOtherOffice; only a path without a dot gives no type.
std::optional<SaveType> saveTypeOf(std::u16string_view path)
{
    size_t dot = path.rfind(u'.');
    if (path.empty() || dot == std::u16string_view::npos) return std::nullopt;
    std::u16string_view extension = path.substr(dot + 1);
    static const std::pair<std::u16string_view, SaveType> kTable[] = {
        {u"bmp", kSaveBmp},   {u"png", kSavePng},   {u"jpg", kSaveJpeg}, {u"jpeg", kSaveJpeg},
        {u"tif", kSaveTiff},  {u"tiff", kSaveTiff}, {u"pdf", kSavePdf},  {u"ofd", kSaveOfd},
        {u"PDF(公文)", kSaveOfficialPdf}, {u"docx", kSaveDocx}, {u"xls", kSaveXls}, {u"xlsx", kSaveXlsx},
        {u"pptx", kSavePptx}, {u"txt", kSaveTxt},
    };
    for (auto [name, type] : kTable)
        if (sameNoCase(extension, name)) return type;
    return kSaveOtherOffice;
}

// Expects the fronts in order and then the backs last to first, as a turned stack delivers them.
// With 3 fronts, F1 F2 F3 B3 B2 B1 becomes F1 B1 F2 B2 F3 B3. If B1 is missing, an empty name pads
// the list to six and the result is F1 F2 B2 F3 B3.
std::vector<std::u16string> reorderManualDuplex(std::vector<std::u16string> pages, size_t fronts)
{
    if (fronts == 0) return pages;
    while (pages.size() < 2 * fronts) pages.emplace_back();
    const size_t half = pages.size() / 2;
    std::vector<std::u16string> backs(pages.begin() + static_cast<std::ptrdiff_t>(half), pages.end());
    std::reverse(backs.begin(), backs.end());
    pages.resize(half);
    std::vector<std::u16string> ordered;
    for (size_t i = 0; i < pages.size(); ++i) {
        ordered.push_back(std::move(pages[i]));
        // Empty names are only padding for backs that were not scanned, so they are left out.
        if (i < backs.size() && !backs[i].empty()) ordered.push_back(std::move(backs[i]));
    }
    return ordered;
}

std::u16string officialPdfPath(std::u16string path)
{
    constexpr std::u16string_view kTail = u".pdf(公文)";
    // Written as a sum because path.size() - kTail.size() would wrap round for a path shorter than
    // the tail.
    for (size_t at = 0; at + kTail.size() <= path.size(); ++at)
        if (sameNoCase(std::u16string_view(path).substr(at, kTail.size()), kTail)) {
            path.replace(at, kTail.size(), u".pdf");
            break;
        }
    return path;
}

// An inch is 0.0254 m, hence 10000 / 254: 300 dpi gives 11811, rounded down. The 64-bit product
// avoids an overflow above 214748 dpi.
uint32_t pixelsPerMetre(int dpi) { return dpi <= 0 ? 0 : static_cast<uint32_t>(int64_t{dpi} * 10000 / 254); }

std::optional<uint64_t> findPhysChunk(const ReadAt& read, uint64_t fileSize)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t head[8];
    if (fileSize < 8 || !read(0, head) || std::memcmp(head, kSignature, 8) != 0) return std::nullopt;
    uint64_t at = 8;
    // Twelve bytes are the smallest chunk: length, type and checksum around no data.
    while (at + 12 <= fileSize) {
        if (!read(at, head)) return std::nullopt;
        const uint32_t length = ps::be32(head);
        if (length > 0x7FFFFFFFu) return std::nullopt;   // the PNG limit on a chunk's length
        // The first pHYs decides. It must hold 9 data bytes and lie wholly in the file: 4 + 4 + 9
        // + 4 = 21.
        if (std::memcmp(head + 4, "pHYs", 4) == 0)
            return length == 9 && at + 21 <= fileSize ? std::optional(at) : std::nullopt;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return std::nullopt;
        // The length counts only the data. After the signature, a header chunk with 13 bytes leads
        // from 8 to 33. Each step is at least 12, so the walk ends.
        at += 12 + uint64_t{length};
    }
    return std::nullopt;
}

std::vector<uint8_t> patchedPhys(uint32_t pixelsPerUnit, uint8_t unit)
{
    std::vector<uint8_t> bytes(4 + 9 + 4);
    std::memcpy(bytes.data(), "pHYs", 4);
    ps::put_be32(bytes.data() + 4, pixelsPerUnit);
    ps::put_be32(bytes.data() + 8, pixelsPerUnit);
    bytes[12] = unit;
    // The checksum covers the type and the data, 4 + 9 = 13 bytes, but not the length field.
    ps::put_be32(bytes.data() + 13, static_cast<uint32_t>(crc32(0, bytes.data(), 13)));
    return bytes;
}

// Takes indexes from both ends in turn: 5 pages give 0, 4, 1, 3, 2. The inner check keeps the
// middle page of an odd count from being taken twice.
std::vector<size_t> interleavedOrder(size_t count)
{
    std::vector<size_t> order;
    order.reserve(count);
    for (size_t low = 0, high = count; low < high;) {
        order.push_back(low++);
        if (low < high) order.push_back(--high);
    }
    return order;
}

std::u16string withExtension(std::u16string_view path, std::u16string_view extension)
{
    const size_t dot = path.rfind(u'.');
    const size_t slash = path.find_last_of(u"\\/");
    // A dot before the last separator belongs to a folder, so "a.b/scan" becomes "a.b/scan.tif"
    // and not "a.tif".
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return std::u16string(path) + u"." + std::u16string(extension);
    return std::u16string(path.substr(0, dot + 1)) + std::u16string(extension);
}

std::u16string officeTiffName(std::u16string_view outputPath) { return withExtension(outputPath, u"tif"); }

// Types without a case of their own, kSaveOfficialPdf among them, get the PDF extension.
std::u16string_view ocrDocumentExtension(int saveType)
{
    switch (saveType) {
    case kSaveDocx: return u"docx";
    case kSaveXls: return u"xls";
    case kSaveXlsx: return u"xlsx";
    case kSavePptx: return u"pptx";
    case kSaveTxt: return u"txt";
    default: return u"PDF";
    }
}

std::u16string ocrCommandLine(std::u16string_view library, std::u16string_view tiff, int saveType)
{
    // Spaces inside a path become "*", which Windows allows in no file name, so the double spaces
    // between the three arguments stay the only ones: "my scan.tif" is passed as "my*scan.tif".
    auto starred = [](std::u16string_view path) {
        std::u16string text(path);
        for (char16_t& c : text)
            if (c == u' ') c = u'*';
        return text;
    };
    std::u16string line = starred(library) + u"  " + starred(tiff) + u"  ";
    for (char c : std::to_string(saveType)) line += static_cast<char16_t>(c);
    return line;
}

}  // namespace scanbench
