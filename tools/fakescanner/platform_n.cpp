// The platform-N fake scanner: its script, its pages and the play of one connection.
#include "platform_n.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <thread>

#include "scanlink/platform_n_wire.h"

namespace fakescanner {
namespace {

namespace wire = scanlink::wire_n;

// Turns a rule script and page files into a fake device that answers framed requests over one
// link. Each play runs a single loop: Requests cuts whole requests from the incoming bytes,
// wordFor picks the status word the script wants, and the switch sends the reply. An image request
// hands control to streamPages, which sends the pages itself and looks in between for a stop,
// putting other requests aside so that the loop answers them afterwards in their order. Job
// settings, rule counts and the receive buffer are local to play, so a new connection starts
// afresh.
constexpr uint32_t kMaxPayload = 4096;  // requests carry at most a job-setting block
constexpr int kUnaskedPaceMs = 100;     // the manual-duplex status goes out about as often as the host asks

// The length field counts only the payload, so an empty one gives a bare header with length 0.
std::vector<uint8_t> message(uint16_t word, const std::vector<uint8_t>& payload = {})
{
    std::vector<uint8_t> bytes(wire::kHeaderSize + payload.size());
    wire::putHeader(bytes.data(), word, static_cast<uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.begin() + wire::kHeaderSize);
    return bytes;
}

// A status in the image exchange: always with its 20 following bytes, so that a reader of 32 bytes
// gets exactly one reply over TCP as over USB.
std::vector<uint8_t> imageStatus(uint16_t word, uint32_t cause = 0)
{
    // Only an abort fills the payload, with its cause as a little-endian number in the first four
    // bytes; for other words the cause is dropped and the bytes stay zero.
    std::vector<uint8_t> payload(wire::kImageHeaderSize, 0);
    if (word == wire::kWordAbort) ps::put_le32(payload.data(), cause);
    return message(word, payload);
}

struct Request {
    uint16_t opcode = 0;
    std::vector<uint8_t> payload;
};

// Whole requests out of USB transfers or TCP pieces.
class Requests {
public:
    explicit Requests(Link& link) : link_(link) {}

    std::optional<Request> next()
    {
        // Requests put aside by stopRequested come first, because the host sent them before
        // anything still unread on the link.
        if (!early_.empty()) {
            Request r = std::move(early_.front());
            early_.pop_front();
            return r;
        }
        return read();
    }

    // Takes what the host sent while the device streams; true once a stop request has come (or the
    // host has gone). Other requests wait for the play loop.
    bool stopRequested()
    {
        // The link is read only when something is pending, so a quiet host does not hold up the
        // stream; once something has come, read stays until the request is whole or fails.
        while (!gone_ && link_.pending(0)) {
            auto r = read();
            if (!r) break;
            // A stop is kept as a flag and not queued, so the play loop does not meet it again;
            // the flag lasts until clearStop.
            if (r->opcode == wire::kOpStop) stop_ = true;
            else early_.push_back(std::move(*r));
        }
        return stop_ || gone_;
    }
    bool gone() const { return gone_; }
    void clearStop() { stop_ = false; }

private:
    std::optional<Request> read()
    {
        // A wrong magic or an overlong payload ends the session just as a vanished host does,
        // since nothing else marks where the next request would start.
        if (!fill(wire::kHeaderSize) || ps::le32(buffer_.data()) != wire::kMagic) return fail();
        uint32_t length = ps::le32(buffer_.data() + wire::kHeaderLength);
        if (length > kMaxPayload || !fill(wire::kHeaderSize + length)) return fail();
        Request r{ps::le16(buffer_.data() + wire::kHeaderWord),
                  {buffer_.begin() + wire::kHeaderSize, buffer_.begin() + wire::kHeaderSize + length}};
        buffer_.erase(buffer_.begin(), buffer_.begin() + wire::kHeaderSize + length);
        return r;
    }
    bool fill(size_t size)
    {
        // The size is the total wanted in buffer_, not the amount to add: with the 12 header bytes
        // held and a payload of 4, fill(16) asks the link for 4 more.
        while (buffer_.size() < size) {
            auto bytes = link_.receive(size - buffer_.size());
            if (!bytes) return false;
            buffer_.insert(buffer_.end(), bytes->begin(), bytes->end());
        }
        return true;
    }
    std::nullopt_t fail()
    {
        // Nothing resets this, so after one failure stopRequested keeps returning true and
        // streaming ends.
        gone_ = true;
        return std::nullopt;
    }

