// The public defaults of the record and the Letter-or-A4 choice by the user's country.
#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "driverui/settings.h"
#include "nls/locale.h"
#include "wide_text.h"

namespace driverui {

// Fills a public DEVMODEW with defaults and picks A4 or Letter by the user's country code.
// SetPublicDefaults zeroes the structure, writes its sizes and field flags, then asks
// IsMetricLocale for the paper. A failed locale query counts as not metric and so leads to Letter.
BOOL IsMetricLocale()
{
    WCHAR text[16] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) == 0) return FALSE;
    long country = 0;
    // Stops at the first non-digit, and the bound keeps the number below 1000000, so it cannot
    // overflow.
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && country < 100000; ++p) country = country * 10 + (*p - u'0');
    // Codes 1, 52 and 506 choose Letter, while 49 matches no range and chooses A4.
    bool letterWorld = country == 1 || country == 2 || (country >= 50 && country <= 59) ||
                       (country >= 500 && country <= 599);
    return letterWorld ? FALSE : TRUE;
}

HRESULT SetPublicDefaults(DEVMODEW* dm, const WCHAR* name)
{
    if (!dm) return E_FAIL;
    std::memset(dm, 0, sizeof(DEVMODEW));
    copyWide(dm->dmDeviceName, CCHDEVICENAME, ps::wview(name));
    dm->dmDriverVersion = kDriverVersion;
    dm->dmSpecVersion = kSpecVersion;
    dm->dmSize = kPublicSize;
    // InitUiContextDefaults compares this with sizeof(OEMDEV) before it writes the private
    // defaults.
    dm->dmDriverExtra = kPrivateSize;
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
                   DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_COLLATE | DM_MEDIATYPE;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    if (IsMetricLocale()) {
        dm->dmPaperSize = DMPAPER_A4;
        // Paper sizes are in tenths of a millimetre: 2100 is 210 mm, and Letter's 2159 is 8.5
        // inches times 254.
        dm->dmPaperWidth = 2100;
        dm->dmPaperLength = 2970;
        copyWide(dm->dmFormName, CCHFORMNAME, u"A4");
    } else {
        dm->dmPaperSize = DMPAPER_LETTER;
        dm->dmPaperWidth = 2159;
        dm->dmPaperLength = 2794;
        copyWide(dm->dmFormName, CCHFORMNAME, u"Letter");
    }
    dm->dmPrintQuality = 600;
    dm->dmScale = 100;
    dm->dmCopies = 1;
    dm->dmDefaultSource = DMBIN_AUTO;
    dm->dmColor = DMCOLOR_COLOR;
    dm->dmDuplex = DMDUP_SIMPLEX;
    dm->dmYResolution = 600;
    dm->dmTTOption = DMTT_BITMAP;
    dm->dmCollate = DMCOLLATE_FALSE;
    dm->dmMediaType = DMMEDIA_STANDARD;
    return S_OK;
}

}  // namespace driverui
