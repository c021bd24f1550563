// Writer B: strip pages, their objects and the file.
#include "strip_pdf.h"

#include <cmath>
#include <new>

#include "win_file.h"

namespace imgwriter {

namespace {

// Builds a PDF in two passes: the first fixes every object number and byte offset, the second
// writes the bytes. For each page the order is PDF_DOC_AddPage, PDF_DOC_AddJpeg once or more, then
// PDF_DOC_EndPage; PDF_DOC_EndDocument follows, and PDF_DOC_ToFile comes last. The document's
// PdfBody carries the running offset and the next object number through all of these calls. JPEG
// data stays in the strip files until PDF_DOC_Write copies it, so what is written must match what
// was counted, in length and order.
DocPage* openPage(DocDocument* doc, int key)
{
    if (!doc || doc->pages.empty()) return nullptr;
    DocPage& page = doc->pages.back();
    // Strips are placed in file order, so only the page being built takes them.
    return page.key == key && !page.ended ? &page : nullptr;
}

constexpr DWORD kCannotCreate = 5;

}  // namespace

void PDF_DOC_Free(DocDocument* doc)
{
    if (!doc) return;
    // A strip already written has an empty path, which deleteFile leaves alone, so this removes
    // just the files not yet copied.
    for (const DocPage& page : doc->pages)
        for (const DocStrip& strip : page.strips) deleteFile(strip.jpegPath);
    delete doc;
}

DocDocumentPtr PDF_DOC_NewDocument()
{
    return DocDocumentPtr(new (std::nothrow) DocDocument);
}

DWORD PDF_DOC_AddPage(int dpi, DocDocument* doc, int key, int width, int height)
{
    if (!doc || dpi <= 0 || width <= 0 || height <= 0) return kPdfFailed;
    if (doc->pages.size() >= PdfBody::kMaxPages) return kPdfFailed;
    DocPage page;
    page.key = key;
    // Whole points, rounded down: 2480 x 3508 pixels at 300 dpi give 595.2 x 841.92, stored as 595
    // x 841.
    page.boxWidth = static_cast<unsigned>(width) * 72u / static_cast<unsigned>(dpi);
    page.boxHeight = static_cast<unsigned>(height) * 72u / static_cast<unsigned>(dpi);
    try {
        doc->pages.push_back(std::move(page));
    } catch (const std::bad_alloc&) {
        return kPdfFailed;
    }
    return kPdfOk;
}

DWORD PDF_DOC_AddJpeg(int key, DocDocument* doc, int width, int height, int top, int dpi, uint64_t jpegLength,
                      const std::u16string& jpegPath, bool gray)
{
    DocPage* page = openPage(doc, key);
    if (!page || page->strips.size() >= kMaxStripsPerPage || dpi <= 0) return kPdfFailed;
    PdfBody& body = doc->body;
    DocStrip strip;
    strip.jpegPath = jpegPath;
    strip.jpegLength = jpegLength;
    strip.width = width;
    strip.height = height;
    strip.dpi = dpi;
    strip.top = top;
    strip.gray = gray;
    strip.object = body.nextObject;
    // The entry points two bytes past the start of the strip's head, unlike the page objects in
    // PDF_DOC_EndPage, whose entries point at their first byte.
    if (!body.setEntry(strip.object, body.offset + 2)) return kPdfFailed;
    strip.head = formatImageHead(strip.object, gray, width, height, jpegLength);
    // Counts the JPEG by its stated length without opening the file. PDF_DOC_Write must put out
    // the same head, data and tail, or later offsets would be wrong.
    if (!body.advance(strip.head.size() + jpegLength + kImageTail.size())) return kPdfFailed;
    ++body.nextObject;
    try {
        page->strips.push_back(std::move(strip));
    } catch (const std::bad_alloc&) {
        return kPdfFailed;
    }
    return kPdfOk;
}

DWORD PDF_DOC_EndPage(int key, DocDocument* doc)
{
    DocPage* page = openPage(doc, key);
    if (!page || page->strips.empty()) return kPdfFailed;
    PdfBody& body = doc->body;
    // The page takes four numbers in a row: P the page, P + 1 its content, P + 2 the content's
    // length, P + 3 its resources.
    const int P = body.nextObject;
    // Image names run on through the document: after a page with three strips, /I numbers on the
    // next page start three higher.
    const int C = body.imageCounter;

    std::string content, resources;
    for (size_t k = 0; k < page->strips.size(); ++k) {
        const DocStrip& s = page->strips[k];
        const float w = static_cast<float>(s.width) * 72.0f / static_cast<float>(s.dpi);
        const float h = static_cast<float>(s.height) * 72.0f / static_cast<float>(s.dpi);
        // PDF measures y upwards from the page's bottom. With a box 841 high at 300 dpi, a strip
        // of 1000 rows at top 1000 has h = 240 and topPt = 240, so y = 841 - 240 - 240 = 361.
        const float topPt = static_cast<float>(s.top) * 72.0f / static_cast<float>(s.dpi);
        // The strip's bottom edge, from whole points as the page box is.
        const int y = static_cast<int>(page->boxHeight) + static_cast<int>(std::trunc(-h)) -
                      static_cast<int>(std::trunc(topPt));
        // An image fills a unit square, which the matrix scales to w by h and moves to (0, y). The
        // q and Q pair keeps one strip's matrix from compounding with the next.
        content += format("q\r\n %.2f 0 0 %.2f %d %d cm \r\n/I%d Do\r\nQ\r\n", w, h, 0, y, C + static_cast<int>(k));
        resources += format("/I%d %d 0 R ", C + static_cast<int>(k), s.object);
    }
    // Drops the space after the last name; the check for empty strips above guarantees there is
    // one.
    resources.pop_back();

    if (!body.setEntry(P, body.offset)) return kPdfFailed;
    std::string text = format("%d 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 %u %u]/Contents %d 0 R"
                              "/Resources %d 0 R>>\r\nendobj\r\n",
                              P, page->boxWidth, page->boxHeight, P + 1, P + 3);
    bool ok = body.advance(text.size());
    // Records an object at the current offset before advancing past it. After a failure `ok` stays
    // false and the body is no longer touched.
    auto place = [&](int object, const std::string& part) {
        ok = ok && body.setEntry(object, body.offset) && body.advance(part.size());
        text += part;
    };
    // The content ends in its own line break, so its size is exactly the stream length that object
    // P + 2 states.
    place(P + 1, format("%d 0 obj\r\n<</Length %d 0 R>>stream\r\n%sendstream\r\nendobj\r\n", P + 1, P + 2,
                        content.c_str()));
    place(P + 2, format("%d 0 obj\r\n%zu\r\nendobj\r\n", P + 2, content.size()));
    place(P + 3, format("%d 0 obj\r\n<</XObject<<%s>>>>\r\nendobj\r\n", P + 3, resources.c_str()));
    if (!ok) return kPdfFailed;
    page->pageObject = P;
    page->text = std::move(text);
    page->ended = true;
    body.nextObject = P + 4;
    body.imageCounter += static_cast<int>(page->strips.size());
    return kPdfOk;
}

DWORD PDF_DOC_EndDocument(DocDocument* doc, uint64_t* totalSize)
{
    if (!doc || !totalSize) return kPdfFailed;
    std::vector<int> pageObjects;
    for (const DocPage& page : doc->pages) {
        // Refuses a page whose PDF_DOC_EndPage was not called or failed, as it has no page object.
        if (!page.ended) return kPdfFailed;
        pageObjects.push_back(page.pageObject);
    }
    return doc->body.end(pageObjects, *totalSize);
}

DWORD PDF_DOC_Write(DocDocument* doc, HANDLE file)
{
    if (!doc || !writeAll(file, doc->body.headerText())) return kPdfFailed;
    // Same order as the offsets were counted in: a page's strips first, then the text of its own
    // objects.
    for (DocPage& page : doc->pages) {
        for (DocStrip& strip : page.strips) {
            if (!writeAll(file, strip.head)) return kPdfFailed;
            if (!copyFileBytes(strip.jpegPath.c_str(), strip.jpegLength, file)) return kPdfFailed;
            deleteFile(strip.jpegPath);
            // Tells PDF_DOC_Free that this file is dealt with.
            strip.jpegPath.clear();
            if (!writeAll(file, kImageTail)) return kPdfFailed;
        }
        if (!writeAll(file, page.text)) return kPdfFailed;
    }
    return writeAll(file, doc->body.trailerText()) ? kPdfOk : kPdfFailed;
}

DWORD PDF_DOC_ToFile(DocDocumentPtr doc, const WCHAR* path)
{
    if (!doc || !path) return kPdfFailed;
    DWORD result;
    {
        FileHandle file = createForWriting(path);
        // Returns before the deletion below, so a file that could not be opened stays as it was;
        // the strip files still go with `doc`.
        if (!file) return kCannotCreate;
        result = PDF_DOC_Write(doc.get(), file.get());
    }
    // The handle must be closed by now, which the inner block sees to: createForWriting does not
    // share the file for deletion.
    if (result != kPdfOk) deleteFile(path);
    return result;
}

}  // namespace imgwriter