    Link& link_;
    std::vector<uint8_t> buffer_;
    std::deque<Request> early_;
    bool stop_ = false;
    bool gone_ = false;
};

bool decimal(const std::string& text, uint64_t limit, uint64_t& out)
{
    // Digits only, so signs, spaces and hex are refused. Twelve digits fit 64 bits, which keeps
    // stoull from throwing.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoull(text);
    return out <= limit;
}

// "P5"/"P6" with maxval 255.
std::optional<PageN> loadPnm(const std::vector<uint8_t>& file, std::string& error)
{
    // Skips the two signature bytes, which loadPageN has checked before calling, along with a file
    // size of at least three.
    size_t at = 2;
    // Reads the next header number, first passing over any mix of white space and # comments,
    // which may stand before each of the three numbers.
    auto number = [&](uint32_t& out) {
        for (;;) {
            while (at < file.size() && std::isspace(file[at])) ++at;
            if (at < file.size() && file[at] == '#') {
                while (at < file.size() && file[at] != '\n') ++at;
                continue;
            }
            break;
        }
        // Reading stops once the value reaches 2^20 = 1048576, which the return below refuses, so
        // a long run of digits cannot overflow. Zero and a missing number are refused as well.
        uint64_t value = 0;
        size_t start = at;
        while (at < file.size() && std::isdigit(file[at]) && value < (1u << 20)) value = value * 10 + (file[at++] - '0');
        out = static_cast<uint32_t>(value);
        return at > start && value > 0 && value < (1u << 20);
    };
    PageN page;
    page.bytesPerPixel = file[1] == '6' ? 3 : 1;
    page.dataType = file[1] == '6' ? wire::kDataTypeRgb : wire::kDataTypeGrey;
    uint32_t maxval = 0;
    if (!number(page.width) || !number(page.height) || !number(maxval) || maxval != 255 || at >= file.size()) {
        error = "not a PNM page of maxval 255";
        return std::nullopt;
    }
    ++at;  // the one whitespace before the pixels
    // Both sides are below 2^20, so the product with 3 bytes a pixel stays under 2^42; widening
    // the first factor keeps it from being cut to 32 bits.
    uint64_t size = uint64_t(page.width) * page.height * page.bytesPerPixel;
    // The position is at most the file size here, so the subtraction cannot wrap. Bytes after the
    // pixels are ignored.
    if (file.size() - at < size) {
        error = "the PNM page is cut short";
        return std::nullopt;
    }
    page.bytes.assign(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + size));
    return page;
}

// The width and height of a JPEG file, from its first frame header.
bool jpegSize(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height)
{
    size_t at = 2;
    // Walks the segments after the two-byte start marker; the bound keeps the bytes read below, up
    // to at + 8, inside the file.
    while (at + 9 < file.size()) {
        if (file[at] != 0xFF) return false;
        uint8_t marker = file[at + 1];
        size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        // C0 to C2 are the baseline, extended and progressive frame headers. Height comes before
        // width, high byte first: 04 D8 is 4 * 256 + 216 = 1240.
        if (marker >= 0xC0 && marker <= 0xC2) {
            height = uint32_t(file[at + 5]) << 8 | file[at + 6];
            width = uint32_t(file[at + 7]) << 8 | file[at + 8];
            return width > 0 && height > 0;
        }
        // The length counts its own two bytes but not the marker's, so a segment at 2 with length
        // 16 is followed by one at 20.
        at += 2 + length;
    }
    return false;
}

}  // namespace

