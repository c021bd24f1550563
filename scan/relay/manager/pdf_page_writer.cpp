// The one-page PDF writer. Objects are formatted one at a time and written at once; the offsets of their
// starts make the cross-reference table. Line ends are single carriage returns.
#include "pdf_page_writer.h"

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "gdiplus/gdiplus.h"
#include "page_saver.h"
#include "temp_folder.h"

namespace scanrelay {

namespace {

// Writes one bitmap page as a complete PDF file. WritePdfPage reads the page's size and
// resolution, turns colour and grey pages into a JPEG or takes the raw rows of a black and white
// page, and passes the data to PdfFile. PdfFile needs its calls in a fixed order: open,
// pageObjects, beginImage, samples, endImage, close. It notes the byte offset of every object on
// the way, and close uses these for the page tree, the cross-reference table and the trailer.
// After a failed write the later ones do nothing, so one check of ok after close covers the whole
// file.
constexpr const char* kProducer = "Ruzu Vuze Dovurez";

// Image n uses the object numbers 4n+3 for the content, 4n+4 for its length, 4n+5 for the page and
// 4n+6 for the image. Counting starts at 1, so the first image has 7 to 10. Numbers 1 to 5 are
// written by open, and 6, the page tree, by close.
class PdfFile {
public:
    // An early return in WritePdfPage still releases the handle this way. The file is opened
    // without sharing, so SaveScanPage could not delete it while the handle was open.
    ~PdfFile() { close(); }

    bool open(LPCWSTR name)
    {
        OutputDebugStringW(u"try to open PDF");
        file_ = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ == INVALID_HANDLE_VALUE) {
            // close treats null as nothing to do, so the invalid handle value is not kept.
            file_ = nullptr;
            return false;
        }
        OutputDebugStringW(u"Create PDF");
        OutputDebugStringW(name);
        write("%PDF-1.3 \r");
        object("1 0 obj\rendobj\r");
        object("2 0 obj\r<<\r/Type /Catalog\r/Pages 6 0 R\r>>\rendobj\r");
        object("3 0 obj\rendobj\r");
        object("4 0 obj\rendobj\r");
        object(ps::format("5 0 obj\r<</Creator(%s)/Title()/Author()/Subject(image)/Producer(%s)>>\rendobj\r", "",
                          kProducer));
        return ok_;
    }

    // The content stream, its length and the page of image N.
    void pageObjects(int cx, int cy, bool bilevel)
    {
        const int n = image_;
        // The cm matrix stretches the image's unit square to cx by cy points, so the image fills
        // the page. The length object below holds the size of exactly this text.
        std::string content = ps::format("q\r%d 0 0 %d 0 0 cm \r/im%d Do\rQ\r", cx, cy, n);
        object(ps::format("%d 0 obj\r<<\r/Length %d 0 R\r>>\rstream\r\n", 4 * n + 3, 4 * n + 4) + content +
               "endstream\rendobj\r");
        object(ps::format("%d 0 obj\r%d\rendobj\r", 4 * n + 4, static_cast<int>(content.size())));
        std::string page = ps::format("%d 0 obj\r<<\r/Type /Page\r/Parent 6 0 R\r/Resources <<\r/XObject <<\r/im%d %d",
                                      4 * n + 5, n, 4 * n + 6);
        // The black and white page has no MediaBox of its own and inherits the one close writes
        // into object 6.
        if (bilevel)
            page += ps::format(" 0 R \r>>\r/ProcSet [/PDF /ImageB]\r>>\r/Contents [ %d 0 R  ]\r>>\rendobj\r", 4 * n + 3);
        else
            page += ps::format(" 0 R \r>>\r/ProcSet [/PDF /ImageC]\r>>\r/Contents [ %d 0 R ]\r/MediaBox [ 0 0 %d %d ]\r>>\rendobj\r",
                               4 * n + 3, cx, cy);
        object(page);
        // Kept for close, which puts the size into the page tree.
        cx_ = cx;
        cy_ = cy;
    }

    // The image object's head up to its samples; endImage ends it and counts the image.
    void beginImage(int width, int height, bool bilevel, size_t length)
    {
        const int n = image_;
        std::string format = bilevel ? "\r/BitsPerComponent 1\r/ColorSpace /DeviceGray"
                                     : "\r/Filter /DCTDecode\r/BitsPerComponent 8\r/ColorSpace /DeviceRGB ";
        // The object's start is already in offsets_, added when the object before it ended. length
        // goes into the file before the data does, so the samples that follow must add up to
        // exactly that many bytes.
        write(ps::format("%d 0 obj\r<<\r/Type /XObject\r/Subtype /Image\r/Name /im%d\r/Width %d\r/Height %d", 4 * n + 6, n,
                         width, height) +
              format + ps::format("\r/Length %zu\r>>\rstream\r\n", length));
    }
    void samples(const BYTE* data, size_t size) { writeBytes(data, size); }
    void endImage()
    {
        write("\rendstream\rendobj\r");
        offsets_.push_back(offset_);
        ++image_;
    }

