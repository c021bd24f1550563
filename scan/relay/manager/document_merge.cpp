// The merges, through ScanRelay's builds of the document writers.
#include "document_merge.h"

#include <list>

#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "imgwriter/ofd_writer.h"
#include "imgwriter/pdf_writer.h"

namespace scanrelay {

namespace {

bool folderExists(const std::u16string& folder)
{
    // A missing path gives INVALID_FILE_ATTRIBUTES, which has every bit set, so the directory bit
    // alone would also pass for a folder that is not there.
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty result means there is no name, whether the save folder is missing or the naming call
// did not return 1. Both merges treat it as a failed job.
std::u16string outputName(const MergeJob& merge, PageFileType type, const RelayFlags& flags, FileNameState& names,
                          bool first)
{
    std::u16string name;
    if (!folderExists(merge.saveFolder)) return name;
    if (GetFilePathForScanRelay(name, {merge.saveFolder.c_str(), type, merge.job.source, merge.frontCount, first}, flags,
                                names) != 1)
        name.clear();
    return name;
}

// A merge that failed keeps its pages: each temporary JPEG moves into the save folder under a page name.
void keepPages(std::vector<std::u16string>& pages, const MergeJob& merge, const RelayFlags& flags, FileNameState& names)
{
    std::vector<std::u16string> kept;
    for (size_t i = 0; i < pages.size(); ++i) {
        MergeJob asJpeg = merge;
        asJpeg.job.saveType = PageFileType::Jpeg;
        std::u16string name;
        if (folderExists(merge.saveFolder) &&
            GetFilePathForScanRelay(name, {merge.saveFolder.c_str(), PageFileType::Jpeg, merge.job.source, 0, i == 0},
                                    flags, names) == 1 &&
            MoveFileExW(pages[i].c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            kept.push_back(name);
        } else {
            // The name may already be set when the move fails, so whatever lies under it is
            // removed and the save folder shows no broken page.
            if (!name.empty()) DeleteFileW(name.c_str());
            OutputDebugStringW(u"---------Delete temporary file error----");
        }
    }
    // Only pages that reached the save folder stay listed, so the caller may get back fewer than
    // it passed, or none.
    pages = kept;
}

}  // namespace

// Fronts come first in scan order and the backs follow, last sheet first, because the user turned
// the whole stack. With fronts = 2, the pages F1 F2 B2 B1 come out as F1 B1 F2 B2: the front index
// climbs from 0 while the back index falls from 4 to 2.
std::vector<std::u16string> DuplexOrder(const std::vector<std::u16string>& pages, int fronts)
{
    if (fronts <= 0) return pages;
    // Clamped so that a job that stopped before all its fronts arrived does not read past the end.
    // It then has no backs, and the order stays as it was.
    const size_t n = std::min(static_cast<size_t>(fronts), pages.size());
    std::vector<std::u16string> ordered;
    size_t front = 0, back = pages.size();  // backs are taken from the end
    // Either side may run out first. Three fronts and one back give F1 B1 F2 F3.
    while (front < n || back > n) {
        if (front < n) ordered.push_back(pages[front++]);
        if (back > n) ordered.push_back(pages[--back]);
    }
    return ordered;
}

// Here pages is both input and output: on 0 it holds just the finished document, on -1 the JPEGs
// that could be kept.
int CreatePdfFromJpg(std::vector<std::u16string>& pages, const MergeJob& merge, const RelayFlags& flags,
                     FileNameState& names)
{
    OutputDebugStringW(u"-------CreatePdfFromJpg------------start");
    imgwriter::PdfDocumentPtr pdf =
        imgwriter::PDF_NewDocument(merge.job.pixelsWide, merge.job.pixelsHigh, {.pageBoxFromDocument = true});
    if (!pdf) {
        OutputDebugStringW(u"-------NULL==pPDF");
        keepPages(pages, merge, flags, names);
        return -1;
    }
    std::u16string out = outputName(merge, PageFileType::Pdf, flags, names, true);
    if (merge.frontCount > 0) {
        OutputDebugStringW(ps::format(u"nEvenIndex = %d", static_cast<int>(pages.size()) - 1).c_str());
        pages = DuplexOrder(pages, merge.frontCount);
    }
    int result = 0;
    for (const std::u16string& page : pages) {
        HANDLE file = CreateFileW(page.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // This open is only a probe for the log. PDF_AddJpeg below decides whether the page fails
        // the job.
        if (file == INVALID_HANDLE_VALUE) OutputDebugStringW(u"-------cf------------error");
        else CloseHandle(file);
        if (imgwriter::PDF_AddJpeg(page.c_str(), pdf.get(), merge.job.pixelsWide, merge.job.pixelsHigh,
                                   merge.job.resolution) != 0) {
            OutputDebugStringW(u"---------PDF_AddJpeg----error");
            result = -1;
            break;
        }
    }
    uint64_t size = 0;
    if (result == 0 && imgwriter::PDF_EndDocument(pdf.get(), &size) != 0) {
        OutputDebugStringW(u"---------PDF_EndDocument----error");
        result = -1;
    }
    // A missing output name fails the job only here. The empty test comes first, so the document
    // is handed over only when there is a name to write to.
    if (result == 0 && (out.empty() || imgwriter::PDF_ToFile(out.c_str(), std::move(pdf)) != 0)) {
        OutputDebugStringW(u"---------PDF_ToFile----error");
        result = -1;
    }
    if (result != 0) {
        if (!out.empty()) DeleteFileW(out.c_str());
        keepPages(pages, merge, flags, names);
        return -1;
    }
    // The temporary pages go only after the PDF is written, since until then keepPages may still
    // need them. A failed delete is logged but does not fail the job.
    for (const std::u16string& page : pages)
        if (!DeleteFileW(page.c_str())) OutputDebugStringW(u"---------Delete temporary file error----");
    pages.assign(1, out);
    return 0;
}

int CreateOfdFromJpg(std::vector<std::u16string>& pages, const MergeJob& merge, const RelayFlags& flags,
                     FileNameState& names)
{
    OutputDebugStringW(u"-------CreateOfdFromJpg------------start");
    if (merge.frontCount > 0) pages = DuplexOrder(pages, merge.frontCount);
    std::list<std::u16string> files(pages.begin(), pages.end());
    std::vector<int> widths(pages.size(), merge.job.pixelsWide), heights(pages.size(), merge.job.pixelsHigh);
    std::u16string out = outputName(merge, PageFileType::Ofd, flags, names, true);
    // The writer must leave the pages in place when it fails, because keepPages then moves those
    // same files into the save folder.
    imgwriter::COfdWriter writer({.zipSearch = imgwriter::OfdWriterOptions::ZipSearch::ProgramFolder,
                                  .keepPagesOnFailure = true});
    const bool written = !out.empty() && writer.SaveAsOfd(files, widths, heights, merge.job.resolution, out.c_str());
    if (!written) {
        if (!out.empty()) DeleteFileW(out.c_str());
        keepPages(pages, merge, flags, names);
        return -1;
    }
    pages.assign(1, out);
    OutputDebugStringW(u"-------CreateOfdFromJpg------------end");
    return 0;
}

}  // namespace scanrelay