std::optional<ScriptN> parseScriptN(const std::string& text, std::string& error)
{
    ScriptN script;
    // The callback returns the fault text for a bad line and nullptr for a good one.
    bool read = readScriptLines(text, error, [&](const std::vector<std::string>& words) -> const char* {
        const std::string& verb = words[0];
        uint64_t a = 0, b = 0, c = 0;
        if (verb == "status") {
            // Numbers are decimal here, opcode and word included. Leaving out TIMES keeps c at 0,
            // which stands for no limit; a written 0 is refused.
            if (words.size() < 3 || words.size() > 4 || !decimal(words[1], 0xFFFF, a) || !decimal(words[2], 0xFFFF, b) ||
                (words.size() == 4 && (!decimal(words[3], 1u << 30, c) || c == 0)))
                return "status OPCODE WORD [TIMES]";
            script.statuses.push_back({uint16_t(a), uint16_t(b), c});
        } else if (verb == "notready") {
            if (words.size() != 2 || !decimal(words[1], 100000, a)) return "notready N";
            script.notReady = uint32_t(a);
        } else if (verb == "abort-band" || verb == "abort-reply") {
            // Pages count from 1, as in streamPages, so page 0 would match nothing. A second rule
            // for the same page replaces the first.
            if (words.size() != 3 || !decimal(words[1], 100000, a) || a == 0 || !decimal(words[2], 0xFFFFFFFF, b))
                return "abort-band|abort-reply PAGE CAUSE";
            (verb == "abort-band" ? script.abortBand : script.abortReply)[uint32_t(a)] = uint32_t(b);
        } else if (verb == "manual-duplex") {
            if (words.size() != 3 || !decimal(words[1], 100000, a) || a == 0 || !decimal(words[2], 100000, b))
                return "manual-duplex AFTER_PAGE ROUNDS";
            script.duplexAfter = uint32_t(a);
            script.duplexRounds = uint32_t(b);
        } else if (verb == "end-in-wait" || verb == "silent" || verb == "close") {
            if (words.size() != 1) return "takes no argument";
            (verb == "end-in-wait" ? script.endInWait : verb == "silent" ? script.silent : script.close) = true;
        } else {
            return "unknown rule";
        }
        return nullptr;
    });
    if (!read) return std::nullopt;
    return script;
}

std::optional<PageN> loadPageN(const std::filesystem::path& file, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // A file that did not open leaves the stream failed without end of file, which is what this
    // catches.
    if (!in && !in.eof()) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    if (file.extension() == ".jpg" || file.extension() == ".jpeg") {
        PageN page;
        page.dataType = wire::kDataTypeJpeg;
        // Only the size is taken out of the JPEG; the whole file becomes the page's bytes, and
        // bytesPerPixel stays at its default of 3.
        if (!jpegSize(bytes, page.width, page.height)) {
            error = file.string() + ": no JPEG frame header";
            return std::nullopt;
        }
        page.bytes = std::move(bytes);
        return page;
    }
    if (bytes.size() < 3 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) {
        error = file.string() + ": neither P5, P6 nor .jpg";
        return std::nullopt;
    }
    auto page = loadPnm(bytes, error);
    // loadPnm does not know the file name, so it is put in front of the fault here.
    if (!page) error = file.string() + ": " + error;
    return page;
}

