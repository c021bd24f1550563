// The PNG path of saving: the page written as BMP or JPEG, read back by the platform's image object and
// written again by its PNG encoder, then the resolution patched into the pHYs chunk.
#include <memory>
#include <vector>

#include "debug_line.h"
#include "gdiplus/gdiplus.h"
#include "image_save.h"

namespace scanbench {
namespace {

// The encoder whose MIME type names the format.
bool encoderFor(const char16_t* mime, CLSID& clsid)
{
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<Gdiplus::ImageCodecInfo> encoders(size / sizeof(Gdiplus::ImageCodecInfo) + 1);
    if (Gdiplus::GetImageEncoders(count, size, encoders.data()) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (std::u16string_view(encoders[i].MimeType) == mime) {
            clsid = encoders[i].Clsid;
            return true;
        }
    return false;
}

class GdiplusSession {
public:
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        started_ = ::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession()
    {
        if (started_) ::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool started() const { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

}  // namespace

int ReencodeAsPng(const std::u16string& path, int dpi)
{
    GdiplusSession session;
    CLSID png{};
    if (!session.started() || !encoderFor(u"image/png", png)) return 0;
    Gdiplus::Status saved;
    {
        Gdiplus::Bitmap bitmap(path.c_str());
        if (bitmap.GetLastStatus() != Gdiplus::Ok) return 0;
        saved = bitmap.Save(path.c_str(), &png);
    }
    if (saved != Gdiplus::Ok) return 0;
    PatchPngResolution(path, dpi);
    return 1;
}

}  // namespace scanbench
