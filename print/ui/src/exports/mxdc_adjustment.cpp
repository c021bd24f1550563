// MxdcGetPDEVAdjustment: the imageable area, compression and resolution the XPS converter asks for.
#include <cstring>

#include "base/endian.h"
#include "base/errors.h"
#include "base/text.h"
#include "driverui/exports.h"
#include "driverui/paper_table.h"
#include "driverui/settings.h"

using namespace driverui;

namespace {

// Walks the caller's property list and fills in the values it recognises by name, leaving other
// names alone. The answer is S_OK once at least one property was filled and E_NOTIMPL otherwise. A
// recognised property of the wrong type ends the walk, and what was filled before it still counts.
constexpr LONG kMarginMicrometres = 4000;

// The paper of the caller's record in 600-dpi pixels.
PaperExtent paperOf(const DEVMODEW& dm)
{
    SHORT code = dm.dmPaperSize;
    bool custom = code >= kFirstCustomPaperCode && code <= kLastCustomPaperCode;
    PaperExtent extent;
    if (custom || findPaper(code)) {
        // A4 at 600 dpi, which stands if the lookup leaves the extent unchanged. A code that is
        // neither custom nor in the table skips the lookup and gets A4 or Letter (5100 x 6600) by
        // locale.
        extent = {4960, 7016, {}};
        // The private part is used only when both sizes match this driver's record exactly;
        // otherwise the bytes behind the public part could be shorter or laid out differently.
        const OEMDEV* oem = dm.dmDriverExtra == kPrivateSize && dm.dmSize == kPublicSize ? privatePart(&dm) : nullptr;
        LookupPaperSize(oem, code, &extent);
        return extent;
    }
    return IsMetricLocale() ? PaperExtent{4960, 7016, {}} : PaperExtent{5100, 6600, {}};
}

}  // namespace

extern "C" HRESULT MxdcGetPDEVAdjustment(HANDLE, DWORD, DEVMODEW* devMode, PrintPropertiesCollection* properties)
{
    if (!properties || properties->numberOfProperties == 0 || !properties->propertiesCollection) return E_NOTIMPL;
    HRESULT answer = E_NOTIMPL;
    for (ULONG i = 0; i < properties->numberOfProperties; ++i) {
        PrintNamedProperty& p = properties->propertiesCollection[i];
        std::u16string_view name = ps::wview(p.propertyName);
        PrintPropertyValue& v = p.propertyValue;
        if (name == u"MxdcImageableArea") {
            // The blob must be exactly 16 bytes, room for the four 32-bit edges written below.
            if (v.ePropertyType != kPropertyTypeBuffer || v.value.propertyBlob.cbBuf != 16 || !v.value.propertyBlob.pBuf ||
                !devMode)
                break;
            PaperExtent paper = paperOf(*devMode);
            // A tenth of a millimetre is 100 micrometres: a width of 2100 becomes 210000, and the
            // right edge, less the margin, 206000.
            LONG width = PixelsToTenthMillimetres(paper.width) * LONG{100};
            LONG height = PixelsToTenthMillimetres(paper.height) * LONG{100};
            auto* out = static_cast<BYTE*>(v.value.propertyBlob.pBuf);
            const LONG area[4] = {kMarginMicrometres, kMarginMicrometres, width - kMarginMicrometres,
                                  height - kMarginMicrometres};
            for (int k = 0; k < 4; ++k) ps::put_le32(out + 4 * k, static_cast<uint32_t>(area[k]));
            answer = S_OK;
        } else if (name == u"MxdcImageCompressionType") {
            if (v.ePropertyType != kPropertyTypeInt32) break;
            v.value.propertyInt32 = 0;
            answer = S_OK;
        } else if (name == u"MxdcDotsPerInch") {
            if (v.ePropertyType != kPropertyTypeInt32) break;
            // A positive dmPrintQuality is a resolution in dpi, and then the property is left
            // untouched; zero, the negative DMRES quality codes and a missing record get 600.
            if (!devMode || devMode->dmPrintQuality <= 0) {
                v.value.propertyInt32 = 600;
                answer = S_OK;
            }
        }
    }
    return answer;
}
