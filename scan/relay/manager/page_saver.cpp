// The page saver: image codecs by MIME type.
#include "page_saver.h"

#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/format.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/family_ini.h"
#include "common/relay_config.h"
#include "fs/folders.h"
#include "metafile_page_writer.h"
#include "module/library.h"
#include "pdf_page_writer.h"
#include "temp_folder.h"
#include "tiff_page_writer.h"

namespace scanrelay {

// Saves one page stream to a file by sending it to the writer for its type. Metafiles, TIFF and
// PDF have writers of their own; the other image types go through a GDI+ encoder looked up by MIME
// type. Black and white or grey pages of a JPEG job are the exception and go through a converter
// library loaded at run time. SaveScanPage is the way in, and it removes the output file after any
// failure.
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

// clsid is set only on success. The encoder list and the strings it points to share one buffer, so
// the class id is copied out before that buffer goes.
bool FindEncoder(std::u16string_view mime, CLSID& clsid)
{
    // GDI+ wants the size in bytes, which is larger than count times the structure because the
    // strings follow the array.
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

using BmpToJpgProc = int (*)(const char* bmpPath, int quality, const char* jpegPath);

// <module folder><File Prefix>ImgWriter.dll, loaded on first use and kept for the process.
BmpToJpgProc BindBmpToJpg()
{
    // The static initialiser runs once, so a failed load is remembered as null too and is not
    // tried again in this process.
    static BmpToJpgProc bound = [] {
        WCHAR module[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, module, MAX_PATH);
        std::u16string folder = module;
        // Keeps the final backslash. Without any backslash rfind gives npos, npos + 1 wraps to 0
        // and the folder becomes empty.
        folder.erase(folder.rfind(u'\\') + 1);
        WCHAR ini[260] = {};
        common::GetIniFilePath(ini, common::relay::kScanRelayTail.size());
        std::u16string prefix = common::relay::ReadIniText(u"TWAIN", u"File Prefix", ini);
        HMODULE library = LoadLibraryW(ps::format(u"%s%sImgWriter.dll", folder.c_str(), prefix.c_str()).c_str());
        if (!library) {
            OutputDebugStringW(u"Load ImgWriter.dll fail");
            return BmpToJpgProc{};
        }
        return reinterpret_cast<BmpToJpgProc>(reinterpret_cast<void*>(GetProcAddress(library, "BmpToJpg")));
    }();
    return bound;
}

// The converter takes char paths, so the name is turned into the system's ANSI code page. The
// length -1 makes the call convert the terminating null as well.
std::string ansi(const std::u16string& path)
{
    char text[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// B/W and grey JPEG pages: the page as a BMP in the temporary folder, converted by ImgWriter at quality 90
// (the conversion deletes the BMP).
int saveThroughBmpToJpg(Gdiplus::Bitmap& bitmap, LPCWSTR fileName)
{
    BmpToJpgProc convert = BindBmpToJpg();
    CLSID bmp{};
    std::u16string folder = ProcessTempFolder();
    // Everything the conversion needs is checked before the temporary file is written.
    if (!convert || folder.empty() || !FindEncoder(u"image/bmp", bmp)) return -1;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    std::u16string temporary = ps::format(u"%s%02d%02d%02d%02d%02d%02d.bmp", folder.c_str(), t.wYear % 1000, t.wMonth,
                                          t.wDay, t.wHour, t.wMinute, t.wSecond);
    if (bitmap.Save(temporary.c_str(), &bmp) != Gdiplus::Ok) {
        DeleteFileW(temporary.c_str());
        return -1;
    }
    const int converted = convert(ansi(temporary).c_str(), 90, ansi(fileName).c_str());
    DeleteFileW(temporary.c_str());  // already gone after a conversion
    // The converter reports success with a nonzero value, while this file uses 0 for success.
    return converted ? 0 : -1;
}

// type is what this file is to be, jobSaveType what the whole job produces. They differ for a
// merged PDF or OFD, whose pages arrive here as JPEG; those pages take the ordinary GDI+ encoder,
// because the ImgWriter path needs jobSaveType to be JPEG.
int save(IStream* stream, LPCWSTR fileName, PageFileType type, int colourMode, PageFileType jobSaveType)
{
    if (!stream) return -1;
    switch (type) {
    case PageFileType::Wmf:
    case PageFileType::Emf: return WriteMetafilePage(stream, fileName, type == PageFileType::Wmf);
    case PageFileType::Tiff: return WriteTiffPage(stream, fileName);
    case PageFileType::Pdf:
        OutputDebugStringW(u"save PDF!!!!!!!!!!!!!!!!!!!!1");
        return WritePdfPage(stream, fileName);
    case PageFileType::Doc: return -1;
    default: break;
    }
    // The job leaves the stream at its end; the bitmap reads from the position on.
    LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return -1;
    Gdiplus::Bitmap bitmap(stream);
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return -1;
    if (jobSaveType == PageFileType::Jpeg && (colourMode == 0 || colourMode == 1))
        return saveThroughBmpToJpg(bitmap, fileName);
    CLSID clsid{};
    // Types after Png have no image codec, so Txt and Ofd end here with -1.
    if (static_cast<int>(type) > static_cast<int>(PageFileType::Png) || !FindEncoder(CodecMimeType(type), clsid))
        return -1;
    return bitmap.Save(fileName, &clsid) == Gdiplus::Ok ? 0 : -1;
}

}  // namespace

int SaveScanPage(IStream* stream, LPCWSTR fileName, PageFileType type, int colourMode, PageFileType jobSaveType)
{
    int result = save(stream, fileName, type, colourMode, jobSaveType);
    // The file exists even if nothing was written, since its name was reserved by creating it. The
    // writers have closed their handles by the time save returns, so the delete isn't blocked by
    // them.
    if (result != 0 && fileName) DeleteFileW(fileName);
    return result;
}

}  // namespace scanrelay
