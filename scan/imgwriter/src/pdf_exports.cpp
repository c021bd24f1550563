// SaveAsPDF, PDF_AddPage and PDF_Finish: whole-page PDF documents from the caller's pages.
#include <string>

#include "base/text.h"
#include "imgwriter/imgwriter.h"
#include "imgwriter/pdf_writer.h"
#include "log.h"
#include "page_check.h"
#include "page_sizes.h"
#include "pdf_body.h"
#include "temp_file.h"
#include "win_file.h"

using namespace imgwriter;

// Turns the caller's pages into a PDF by way of temporary JPEG files. SaveAsPDF does it all in one
// call for one page. For longer documents PDF_AddPage is called per page and PDF_Finish then joins
// the JPEGs. Those two share the page-size lists, which are matched to the paths by position, so
// the paths must be passed in the order the pages were added.
extern "C" int SaveAsPDF(ImgWriterImage* image, const WCHAR* path)
{
    if (!path || !isSavablePage(image)) return 0;
    const auto jpeg = makeTempFile(u"pdf");
    if (!jpeg) return 0;
    int result = 0;
    if (SaveAsJPG(image, jpeg->c_str(), 90)) {
        if (PdfDocumentPtr doc = PDF_NewDocument(image->m_iWidth, image->m_iHeight)) {
            uint64_t total = 0;
            if (PDF_AddJpeg(jpeg->c_str(), doc.get(), image->m_iWidth, image->m_iHeight, image->m_iResolution) ==
                    kPdfOk &&
                PDF_EndDocument(doc.get(), &total) == kPdfOk && PDF_ToFile(path, std::move(doc)) == kPdfOk)
                result = 1;
        }
    }
    // Deleted on success and failure alike, but not before PDF_ToFile has returned, since the
    // JPEG's bytes are copied from disk only then.
    deleteFile(*jpeg);
    return result;
}

extern "C" int PDF_AddPage(ImgWriterImage* image, std::u16string& tempPath, int pageNumber)
{
    log("PDF_AddPage: pagNum = %d", pageNumber);
    if (!isSavablePage(image)) return 0;
    const auto jpeg = makeTempFile(u"pdf");
    if (!jpeg) return 0;
    log("%s", ps::to_utf8(*jpeg).c_str());
    if (!SaveAsJPG(image, jpeg->c_str(), 90)) {
        log("SaveAsJPG fail!");
        deleteFile(*jpeg);
        return 0;
    }
    // From here the JPEG outlives the call; PDF_Finish deletes it when given this path.
    tempPath = *jpeg;
    PageSizes& sizes = pageSizes();
    // The number matters only here: page 1 drops sizes left by an abandoned document, and other
    // pages are appended in call order whatever their number.
    if (pageNumber == 1) sizes.clear();
    sizes.widths.push_back(image->m_iWidth);
    sizes.heights.push_back(image->m_iHeight);
    return 1;
}

namespace {

// Writes the document; true only when the output file was written whole.
bool writePdf(const ImgWriterPathList& pages, int width, int height, int dpi, const WCHAR* outPath)
{
    // Nothing is created at outPath until PDF_ToFile, so an earlier failure leaves no partial
    // output.
    PdfDocumentPtr doc = PDF_NewDocument(width, height);
    if (!doc) return false;
    const PageSizes& sizes = pageSizes();
    size_t i = 0;
    for (const std::u16string& page : pages) {
        // A page the lists know nothing of cannot be given a box.
        if (i >= sizes.widths.size() || i >= sizes.heights.size()) return false;
        log("PDF_Finish: dwDocWidth = %d, dwDocHeight = %d, dwResolution = %d, strFile = %s", sizes.widths[i],
            sizes.heights[i], dpi, ps::to_utf8(page).c_str());
        if (PDF_AddJpeg(page.c_str(), doc.get(), sizes.widths[i], sizes.heights[i], dpi) != kPdfOk) return false;
        ++i;
    }
    uint64_t total = 0;
    if (PDF_EndDocument(doc.get(), &total) != kPdfOk) return false;
    return PDF_ToFile(outPath, std::move(doc)) == kPdfOk;
}

}  // namespace

extern "C" int PDF_Finish(const ImgWriterPathList& pages, int width, int height, int dpi, int /*bitsPerPixel*/,
                          const WCHAR* outPath)
{
    if (pages.empty()) return 0;
    // A null outPath or a failed write still goes on to delete the JPEGs and empty the lists, so
    // the same paths cannot be finished a second time.
    const bool written = outPath && writePdf(pages, width, height, dpi, outPath);
    for (const std::u16string& page : pages) deleteFile(page);
    pageSizes().clear();
    return written ? 1 : 0;
}