void PlatformN::play(Link& link)
{
    Requests requests(link);
    // The device's own job settings, until the host sends its own.
    std::vector<uint8_t> job(wire::kJobSettingSize, 0);
    ps::put_le16(&job[wire::kJobRight], 8500);
    ps::put_le16(&job[wire::kJobBottom], 11690);
    // One count per rule, at the same index as in script_.statuses.
    std::vector<uint64_t> used(script_.statuses.size(), 0);
    auto wordFor = [&](uint16_t opcode) -> uint16_t {
        for (size_t i = 0; i < script_.statuses.size(); ++i) {
            const auto& rule = script_.statuses[i];
            // The first rule that matches and is not used up wins. With "status 5 7 2" before
            // "status 5 9", requests of opcode 5 get 7, 7 and then 9 from there on.
            if (rule.opcode != opcode || (rule.times != 0 && used[i] >= rule.times)) continue;
            ++used[i];
            return rule.word;
        }
        return wire::kWordOk;
    };
    auto pace = [] { std::this_thread::sleep_for(std::chrono::milliseconds(kUnaskedPaceMs)); };

    // The pages after an image request, until the end, a stop or an abort. false when the host went.
    auto streamPages = [&]() -> bool {
        const uint32_t count = static_cast<uint32_t>(pages_.size());
        // Answers a stop with the scan-end status, unless the host is gone. The callers then
        // return !gone(), so a stop leaves the connection open for more requests while a lost host
        // ends play.
        auto stopped = [&] {
            if (!requests.stopRequested()) return false;
            if (!requests.gone()) link.send(imageStatus(wire::kWordScanEnd));
            return true;
        };
        for (uint32_t p = 1; p <= count; ++p) {
            const PageN& page = pages_[p - 1];
            // Takes the place of the page and of its not-ready replies; returning here also drops
            // the pages after it.
            if (auto abort = script_.abortReply.find(p); abort != script_.abortReply.end())
                return link.send(imageStatus(wire::kWordAbort, abort->second));
            for (uint32_t i = 0; i < script_.notReady; ++i)
                if (!link.send(imageStatus(wire::kWordNotReady))) return false;
            // dataType_ changes only the type written in the header; the page's own type still
            // decides how its bytes are cut.
            const uint8_t type = dataType_.value_or(page.dataType);
            const bool jpeg = page.dataType == wire::kDataTypeJpeg;
            const size_t rowBytes = size_t(page.width) * page.bytesPerPixel;
            // A JPEG has no rows to cut at, so it uses the size that rows_ rows would have at
            // three bytes a pixel. The floor of 1 prevents a division by zero below. A grey page
            // 100 wide and 300 high with rows_ 128 has 30000 bytes and bands of 12800, so three
            // bands, the last of 4400 bytes or 44 rows.
            const size_t bandBytes = std::max<size_t>(1, size_t(rows_) * (jpeg ? size_t(page.width) * 3 : rowBytes));
            const size_t bands = std::max<size_t>(1, (page.bytes.size() + bandBytes - 1) / bandBytes);
            for (size_t b = 0; b <= bands; ++b) {
                // A page of one band still ends with "One Page Image Data End!", carrying nothing.
                if (b == bands && bands > 1) break;
                const size_t from = std::min(b * bandBytes, page.bytes.size());
                const size_t to = b == bands ? from : std::min(from + bandBytes, page.bytes.size());
                // With three bands the words are page start, OK, page end. With one band, step 0
                // is the page start and the extra step 1, where from equals to, is the page end.
                const bool last = b + 1 == bands ? bands > 1 : b == bands;
                const uint16_t word = b == 0 ? wire::kWordPageStart : last ? wire::kWordPageEnd : wire::kWordOk;
                std::vector<uint8_t> header(wire::kImageHeaderSize, 0);
                header[wire::kImageDataType] = type;
                header[wire::kImageBytesPerPixelPerColor] = 1;
                // Progress over the whole job in integer steps: the first of three bands on page 2
                // of 2 gives (100 + 25) / 2 = 62.
                header[wire::kImagePercent] = static_cast<uint8_t>(((p - 1) * 100 + (b + 1) * 100 / (bands + 1)) / count);
                const uint32_t firstRow = jpeg ? 0 : static_cast<uint32_t>(from / std::max<size_t>(rowBytes, 1));
                const uint32_t rows = jpeg ? 0 : static_cast<uint32_t>((to - from) / std::max<size_t>(rowBytes, 1));
                ps::put_le32(&header[wire::kImageRowNumber], firstRow);
                ps::put_le32(&header[wire::kImageNumberOfRows], rows);
                ps::put_le32(&header[wire::kImagePixelsPerRow], page.width);
                ps::put_le32(&header[wire::kImagePixelsPerRowPadded], page.width);
                std::vector<uint8_t> reply = message(word, header);
                // message set the length to the image header alone. The band follows in a send of
                // its own, yet belongs to this reply, so the field is raised to cover both.
                ps::put_le32(&reply[wire::kHeaderLength], static_cast<uint32_t>(wire::kImageHeaderSize + (to - from)));
                if (!link.send(reply)) return false;
                std::vector<uint8_t> band(page.bytes.begin() + static_cast<ptrdiff_t>(from), page.bytes.begin() + static_cast<ptrdiff_t>(to));
                auto abort = script_.abortBand.find(p);
                // Only a page's first band is split, and only when each half gets at least one
                // byte.
                if (b == 0 && abort != script_.abortBand.end() && band.size() >= 2) {
                    // The abort message goes among the band's bytes, as a transfer of its own.
                    const size_t half = band.size() / 2;
                    std::vector<uint8_t> first(band.begin(), band.begin() + static_cast<ptrdiff_t>(half));
                    std::vector<uint8_t> second(band.begin() + static_cast<ptrdiff_t>(half), band.end());
                    if (!link.send(first) || !link.send(imageStatus(wire::kWordAbort, abort->second)) || !link.send(second))
                        return false;
                    return true;  // the device has given up the job
                }
                if (!band.empty() && !link.send(band)) return false;
                // Checked after each band, so a stop takes effect between bands and does not cut
                // one short.
                if (stopped()) return !requests.gone();
            }
            if (script_.duplexAfter == p) {
                // The user turns the pages over: the device says so until the turn is done.
                if (!link.send(imageStatus(wire::kWordManualDuplexStart))) return false;
                // The start status goes out once more than duplexRounds: 2 rounds give three of
                // them and three pauses, about 300 ms, before the end status.
                for (uint32_t r = 0; r < script_.duplexRounds; ++r) {
                    pace();
                    if (stopped()) return !requests.gone();
                    if (!link.send(imageStatus(wire::kWordManualDuplexStart))) return false;
                }
                pace();
                // Ends the job in place of the turn's end, so pages after this one are not sent.
                if (script_.endInWait) return link.send(imageStatus(wire::kWordScanEnd));
                if (!link.send(imageStatus(wire::kWordManualDuplexEnd))) return false;
            }
        }
        // With no pages loaded, this status is the whole answer.
        return link.send(imageStatus(wire::kWordScanEnd));
    };

    for (;;) {
        auto request = requests.next();
        if (!request) return;
        // Requests are still read and dropped, so the host can go on sending while it gets no
        // answer.
        if (script_.silent) continue;
        const uint16_t opcode = request->opcode;
        if (opcode == wire::kOpStop) {
            requests.clearStop();
            continue;  // no reply of its own; nothing streams now
        }
        // Asked once per request, since a call may use up one of a rule's times.
        const uint16_t word = wordFor(opcode);
        bool ok = true;
        switch (opcode) {
        case wire::kOpLock:
        case wire::kOpScanBegin: ok = link.send(message(word)); break;
        case wire::kOpUnlock:
        case wire::kOpScanEnd:
            // The payload depends on the scripted word: an abort carries a block of zeros, other
            // words carry nothing.
            ok = word == wire::kWordAbort ? link.send(message(word, std::vector<uint8_t>(wire::kAbortPayloadSize, 0)))
                                          : link.send(message(word));
            break;
        case wire::kOpGetJobSetting: ok = link.send(message(word, job)); break;
        case wire::kOpSetJobSetting:
            // Settings of another size leave the old ones in place, but the reply is the same.
            if (request->payload.size() == wire::kJobSettingSize) job = request->payload;
            ok = link.send(message(word));
            break;
        case wire::kOpPaperDetected: ok = link.send(message(word, {job[wire::kJobSource], 0, 0, 0})); break;
        case wire::kOpRequestImage:
            if (script_.close) return;
            // Drops a stop left over from an earlier stream, which would otherwise end this one
            // after its first band.
            requests.clearStop();
            ok = word != wire::kWordOk ? link.send(imageStatus(word)) : streamPages();
            break;
        default: ok = link.send(message(wire::kWordNotSupported)); break;
        }
        if (!ok) return;
    }
}

}  // namespace fakescanner
