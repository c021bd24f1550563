// Checks a band call step by step, sizes and clears the destination, then converts and screens.
#include "print_band.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "band_job.h"
#include "calibration.h"
#include "cms/exports.h"
#include "cms_log.h"
#include "convert_band.h"
#include "halftone_band.h"
#include "work_planes.h"

namespace cms {

namespace {

// Carries out one band call: the caller's records are checked, decoded into a BandJob, and turned
// into ink planes in the caller's buffer. printBand drives the steps in a fixed order, and that
// order decides which code comes back when several rules are broken at once. ConvertBand fills the
// work planes, then HalftoneBand screens them into the destination. The records also carry answers
// back: a version and reset fields in the source, the needed length and the layout in the
// destination.
constexpr std::uint16_t kMaxPagePosition = 33638;

std::int32_t code(Result result) { return static_cast<std::int32_t>(result); }

// The message naming the first null record or pointer, in the order the callers' logs expect; null
// when everything is there.
const char* missingPointer(CMSSrc* src, CMSSettings* settings, CMSCalibrations* calibrations, CMSDst* dst)
{
    // Each record is tested before a field is read through it. ColorDstData is not tested here
    // because its refusal also reports the needed length, which is known only after decoding.
    if (!src) return "cms: A NULL pSrc for CMS!\n";
    if (!src->get<CMSSrc::ColorSrcData>()) return "cms: A NULL ColorSrcData for CMS!\n";
    if (!settings) return "cms: A NULL pSettings for CMS!\n";
    if (!calibrations) return "cms: A NULL pCalibrations for CMS!\n";
    if (!calibrations->get<CMSCalibrations::HalfToneCurve>()) return "cms: NULL pCalibrations->HalfToneCurve!\n";
    if (!dst) return "cms: A NULL pDst for CMS!\n";
    return nullptr;
}

// The source checks; Result::Ok when the band can be converted.
Result checkSource(CMSSrc& src)
{
    // The limit itself is accepted: 33638 passes and 33639 is refused.
    if (src.get<CMSSrc::InputDataX>() > kMaxPagePosition || src.get<CMSSrc::InputDataY>() > kMaxPagePosition) {
        logLine("invalid InputDataX or Y!\n");
        return Result::BadOrigin;
    }
    std::uint16_t width = src.get<CMSSrc::InWidth>();
    // Zero is a multiple of eight, so it passes here and needs the test that follows; a width of 4
    // stops here.
    if (width % 8 != 0) {
        logLine("LineByte1 or width is not a multiple of eight!\n");
        return Result::BadWidth;
    }
    if (width == 0) {
        logLine("cms: Illegal input inWidth!\n");
        return Result::BadWidth;
    }
    logLine("cms: Okay inWidth can divided by 8!\n");
    if (src.get<CMSSrc::InHeight>() == 0) {
        logLine("cms: Illegal input inHeight!\n");
        return Result::BadHeight;
    }
    logLine("cms: Okay inHeight more than 0!\n");

    std::uint8_t mode = src.get<CMSSrc::ColorSpaceMode>();
    std::uint8_t type = src.get<CMSSrc::CMSType>();
    // Types 1 and 2 go with mode 1, the other types with mode 0. A mode above 1 matches neither
    // half of the condition and falls through to its own check, while type 6 counts as a mismatch
    // in mode 1 and as an illegal type in mode 0.
    bool oneByteType = type == 1 || type == 2;
    if ((mode == 1 && !oneByteType) || (mode == 0 && oneByteType)) {
        logLine(mode == 1 ? "cms: input Mismatch Datetype, RGB? \n" : "cms: input Mismatch Datetype, Mono? \n");
        // The reset is made in the caller's own record, so a caller that tries again must set both
        // fields anew.
        src.set<CMSSrc::ColorSpaceMode>(0);
        src.set<CMSSrc::CMSType>(0);
        return Result::BadCMSType;
    }
    if (mode > 1) {
        logLine("cms: Illegal input ColorSpaceMode!\n");
        return Result::BadColorSpaceMode;
    }
    // decode casts this value to SourceKind without looking at it again, so the bound has to hold
    // here.
    if (type > 5) {
        logLine("cms: Illegal input CMSType!\n");
        return Result::BadCMSType;
    }
    if (src.get<CMSSrc::Cformat>() > 1) {
        logLine("cms: Illegal input Cformat not RGB or BGR!\n");
        return Result::BadCformat;
    }
    // The field is signed, so both ends of the range need a test.
    std::int32_t objectType = src.get<CMSSrc::ObjectType>();
    if (objectType < 0 || objectType > 3) {
        logLine("cms: Illegal input ObjectType!\n");
        return Result::BadObjectType;
    }
    if (src.get<CMSSrc::InputDataLineByte>() == 0) {
        logLine("cms: Illegal input InputDataLineByte is 0!\n");
        return Result::NoLineBytes;
    }
    return Result::Ok;
}

// Relies on checkSource having passed: the mode is then 0 or 1 and the type fits SourceKind.
BandJob decode(const CMSSrc& src, const CMSSettings& settings)
{
    BandJob job{};
    job.source = src.get<CMSSrc::ColorSrcData>();
    job.sourceStride = src.get<CMSSrc::InputDataLineByte>();
    job.fourBytePixels = src.get<CMSSrc::ColorSpaceMode>() == 0;
    job.redFirst = src.get<CMSSrc::Cformat>() == 1;
    job.kind = static_cast<SourceKind>(src.get<CMSSrc::CMSType>());
    job.x = src.get<CMSSrc::InputDataX>();
    job.y = src.get<CMSSrc::InputDataY>();
    job.width = src.get<CMSSrc::InWidth>();
    job.height = src.get<CMSSrc::InHeight>();
    // The two-ink kinds also take four planes. The count scales both the bytes asked of the caller
    // and the number of work-plane blocks.
    job.planes = (job.kind == SourceKind::Grey || job.kind == SourceKind::Luminance) ? 1 : 4;
    job.dpi1200 = settings.get<CMSSettings::bPrintMode>() == 1;
    job.bitsExponent = settings.get<CMSSettings::bCMSBitMode>();
    job.blackByKOnly = settings.get<CMSSettings::PrintBlackByKOnly>() != 0;
    for (int i = 0; i < 4; ++i) job.balance[i] = CMSSettings::bBalance2::read(settings.bytes, i);
    job.contrast = settings.get<CMSSettings::bRGBContrast>();
    job.saturation = settings.get<CMSSettings::bRGBSaturation>();
    job.gamma = settings.get<CMSSettings::bRGBBright>();
    return job;
}

// The value reported in the destination's OutputKind once the band is converted; kinds not listed
// report 0.
std::uint8_t outputKind(SourceKind kind)
{
    switch (kind) {
    case SourceKind::Grey:
    case SourceKind::Luminance: return 1;
    case SourceKind::TwoInkA:
    case SourceKind::TwoInkB: return 2;
    default: return 0;
    }
}

}  // namespace

// Exits up to the depth check leave dst untouched. Later ones have already written some of its
// fields, and from the first memset on its buffer too.
std::int32_t printBand(CMSSrc* src, CMSSettings* settings, CMSCalibrations* calibrations, CMSDst* dst)
{
    logLine("cms: Welcome to CMS!\n");
    if (const char* missing = missingPointer(src, settings, calibrations, dst)) {
        logLine("%s", missing);
        return code(Result::NullPointer);
    }
    // Stamped before the source checks, so a refused band carries the version as well.
    src->set<CMSSrc::Version>(kLibraryVersion);
    logLine("cms: version:%ld\n", static_cast<long>(kLibraryVersion));
    if (Result checked = checkSource(*src); checked != Result::Ok) return code(checked);
    logLine("cms: PrintBlackByKOnly:%d\n", settings->get<CMSSettings::PrintBlackByKOnly>());

    const BandJob job = decode(*src, *settings);
    // Only 1-bit and 2-bit pixels have screens, and 8-bit output is left unscreened; any other depth
    // is refused before the destination is touched, and the renderer converts that band itself.
    if (job.bitsExponent != 0 && job.bitsExponent != 1 && job.bitsExponent != 3) return code(Result::NoScreen);

    dst->set<CMSDst::RecordSize>(CMSDst::size);
    // Bytes for the row at one bit a pixel, times the bits per pixel: width 64 gives 8 x 2 = 16 at
    // exponent 1 and 8 x 8 = 64 at exponent 3.
    const std::size_t lineBytes = ((job.width + 7u) / 8u) * ((1u << job.bitsExponent) % 256u);
    const std::int64_t needed = std::int64_t(lineBytes) * job.planes * job.height;
    // The length field is 32-bit: a band that needs more than it can say gets the largest value, which
    // still refuses it.
    const std::int32_t neededField =
        static_cast<std::int32_t>(std::min<std::int64_t>(needed, std::numeric_limits<std::int32_t>::max()));
    // An exact fit passes, and a negative length counts as too small.
    if (dst->get<CMSDst::BufferLength>() < needed) {
        dst->set<CMSDst::BufferLength>(neededField);
        return code(Result::NeedMemory);
    }
    // Tested after the length, so a null pointer with a length that is too small gets NeedMemory
    // instead; both ways report the need.
    std::uint8_t* out = dst->get<CMSDst::ColorDstData>();
    if (!out) {
        logLine("cms: A NULL ColorDstData for CMS!\n");
        dst->set<CMSDst::BufferLength>(neededField);
        return code(Result::NullPointer);
    }
    // The buffer reads as no ink wherever screening does not write: past the planes always, and all
    // of it when the band ends unscreened. Screening itself writes every byte of the planes.
    std::memset(out + needed, 0, std::size_t(dst->get<CMSDst::BufferLength>() - needed));
    // Clearing the planes alone is enough, since the tail beyond them has just been zeroed.
    auto unscreened = [&](Result result) {
        std::memset(out, 0, std::size_t(needed));
        return code(result);
    };
    // Read here as the caller's input, then overwritten below with the kind produced. The values
    // written, 0 to 2, pass this test when the record is used again.
    if (dst->get<CMSDst::OutputKind>() > 3) return unscreened(Result::BadOutputKind);
    dst->set<CMSDst::X>(job.x);
    dst->set<CMSDst::Y>(job.y);
    dst->set<CMSDst::Width>(job.width);
    dst->set<CMSDst::Height>(job.height);
    // The cast loses nothing: the widest band, 65528 pixels at 8 bits, has lines of 65528 bytes.
    dst->set<CMSDst::LineBytes>(static_cast<std::uint16_t>(lineBytes));
    dst->set<CMSDst::BitsExponent>(job.bitsExponent);

    WorkPlanes planes;
    // The number is that of the block that failed, counted from 1. The code is the same as for a
    // short buffer, but BufferLength keeps the caller's value.
    if (int failed = planes.allocate(job.planes, job.height, job.workRowBytes())) {
        logLine("cms: failed to malloc memory%d!\n", failed);
        return unscreened(Result::NeedMemory);
    }
    if (job.bitsExponent == 3) std::memset(out, 0, std::size_t(needed));  // 8-bit output stays unscreened
    // The work planes arrive uncleared and may hold an earlier band's ink, so conversion has to
    // run before screening reads them.
    ConvertBand(job, acceptCalibration(calibrations->get<CMSCalibrations::HalfToneCurve>()), planes);
    dst->set<CMSDst::OutputKind>(outputKind(job.kind));
    HalftoneBand(job, planes, out, lineBytes);
    logLine("cms: GDI_ht complete!\n");
    return code(Result::Ok);
}

}  // namespace cms
