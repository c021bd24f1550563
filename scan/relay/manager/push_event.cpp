// The push-scan event's two arrival forms and its decoding tables.
#include "push_event.h"

#include <string>

#include "base/debug.h"
#include "base/format.h"

namespace scanrelay {

using common::relay::EventData;

namespace {

// Characters stand for bytes 0x00..0xFF: "0" (U+0030) .. U+012F.
constexpr char16_t kFirstCharacter = u'0';
constexpr char16_t kLastCharacter = static_cast<char16_t>(u'0' + 0xFF);

// Lets both loaders fill the record by position. This relies on EventData being consecutive bytes
// in arrival order with the header first; a field moved or padded there would shift what
// DecodePushEvent reads.
BYTE* bytesOf(EventData& event) { return reinterpret_cast<BYTE*>(&event); }

// One table row. Code 0, for example, is 9921 by 14031 units, that is 8.27 by 11.69 inches or A4.
struct PaperSize {
    int code;
    int width, height;  // 1/1200 inch
};

// Codes 18, 24 and 25 exist only on Lumo A3 (below); 2 turns upright there.
constexpr PaperSize kPaperSizes[] = {
    {0, 9921, 14031},  {1, 6992, 9921},    {2, 9921, 6992},    {3, 8598, 12142},   {4, 10205, 14031},
    {5, 10200, 13200}, {6, 4252, 2598},    {7, 10200, 16800},  {8, 10200, 15590},  {9, 8315, 11811},
    {10, 4961, 6992},  {13, 14031, 19842}, {14, 12756, 18426}, {15, 9212, 12756},  {16, 12756, 9212},
    {20, 6047, 8598},  {21, 6616, 10204},  {22, 13180, 20408}, {23, 12140, 17196},
};
constexpr PaperSize kLumoA3PaperSizes[] = {
    {2, 6992, 9921}, {18, 9921, 14031}, {24, 8598, 12142}, {25, 10200, 13200},
};
// The fallback size for unknown codes, equal to the entry for code 4.
constexpr int kFullWidth = 10205, kFullHeight = 14031;

// The event byte is an index into one of these tables. They hold the same values but differ from
// index 2 on: index 2 means 300 here and 200 on platform N, index 4 means 200 here and 600 there.
constexpr int kResolutions[] = {75, 150, 300, 600, 200};
constexpr int kPlatformNResolutions[] = {75, 150, 200, 300, 600};

void paperSize(BYTE code, bool lumoA3, PushJob& job)
{
    // The Lumo A3 table goes first so that its code 2 hides the common one; codes it lacks still
    // reach the common table.
    if (lumoA3)
        for (const auto& p : kLumoA3PaperSizes)
            if (p.code == code) {
                job.width = p.width;
                job.height = p.height;
                return;
            }
    for (const auto& p : kPaperSizes)
        if (p.code == code) {
            job.width = p.width;
            job.height = p.height;
            return;
        }
    OutputDebugStringW(u"scan size error, default full");
    job.width = kFullWidth;
    job.height = kFullHeight;
}

// Never fails the decoding: unknown codes become PDF. Code 3 depends on the ambit flag, and
// without it codes 3 and 4 both give OFD.
PageFileType saveType(BYTE code, bool ambit)
{
    switch (code) {
    case 0: return PageFileType::Tiff;
    case 1: return PageFileType::Jpeg;
    case 2: return PageFileType::Pdf;
    case 3: return ambit ? PageFileType::Bmp : PageFileType::Ofd;
    case 4: return PageFileType::Ofd;
    case 5: return PageFileType::Png;
    default:
        OutputDebugStringW(u"save type error, save default PDF");
        return PageFileType::Pdf;
    }
}

}  // namespace

// The length counts the header byte, which the characters don't carry, so a length of 8 means an
// argument of 7 characters.
size_t CommandLineEventLength(const RelayFlags& flags)
{
    if (flags.platformC || flags.lumoA3) {
        OutputDebugStringW(u"nCmdLine = CMD_LINE_C");
        return common::relay::EVENTLEN_C;
    }
    return common::relay::EVENTLEN;
}

size_t StillImageEventLength(const RelayFlags& flags)
{
    return flags.platformC || flags.lumoA3 || flags.platformN ? common::relay::EVENTLEN_C
                                                               : common::relay::EVENTLEN;
}

bool EventFromCharacters(std::u16string_view characters, const RelayFlags& flags, EventData& event)
{
    // Starting from a fresh record keeps a refused argument from leaving bytes of an earlier event
    // behind.
    event = EventData{};
    size_t length = CommandLineEventLength(flags);
    bool usable = characters.size() == length - 1;
    for (char16_t c : characters)
        if (c < kFirstCharacter || c > kLastCharacter) usable = false;
    if (!usable) {
        OutputDebugStringW(u"CMD line error");
        return false;
    }
    BYTE* bytes = bytesOf(event);
    // The characters don't include the header, so it is supplied here; without it DecodePushEvent
    // would refuse the record.
    bytes[0] = common::relay::kEventHeader;
    // Character 0 lands in byte 1. For example "5" (U+0035) gives 5 and U+012F gives 0xFF; the
    // range check above keeps the subtraction within one byte.
    for (size_t i = 1; i < length; ++i) bytes[i] = static_cast<BYTE>(characters[i - 1] - kFirstCharacter);
    std::u16string line;
    for (size_t i = 0; i < length; ++i) line += ps::format(u"%x ", bytes[i]);
    OutputDebugStringW(line.c_str());
    return true;
}

bool EventFromStillImage(const BYTE* data, size_t count, const RelayFlags& flags, EventData& event)
{
    event = EventData{};
    OutputDebugStringW(ps::format(u"CBDATA value %d", static_cast<int>(count)).c_str());
    size_t length = StillImageEventLength(flags);
    // The length must match exactly, so the copy below can't run past the data. The header comes
    // with the data in this form and is judged only by DecodePushEvent.
    if (!data || count != length) {
        OutputDebugStringW(u"CMD line error");
        return false;
    }
    BYTE* bytes = bytesOf(event);
    std::u16string line = u"Scan Manager get a event. Event data:\n";
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = data[i];
        line += ps::format(u"%02x ", data[i]);
    }
    OutputDebugStringW(line.c_str());
    return true;
}