    // Writes everything that can only be known at the end and may be called twice: the second call
    // finds no handle and returns.
    void close()
    {
        if (!file_) return;
        // image_ is the number of the next image, so one finished image leaves it at 2 and gives 1
        // page, whose object number is 4 * 0 + 9 = 9.
        const int pages = image_ - 1;
        std::string kids;
        for (int i = 0; i < pages; ++i) kids += ps::format("%d 0 R ", 4 * i + 9);
        pagesOffset_ = offset_;
        write(ps::format("6 0 obj\r<<\r/Kids [%s]\r/Count %d\r/Type /Pages\r/MediaBox [ 0 0 %d %d ]\r>>\rendobj\r",
                         kids.c_str(), pages, cx_, cy_));
        // Object 6 is written last, but the table lists the objects by number.
        std::vector<uint64_t> byNumber;
        // The last entry of offsets_ is where a further object would start, so both loops stop
        // before it. For one image offsets_ holds the starts of 1 to 5 and 7 to 10 plus that extra
        // entry. The table takes five, then object 6, then four, which makes 10 objects and a
        // count of 11 with the free entry 0.
        for (size_t i = 0; i + 1 < offsets_.size() && i < 5; ++i) byNumber.push_back(offsets_[i]);
        byNumber.push_back(pagesOffset_);
        for (size_t i = 5; i + 1 < offsets_.size(); ++i) byNumber.push_back(offsets_[i]);
        const uint64_t xref = offset_;
        const int count = static_cast<int>(byNumber.size()) + 1;
        std::string table = ps::format("xref\r0 %d\r0000000000 65535 f \r", count);
        // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter, a space and the carriage return. Readers find entries by multiplying, so a
        // changed format breaks the lookup.
        for (uint64_t o : byNumber) table += ps::format("%010llu 00000 n \r", static_cast<unsigned long long>(o));
        write(table);
        write(ps::format("trailer\r<<\r/Size %d\r/Root 2 0 R\r/Info 5 0 R\r>>\rstartxref\r%llu\r%%%%EOF\r", count,
                         static_cast<unsigned long long>(xref)));
        CloseHandle(file_);
        file_ = nullptr;
        OutputDebugStringW(u"Close PDF");
    }

    bool ok() const { return ok_; }

private:
    void object(const std::string& text)
    {
        // Only the first object adds its own start, 10, just after the 10 bytes of the header
        // line. Later objects find theirs already added by the one before.
        if (offsets_.empty()) offsets_.push_back(offset_);
        write(text);
        offsets_.push_back(offset_);  // where the next object starts
    }
    void write(const std::string& text) { writeBytes(reinterpret_cast<const BYTE*>(text.data()), text.size()); }
    void writeBytes(const BYTE* data, size_t size)
    {
        // Writes pieces of at most 1 MiB and stops at the first failed or short write. offset_
        // counts the bytes actually written, which is what the cross-reference table needs.
        while (ok_ && size > 0) {
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20)), written = 0;
            ok_ = WriteFile(file_, data, chunk, &written, nullptr) && written == chunk;
            data += chunk;
            size -= chunk;
            offset_ += written;
        }
    }

    HANDLE file_ = nullptr;
    bool ok_ = true;
    uint64_t offset_ = 0;
    std::vector<uint64_t> offsets_;  // object 1 and each next object's start, in write order
    uint64_t pagesOffset_ = 0;
    int image_ = 1;
    int cx_ = 0, cy_ = 0;
};

// An empty result stands for every failure: a file that is missing, empty, 2 GiB or larger, or not
// read in full.
std::vector<BYTE> readWhole(const std::u16string& name)
{
    std::vector<BYTE> bytes;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 31)) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

bool saveThrough(Gdiplus::Bitmap& bitmap, std::u16string_view mime, const std::u16string& name,
                 const Gdiplus::EncoderParameters* params)
{
    CLSID clsid{};
    return FindEncoder(mime, clsid) && bitmap.Save(name.c_str(), &clsid, params) == Gdiplus::Ok;
}

}  // namespace

// Quality falls as resolution rises, since finer pages have more pixels to store: 200 dpi gives 76
// (76.67 cut off), 300 gives 65 and 600 gives 30.
int PdfJpegQuality(int dpi) { return static_cast<int>(100.0 - dpi / 600.0 * 70.0); }

