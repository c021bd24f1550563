// The driver's default settings and the check, repair and take-over of a caller's settings record.
#include "settings.h"

#include <cstring>

#include "base/text.h"
#include "base/types.h"
#include "driverui/settings_record.h"
#include "doc_style.h"

namespace driver {
namespace {

// The caller's private part, read in place and only inside the record's own size.
class CallerRecord {
public:
    explicit CallerRecord(DEVMODEW* dm) : dm_(dm) {}
    // The guard for the accessors below, which do no bounds check of their own: call get, set or
    // at only after this has returned true.
    bool hasPrivate() const { return dm_->dmSize >= 220 && dm_->dmDriverExtra >= sizeof(OEMDEV); }
    // Copies bytes instead of dereferencing, because a field in the packed record may lie at an
    // unaligned address.
    template <class T>
    T get(size_t oemOffset) const
    {
        T v{};
        std::memcpy(&v, bytes() + offsetof(XPSDEVMODE, dmPrivate) + oemOffset, sizeof v);
        return v;
    }
    template <class T>
    void set(size_t oemOffset, T v)
    {
        std::memcpy(bytes() + offsetof(XPSDEVMODE, dmPrivate) + oemOffset, &v, sizeof v);
    }
    const BYTE* at(size_t oemOffset) const { return bytes() + offsetof(XPSDEVMODE, dmPrivate) + oemOffset; }

private:
    BYTE* bytes() const { return reinterpret_cast<BYTE*>(dm_); }
    DEVMODEW* dm_;
};

#define OEM(field) offsetof(OEMDEV, field)

// Pairs each known spec version with the smallest public size it may have. A 0x401 record of 212
// bytes is refused although the same size passes as 0x400. Larger records pass.
bool accepted(const DEVMODEW* dm)
{
    return (dm->dmSpecVersion == 0x401 && dm->dmSize >= 220) || (dm->dmSpecVersion == 0x400 && dm->dmSize >= 212) ||
           (dm->dmSpecVersion == 0x320 && dm->dmSize >= 188);
}

bool oneOf(int v, std::initializer_list<int> set)
{
    for (int s : set)
        if (v == s)
            return true;
    return false;
}

// An unknown switch gets the same colour as switch 2.
DWORD watermarkColour(SHORT brushSwitch)
{
    switch (brushSwitch) {
    case 0: return 0x0A6464;
    case 1: return 0x4B4B4B;
    case 2: return 0x323232;
    case 3: return 0x191919;
    case 4: return 0;
    default: return 0x323232;
    }
}

// Needs a record that passed hasPrivate, and a p already holding defaults, since several fields
// are assigned only under a condition. The caller's record is repaired first and then read again,
// so the later steps see the repaired values. DrvTakeCallerSettings must have set wDocStyle before
// this, because the booklet case replaces it.
void takePrivate(DEVMODEW* dm, CallerRecord& rec, DrvPrivate* p)
{
    // 5.1: repairs in the caller's record.
    if (dm->dmColor != 1 && dm->dmColor != 2)
        dm->dmColor = 2;
    dm->dmPrintQuality = 600;
    if (auto m = rec.get<SHORT>(OEM(PrintMode)); m != 0 && m != 1)
        rec.set<SHORT>(OEM(PrintMode), 0);
    // A booklet is printed only at 100 per cent; any other scale value switches it off.
    if (rec.get<LONG>(OEM(ScaleRadio)) != 100)
        rec.set<SHORT>(OEM(BookletPrint), 0);
    if (!oneOf(rec.get<SHORT>(OEM(MultipleUp)), {1, 2, 4, 6, 8, 9, 16}))
        rec.set<SHORT>(OEM(MultipleUp), 1);
    if (auto b = rec.get<SHORT>(OEM(PageBorder)); b != 0 && b != 1)
        rec.set<SHORT>(OEM(PageBorder), 0);
    // Several pages per sheet win over a booklet. This follows the repair of MultipleUp, so an
    // invalid count such as 3 has become 1 by now and leaves the booklet on.
    if (rec.get<SHORT>(OEM(MultipleUp)) > 1)
        rec.set<SHORT>(OEM(BookletPrint), 0);
    // Feed orientation 2 survives only for A5 paper.
    if (auto f = rec.get<SHORT>(OEM(FeedOrient)); f < 1 || f > 2 || dm->dmPaperSize != DMPAPER_A5)
        rec.set<SHORT>(OEM(FeedOrient), 1);
    // 5.2 to 5.4.
    p->wFeedLongEdge = rec.get<SHORT>(OEM(FeedOrient)) == 2;
    p->wBitsMode = 0;
    p->wPrintMode = static_cast<WORD>(rec.get<SHORT>(OEM(PrintMode)));
    p->dwColorMode = static_cast<DWORD>(dm->dmColor);
    // Custom sizes over the whole custom range of the settings record.
    if (dm->dmPaperSize >= 288 && dm->dmPaperSize <= 319 && dm->dmPaperWidth >= 1 && dm->dmPaperWidth <= 0x7FFE &&
        dm->dmPaperLength >= 1 && dm->dmPaperLength <= 0x7FFE) {
        p->dwCustomUnit = 0;
        // The public record measures paper in tenths of a millimetre, so 100 turns it into
        // micrometres. A width of 2100 becomes 210000, and the inch field below gets 8, since the
        // division drops the fraction.
        p->dwCustomWidthUm = static_cast<DWORD>(dm->dmPaperWidth) * 100;
        p->dwCustomHeightUm = static_cast<DWORD>(dm->dmPaperLength) * 100;
        p->dwCustomWidthIn = p->dwCustomWidthUm / 25400;
        p->dwCustomHeightIn = p->dwCustomHeightUm / 25400;
    }
    LONG scale = rec.get<LONG>(OEM(ScaleRadio));
    // 100 per cent counts as scaling off, as does anything outside 25 to 400. wScale then keeps
    // its old value, so it means something only while dwScaleOn is set.
    p->dwScaleOn = scale >= 25 && scale <= 400 && scale != 100;
    if (p->dwScaleOn)
        p->wScale = static_cast<WORD>(scale);
    // 5.5 to 5.8: order, border, poster, pages per sheet, booklet.
    switch (rec.get<SHORT>(OEM(PageOrder))) {
    // Orders 1 and 3 share one internal code; 0, 2 and unknown values fall to the default 0.
    case 1: case 3: p->dwPageOrder = 1; break;
    case 4: p->dwPageOrder = 2; break;
    case 5: p->dwPageOrder = 3; break;
    default: p->dwPageOrder = 0;
    }
    p->dwPageBorder = static_cast<DWORD>(rec.get<SHORT>(OEM(PageBorder)));
    // A poster needs single-sided printing and switches scaling off. An unknown poster type leaves
    // the layout code as it was, but scaling still goes off.
    if (rec.get<SHORT>(OEM(PosterPrint)) == 1 && dm->dmDuplex == 1) {
        SHORT type = rec.get<SHORT>(OEM(PosterType));
        if (type >= 0 && type <= 2)
            p->wLayoutCode = static_cast<WORD>(static_cast<WORD>(meta::PosterLayout::TwoByTwo) + 11 * type);  // 22, 33, 44
        p->dwScaleOn = 0;
    }
    // A poster layout overrides the pages-per-sheet choice, so the layout code has to be settled
    // first.
    p->dwPagesPerSheet = meta::isPosterLayout(p->wLayoutCode) ? 1 : static_cast<DWORD>(rec.get<SHORT>(OEM(MultipleUp)));
    p->dwBooklet = rec.get<SHORT>(OEM(BookletPrint)) > 0;
    // The booklet style also needs duplex 3; with another duplex value dwBooklet is set but the
    // style stays as chosen from the duplex setting.
    if (p->dwBooklet && dm->dmDuplex == 3)
        p->wDocStyle = static_cast<WORD>(meta::DocStyle::Booklet);
    p->wBookletBinding = static_cast<WORD>(rec.get<SHORT>(OEM(BookletBinding)));
    if (docStyle(*p) == meta::DocStyle::Booklet)
        p->dwBookletPaper = static_cast<DWORD>(dm->dmPaperSize);
    // 5.9 to 5.12: watermark, order of pages, collation, the size of code 254, the file format.
    p->wFirstPageOnly = static_cast<WORD>(rec.get<SHORT>(OEM(FirstPageOnly)));
    std::memcpy(&p->WatermarkData, rec.at(OEM(WatermarkData)), sizeof(WatermarkData));
    // Must follow the copy above, which brings in the caller's own colour; that colour is replaced
    // by the one BrushSwitch selects.
    p->WatermarkData.PageWMColor = watermarkColour(p->WatermarkData.BrushSwitch);
    p->wPrinterType = static_cast<WORD>(rec.get<SHORT>(OEM(ReversePrint)));
    // A single copy has nothing to collate, so the flag is then 0 whatever the caller asked for.
    p->wCollate = dm->dmCopies > 1 && dm->dmCollate > 0;
    p->wSize254Width = static_cast<WORD>(p->dwCustomUnit ? p->dwCustomWidthIn : p->dwCustomWidthUm);
    p->wSize254Height = static_cast<WORD>(p->dwCustomUnit ? p->dwCustomHeightIn : p->dwCustomHeightUm);
    p->wPrnFileFormat = 2;
    // 5.13 to 5.18: quality, text, toner, margins, trace marks, covers, rotation.
    p->bBalance[0] = static_cast<BYTE>(rec.get<SHORT>(OEM(QualityBlCyan)));
    p->bBalance[1] = static_cast<BYTE>(rec.get<SHORT>(OEM(QualityBlMagenta)));
    p->bBalance[2] = static_cast<BYTE>(rec.get<SHORT>(OEM(QualityBlYellow)));
    p->bBalance[3] = static_cast<BYTE>(rec.get<SHORT>(OEM(QualityBlBlack)));
    p->dwRGBBright = static_cast<DWORD>(rec.get<SHORT>(OEM(QualityRGBBright)));
    p->dwRGBContrast = static_cast<DWORD>(rec.get<SHORT>(OEM(QualityRGBContrast)));
    p->dwRGBSaturation = static_cast<DWORD>(rec.get<SHORT>(OEM(QualityRGBSaturation)));
    if (rec.get<SHORT>(OEM(BlackText)) == 1)
        p->wBlackText = 1;
    p->wTonerSaving = static_cast<WORD>(rec.get<SHORT>(OEM(TonerSavingMode)));
    // The caller's thickness counts only when the density mode is on; otherwise 7 is used.
    p->wThickness = rec.get<SHORT>(OEM(QualityDensityMode)) != 0 ? static_cast<WORD>(rec.get<SHORT>(OEM(Thickness))) : 7;
    // The sense is inverted: a caller's zero margin of 0 keeps the margins.
    p->dwMargins = rec.get<SHORT>(OEM(ZeroMargin)) == 0;
    // A booklet on legal paper loses its margins whatever the caller chose, so this comes after
    // the line that takes the choice.
    if (docStyle(*p) == meta::DocStyle::Booklet && p->dwBookletPaper == DMPAPER_LEGAL)
        p->dwMargins = 0;
    // The trace-source mark: DriverUi asks the driver for these at every page end.
    p->QROpen = static_cast<WORD>(rec.get<SHORT>(OEM(QROpen)));
    p->QRLocation = static_cast<WORD>(rec.get<SHORT>(OEM(QRLocation)));
    p->QRTrackContent = static_cast<WORD>(rec.get<SHORT>(OEM(QRTrackContent)));
    p->QRNotice = static_cast<WORD>(rec.get<SHORT>(OEM(QRNotice)));
    std::memcpy(p->MacAddress, rec.at(OEM(MacAddress)), sizeof p->MacAddress);
    // Without a cover request the cover fields keep what p already held.
    if (rec.get<SHORT>(OEM(BookletPrintCover)) == 1) {
        // A switch keeps its default unless the caller's value is 0 or 1 (the fields are packed, so
        // they are assigned, never bound to references).
        auto switch01 = [&](size_t off, WORD current) {
            const SHORT v = rec.get<SHORT>(off);
            return v == 0 || v == 1 ? static_cast<WORD>(v) : current;
        };
        p->wCoverOutside = switch01(OEM(BookletPrintOnCoverOutside), p->wCoverOutside);
        p->wBackCoverOutside = switch01(OEM(BoookletPrintOnBackCoverOutside), p->wBackCoverOutside);
        p->wCoverInside = switch01(OEM(BookletPrintOnCoverInside), p->wCoverInside);
        p->wBackCoverInside = switch01(OEM(BoookletPrintOnBackCoverInside), p->wBackCoverInside);
        p->wCoverSource = static_cast<WORD>(rec.get<SHORT>(OEM(BookletCoverSource)));
        p->wCoverType = static_cast<WORD>(rec.get<SHORT>(OEM(BookletCoverType)));
        p->wCoverOn = 1;
    }
    p->wRotate180 = static_cast<WORD>(rec.get<SHORT>(OEM(Rotate180)));
}

}  // namespace

// Clears the whole record first, so each field not set below is zero. The version pair written
// here is the one FillPsDevData demands, so this has to run on a record before that function will
// fill it.
int DrvDefaultSettings(Enviro* env, const WCHAR* deviceName)
{
    std::memset(env, 0, sizeof *env);
    DEVMODEW& d = env->dmPublic;
    // Stops at 31 characters, so the cleared last element ends the name; a null name leaves it
    // empty.
    if (deviceName)
        for (size_t i = 0; i < 31 && deviceName[i]; ++i)
            d.dmDeviceName[i] = deviceName[i];
    d.dmSpecVersion = kEnviroSpecVersion;
    d.dmDriverVersion = kEnviroDriverVersion;
    d.dmSize = 220;
    d.dmDriverExtra = kEnviroDriverExtra;
    d.dmFields = 0x0200FF13;
    d.dmOrientation = 1;
    d.dmPaperSize = DMPAPER_A4;
    d.dmScale = 100;
    d.dmCopies = 1;
    d.dmDefaultSource = 7;
    d.dmPrintQuality = -3;
    d.dmColor = 2;
    d.dmDuplex = 1;
    d.dmTTOption = 1;
    // Three characters, counting the terminating zero.
    std::memcpy(d.dmFormName, u"A4", 3 * sizeof(WCHAR));
    d.dmBitsPerPel = 24;
    d.dmICMMethod = 1;
    d.dmMediaType = 1;
    d.dmDitherType = 3;

    DrvPrivate& p = env->priv;
    p.wBitsMode = 0x8000;
    p.wConstA[0] = 1;
    p.wConstA[2] = 6;
    for (auto& w : p.wConstB)
        w = 50;
    p.wConstE = 12;
    p.dwPrivSize = kEnviroDriverExtra;
    p.dwSignature = kEnviroSignature;
    p.wCopies = 1;
    p.wPrivOrientation = 1;
    p.dwPaperSize = DMPAPER_A4;
    p.dwOutputPaper = DMPAPER_A4;
    p.wConstI[1] = 1;
    for (int i = 2; i < 10; ++i)
        p.wConstI[i] = 50;
    const char16_t cover[] = u"\\spool\\drivers\\x64\\3\\Cover.prn";
    const char16_t trailer[] = u"\\spool\\drivers\\x64\\3\\Trail.prn";
    // sizeof takes in the terminating zero of both paths.
    std::memcpy(p.wszCoverFile, cover, sizeof cover);
    std::memcpy(p.wszTrailerFile, trailer, sizeof trailer);
    p.wSize254Width = 90;
    p.wSize254Height = 148;
    p.wReservedOne = 1;
    p.wPrnFileFormat = 2;
    p.wConstJ[0] = p.wConstJ[1] = 1;
    p.dwPageBorder = 1;
    p.dwPagesPerSheet = 1;
    p.constK[0] = p.constK[1] = p.constK[2] = 100;
    p.dwRGBBright = p.dwRGBContrast = p.dwRGBSaturation = 3;
    p.dwMargins = 1;
    return 1;
}

// A null argument or a record that is not accepted changes nothing and is not reported. dmFields
// is not consulted: the values are taken whether or not the caller flagged them. Values out of
// range are replaced by a fixed default, not by the nearest limit, so 1000 copies become 1. The
// repairs come before the copies into p, which therefore hold checked values.
void DrvTakeCallerSettings(DEVMODEW* dm, DrvPrivate* p)
{
    if (!dm || !p || !accepted(dm))
        return;
    if (dm->dmCopies < 1 || dm->dmCopies > 999)
        dm->dmCopies = 1;
    if (dm->dmCollate != 0 && dm->dmCollate != 1)
        dm->dmCollate = 0;
    if (dm->dmOrientation != 1 && dm->dmOrientation != 2)
        dm->dmOrientation = 1;
    if (dm->dmColor != 1 && dm->dmColor != 2)
        dm->dmColor = 2;
    if (dm->dmDuplex < 1 || dm->dmDuplex > 3)
        dm->dmDuplex = 1;
    if (dm->dmScale < 25 || dm->dmScale > 400)
        dm->dmScale = 100;
    p->wCopies = static_cast<WORD>(dm->dmCopies);
    p->wPrivOrientation = static_cast<WORD>(dm->dmOrientation);
    p->dwPaperSize = static_cast<DWORD>(dm->dmPaperSize);
    p->dwDefaultSource = static_cast<DWORD>(dm->dmDefaultSource);
    // Older records can end before this field: one of 188 bytes has no media type, and p then
    // keeps its own.
    if (dm->dmSize >= offsetof(DEVMODEW, dmMediaType) + sizeof(DWORD))
        p->wMediaType = static_cast<WORD>(dm->dmMediaType);
    p->dwDuplexPublic = static_cast<DWORD>(dm->dmDuplex);

    CallerRecord rec(dm);
    int o = dm->dmOrientation;
    // Layouts of 2, 6 and 8 pages turn the page on the sheet, which exchanges the long and short
    // binding edges. Only the local copy is turned; the record's orientation stays. Portrait with
    // duplex 2 gives long-edge style, but at 2 pages per sheet o becomes 2 and the style is
    // short-edge.
    if (rec.hasPrivate() && oneOf(rec.get<SHORT>(OEM(MultipleUp)), {2, 6, 8}))
        o = o == 1 ? 2 : 1;
    switch (dm->dmDuplex) {
    case 2: p->wDocStyle = static_cast<WORD>(o == 1 ? meta::DocStyle::LongEdgeDuplex : meta::DocStyle::ShortEdgeDuplex); break;
    case 3: p->wDocStyle = static_cast<WORD>(o == 1 ? meta::DocStyle::ShortEdgeDuplex : meta::DocStyle::LongEdgeDuplex); break;
    default: p->wDocStyle = static_cast<WORD>(meta::DocStyle::SingleSided);
    }
    // Comes last because it may replace the document style just chosen with the booklet style.
    if (rec.hasPrivate())
        takePrivate(dm, rec, p);
}

// Returns 0 only when env does not carry the driver's own versions. A null argument or a caller's
// record that is not accepted returns 1 and leaves the public settings as they were. The caller's
// record is repaired in place before its public fields are read, so the merge below works on
// repaired values.
int FillPsDevData(Enviro* env, DEVMODEW* dm)
{
    if (!env || !dm)
        return 1;
    DEVMODEW& d = env->dmPublic;
    if (d.dmSpecVersion != kEnviroSpecVersion || d.dmDriverVersion != kEnviroDriverVersion)
        return 0;
    DrvTakeCallerSettings(dm, &env->priv);
    if (!accepted(dm))
        return 1;
    // From here most public settings move over only when the caller flagged them; the others keep
    // what env held.
    const DWORD f = dm->dmFields;
    if (f & DM_DEFAULTSOURCE) {
        d.dmDefaultSource = dm->dmDefaultSource;
        d.dmFields |= DM_DEFAULTSOURCE;
    }
    if (f & DM_ORIENTATION) {
        d.dmFields |= DM_ORIENTATION;
        d.dmOrientation = dm->dmOrientation == 1 || dm->dmOrientation == 2 ? dm->dmOrientation : 1;
    }
    // Paper can be named by measures, by code or by form name. The branches exclude each other,
    // and each clears the flags of the other ways so that one remains in force. Measures come
    // first and are tried without looking at dmFields: code 300 with both sizes positive wins even
    // if only the form name was flagged.
    if (dm->dmPaperSize > 256 && dm->dmPaperWidth > 0 && dm->dmPaperLength > 0) {
        d.dmPaperSize = dm->dmPaperSize;
        d.dmPaperLength = dm->dmPaperLength;
        d.dmPaperWidth = dm->dmPaperWidth;
        d.dmFields = (d.dmFields & ~(DM_PAPERSIZE | DM_FORMNAME)) | DM_PAPERLENGTH | DM_PAPERWIDTH;
    } else if (f & DM_PAPERSIZE) {
        d.dmPaperSize = dm->dmPaperSize;
        d.dmFields = (d.dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME)) | DM_PAPERSIZE;
    } else if (f & DM_FORMNAME) {
        d.dmPaperSize = dm->dmPaperSize;
        // Clearing first removes the tail of a longer old name and leaves a terminating zero after
        // at most 31 characters.
        std::memset(d.dmFormName, 0, sizeof d.dmFormName);
        for (size_t i = 0; i < 31 && dm->dmFormName[i]; ++i)
            d.dmFormName[i] = dm->dmFormName[i];
        d.dmFields = (d.dmFields & ~(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_FORMNAME;
    }
    if (f & DM_SCALE)
        d.dmScale = dm->dmScale >= 25 && dm->dmScale <= 400 ? dm->dmScale : 100;
    if (f & DM_COPIES) {
        d.dmFields |= DM_COPIES;
        d.dmCopies = dm->dmCopies >= 1 && dm->dmCopies <= 999 ? dm->dmCopies : 1;
    }
    if (f & DM_PRINTQUALITY) {
        d.dmFields |= DM_PRINTQUALITY;
        // For a record with a private part this is 600, because takePrivate has already
        // overwritten the caller's quality.
        d.dmPrintQuality = dm->dmPrintQuality;
        d.dmYResolution = dm->dmYResolution;
    }
    if (f & DM_COLOR)
        d.dmFields |= DM_COLOR;
    d.dmColor = 2;  // always rendered in colour; a monochrome request travels as dwColorMode
    if (f & DM_DUPLEX) {
        if (dm->dmDuplex >= 1 && dm->dmDuplex <= 3) {
            d.dmDuplex = dm->dmDuplex;
            d.dmFields |= DM_DUPLEX;
        } else {
            d.dmDuplex = 1;
        }
    }
    if (f & DM_COLLATE) {
        if (dm->dmCollate == 0 || dm->dmCollate == 1) {
            d.dmCollate = dm->dmCollate;
            d.dmFields |= DM_COLLATE;
        } else {
            d.dmCollate = 0;
        }
    }
    return 1;
}

// The switch has to be tested first: wScale is not reset when scaling goes off, for example for a
// poster.
int privateScalePercent(const Enviro& env) { return env.priv.dwScaleOn ? env.priv.wScale : 100; }

}  // namespace driver