// A wrong header, resolution or colour mode stops the decoding and leaves job partly filled, so
// failure must be read before job. Paper size, save type and source replace unknown codes instead.
DecodedEvent DecodePushEvent(const EventData& event, const RelayFlags& flags)
{
    DecodedEvent result;
    PushJob& job = result.job;
    if (event.header != common::relay::kEventHeader) {
        OutputDebugStringW(u"Push CMD Head error!");
        result.failure = DecodeFailure::Header;
        return result;
    }
    // Both tables must keep the same number of entries: only then does the choice stay an array
    // whose size can be taken below.
    const auto& resolutions = flags.platformN ? kPlatformNResolutions : kResolutions;
    if (event.resolution >= std::size(resolutions)) {
        OutputDebugStringW(u"Scan Resolution error");
        result.failure = DecodeFailure::Resolution;
        return result;
    }
    job.resolution = resolutions[event.resolution];
    if (event.colourMode > 2) {
        OutputDebugStringW(u"color error");
        result.failure = DecodeFailure::ColourMode;
        return result;
    }
    job.colourMode = event.colourMode;
    paperSize(event.paperSize, flags.lumoA3, job);
    // Has to come before the platform C branch, which replaces the type with PDF in mode 1.
    job.saveType = saveType(event.saveType, flags.ambit);

    BYTE multiPage = event.multiPage;
    // Platform C takes source and page mode from the platform-mode byte alone; the event's source
    // and multi-page bytes are ignored.
    if (flags.platformC) {
        switch (event.platformMode) {
        case 0: job.multiPageMode = 0; job.source = 8; break;
        case 1:
            job.multiPageMode = 1;
            job.source = 4;
            job.saveType = PageFileType::Pdf;
            break;
        default: job.multiPageMode = 0; job.source = 0; break;
        }
    } else {
        if (flags.platformN) {
            job.source = event.source;
        } else if (event.source <= 3) {
            job.source = event.source;
        } else if (event.source == 5) {
            // Source 5 is handed on as source 3 with several pages.
            job.source = 3;
            multiPage = 1;
        } else {
            OutputDebugStringW(u"ScanSource error, default flatbed");
            job.source = 0;
        }
        // Any nonzero source byte means several pages; the multi-page byte decides only for source
        // 0.
        if (event.source != 0 || multiPage == 1) {
            OutputDebugStringW(u"multi scan mode");
            job.multiPageMode = 1;
        } else {
            OutputDebugStringW(u"single scan mode");
            job.multiPageMode = 0;
        }
    }
    job.backSide = flags.lumoA3 && event.platformMode == 1 ? 1 : 0;
    // Multiplying before dividing keeps the precision: 9921 at 300 dpi gives 2976300 / 1200 = 2480
    // pixels, the fraction dropped.
    job.pixelsWide = job.width * job.resolution / 1200;
    job.pixelsHigh = job.height * job.resolution / 1200;
    if (flags.qt4410 && job.source == 2) job.multiPageMode = 1;
    // Computed last because platform C may have changed the save type above.
    job.document = job.saveType == PageFileType::Pdf || job.saveType == PageFileType::Ofd;
    return result;
}

}  // namespace scanrelay
