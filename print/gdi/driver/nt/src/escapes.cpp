// DrvEscape and DrvDrawEscape: the standard escapes a printer driver answers and the private ones
// DriverUi sends for the watermark, the trace-source mark, the tone curves and the job text and time.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/endian.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "dl_context.h"
#include "driverui/printer_escapes.h"
#include "drv_log.h"
#include "entry_points.h"
#include "pdev.h"
#include "pipeline.h"

namespace driver {
namespace {

// The private codes DriverUi sends come from its own list; the rest are the driver's.
enum EscapeCode : ULONG {
    QUERYESCSUPPORT = 8,
    SETCOPYCOUNT = 17,
    PASSTHROUGH = 19,
    GETTECHNOLOGY = 20,
    GETDEVICEUNITS = 42,
    // Taking these numbers from driverui keeps both ends of the private exchange on the same
    // codes.
    GETWATERMARKDATA = driverui::GETWATERMARKDATA,
    STARTWATERMARK = driverui::STARTWATERMARK,
    STOPWATERMARK = driverui::STOPWATERMARK,
    STARTPAGENOTIFY = driverui::STARTPAGENOTIFY,
    ESCAPE_5007 = 0x5007,
    ESCAPE_5008 = 0x5008,
    GETPAGENUMBER = driverui::GETPAGENUMBER,
    SETPAGENUMBER = driverui::SETPAGENUMBER,
    GETJOBQWORD = 0x500B,
    GETORIENTATION = driverui::GETORIENTATION,
    SETJOBQWORD = 0x500D,
    GETPAGEFLAG = 0x5010,
    SETPAGEFLAG = 0x5011,
    GETTRACEMARKINFO = driverui::GETTRACEMARKINFO,
    SETJOBDATA1 = driverui::SETJOBDATA1,
    SETJOBDATA2 = driverui::SETJOBDATA2,
    SETJOBDATA3 = driverui::SETJOBDATA3,
    SETJOBSTRING = 0x5103,
    SETJOBTIME = 0x5106,
    SETPRINTFORMAT = 0x5201,
    GETPRINTFORMAT = 0x5202,
    IGNORESTARTPAGE = 0x7FFFFFFF,
    // This value and the next lie above the signed 32-bit range; the ULONG underlying type holds
    // them unchanged.
    ENDWATERMARK = 0xA7A7A7A7,
    DOWATERMARK = 0xA8A8A8A8,
};

// The codes QUERYESCSUPPORT answers for; the codes DriverUi also sends (0x5003, 0x5005, 0x5012 to
// 0x5015) are left out and answered with 0.
constexpr ULONG kSupported[] = {
    QUERYESCSUPPORT, SETCOPYCOUNT,     PASSTHROUGH,   GETTECHNOLOGY,  GETDEVICEUNITS,   GETWATERMARKDATA,
    STARTWATERMARK,  STOPWATERMARK,    STARTPAGENOTIFY, ESCAPE_5007,  ESCAPE_5008,      GETPAGENUMBER,
    SETPAGENUMBER,   GETJOBQWORD,      GETORIENTATION, SETJOBQWORD,   GETPAGEFLAG,      SETPAGEFLAG,
    GETTRACEMARKINFO, SETJOBDATA1,     SETJOBDATA2,   SETJOBDATA3,    SETJOBSTRING,     SETJOBTIME,
    SETPRINTFORMAT,  GETPRINTFORMAT,   IGNORESTARTPAGE, ENDWATERMARK, DOWATERMARK,
};

bool supported(ULONG code)
{
    for (ULONG c : kSupported)
        if (c == code)
            return true;
    return false;
}

constexpr size_t kWatermarkSize = sizeof(::WatermarkData);
// The record goes to the caller as raw bytes of exactly this size, so a changed layout has to stop
// the build.
static_assert(kWatermarkSize == 832);
constexpr size_t kTraceMarkInfoSize = sizeof(driverui::TRACEMARKINFO);
constexpr size_t kJobDataSize = driverui::kTrcDataSize;
constexpr ULONG kMaxCopies = 999;
constexpr size_t kJobStringMax = 255;   // plus its NUL in the 256-byte field

// The page's watermark is withheld when only the first page carries one: from page 2 on when the
// watermark repeats, on every page but page 1 otherwise (so a page number 0 is withheld too).
bool watermarkWithheld(const PDEV& pdev)
{
    if (pdev.enviro.priv.wFirstPageOnly != 1)
        return false;
    const SHORT repeat = pdev.enviro.priv.WatermarkData.PageWMRepeat;
    // On page 0 a repeating watermark still goes out, as 0 >= 2 is false.
    return repeat != 0 ? pdev.wLogicalPage >= 2 : pdev.wLogicalPage != 1;
}

// FAT-style packed time: hour, minute, second (even), year since 1980, month, day.
DWORD packJobTime(const BYTE* in)
{
    // The input is a row of little-endian 16-bit words in SYSTEMTIME order; word 2, the day of the
    // week, is skipped.
    auto field = [&](int i) { return static_cast<DWORD>(ps::le16(in + 2 * i)); };
    const DWORD year = field(0), month = field(1), day = field(3), hour = field(4), minute = field(5), second = field(6);
    // From the low end: hour in bits 0 to 4, minute 5 to 10, second 11 to 15, year 16 to 22, month
    // 23 to 26, day 27 to 31. Clearing the second's lowest bit keeps it out of the minute's bit
    // 10, so second 45 becomes 44 and is stored as 22. The year wraps after 2107.
    return (hour & 0x1F) | (minute & 0x3F) << 5 | (second & 0x3E) << 10 | ((year - 1980) & 0x7F) << 16 |
           (month & 0x0F) << 23 | (day & 0x1F) << 27;
}

// Puts each field at its offset in TRACEMARKINFO as little-endian 16-bit words; bytes outside
// these fields stay as the caller left them.
void writeTraceMarkInfo(const PDEV& pdev, BYTE* out)
{
    using driverui::TRACEMARKINFO;
    const DrvPrivate& p = pdev.enviro.priv;
    for (size_t i = 0; i < std::size(p.MacAddress); ++i) {
        WCHAR c;
        // Copying through bytes needs no alignment of the source field.
        std::memcpy(&c, reinterpret_cast<const BYTE*>(p.MacAddress) + 2 * i, sizeof c);
        ps::put_le16(out + offsetof(TRACEMARKINFO, MacAddress) + 2 * i, c);
    }
    ps::put_le16(out + offsetof(TRACEMARKINFO, QROpen), p.QROpen);
    ps::put_le16(out + offsetof(TRACEMARKINFO, QRLocation), p.QRLocation);
    ps::put_le16(out + offsetof(TRACEMARKINFO, QRTrackContent), p.QRTrackContent);
    ps::put_le16(out + offsetof(TRACEMARKINFO, QRNotice), p.QRNotice);
}

// Demands the exact size, not a minimum, so a caller built with another record layout is refused
// instead of being half served.
bool exact(ULONG size, size_t wanted, const void* buffer) { return buffer && size == wanted; }

// Carries out a supported escape; the result as the caller gets it.
ULONG carryOut(PDEV* pdev, ULONG code, ULONG cjIn, const BYTE* in, ULONG cjOut, BYTE* out)
{
    DrvPrivate& priv = pdev->enviro.priv;
    switch (code) {
    case QUERYESCSUPPORT: {
        if (!in || cjIn < 2)
            return 0;
        const ULONG asked = ps::le16(in);
        // SETCOPYCOUNT is answered with the largest count, 999, where other supported codes get 1.
        return asked == SETCOPYCOUNT ? kMaxCopies : supported(asked) ? 1 : 0;
    }
    case SETCOPYCOUNT: {
        if (!in || cjIn < 4)
            return 0xFFFFFFFF;
        const ULONG v = ps::le32(in);
        // The clamped count is reported back and not stored here: 0 gives 1, 5 gives 5, 2000 gives
        // 999. Without an output buffer the call still succeeds.
        if (out && cjOut >= 4)
            ps::put_le32(out, v == 0 ? 1 : v < kMaxCopies ? v : kMaxCopies);
        return 1;
    }
    case PASSTHROUGH:
        // The bytes passed in are not read, and the answer is 1 whatever comes of this call.
        PM_SendBlankPage(pdev);
        return 1;
    case GETTECHNOLOGY: {
        static constexpr char kTechnology[] = "GDI Driver";
        std::memcpy(out, kTechnology, sizeof kTechnology);
        return 1;
    }
    case GETWATERMARKDATA:
        if (!exact(cjOut, kWatermarkSize, out))
            return 0;
        // Withholding clears just the first 16 bits and still returns 1, so the caller has to look
        // at that word before using the other 830 bytes, which keep their old content.
        if (watermarkWithheld(*pdev))
            ps::put_le16(out, 0);
        else
            std::memcpy(out, &priv.WatermarkData, kWatermarkSize);
        return 1;
    case STARTWATERMARK:
        // The same bit DOWATERMARK sets, but answered with 1 instead of 0.
        pdev->flPageState |= kWatermarkDrawing;
        return 1;
    case STOPWATERMARK:
        pdev->flPageState &= ~kWatermarkDrawing;
        return 1;
    case GETPAGENUMBER:
        if (!exact(cjOut, 4, out))
            return 0;
        // Sign-extended through SHORT: a stored 0xFFFF comes back as -1, not 65535.
        ps::put_le32(out, static_cast<uint32_t>(static_cast<int32_t>(static_cast<SHORT>(pdev->wLogicalPage))));
        return 1;
    case SETPAGENUMBER:
        if (!exact(cjIn, 4, in))
            return 0;
        // Four bytes come in but the low 16 bits are kept, so 65537 becomes page 1.
        pdev->wLogicalPage = ps::le16(in);
        return 1;
    case GETJOBQWORD:
        if (!exact(cjOut, 8, out))
            return 0;
        // The pointer goes out widened to 64 bits, the form SETJOBQWORD takes back.
        ps::put_le64(out, reinterpret_cast<uintptr_t>(pdev->pDisplayList));
        return 1;
    case GETORIENTATION:
        if (!exact(cjOut, 4, out))
            return 0;
        ps::put_le32(out, static_cast<uint32_t>(static_cast<int32_t>(pdev->enviro.dmPublic.dmOrientation)));
        return 1;
    case SETJOBQWORD:
        // Outside input never becomes a pointer: only a context this process has open is taken.
        return exact(cjIn, 8, in) && adoptDisplayList(pdev, ps::le64(in)) ? 1 : 0;
    case GETPAGEFLAG:
        if (!exact(cjOut, 4, out))
            return 0;
        ps::put_le32(out, (pdev->flPageState & kFirstLandscape) ? 1 : 0);
        return 1;
    case SETPAGEFLAG:
        if (!exact(cjIn, 4, in))
            return 0;
        // DrvPageSetup reads this flag for 2, 6 and 8 pages per sheet; nothing is recomputed here,
        // so a change shows at the next page set-up.
        if (ps::le32(in))
            pdev->flPageState |= kFirstLandscape;
        else
            pdev->flPageState &= ~kFirstLandscape;
        return 1;
    case GETTRACEMARKINFO:
        if (!exact(cjOut, kTraceMarkInfoSize, out))
            return 0;
        writeTraceMarkInfo(*pdev, out);
        return 1;
    case SETJOBDATA1:
    case SETJOBDATA2:
    case SETJOBDATA3: {
        if (!exact(cjIn, kJobDataSize, in))
            return 0;
        // The three blocks share one size and one check; a refused call leaves the earlier block
        // as it was.
        BYTE* target = code == SETJOBDATA1 ? pdev->JobData1 : code == SETJOBDATA2 ? pdev->JobData2 : pdev->JobData3;
        std::memcpy(target, in, kJobDataSize);
        return 1;
    }
    case SETJOBSTRING:
        if (in && cjIn) {
            // strnlen stops at cjIn, so the input needs no terminator. Clearing the field first
            // leaves a NUL after at most 255 characters, and the stored size counts it: "abc"
            // gives 4. Null or zero-length input keeps the old string and is still answered with
            // 1.
            const size_t n = std::min(strnlen(reinterpret_cast<const char*>(in), cjIn), kJobStringMax);
            std::memset(priv.szJobString, 0, sizeof priv.szJobString);
            std::memcpy(priv.szJobString, in, n);
            priv.wJobStringSize = static_cast<WORD>(n + 1);
        }
        return 1;
    case SETJOBTIME:
        // Shorter input leaves the old time in place and is still answered with 1.
        if (in && cjIn >= 16)
            priv.dwJobTime = packJobTime(in);
        return 1;
    case SETPRINTFORMAT:
        if (!in || cjIn < 4)
            return 0;
        // Any nonzero input is stored as 2, which GETPRINTFORMAT reports as 1; other stored values
        // read back as 0.
        priv.wPrnFileFormat = ps::le32(in) ? 2 : 1;
        return 1;
    case GETPRINTFORMAT:
        if (!exact(cjOut, 4, out))
            return 0;
        ps::put_le32(out, priv.wPrnFileFormat == 2 ? 1 : 0);
        return 1;
    case IGNORESTARTPAGE:
        // This code and the two below log their own step, since nameLine has no entry for them,
        // and return 0 even where they change state.
        logStep("IGNORESTARTPAGE");
        return 0;
    case ENDWATERMARK:
        logStep("ENDWATERMARK");
        pdev->flPageState &= ~kWatermarkDrawing;
        return 0;
    case DOWATERMARK:
        logStep("DOWATERMARK");
        pdev->flPageState |= kWatermarkDrawing;
        return 0;
    default:   // GETDEVICEUNITS, STARTPAGENOTIFY, 0x5007, 0x5008
        return 0;
    }
}

const char* nameLine(ULONG code)
{
    switch (code) {
    case QUERYESCSUPPORT: return "QUERYESCSUPPORT";
    case SETCOPYCOUNT: return "SETCOPYCOUNT";
    case PASSTHROUGH: return "PASSTHROUGH";
    case GETTECHNOLOGY: return "GETTECHNOLOGY";
    default: return nullptr;
    }
}

}  // namespace

ULONG Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    constexpr const char* kName = "DrvEscape";
    logEnter(kName);
    auto* pdev = pso ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    // This check must come before carryOut, which dereferences the device without testing it.
    if (!checkPdev(pdev, kName))
        return 0;
    if (!supported(iEsc)) {
        logLine(ps::to_utf16(ps::format("====Core==== Leaving DrvEscape due to Unsupported escape 0x%X\r\n", iEsc)));
        return 0;
    }
    if (const char* name = nameLine(iEsc))
        logStep(name);
    // The name with its NUL takes 11 bytes, and carryOut copies it without looking at the buffer
    // or its size.
    if (iEsc == GETTECHNOLOGY && (!pvOut || cjOut <= 10)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A null pointer is passed on with size 0, so the length tests in carryOut also cover missing
    // buffers.
    const ULONG result = carryOut(pdev, iEsc, pvIn ? cjIn : 0, static_cast<const BYTE*>(pvIn), pvOut ? cjOut : 0,
                                  static_cast<BYTE*>(pvOut));
    logLeave(kName);
    return result;
}

ULONG DrawEscape(SURFOBJ*, ULONG iEsc, CLIPOBJ*, RECTL*, ULONG cjIn, PVOID pvIn)
{
    logEnter("DrvDrawEscape");
    // Only a query about QUERYESCSUPPORT itself gets 1; a query about another code gets 0.
    const bool query = iEsc == QUERYESCSUPPORT && pvIn && cjIn >= 2 && ps::le16(pvIn) == QUERYESCSUPPORT;
    logLeave("DrvDrawEscape");
    return query ? 1 : 0;
}

}  // namespace driver
