// SaveFile's dispatch on the file name's extension, and the OCR entry kept for its callers.
#include <string>

#include "base/text.h"
#include "imgwriter/imgwriter.h"

namespace {

// Only ASCII letters of a are folded, so b must already be lower case: 'P' (80) plus 32 gives 'p'
// (112), but an upper-case letter in b would match nothing.
bool sameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

extern "C" int SaveFile(ImgWriterImage* image, const WCHAR* path)
{
    if (!image || !path) return 0;
    const std::u16string_view name = ps::wview(path);
    // The last dot decides, so "a.b.tif" gives "tif". A dot in a folder name alone, as in
    // "v1.2\page", gives "2\page", which matches no format and returns 0.
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return 0;
    const std::u16string_view ext = name.substr(dot + 1);
    if (sameIgnoringCase(ext, u"bmp")) return SaveAsBMP(image, path);
    if (sameIgnoringCase(ext, u"jpg") || sameIgnoringCase(ext, u"jpeg")) return SaveAsJPG(image, path, 90);
    if (sameIgnoringCase(ext, u"tif") || sameIgnoringCase(ext, u"tiff")) return SaveAsTIFF(image, path, 0);
    if (sameIgnoringCase(ext, u"pdf")) return SaveAsPDF(image, path);
    return 0;
}

extern "C" int SaveAsOCRFormat(void*, void*)
{
    return 1;
}
