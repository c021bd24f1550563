// The option model's snapshot, comparison and the commit-time answer.
#include "driverui/option_model.h"

#include <cstring>
#include <new>

#include "base/endian.h"

namespace driverui {

namespace {

// Where each option lives: a public DEVMODEW field or an OEMDEV field. The four 32-bit fields are
// watched through their low 16 bits, which come first in the little-endian record.
struct OptionField {
    bool isPublic;
    size_t offset;
};

#define PUB(field) OptionField{true, offsetof(DEVMODEW, field)}
#define OEM(field) OptionField{false, offsetof(OEMDEV, field)}
// Entries are looked up by option id, so their order must match the ids. An entry left out at the
// end would still compile and would point at offset 0 of OEMDEV.
constexpr std::array<OptionField, kOptionCount> kOptionFields = {{
    OEM(ScaleRadio), PUB(dmPaperSize), PUB(dmPaperWidth), PUB(dmPaperLength), PUB(dmDuplex), PUB(dmCopies),
    PUB(dmCollate), OEM(ReversePrint), OEM(PrintMode), PUB(dmMediaType), OEM(SourceTray), OEM(FeedOrient),
    OEM(WatermarkData), OEM(MultipleUp), OEM(PageBorder), OEM(PageOrder), PUB(dmOrientation), OEM(Negative),
    OEM(TonerSavingMode), OEM(Rotate180), OEM(Mirror), OEM(Thickness), OEM(UseSoftFont), OEM(SoftFontBMP),
    PUB(dmColor), OEM(BlackText), OEM(PosterPrint), OEM(PosterType), OEM(CropMarks), OEM(BookletPrint),
    OEM(BookletBinding), OEM(BookletPrintCover), OEM(BookletPrintOnCoverOutside),
    OEM(BoookletPrintOnBackCoverOutside), OEM(BookletPrintOnCoverInside), OEM(BoookletPrintOnBackCoverInside),
    OEM(PrintModeType), OEM(QualityDensityMode), OEM(QualityRGB), OEM(QualityRGBBright), OEM(QualityRGBContrast),
    OEM(QualityRGBSaturation), OEM(QualityBalance), OEM(QualityBlCyan), OEM(QualityBlMagenta),
    OEM(QualityBlYellow), OEM(QualityBlBlack), OEM(QROpen), OEM(QRLocation), OEM(QRTrackContent),
    OEM(BookletCoverType),
}};
#undef PUB
#undef OEM

BYTE* fieldAddress(UiContext* ctx, const OptionField& field)
{
    // A missing context or record part gives null, which Load and Compare treat as an option with
    // nothing to watch.
    if (!ctx) return nullptr;
    BYTE* base = field.isPublic ? reinterpret_cast<BYTE*>(ctx->publicPart) : reinterpret_cast<BYTE*>(ctx->privatePart);
    return base ? base + field.offset : nullptr;
}

}  // namespace

// The first snapshot is taken at once. The model keeps raw addresses into the context's records,
// so these must stay alive until the model is reloaded or destroyed.
OptionModel::OptionModel(UiContext* ctx) : context_(ctx) { Load(); }

void OptionModel::Load()
{
    for (LONG row = 0; row < count_; ++row) {
        LONG id = table_[row].id;
        // The watermark is a whole block, not a 16-bit value. Its value slot is cleared and its
        // address left null, and the bytes are copied for comparison instead.
        if (id == kWatermarkOption) {
            values_[id] = 0;
            addresses_[id] = nullptr;
            watermark_ = fieldAddress(context_, kOptionFields[id]);
            if (watermark_) std::memcpy(watermarkSnapshot_.data(), watermark_, watermarkSnapshot_.size());
            continue;
        }
        addresses_[id] = fieldAddress(context_, kOptionFields[id]);
        values_[id] = addresses_[id] ? static_cast<SHORT>(ps::le16(addresses_[id])) : 0;
    }
}

void OptionModel::Reload(UiContext* ctx)
{
    // The context must be set first, since Load reads it. The new snapshot becomes the baseline,
    // and changes made before it no longer count.
    context_ = ctx;
    Load();
}

BOOL OptionModel::Compare() const
{
    // The live records are compared with the snapshot, up to the first difference. The snapshot is
    // not updated, so a change is reported again on each call until Reload.
    for (LONG row = 0; row < count_; ++row) {
        LONG id = table_[row].id;
        if (id == kWatermarkOption) {
            if (watermark_ && std::memcmp(watermark_, watermarkSnapshot_.data(), watermarkSnapshot_.size()) != 0)
                return TRUE;
            continue;
        }
        if (addresses_[id] && static_cast<SHORT>(ps::le16(addresses_[id])) != values_[id]) return TRUE;
    }
    return FALSE;
}

LONG OptionModel::Sync(OptionModelHolder* holder, LONG pageTag, UiContext* ctx)
{
    if (!holder) return 0;
    // Tag 0 means no page is being asked about: the snapshot is created or renewed and the answer
    // is 0. If the allocation fails the model stays null, and later calls report no change.
    if (holder->pageTag == 0) {
        if (!holder->model) holder->model.reset(new (std::nothrow) OptionModel(ctx));
        else holder->model->Reload(ctx);
        return 0;
    }
    bool changed = holder->model && holder->model->Compare();
    // The answer combines two facts: 1 changed or 2 unchanged when the holder carries another
    // page's tag, 4 changed or 8 unchanged when the tags match.
    if (holder->pageTag != pageTag) return changed ? 1 : 2;
    return changed ? 4 : 8;
}

}  // namespace driverui
