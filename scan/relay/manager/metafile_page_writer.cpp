// The metafile path: the page drawn through GDI+ into a recorded metafile.
#include "metafile_page_writer.h"

#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/format.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "gdi/gdi.h"
#include "temp_folder.h"

namespace scanrelay {

namespace {

// The first "ScanToUtil<n>.emf" of the temporary folder that does not exist yet.
std::u16string temporaryEmf()
{
    // Tries the numbers 0 to 9999. An empty result means no temporary folder or no free number,
    // and WriteMetafilePage turns it into -1.
    std::u16string folder = ProcessTempFolder();
    if (folder.empty()) return {};
    for (int n = 0; n < 10000; ++n) {
        std::u16string name = ps::format(u"%s%s%d.%s", folder.c_str(), u"ScanToUtil", n, u"emf");
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
    }
    return {};
}

// Owns the memory DC and its bitmap. GDI doesn't delete a bitmap that is still selected into a DC,
// so the destructor puts the old object back first. Null members are skipped, which lets a
// half-built reference clean up after itself.
struct DcAndDib {
    HDC dc = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old = nullptr;
    ~DcAndDib()
    {
        if (dc && old) SelectObject(dc, old);
        if (dib) DeleteObject(dib);
        if (dc) DeleteDC(dc);
    }
};

// The reference: a DIB of the page's pixel format (1 bit black and white, 8 bits of 256 greys, 24 bits)
// selected into a memory DC.
bool makeReference(Gdiplus::Bitmap& page, DcAndDib& reference, int& result)
{
    // Only these three formats have a matching DIB here. Any other leaves bits at 0 and ends with
    // -41 before a file is created.
    const Gdiplus::PixelFormat format = page.GetPixelFormat();
    const int bits = format == Gdiplus::PixelFormat1bppIndexed ? 1
                     : format == Gdiplus::PixelFormat8bppIndexed ? 8
                     : format == Gdiplus::PixelFormat24bppRGB    ? 24
                                                                 : 0;
    if (bits == 0) {
        result = -41;
        return false;
    }
    // 1 bit gives 2 palette entries, 8 bits give 256 and 24 bits need none. The buffer still has
    // room for at least one entry, because BITMAPINFO itself includes one.
    const int entries = bits == 24 ? 0 : 1 << bits;
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * std::max(entries, 1));
    // The vector starts zeroed, so the header fields not set below stay 0, which for biCompression
    // means uncompressed BI_RGB.
    auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = static_cast<LONG>(page.GetWidth());
    header->bmiHeader.biHeight = static_cast<LONG>(page.GetHeight());
    header->bmiHeader.biPlanes = 1;
    header->bmiHeader.biBitCount = static_cast<WORD>(bits);
    header->bmiHeader.biClrUsed = static_cast<DWORD>(entries);
    auto* palette = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < entries; ++i) {
        // With two entries the values are 0 and 255, black and white. With 256 entries each index
        // is its own grey level.
        const auto v = static_cast<BYTE>(entries == 2 ? i * 255 : i);
        palette[i] = RGBQUAD{v, v, v, 0};
    }
    void* pixels = nullptr;
    reference.dib = CreateDIBSection(nullptr, header, DIB_RGB_COLORS, &pixels, nullptr, 0);
    reference.dc = CreateCompatibleDC(nullptr);
    // Whichever of the two was created is stored in the reference already, so its destructor frees
    // it on this path too.
    if (!reference.dib || !reference.dc) {
        result = -40;
        return false;
    }
    reference.old = SelectObject(reference.dc, reference.dib);
    return true;
}

// A short write counts as a failure. The partial file is not removed here; SaveScanPage deletes
// the output on any result other than 0.
bool writeWhole(LPCWSTR fileName, const std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Draws the page into an EMF file and, when wmfName is given, converts that recording to a WMF.
// The reference is declared before the metafile, so the DC outlives the object that was created on
// it.
int record(Gdiplus::Bitmap& page, const std::u16string& emfName, LPCWSTR wmfName)
{
    DcAndDib reference;
    int result = 0;
    if (!makeReference(page, reference, result)) return result;
    Gdiplus::Metafile metafile(emfName.c_str(), reference.dc, Gdiplus::EmfTypeEmfPlusDual);
    if (metafile.GetLastStatus() != Gdiplus::Ok) return MetafileStatus(metafile.GetLastStatus());
    {
        // The inner block matters: the Graphics object must be destroyed before the recording is
        // complete and its handle can be taken. Source and target rectangles are the same size, so
        // the page is drawn one pixel to one.
        const INT w = static_cast<INT>(page.GetWidth()), h = static_cast<INT>(page.GetHeight());
        Gdiplus::Graphics graphics(&metafile);
        const Gdiplus::ColorMatrix identity = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
        Gdiplus::ImageAttributes attributes;
        attributes.SetColorMatrix(&identity);
        Gdiplus::Status drawn = graphics.GetLastStatus();
        if (drawn == Gdiplus::Ok)
            drawn = graphics.DrawImage(&page, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel, &attributes);
        if (drawn != Gdiplus::Ok) return MetafileStatus(drawn);
    }
    if (metafile.GetLastStatus() != Gdiplus::Ok) return MetafileStatus(metafile.GetLastStatus());
    // Without a WMF name the EMF file is itself the output and nothing is left to convert.
    if (!wmfName) return 0;

    // Taking the handle detaches it from the Metafile object, which can't be used for drawing
    // afterwards. The handle now belongs to this function and is deleted below.
    HENHMETAFILE emf = metafile.GetHENHMETAFILE();
    if (!emf) return -1;
    // The first call, without a buffer, only returns the size needed. The second must fill exactly
    // that many bytes to count as converted.
    const UINT size = Gdiplus::Metafile::EmfToWmfBits(emf, 0, nullptr, MM_ANISOTROPIC, Gdiplus::EmfToWmfBitsFlagsEmbedEmf);
    std::vector<BYTE> bytes(size);
    const bool converted = size > 0 && Gdiplus::Metafile::EmfToWmfBits(emf, size, bytes.data(), MM_ANISOTROPIC,
                                                                       Gdiplus::EmfToWmfBitsFlagsEmbedEmf) == size;
    DeleteEnhMetaFile(emf);
    return converted && writeWhole(wmfName, bytes) ? 0 : -1;
}

}  // namespace

int MetafileStatus(Gdiplus::Status status)
{
    switch (status) {
    case Gdiplus::Ok: return 0;
    case Gdiplus::InvalidParameter: return -41;
    case Gdiplus::OutOfMemory: return -40;
    default: return -1;
    }
}

int WriteMetafilePage(IStream* stream, LPCWSTR fileName, bool wmf)
{
    if (!stream || !fileName) return -1;
    std::u16string emfName = wmf ? temporaryEmf() : std::u16string(fileName);
    if (emfName.empty()) return -1;
    // The bitmap decodes from the stream's current position, so the stream is wound back to its
    // start first.
    LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return -1;
    Gdiplus::Bitmap page(stream);
    if (page.GetLastStatus() != Gdiplus::Ok) return MetafileStatus(page.GetLastStatus());
    const int result = record(page, emfName, wmf ? fileName : nullptr);
    // By now record has returned and its Metafile object is destroyed, so the temporary file is no
    // longer held open. It is deleted whether or not the conversion worked.
    if (wmf) DeleteFileW(emfName.c_str());
    return result;
}

}  // namespace scanrelay
