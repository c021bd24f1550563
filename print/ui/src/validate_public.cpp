// The public field rules: which of a caller's public fields the settings take, each only when both
// records carry its dmFields bit.
#include <cstring>

#include "base/errors.h"
#include "driverui/paper_table.h"
#include "driverui/settings.h"

namespace driverui {

namespace {

// A source carries our private part when it says so in its header and its signature.
bool carriesOurPrivatePart(const DEVMODEW& source, const OEMDEV*& oem)
{
    if (source.dmDriverExtra != kPrivateSize || source.dmSize != kPublicSize) return false;
    oem = privatePart(&source);
    return oem->Signature == kOemSignature;
}

void takePaper(XPSDEVMODE& target, const DEVMODEW& source)
{
    DEVMODEW& t = target.dmPublic;
    SHORT code = source.dmPaperSize;
    bool custom = code >= kFirstCustomPaperCode && code <= kLastCustomPaperCode;
    if (!custom && !findPaper(code)) {
        if (IsMetricLocale()) {
            t.dmPaperSize = DMPAPER_A4;
            t.dmPaperWidth = 2100;
            t.dmPaperLength = 2970;
        } else {
            t.dmPaperSize = DMPAPER_LETTER;
            t.dmPaperWidth = 2159;
            t.dmPaperLength = 2794;
        }
        return;
    }
    // Only the presence of a private part matters to the lookup: custom papers live in the store.
    const OEMDEV* oem = source.dmDriverExtra == kPrivateSize && source.dmSize == kPublicSize ? privatePart(&source)
                                                                                             : &target.dmPrivate;
    PaperExtent extent;
    LookupPaperSize(oem, code, &extent);
    t.dmPaperSize = code;
    t.dmPaperWidth = PixelsToTenthMillimetres(extent.width);
    t.dmPaperLength = PixelsToTenthMillimetres(extent.height);
}

}  // namespace

BOOL ValidatePublic(XPSDEVMODE* target, const DEVMODEW* source)
{
    if (!target || !source || source->dmDeviceName[0] == u'\0') return FALSE;
    DEVMODEW& t = target->dmPublic;
    const DEVMODEW& s = *source;
    const DWORD both = t.dmFields & s.dmFields;
    auto has = [&](DWORD bit) { return (both & bit) != 0; };

    if (has(DM_ORIENTATION) && (s.dmOrientation == 1 || s.dmOrientation == 2)) t.dmOrientation = s.dmOrientation;
    if (has(DM_COPIES) && s.dmCopies >= 1 && s.dmCopies <= 999) t.dmCopies = s.dmCopies;
    // Other resolutions are not taken; the caller's record is left as it came.
    if (has(DM_PRINTQUALITY) && (s.dmPrintQuality == 600 || s.dmPrintQuality == 1200))
        t.dmPrintQuality = s.dmPrintQuality;
    if (has(DM_YRESOLUTION) && s.dmYResolution == 600) t.dmYResolution = s.dmYResolution;
    if (has(DM_DUPLEX)) {
        if (s.dmDuplex >= 1 && s.dmDuplex <= 3) {
            t.dmDuplex = s.dmDuplex;
        } else if (s.dmDuplex == 4 || s.dmDuplex == 5) {
            t.dmDuplex = s.dmDuplex;
            const OEMDEV* oem = nullptr;
            if (carriesOurPrivatePart(s, oem) && oem->Duplex >= 1 && oem->Duplex <= 5)
                target->dmPrivate.Duplex = oem->Duplex;
        }
    }
    if (has(DM_MEDIATYPE) && s.dmMediaType != 0) t.dmMediaType = s.dmMediaType;
    if (has(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) takePaper(*target, s);
    if (has(DM_DEFAULTSOURCE) && s.dmDefaultSource >= 1) t.dmDefaultSource = s.dmDefaultSource;
    if (has(DM_TTOPTION) && s.dmTTOption >= 1 && s.dmTTOption <= 4) t.dmTTOption = s.dmTTOption;
    if (has(DM_SCALE)) t.dmScale = s.dmScale;
    if (has(DM_COLLATE) && (s.dmCollate == 0 || s.dmCollate == 1)) t.dmCollate = s.dmCollate;
    if (has(DM_COLOR)) t.dmColor = s.dmColor;
    return TRUE;
}

}  // namespace driverui
