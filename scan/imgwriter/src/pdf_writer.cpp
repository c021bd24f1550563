// The whole-page PDF writer: one image object, page, content, length and resources object per page.
#include "imgwriter/pdf_writer.h"

#include <new>
#include <string>
#include <vector>

#include "base/errors.h"
#include "jpeg_file_info.h"
#include "pdf_body.h"
#include "win_file.h"

namespace imgwriter {

// Lays out and writes a PDF in which each page shows one JPEG. PDF_AddJpeg formats a page's five
// objects in memory and records their offsets, PDF_EndDocument builds the closing text, and
// PDF_WriteDocument sends everything out in the order it was counted. Only a JPEG's path and
// length are kept, so the file must stay unchanged until writing is done. A failed PDF_AddJpeg may
// already have moved the offset and object numbers, so the document must then be dropped.
struct PdfPage {
    std::u16string jpegPath;
    uint64_t jpegLength = 0;
    int pageObject = 0;
    std::string head;  // image object up to its stream keyword
    std::string tail;  // end of the image object, then the page, content, length and resources objects
};

// The document's own width and height become the page box only when pageBoxFromDocument is set;
// otherwise each page uses the size given to PDF_AddJpeg.
struct PdfDocument {
    PdfBody body;
    int width = 0;
    int height = 0;
    PdfWriterOptions options;
    std::vector<PdfPage> pages;
};

void PdfDocumentDeleter::operator()(PdfDocument* doc) const
{
    delete doc;
}

PdfDocumentPtr PDF_NewDocument(int width, int height, PdfWriterOptions options)
{
    PdfDocumentPtr doc(new (std::nothrow) PdfDocument);
    if (!doc) return nullptr;
    doc->width = width;
    doc->height = height;
    doc->options = options;
    return doc;
}

DWORD PDF_AddJpeg(const WCHAR* path, PdfDocument* doc, int width, int height, int dpi)
{
    if (!doc || !path || dpi <= 0 || width <= 0 || height <= 0) return kPdfFailed;
    if (doc->pages.size() >= PdfBody::kMaxPages) return kPdfFailed;
    JpegFileInfo jpeg;
    if (!readJpegFileInfo(path, jpeg)) return kPdfFailed;
    // formatImageHead can name only a gray or an RGB colour space, so four-component JPEGs are
    // refused.
    if (jpeg.frame.components != 1 && jpeg.frame.components != 3) return kPdfFailed;
    const bool gray = jpeg.frame.components == 1;

    PdfBody& body = doc->body;
    // The page's numbers are n for the image, then page, content, length and resources up to n +
    // 4. The first page takes 2 to 6, the second starts at 7.
    const int n = body.nextObject;
    const int boxW = doc->options.pageBoxFromDocument ? doc->width : width;
    const int boxH = doc->options.pageBoxFromDocument ? doc->height : height;
    // PDF units are 1/72 inch: 2480 pixels at 300 dpi give 595.2, cut to 595 for the box, while
    // the image scale below keeps 595.20.
    const unsigned mediaW = static_cast<unsigned>(boxW) * 72u / static_cast<unsigned>(dpi);
    const unsigned mediaH = static_cast<unsigned>(boxH) * 72u / static_cast<unsigned>(dpi);
    const float scaleW = static_cast<float>(boxW) * 72.0f / static_cast<float>(dpi);
    const float scaleH = static_cast<float>(boxH) * 72.0f / static_cast<float>(dpi);

    PdfPage page;
    page.jpegPath = path;
    page.jpegLength = jpeg.length;
    page.pageObject = n + 1;

    // The image object's text starts with CR LF, so its object line begins two bytes in.
    if (!body.setEntry(n, body.offset + 2)) return kPdfFailed;
    page.head = formatImageHead(n, gray, jpeg.frame.width, jpeg.frame.height, jpeg.length);
    // The JPEG's bytes are counted now although they are copied in only when the document is
    // written.
    bool ok = body.advance(page.head.size() + jpeg.length);

    // Each following object starts where the text before it ends.
    auto place = [&](std::string text) {
        page.tail += text;
        ok = ok && body.advance(text.size());
        ++body.nextObject;
        // The entry is for the object the next text will hold: placing the image's tail records n
        // + 1, and placing the length object records n + 4.
        ok = ok && body.setEntry(body.nextObject, body.offset);
    };
    place(std::string(kImageTail));
    const std::string content = format("q\r\n %.2f 0 0 %.2f 0 0 cm \r\n/I%d Do\r\nQ\r\n", scaleW, scaleH,
                                       body.imageCounter);
    place(format("%d 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 %u %u]/Contents %d 0 R/Resources %d 0 R>>"
                 "\r\nendobj\r\n",
                 n + 1, mediaW, mediaH, n + 2, n + 4));
    place(format("%d 0 obj\r\n<</Length %d 0 R>>stream\r\n%sendstream\r\nendobj\r\n", n + 2, n + 3, content.c_str()));
    place(format("%d 0 obj\r\n%zu\r\nendobj\r\n", n + 3, content.size()));
    const std::string resources = format("%d 0 obj\r\n<</ProcSet[/PDF/%s]/XObject<</I%d %d 0 R>>>>\r\nendobj\r\n",
                                         n + 4, gray ? "ImageB" : "ImageC", body.imageCounter, n);
    // Not passed to place, which would also record an entry for n + 5, a number that belongs to
    // the next page or the catalogue.
    page.tail += resources;
    ok = ok && body.advance(resources.size());
    body.nextObject = n + 5;
    if (!ok) return kPdfFailed;

    // Raised only after the content and the resources have both used it, since they must name the
    // same image.
    ++body.imageCounter;
    try {
        doc->pages.push_back(std::move(page));
    } catch (const std::bad_alloc&) {
        return kPdfFailed;
    }
    return kPdfOk;
}

DWORD PDF_EndDocument(PdfDocument* doc, uint64_t* totalSize)
{
    if (!doc || !totalSize) return kPdfFailed;
    std::vector<int> pageObjects;
    for (const PdfPage& page : doc->pages) pageObjects.push_back(page.pageObject);
    return doc->body.end(pageObjects, *totalSize);
}

DWORD PDF_WriteDocument(HANDLE file, PdfDocument* doc)
{
    if (!doc) return kPdfFailed;
    if (!writeAll(file, doc->body.headerText())) return kPdfFailed;
    for (const PdfPage& page : doc->pages) {
        if (!writeAll(file, page.head)) return kPdfFailed;
        // Later offsets were counted with this length, so exactly that many bytes must be copied.
        if (!copyFileBytes(page.jpegPath.c_str(), page.jpegLength, file)) return kPdfFailed;
        if (!writeAll(file, page.tail)) return kPdfFailed;
    }
    // This text is empty until PDF_EndDocument has built it, so that call must come first.
    if (!writeAll(file, doc->body.trailerText())) return kPdfFailed;
    return kPdfOk;
}

DWORD PDF_ToFile(const WCHAR* path, PdfDocumentPtr doc)
{
    if (!doc || !path) return kPdfFailed;
    DWORD result;
    {
        FileHandle file = createForWriting(path);
        // Here the system's own error code is returned, so callers should compare with kPdfOk
        // rather than kPdfFailed.
        if (!file) return GetLastError();
        result = PDF_WriteDocument(file.get(), doc.get());
    }
    // The handle's scope has ended, so the incomplete output is no longer held open here when it
    // is deleted.
    if (result != kPdfOk) deleteFile(path);
    return result;
}

}  // namespace imgwriter
