// The L_RGB texts: the job ticket, the status table and the stream parsers.
#include "platform_l/lrgb_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "debug_print.h"
#include "platform_l/scanner_l.h"
#include "scanlink/platform_l_rgb_wire.h"

namespace scanlink::lrgb {
namespace {

namespace wire = scanlink::wire_l_rgb;
using namespace scanlink::reply_l;

// The header of a page block and a block token are short: their parts are looked for this far only,
// so that a damaged stream is never searched from end to end at every block.
constexpr size_t kHeaderWindow = 512;
// How far past a token FindBlock_L_RGB looks for the end of its count.
constexpr size_t kNumberWindow = 32;
constexpr size_t kTokenReach = 10;  // a token starts before this position

// Far above both kMaxBlockBytes and INT32_MAX, so a count cut down to this cap is still recognised
// as too large by the callers.
constexpr int64_t kNumberCap = int64_t(1) << 53;

// The decimal number at the start of the text as the C library reads one: blanks, a sign, digits.
// Kept below kNumberCap, so that no sum or product of two of them can overflow.
int64_t number(std::string_view text)
{
    // Text without digits gives 0, and reading stops at the first other character, so " -12X"
    // gives -12.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // The value is capped after every digit, so the next step is at most ten times the cap plus 9,
    // which fits in 64 bits however many digits follow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), kNumberCap);
    return negative ? -value : value;
}

// A reversed or overlong range gives an empty view, which `number` reads as 0, where substr could
// throw or take the wrong characters.
std::string_view between(std::string_view text, size_t from, size_t to)
{
    return from <= to && to <= text.size() ? text.substr(from, to - from) : std::string_view{};
}

// A token before kTokenReach: its position, or npos.
size_t tokenAt(std::string_view text, std::string_view token)
{
    // Only as much text is searched as a token starting at position 9 would cover: 15 characters
    // for a token of 6. The comparison also turns a failed search into npos.
    const size_t at = text.substr(0, kTokenReach - 1 + token.size()).find(token);
    return at < kTokenReach ? at : std::string_view::npos;
}

}  // namespace

// Collects the members in order and joins them with line breaks only. Each member carries its own
// comma except the last, so a new one has to go before "blankpagesuppress". The media size is
// inserted as it stands and must not be null.
std::string jobTicket(const TicketValues& v)
{
    char composition[64], resolution[160];
    std::snprintf(composition, sizeof composition, "\"imageComposition\": \"%s\",", v.grey ? "GRAY8BIT" : "RGB24BIT");
    std::snprintf(resolution, sizeof resolution,
                  "\"resolution\": {    \"value\":    {        \"xres\": %d,        \"yres\": %d    }},", v.resolution,
                  v.resolution);
    std::string media = std::string("\"mediaSize\": \"") + v.mediaSize + "\",";
    std::vector<std::string> members = {
        "\"shortcutId\": \"NextAvailable\",", "\"name\": \"\",", "\"fileFormat\": \"PXM\",", composition,
        "\"compression\": 4,", resolution, "\"contentType\": 1,", "\"darkness\": 5,"};
    // A flatbed ticket has no ScanDuplex member at all. Source 3 asks for two sides, and any other
    // source except 0 for one.
    if (v.source != 0) members.push_back(v.source == 3 ? "\"ScanDuplex\": \"longedge\"," : "\"ScanDuplex\": \"simplex\",");
    members.push_back(v.source == 0 ? "\"scanSource\": 7," : "\"scanSource\": 0,");
    members.push_back("\"documentSource\": 0,");
    members.push_back(media);
    for (const char* m : {"\"orientation\": 0,", "\"scanPreview\": false,", "\"offsetX\": 0,", "\"offsetY\": 0,",
                          "\"contrast\": 0,", "\"backgroundRemoval\": 0,", "\"mirrorImage\": 0,", "\"negativeImage\": false,",
                          "\"sharpness\": 3,", "\"colorBalanceBlue\": 0,", "\"colorBalanceGreen\": 0,", "\"colorBalanceRed\": 0,",
                          "\"colorDropoutBlue\": 0,", "\"colorDropoutGreen\": 0,", "\"colorDropoutRed\": 0,",
                          "\"colorDropoutThreshold\": 128,", "\"colorTemperature\": 0,", "\"edgetoedge\": true,",
                          "\"blankpagesuppress\": 0"})
        members.push_back(m);
    std::string text = "{";
    for (const auto& m : members) text += "\n    " + m;
    return text + "\n}\n";
}

// Matches both edges against small ranges, as computed windows differ by a few units. A window of
// 9921 by 14031 falls in the first entry and gives "A4". The entries sharing an x range are told
// apart by y alone.
const char* mediaSizeOf(int32_t endX, int32_t endY, bool hasA3)
{
    struct Size {
        const char* name;
        int32_t x0, x1, y0, y1;
    };
    static constexpr Size kSizes[] = {
        {"A4", 9920, 9930, 14020, 14040},      {"A5", 6990, 7010, 9920, 9940},
        {"A6", 4950, 4980, 6980, 7010},        {"A3", 14000, 14032, 19840, 19848},
        {"B5", 8590, 8610, 12130, 12150},      {"Letter", 10190, 10210, 13190, 13210},
        {"Legal", 10190, 10210, 16810, 16830}, {"Folio", 10190, 10210, 15580, 15600},
    };
    for (const auto& s : kSizes)
        if (endX >= s.x0 && endX <= s.x1 && endY >= s.y0 && endY <= s.y1) return s.name;
    // Reached by windows of no listed size; only this fallback looks at hasA3, the table's own A3
    // entry does not.
    return hasA3 ? "A3" : "A4";
}

int32_t statusReply(std::string_view text, bool feeder, int32_t pages, const char** why)
{
    // The keys in kRules are compared with this lower-cased copy, so they have to be written in
    // lower case, and with no blank after the colon.
    std::string lower(text.substr(0, text.find('\0')));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    struct Rule {
        const char* key;
        bool feederOnly;
        int32_t code;
        bool cancelWhenPages;  // 12 once pages have been scanned
    };
    static constexpr Rule kRules[] = {
        {"\"adfcoveropen\":true", true, ScanStatus_Error_FeedCoverOpen, false},
        {"\"jampresent\":true", true, ScanStatus_Error_Jam, false},
        {"\"adfpaperloaded\":false", true, ScanStatus_Error_FeedNoDoc, true},
        {"\"busy\":true", false, ScanStatus_Error_MFPBusy, true},
        {"\"flatbedcoveropen\":true", false, ScanStatus_Error_MFPBusy, false},
        {"\"ready\":false", false, ScanStatus_Error_MFPBusy, true},
    };
    // The order of the rules is their priority, as the first match returns. For a feeder job, text
    // with both "adfpaperloaded" false and "busy" true gives ScanStatus_Error_FeedNoDoc before the
    // first page and ScanStatus_Error_MFPCancle after it. A flatbed job skips the first three
    // rules.
    for (const auto& r : kRules) {
        if ((r.feederOnly && !feeder) || lower.find(r.key) == std::string::npos) continue;
        if (why) *why = r.key;
        return r.cancelWhenPages && pages > 0 ? int32_t(ScanStatus_Error_MFPCancle) : r.code;
    }
    if (why) *why = nullptr;
    return ScanStatus_OK;
}

std::string_view textView(const uint8_t* data, size_t size)
{
    // With a size of 0 the data pointer is not read. The returned view owns nothing and is valid
    // only as long as the caller's buffer.
    const void* zero = size ? std::memchr(data, 0, size) : nullptr;
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
    return {reinterpret_cast<const char*>(data), length};
}

// Reads the header part by part, each search starting from the one before: byte count,
// resolutions, width and height, depth. A missing part returns NotFound, so the caller can try
// again with a longer view, though fields read so far may already be filled.
PageBlock isFindLinfo(std::string_view text, size_t from)
{
    PageBlock out;
    const size_t k1 = from <= text.size() ? text.find(wire::kBlock, from) : std::string_view::npos;
    if (k1 == std::string_view::npos) {
        // A token cut by the end of the view may still complete.
        out.searched = std::max(from, text.size() >= 5 ? text.size() - 5 : size_t(0));
        return out;
    }
    // Points at the token itself and not behind it, so a repeated call finds the same block again
    // once more of its header has arrived.
    out.searched = k1;
    // Cut at the end only, so positions in `head` are also positions in `text`.
    const std::string_view head = text.substr(0, std::min(text.size(), k1 + kHeaderWindow));
    const size_t k2 = head.find("BYTES", k1);
    if (k2 == std::string_view::npos) return out;
    const int64_t n = number(between(head, k1 + 6, k2));
    DebugPrintA("BLOCKBYTES = %lld\r\n", static_cast<long long>(n));
    const size_t k3 = head.find("X ", k1);
    const size_t k4 = k3 == std::string_view::npos ? k3 : head.find("Y ", k3);
    if (k4 == std::string_view::npos) return out;
    out.resX = static_cast<int32_t>(std::clamp<int64_t>(number(between(head, k3 + 2, k4)), INT32_MIN, INT32_MAX));
    const size_t k5 = head.find('\n', k4);
    if (k5 == std::string_view::npos) return out;
    out.resY = static_cast<int32_t>(std::clamp<int64_t>(number(between(head, k4 + 2, k5)), INT32_MIN, INT32_MAX));
    DebugPrintA("DPI X = %d, DPI Y = %d", out.resX, out.resY);
    const size_t k6 = head.find(' ', k5);
    if (k6 == std::string_view::npos) return out;
    const int64_t width = number(between(head, k5 + 1, k6));
    DebugPrintA("nReportWidth = %lld\r\n", static_cast<long long>(width));
    const size_t k7 = head.find('\n', k6);
    if (k7 == std::string_view::npos) return out;
    const int64_t height = number(between(head, k6 + 1, k7));
    DebugPrintA("nReportHeight = %lld\r\n", static_cast<long long>(height));
    if (n <= 0 || width <= 0 || height <= 0) return out;
    const size_t k8 = head.find(wire::kDepth, k7 - 1);
    if (k8 == std::string_view::npos) return out;
    const size_t dataStart = k8 + 5;
    // The count n starts 6 positions after "BYTES" and includes the rest of the header. With k2 =
    // 10 and dataStart = 60 the header takes 44, so n = 1000 leaves 956 pixel bytes.
    const int64_t headerLength = int64_t(dataStart) - int64_t(k2 + 6);
    const int64_t bytes = n - headerLength;
    // The negative case is tested first, because the cast to unsigned would turn it into a huge
    // number. Width and height must fit the 32-bit fields they are stored in.
    if (bytes < 0 || uint64_t(bytes) > kMaxBlockBytes || width > INT32_MAX || height > INT32_MAX) {
        DebugPrintA("isFindLinfo: block of %lld bytes, header of %lld, page %lld x %lld", static_cast<long long>(n),
                    static_cast<long long>(headerLength), static_cast<long long>(width), static_cast<long long>(height));
        out.result = PageBlock::Damaged;
        return out;
    }
    out.result = PageBlock::Found;
    out.blockBytes = uint64_t(bytes);
    out.dataStart = dataStart;
    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    DebugPrintA("isFindLinfo() = TRUE: nBlockBytes = %d, nBlockDataPos = %d\r\n", static_cast<int>(bytes), static_cast<int>(dataStart));
    return out;
}

// Tokens that carry a byte count are tried before the plain words, and the first match decides.
// When nothing matches, the kind stays None.
Token FindBlock_L_RGB(std::string_view text)
{
    Token out;
    // Returns true when the count settles the result, as Data or as Damaged. False means no kBytes
    // was found within the window; `out` is then untouched and the next token is tried.
    auto dataBlock = [&](size_t numberAt) {
        // The position is limited to the text's length because substr throws beyond it; a token at
        // the very end gives an empty window.
        const std::string_view window = text.substr(std::min(numberAt, text.size()), kNumberWindow);
        const size_t bytes = window.find(wire::kBytes);
        if (bytes == std::string_view::npos) return false;
        const int64_t n = number(window.substr(0, bytes));
        if (n < 0 || uint64_t(n) > kMaxBlockBytes) {
            DebugPrintA("FindBlock_L_RGB: a block of %lld bytes", static_cast<long long>(n));
            out.kind = Token::Damaged;
            return true;
        }
        out.kind = Token::Data;
        out.blockBytes = uint64_t(n);
        // `bytes` counts from the window, so numberAt is added back: a number at 6 with kBytes
        // found 4 further on puts the data at 16.
        out.dataStart = numberAt + bytes + 6;
        return true;
    };
    if (size_t at = tokenAt(text, wire::kBlock); at != std::string_view::npos) {
        DebugPrintA("%.*s", static_cast<int>(std::min<size_t>(20, text.size() - at)), text.data() + at);
        if (dataBlock(at + 6)) return out;
    }
    if (size_t at = tokenAt(text, wire::kLock); at != std::string_view::npos && dataBlock(at + 5)) return out;
    if (tokenAt(text, wire::kNewFile) != std::string_view::npos) out.kind = Token::NewFile;
    else if (tokenAt(text, wire::kJobCancel) != std::string_view::npos) out.kind = Token::JobCancel;
    else if (tokenAt(text, wire::kJobDone) != std::string_view::npos) out.kind = Token::JobDone;
    return out;
}

}  // namespace scanlink::lrgb
