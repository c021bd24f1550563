// The pure rules of saving pages: the save type an extension chooses, the manual-duplex page order and the
// resolution patch of a written PNG.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scanbench {

enum SaveType : int {
    kSaveBmp = 0,
    kSavePng = 1,
    kSaveJpeg = 2,
    kSaveTiff = 3,
    kSavePdf = 4,
    kSaveOfd = 5,
    kSaveOfficialPdf = 6,   // "PDF(公文)": the strip PDF
    kSaveDocx = 7,
    kSaveXls = 8,
    kSaveXlsx = 9,
    kSavePptx = 10,
    kSaveTxt = 11,
    kSaveOtherOffice = 12,
};

// The type the text after the path's last "." chooses (case-insensitive); none without a "." in the path.
std::optional<SaveType> saveTypeOf(std::u16string_view path);
inline bool isDocumentType(int type) { return type >= kSavePdf && type <= kSaveOfficialPdf; }
inline bool isOfficeType(int type) { return type >= kSaveDocx && type <= kSaveOtherOffice; }

// The page order of a manual-duplex document: the pages before the stack was turned (`fronts`) interleaved
// with the ones after it, read backwards; missing backs are skipped. F1 F2 F3 R1 R2 with 3 fronts give
// F1 F2 R2 F3 R1. No fronts count: the order stays.
std::vector<std::u16string> reorderManualDuplex(std::vector<std::u16string> pages, size_t fronts);

// The order the kept pages of an interleaved office batch go into the TIFF: 0, n-1, 1, n-2, ..., with the
// middle page last for an odd count.
std::vector<size_t> interleavedOrder(size_t count);

// The path with the text after its last "." replaced by `extension` (a path without one gets "." and it).
std::u16string withExtension(std::u16string_view path, std::u16string_view extension);

// The intermediate TIFF's name for an office document: the output path with the text after its last "."
// replaced by "tif" (a path without one gets ".tif").
std::u16string officeTiffName(std::u16string_view outputPath);

// The extension of the document the OCR program writes for an office type: "docx", "xls", "xlsx", "pptx",
// "txt", and "PDF" for any other extension (type 12).
std::u16string_view ocrDocumentExtension(int saveType);

// The OCR program's command line: "<library>  <tiff>  <type>", every blank inside the two paths written
// as "*".
std::u16string ocrCommandLine(std::u16string_view library, std::u16string_view tiff, int saveType);

// The document path of type 6: ".pdf(公文)" (any case) replaced by ".pdf".
std::u16string officialPdfPath(std::u16string path);

// Pixels per metre written for a resolution: trunc(dpi / 25.4 × 1000), as ImgWriter's BMP saver writes it.
uint32_t pixelsPerMetre(int dpi);

// Reads `length` bytes at `offset` of a file; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, std::span<uint8_t> into)>;

// Walks a PNG's chunks from the signature by their lengths and types and answers the offset of the first
// "pHYs" chunk (its length field) with a body of 9 bytes; none for no PNG, a broken chunk list, or no pHYs
// before IEND.
std::optional<uint64_t> findPhysChunk(const ReadAt& read, uint64_t fileSize);

// The 17 bytes that follow a pHYs chunk's length field after the patch: type, both pixels-per-unit values,
// the unit byte kept, and the CRC-32 over type and data.
std::vector<uint8_t> patchedPhys(uint32_t pixelsPerUnit, uint8_t unit);

}  // namespace scanbench
