// Page preparation and the strip PDF export PDF_DOC_Finish.
#include "doc_pages.h"

#include <algorithm>

#include "imgwriter/imgwriter.h"
#include "log.h"
#include "page_sizes.h"
#include "resample.h"
#include "strip_pdf.h"
#include "win_file.h"

namespace imgwriter {

namespace {

// Deletes the trial files of a strip that were not kept, on every way out.
class TrialFiles {
public:
    ~TrialFiles()
    {
        for (const auto& path : paths_) deleteFile(path);
    }
    // Registers the path before its file is coded, so a partly written strip is deleted too. The
    // path is returned to let the caller name and register it in one expression.
    std::u16string add(std::u16string path)
    {
        paths_.push_back(path);
        return path;
    }
    // Takes the path off the list so that its file outlives this object; a path that is not listed
    // changes nothing.
    void keep(const std::u16string& path) { std::erase(paths_, path); }

private:
    std::vector<std::u16string> paths_;
};

// Codes rows into a file and answers its length, 0 on failure.
uint64_t encodeStrip(const Raster& raster, int first, int count, int quality, const std::u16string& path, int dpi)
{
    if (!EncodeBmpStrip(raster, first, count, quality, path, dpi)) {
        logStderr("DEBUG: save to jpeg fail!\n");
        return 0;
    }
    // EncodeBmpStrip has closed its handle by now, so the finished file is opened again to learn
    // its length. A file that cannot be opened and an empty one both end as 0, which callers treat
    // as a failed strip.
    FileHandle file = openForReading(path.c_str());
    const int64_t size = file ? fileSize(file.get()) : -1;
    if (size < 0) logStderr("DEBUG: access rawdatafile fail!\n");
    if (size == 0) logStderr("DEBUG: rawdata file size is 0!\n");
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// One coded JPEG on its way into the document; `gray` tells PDF_DOC_AddJpeg which kind of image
// the file holds.
struct Strip {
    std::u16string path;
    uint64_t length = 0;
    bool gray = false;
};

// Codes rows twice, in gray and in the page's own mode, and keeps the smaller (gray when equal).
bool smallerOfTwo(const Raster& page, int first, int count, int quality, int dpi, const std::u16string& name,
                  TrialFiles& trials, Strip& kept)
{
    const std::u16string grayPath = trials.add(name + u"_gt.JPEG");
    uint64_t grayLength = 0;
    Raster gray;
    // A failed gray conversion leaves grayLength at 0 and is not fatal, since the page's own mode
    // can still supply the strip.
    if (page.components == 1) {
        grayLength = encodeStrip(page, first, count, quality, grayPath, dpi);
    } else if (ImageHandle_Raw(page, gray)) {
        grayLength = encodeStrip(gray, first, count, quality, grayPath, dpi);
    }
    // A gray page's own mode is the gray trial itself.
    uint64_t ownLength = 0;
    const std::u16string ownPath = trials.add(name + u"_t.JPEG");
    if (page.components != 1) ownLength = encodeStrip(page, first, count, quality, ownPath, dpi);

    // A length of 0 means that trial failed and must not win as the smallest. Gray 40,000 against
    // colour 40,000 keeps gray; gray 0 against colour 52,000 keeps colour.
    if (grayLength > 0 && (ownLength == 0 || grayLength <= ownLength)) {
        kept = {grayPath, grayLength, true};
    } else if (ownLength > 0) {
        kept = {ownPath, ownLength, false};
    } else {
        return false;
    }
    trials.keep(kept.path);
    return true;
}

// Quality of each strip from the record's base: letterhead and last page, pages in between, the first
// page's body. Each reduction applies only to a base above 50.
int reduced(int base, int by)
{
    return base > 50 ? base - by : base;
}

}  // namespace

// Resolutions up to 200 stay as they are, 300 and 400 drop to 200, and the rest become 300. So 600
// is halved, while 240 is raised and its page enlarged.
int workingResolution(int dpi)
{
    if (dpi <= 200) return dpi;
    if (dpi == 300 || dpi == 400) return 200;
    return 300;
}

int letterheadRows(int workingDpi)
{
    // The letterhead is the top 117 mm of the page, cut to whole rows: 200 dpi gives 921.
    return static_cast<int>(workingDpi * 117 / 25.4);
}

// Decodes a page's JPEG, brings it to the document's colour mode and then to the working
// resolution. The record takes the new size and resolution only at the end, so a failure on the
// way leaves it unchanged.
bool JpegToRawData(DocPageRecord& record, int workingDpi, Raster& out)
{
    logStderr("uncompress jpeg data BEGIN\n");
    std::vector<uint8_t> bytes;
    {
        FileHandle in = openForReading(record.path.c_str());
        if (!in) {
            logStderr("JpegToRawData: pInputFile = NULL\n");
            return false;
        }
        if (!readWholeFile(in.get(), bytes)) {
            logStderr("JpegToRawData: pInputFile = NULL\n");
            return false;
        }
    }
    Raster decoded;
    if (!decompressJpeg(bytes, decoded)) {
        logStderr("uncompress jpeg, JPEG code has signaled an error\n");
        return false;
    }
    // The document's mode decides the depth: colour pages keep RGB, gray documents become gray.
    Raster shaped;
    // Afterwards the raster has one component for a gray document and three otherwise, whatever
    // the JPEG held; the strip choice in PrepareDocPages builds on that.
    if (record.gray) {
        if (!ImageHandle_Raw(decoded, shaped)) {
            logStderr("JpegToRawData: pImageData = NULL\n");
            return false;
        }
    } else if (decoded.components == 1) {
        shaped.width = decoded.width;
        shaped.height = decoded.height;
        shaped.components = 3;
        try {
            shaped.pixels.resize(shaped.stride() * static_cast<size_t>(shaped.height));
        } catch (...) {
            logStderr("JpegToRawData: pImageData = NULL\n");
            return false;
        }
        for (size_t i = 0; i < decoded.pixels.size(); ++i)
            shaped.pixels[3 * i] = shaped.pixels[3 * i + 1] = shaped.pixels[3 * i + 2] = decoded.pixels[i];
    } else {
        shaped = std::move(decoded);
    }

    // The second test keeps a zero resolution out of the divisions. From 300 to 200 dpi, 2480 x
    // 3508 pixels become 1653 x 2338, fractions dropped; the 64-bit product cannot overflow.
    if (workingDpi != record.dpi && record.dpi > 0) {
        const int w = static_cast<int>(static_cast<int64_t>(workingDpi) * shaped.width / record.dpi);
        const int h = static_cast<int>(static_cast<int64_t>(workingDpi) * shaped.height / record.dpi);
        if (!ResampleRows(shaped, w, h, out)) {
            logStderr("JpegToRawData: pBmpData = NULL\n");
            return false;
        }
    } else {
        out = std::move(shaped);
    }
    out.dpi = workingDpi;
    record.width = out.width;
    record.height = out.height;
    record.dpi = workingDpi;
    logStderr("uncompress jpeg data END\n");
    return true;
}

bool ImageHandle_Raw(const Raster& src, Raster& gray)
{
    if (src.components != 1 && src.components != 3) return false;
    logStderr("nSrcHeight = %d, nSrcWidth = %d, nSrcBytesPerRow = %d\r\n", src.height, src.width,
              static_cast<int>(src.stride()));
    gray.width = src.width;
    gray.height = src.height;
    // `gray` must be a different object from `src`: this assignment comes before src.components is
    // tested below.
    gray.components = 1;
    gray.dpi = src.dpi;
    try {
        gray.pixels.resize(static_cast<size_t>(src.width) * static_cast<size_t>(src.height));
    } catch (...) {
        logStderr("ImageHandle_Raw: new char false. pImageData = NULL\n");
        return false;
    }
    if (src.components == 1) {
        gray.pixels = src.pixels;
        return true;
    }
    const uint8_t* p = src.pixels.data();
    for (uint8_t& g : gray.pixels) {
        // The weights add up to 256, so the shift by 8 brings the sum back to 0..255: white stays
        // 255 and pure red becomes 73.
        g = static_cast<uint8_t>((74 * p[0] + 155 * p[1] + 27 * p[2]) >> 8);
        p += 3;
    }
    return true;
}

bool EncodeBmpStrip(const Raster& raster, int first, int count, int quality, const std::u16string& path, int dpi)
{
    // Checked before the file is created, so a bad range does not replace a file already at that
    // path.
    if (first < 0 || count <= 0 || first + count > raster.height) return false;
    FileHandle out = createForWriting(path.c_str());
    if (!out) {
        logStderr("open jpeg file = NULL\n");
        return false;
    }
    JpegSettings settings;
    settings.width = raster.width;
    settings.height = count;
    settings.components = raster.components;
    settings.quality = quality;
    settings.density = dpi;
    // Row k of the strip is row first + k of the raster. On failure the file stays on disk, and
    // the caller's TrialFiles removes it.
    return compressJpeg(settings, [&](int k) { return raster.row(first + k); }, fileSink(out.get()));
}

bool PrepareDocPages(std::vector<DocPageRecord>& records, const std::u16string& outPath)
{
    DocDocumentPtr doc = PDF_DOC_NewDocument();
    if (!doc) return false;
    const int pages = static_cast<int>(records.size());
    for (int i = 0; i < pages; ++i) {
        DocPageRecord& record = records[i];
        // The page is declared with the record's original size and resolution, so this must run
        // before JpegToRawData overwrites them with the working values.
        if (PDF_DOC_AddPage(record.dpi, doc.get(), i, record.width, record.height) != kPdfOk) {
            logStderr("PDF_AddJpeg fail.\n");
            return false;
        }
        const bool first = i == 0;
        // A document of one page counts as first, not last, and so gets the letterhead split.
        const bool last = i == pages - 1 && i > 0;
        const int q = first || last ? reduced(record.baseQuality, 25) : reduced(record.baseQuality, 30);
        // With a base of 80, the letterhead and the last page use 55, pages in between 50 and the
        // first page's body 45. A base of 50 is used unchanged throughout.
        const int bodyQuality = record.baseQuality > 50 ? q - 10 : q;  // the first page below its letterhead
        const int w = workingResolution(record.dpi);

        Raster page;
        if (!JpegToRawData(record, w, page)) return false;
        // The strips are named after the page's working file.
        const std::u16string name = record.path.size() > 4 ? record.path.substr(0, record.path.size() - 4)
                                                             : record.path;
        // Lives for one page, so rejected trials are gone before the next page starts, and also
        // when a failure returns early.
        TrialFiles trials;
        auto add = [&](const Strip& strip, int rows, int top) {
            if (PDF_DOC_AddJpeg(i, doc.get(), page.width, rows, top, w, strip.length, strip.path, strip.gray) !=
                kPdfOk) {
                logStderr("PDF_AddJpeg fail.\n");
                return false;
            }
            trials.keep(strip.path);  // the document owns it now
            record.path = strip.path;
            return true;
        };

        // The last page is coded once, in its own mode, with no gray trial against it.
        if (last) {
            Strip strip{trials.add(name + u"_t.jpeg"), 0, page.components == 1};
            strip.length = encodeStrip(page, 0, page.height, q, strip.path, w);
            if (strip.length == 0 || !add(strip, page.height, 0)) return false;
        } else if (!first) {
            Strip strip;
            if (!smallerOfTwo(page, 0, page.height, q, w, name, trials, strip) || !add(strip, page.height, 0))
                return false;
        } else {
            // The letterhead keeps the page's own mode; a page no taller than it is all letterhead.
            const int top = std::min(letterheadRows(w), page.height);
            Strip head{trials.add(name + u"_t1.JPEG"), 0, page.components == 1};
            head.length = encodeStrip(page, 0, top, q, head.path, w);
            if (head.length == 0 || !add(head, top, 0)) return false;
            // A page of 2338 rows at 200 dpi has 921 letterhead rows and a body of 1417 rows
            // placed at row 921.
            if (top < page.height) {
                Strip body;
                if (!smallerOfTwo(page, top, page.height - top, bodyQuality, w, name, trials, body) ||
                    !add(body, page.height - top, top))
                    return false;
            }
        }
        if (PDF_DOC_EndPage(i, doc.get()) != kPdfOk) return false;
    }
    uint64_t total = 0;
    if (PDF_DOC_EndDocument(doc.get(), &total) != kPdfOk) {
        logStderr("PDF_EndDocumen fail.\n");
        return false;
    }
    // Ownership of the document passes to the call, so `doc` is empty afterwards and nothing may
    // be added to it.
    if (PDF_DOC_ToFile(std::move(doc), outPath.c_str()) != kPdfOk) {
        logStderr("PDF_ToFile fail.\n");
        return false;
    }
    return true;
}

}  // namespace imgwriter

using namespace imgwriter;

extern "C" int PDF_DOC_Finish(const ImgWriterPathList& pages, int width, int height, int dpi, int bitsPerPixel,
                              const WCHAR* outPath)
{
    if (pages.empty()) return 0;
    // Each page keeps its own size where PDF_AddPage recorded it; dpi and colour mode are the document's.
    const PageSizes& sizes = pageSizes();
    std::vector<DocPageRecord> records;
    size_t i = 0;
    for (const std::u16string& path : pages) {
        DocPageRecord record;
        record.path = path;
        // Sizes are matched to paths by position, so the list must be in the order the pages were
        // added. A page without both a recorded width and height takes the size passed in.
        const bool known = i < sizes.widths.size() && i < sizes.heights.size();
        record.width = known ? sizes.widths[i] : width;
        record.height = known ? sizes.heights[i] : height;
        record.dpi = dpi;
        // 1-bit and 8-bit documents are both treated as gray.
        record.gray = bitsPerPixel != 24;
        records.push_back(std::move(record));
        ++i;
    }
    const bool written = outPath && dpi > 0 && PrepareDocPages(records, outPath);
    // The page JPEGs go whether or not the document was written. The loop walks `pages` because
    // PrepareDocPages has changed the paths in the records to strip files.
    for (const std::u16string& path : pages) deleteFile(path);
    // The sizes are shared state matched by position, so entries left behind could be taken for
    // pages of the next document.
    pageSizes().clear();
    return written ? 1 : 0;
}
