// The font faces of the text watermark editor, enumerated once per process and shared by reference.
#include "watermark_fonts.h"

#include <algorithm>
#include <mutex>

#include "ui/paint.h"

namespace driverui {

namespace {

// Builds the list of font faces under a lock on the first request and hands out shared references
// to it. The build runs one enumeration callback twice over the same FontList, first to size it
// and then to fill it, with the collecting flag choosing the pass. A release drops only the cached
// reference, so the next request enumerates again.
std::mutex gFontLock;
std::shared_ptr<const FontList> gFontList;

}  // namespace

int EnumWatermarkFontProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD fontType, LPARAM param)
{
    auto* list = reinterpret_cast<FontList*>(param);
    // A nonzero return keeps the enumeration going, so a skipped font returns 1 as well.
    if (!list || !lf || !(fontType & (DEVICE_FONTTYPE | TRUETYPE_FONTTYPE))) return 1;
    if (!list->collecting) {
        ++list->count;
        return 1;
    }
    std::u16string face(lf->lfFaceName, std::char_traits<char16_t>::length(lf->lfFaceName));
    if (std::find(list->faces.begin(), list->faces.end(), face) != list->faces.end()) return 1;
    list->faces.push_back(std::move(face));
    // A font with both type bits set is recorded as TrueType, because that bit alone decides.
    list->types.push_back(fontType & TRUETYPE_FONTTYPE ? kTrueTypeFace : kDeviceFace);
    list->charsets.push_back(lf->lfCharSet);
    ++list->count;
    return 1;
}

std::unique_ptr<FontList> BuildFontList(HDC dc)
{
    auto list = std::make_unique<FontList>();
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &all, EnumWatermarkFontProc, reinterpret_cast<LPARAM>(list.get()), 0);
    const int capacity = list->count;
    // The first pass counts repeats too, so this is an upper bound: a face reported for three
    // charsets counts 3 but is stored once.
    list->faces.reserve(static_cast<size_t>(capacity));
    list->count = 0;
    list->collecting = true;
    EnumFontFamiliesExW(dc, &all, EnumWatermarkFontProc, reinterpret_cast<LPARAM>(list.get()), 0);
    return list;
}

std::shared_ptr<const FontList> AcquireWatermarkFontList()
{
    std::lock_guard guard(gFontLock);
    if (!gFontList) {
        HDC screen = GetDC(nullptr);
        gFontList = BuildFontList(screen);
        ReleaseDC(nullptr, screen);
    }
    return gFontList;
}

void ReleaseWatermarkFontList()
{
    std::lock_guard guard(gFontLock);
    gFontList.reset();
}

std::vector<std::u16string> SortedTrueTypeFaces(const FontList& list)
{
    std::vector<std::u16string> faces;
    // The vectors of the list run parallel, so one index serves both the face and its type.
    for (size_t i = 0; i < list.faces.size(); ++i)
        if (list.types[i] == kTrueTypeFace) faces.push_back(list.faces[i]);
    std::stable_sort(faces.begin(), faces.end());
    return faces;
}

}  // namespace driverui