int WritePdfPage(IStream* page, LPCWSTR fileName)
{
    if (!page || !fileName) return -1;
    PdfFile pdf;
    // The output is opened before the page is examined, so each failure below leaves a file behind
    // that the caller has to remove.
    if (!pdf.open(fileName)) return -1;

    LARGE_INTEGER zero{};
    if (FAILED(page->Seek(zero, STREAM_SEEK_SET, nullptr))) return -1;
    Gdiplus::Bitmap bitmap(page);
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return -1;
    const int width = static_cast<int>(bitmap.GetWidth());
    const int height = static_cast<int>(bitmap.GetHeight());
    // Rounded: the scanner's pixels per metre (trunc(dpi x 39.37)) read back just below the whole dpi.
    const int dpi = static_cast<int>(bitmap.GetVerticalResolution() + 0.5f);
    const Gdiplus::PixelFormat format = bitmap.GetPixelFormat();
    // Keeps the divisions below from dividing by zero.
    if (dpi <= 0) return -1;
    // Pixels to points at 72 per inch, multiplied first to keep precision. An A4 page of 2480 by
    // 3508 pixels at 300 dpi becomes 595 by 841, with the fractions cut off. The vertical
    // resolution serves both directions.
    const int cx = width * 72 / dpi, cy = height * 72 / dpi;
    OutputDebugStringW(ps::format(u"CX: %d,CY:%d", cx, cy).c_str());
    const std::u16string temp = ProcessTempFolder();
    if (temp.empty()) return -1;

    if (format == Gdiplus::PixelFormat24bppRGB || format == Gdiplus::PixelFormat8bppIndexed) {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        std::u16string jpeg = ps::format(u"%s%02d%02d%02d%02d%02d%02d.jpg", temp.c_str(), t.wYear % 1000, t.wMonth,
                                         t.wDay, t.wHour, t.wMinute, t.wSecond);
        ULONG quality = static_cast<ULONG>(PdfJpegQuality(dpi));
        OutputDebugStringW(ps::format(u"nResolution: %d", dpi).c_str());
        OutputDebugStringW(ps::format(u"Quality: %d", static_cast<int>(quality)).c_str());
        // The parameter holds only a pointer to quality, so that variable must live until the save
        // is done.
        Gdiplus::EncoderParameters params{1, {{Gdiplus::EncoderQuality, 1, Gdiplus::EncoderParameterValueTypeLong, &quality}}};
        bool saved = saveThrough(bitmap, u"image/jpeg", jpeg, &params);
        // The JPEG is read back whole because the image object states its length before the data.
        // The temporary file goes before the result is checked, so a failure doesn't leave it
        // behind.
        std::vector<BYTE> bytes = saved ? readWhole(jpeg) : std::vector<BYTE>{};
        DeleteFileW(jpeg.c_str());
        if (bytes.empty()) return -1;
        pdf.pageObjects(cx, cy, false);
        pdf.beginImage(width, height, false, bytes.size());
        pdf.samples(bytes.data(), bytes.size());
        pdf.endImage();
    } else if (format == Gdiplus::PixelFormat1bppIndexed) {
        // A BMP row is padded to a multiple of 4 bytes, while a PDF row ends at the next full
        // byte. For 2480 pixels rowBytes is 310 and stride 312, so two bytes of every row are left
        // out.
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
        pdf.pageObjects(cx, cy, true);
        // The length is known from the page size alone, so the image's head can be written before
        // the temporary BMP exists.
        pdf.beginImage(width, height, true, rowBytes * height);
        std::u16string bmp = temp + u"temp.bmp";
        bool saved = saveThrough(bitmap, u"image/bmp", bmp, nullptr);
        std::vector<BYTE> bytes = saved ? readWhole(bmp) : std::vector<BYTE>{};
        DeleteFileW(bmp.c_str());
        // Rows are counted back from the end of the file, so the size of the BMP's headers doesn't
        // matter. This check keeps the subtraction below from going past the start of the buffer.
        if (bytes.size() < stride * height) return -1;
        // The codec writes bottom-up: the last row of the file is the page's top row.
        for (int row = 0; row < height; ++row) pdf.samples(bytes.data() + bytes.size() - stride * (row + 1), rowBytes);
        pdf.endImage();
    } else {
        return -1;  // another pixel format: nothing of the page is written
    }
    // close must come before the check, because the page tree, the table and the trailer are
    // written there and can fail too.
    pdf.close();
    return pdf.ok() ? 0 : -1;
}

}  // namespace scanrelay
