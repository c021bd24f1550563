// The whole-page PDF writer: each page one JPEG that fills it. ImgWriter's exports and ScanRelay's merge
// both use it; ScanRelay's build differs only in its options.
#pragma once

#include <cstdint>
#include <memory>

#include "base/types.h"

namespace imgwriter {

struct PdfDocument;

struct PdfWriterOptions {
    // ScanRelay's build: every page's MediaBox and content scale come from the size given to
    // PDF_NewDocument (all pages of a push scan have the job's size), not from the page's own size.
    bool pageBoxFromDocument = false;
};

struct PdfDocumentDeleter {
    void operator()(PdfDocument* doc) const;
};
using PdfDocumentPtr = std::unique_ptr<PdfDocument, PdfDocumentDeleter>;

// Results of the operations below: 0 success, 1627 failure (PDF_ToFile: the creation error).

// A new, empty document; null when memory is short.
PdfDocumentPtr PDF_NewDocument(int width, int height, PdfWriterOptions options = {});

// Appends a page showing the JPEG at `path` over a box of width x 72 / dpi by height x 72 / dpi points.
// The JPEG's length and frame header are read now; the image object declares the JPEG's own size and
// colour space (gray for one component, RGB for three). Fails for 1,000 pages already, a JPEG that cannot
// be read or has neither one nor three components, or a zero dpi.
DWORD PDF_AddJpeg(const WCHAR* path, PdfDocument* doc, int width, int height, int dpi);

// Builds the closing objects; fails when the document holds no page. `totalSize` is the file's size.
DWORD PDF_EndDocument(PdfDocument* doc, uint64_t* totalSize);

// Writes the header, every page with its JPEG's bytes, and the closing text to an open file.
DWORD PDF_WriteDocument(HANDLE file, PdfDocument* doc);

// Creates `path` (replacing a file there), writes the document and frees it. A file that could not be
// written completely is removed again, so no broken document is left behind.
DWORD PDF_ToFile(const WCHAR* path, PdfDocumentPtr doc);

}  // namespace imgwriter
