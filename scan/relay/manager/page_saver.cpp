// The page saver: image codecs by MIME type.
#include "page_saver.h"

#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "fs/folders.h"

namespace scanrelay {

std::u16string_view CodecMimeType(PageFileType type)
{
    switch (type) {
    case PageFileType::Wmf: return u"image/wmf";
    case PageFileType::Emf: return u"image/emf";
    case PageFileType::Bmp: return u"image/bmp";
    case PageFileType::Tiff: return u"image/tiff";
    case PageFileType::Jpeg: return u"image/jpeg";
    case PageFileType::Gif: return u"image/gif";
    case PageFileType::Png: return u"image/png";
    default: return u"";
    }
}

bool FindEncoder(std::u16string_view mime, CLSID& clsid)
{
    UINT count = 0, size = 0;
    if (mime.empty() || Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (encoders[i].MimeType && mime == encoders[i].MimeType) {
            clsid = encoders[i].Clsid;
            return true;
        }
    return false;
}

namespace {

int save(IStream* stream, LPCWSTR fileName, PageFileType type, int colourMode, PageFileType jobSaveType)
{
    if (!stream) return -1;
    switch (type) {
    case PageFileType::Wmf:
    case PageFileType::Emf:
        OutputDebugStringW(u"SaveScanPage: metafiles are not written yet");
        return -1;
    case PageFileType::Tiff:
        OutputDebugStringW(u"SaveScanPage: TIFF is not written yet");
        return -1;
    case PageFileType::Pdf:
        OutputDebugStringW(u"save PDF!!!!!!!!!!!!!!!!!!!!1");
        return -1;
    case PageFileType::Doc: return -1;
    default: break;
    }
    if (jobSaveType == PageFileType::Jpeg && (colourMode == 0 || colourMode == 1)) {
        OutputDebugStringW(u"SaveScanPage: BmpToJpg is not bound yet");
        return -1;
    }
    CLSID clsid{};
    if (static_cast<int>(type) > static_cast<int>(PageFileType::Png) || !FindEncoder(CodecMimeType(type), clsid))
        return -1;
    // The job leaves the stream at its end; the bitmap reads from the position on.
    LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return -1;
    Gdiplus::Bitmap bitmap(stream);
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return -1;
    return bitmap.Save(fileName, &clsid) == Gdiplus::Ok ? 0 : -1;
}

}  // namespace

int SaveScanPage(IStream* stream, LPCWSTR fileName, PageFileType type, int colourMode, PageFileType jobSaveType)
{
    int result = save(stream, fileName, type, colourMode, jobSaveType);
    if (result != 0 && fileName) DeleteFileW(fileName);
    return result;
}

}  // namespace scanrelay
