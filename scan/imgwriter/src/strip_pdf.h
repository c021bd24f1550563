// Writer B: PDF pages built from one or more JPEG strips placed on the page, each strip a file of its own
// until the document is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "pdf_body.h"

namespace imgwriter {

struct DocStrip {
    std::u16string jpegPath;
    uint64_t jpegLength = 0;
    int width = 0;
    int height = 0;
    int dpi = 0;
    int top = 0;  // rows from the top of the page to the strip's top edge, at the strip's dpi
    bool gray = false;
    int object = 0;
    std::string head;
};

struct DocPage {
    int key = 0;
    unsigned boxWidth = 0;  // points
    unsigned boxHeight = 0;
    int pageObject = 0;
    bool ended = false;
    std::vector<DocStrip> strips;
    std::string text;  // the page's own objects
};

struct DocDocument {
    PdfBody body;
    std::vector<DocPage> pages;
};

static constexpr size_t kMaxStripsPerPage = 255;

// Frees a document and deletes the strip files it still names.
void PDF_DOC_Free(DocDocument* doc);
struct DocDocumentFree {
    void operator()(DocDocument* doc) const { PDF_DOC_Free(doc); }
};
using DocDocumentPtr = std::unique_ptr<DocDocument, DocDocumentFree>;

// Results: 0 success, 1627 failure (PDF_DOC_ToFile: 5 when the file cannot be created).
DocDocumentPtr PDF_DOC_NewDocument();
// Appends a page whose box is width x 72 / dpi by height x 72 / dpi points; fails at 1,000 pages.
DWORD PDF_DOC_AddPage(int dpi, DocDocument* doc, int key, int width, int height);
// Appends a strip to the page being built (the last page added, not yet ended).
DWORD PDF_DOC_AddJpeg(int key, DocDocument* doc, int width, int height, int top, int dpi, uint64_t jpegLength,
                      const std::u16string& jpegPath, bool gray);
// Places the page's strips: page, content, length and resources objects.
DWORD PDF_DOC_EndPage(int key, DocDocument* doc);
DWORD PDF_DOC_EndDocument(DocDocument* doc, uint64_t* totalSize);
// Writes the document to an open file, deleting each strip file once its bytes are in.
DWORD PDF_DOC_Write(DocDocument* doc, HANDLE file);
// Creates the file and writes the document; the document is freed in every case, and a file that could
// not be written whole is removed.
DWORD PDF_DOC_ToFile(DocDocumentPtr doc, const WCHAR* path);

}  // namespace imgwriter
