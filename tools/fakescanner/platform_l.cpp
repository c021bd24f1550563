// The platform-L fake USB scanner: its script and the play of one connection.
#include "platform_l.h"

#include <algorithm>

#include "scanlink/platform_l_wire.h"

namespace fakescanner {
namespace {

namespace wire = scanlink::wire_l;

struct RequestL {
    uint16_t message = 0;
    std::vector<uint8_t> payload;
};

// Whole requests out of the host's transfers: a header, then the job setting it announces.
class RequestsL {
public:
    explicit RequestsL(Link& link) : link_(link) {}

    // Gives nullopt when the host is gone, the magic is wrong or the announced length exceeds a
    // job setting; play() ends the connection on each of these.
    std::optional<RequestL> next()
    {
        if (!fill(wire::kHeaderSize) || ps::le16(buffer_.data()) != wire::kMagic) return std::nullopt;
        const uint16_t length = ps::le16(buffer_.data() + wire::kHeaderLength);
        // The length is checked before waiting for the payload, so an oversized announcement never
        // makes the fake wait for those bytes.
        if (length > wire::kJobSettingSize || !fill(wire::kHeaderSize + length)) return std::nullopt;
        RequestL r{ps::le16(buffer_.data() + wire::kHeaderMessage),
                   {buffer_.begin() + wire::kHeaderSize, buffer_.begin() + wire::kHeaderSize + length}};
        buffer_.erase(buffer_.begin(), buffer_.begin() + wire::kHeaderSize + length);
        return r;
    }
    // Whether the host has sent something while the device streams.
    bool waiting() { return !buffer_.empty() || link_.pending(0); }

private:
    // `size` is the total the buffer must hold, not an amount to add; that is why next() passes
    // header plus length the second time.
    bool fill(size_t size)
    {
        while (buffer_.size() < size) {
            auto bytes = link_.receive(size - buffer_.size());
            if (!bytes) return false;
            buffer_.insert(buffer_.end(), bytes->begin(), bytes->end());
        }
        return true;
    }

    // Held by reference, so the link must outlive this reader.
    Link& link_;
    std::vector<uint8_t> buffer_;
};

std::vector<uint8_t> header(uint16_t message, uint16_t length, uint16_t word)
{
    std::vector<uint8_t> bytes(wire::kHeaderSize);
    wire::putHeader(bytes.data(), message, length, word);
    return bytes;
}

// The announced length covers the two code bytes plus `dataBytes`, but only the code is appended:
// the caller must send the data next. event(kEventData, 512) announces 514 and returns the header
// and two bytes. The sum must fit 16 bits, so dataBytes can be 65533 at most.
std::vector<uint8_t> event(uint16_t code, uint16_t dataBytes = 0)
{
    std::vector<uint8_t> bytes = header(wire::kMsgData, static_cast<uint16_t>(2 + dataBytes), 0);
    bytes.push_back(static_cast<uint8_t>(code));
    bytes.push_back(static_cast<uint8_t>(code >> 8));
    return bytes;
}

// Base 0 also takes a leading 0 as octal, so "010" is 8. Negative text wraps to a value above the
// limits used here and is refused.
bool decimalOrHex(const std::string& text, uint64_t limit, uint64_t& out)
{
    if (text.empty() || text.size() > 12) return false;
    size_t used = 0;
    try {
        out = std::stoull(text, &used, 0);
    } catch (...) {
        return false;
    }
    return used == text.size() && out <= limit;
}

// The page cut or padded (white) at its top-left to w × h, in the job's bytes per pixel; the back of a
// sheet turned by 180 degrees, as the feeder reads it.
std::vector<uint8_t> devicePage(const PageN& page, uint32_t w, uint32_t h, uint32_t bpp, bool back)
{
    // Filling with 0xFF first makes the padding white; the loops below touch only the area that
    // page and job share. The size_t cast keeps the product out of 32-bit arithmetic.
    std::vector<uint8_t> out(size_t(w) * h * bpp, 0xFF);
    for (uint32_t y = 0; y < std::min(h, page.height); ++y)
        for (uint32_t x = 0; x < std::min(w, page.width); ++x) {
            // Source and target rows have different widths: in a page 3 wide going to a job 5
            // wide, pixel x 1 of row 2 is read at index 7 and written at index 11.
            const uint8_t* from = &page.bytes[(size_t(y) * page.width + x) * page.bytesPerPixel];
            uint8_t* to = &out[(size_t(y) * w + x) * bpp];
            for (uint32_t c = 0; c < bpp; ++c) {
                // Equal depths copy each channel, colour to grey takes the mean (30, 60, 90 gives
                // 60), and grey to colour repeats the one value in all three channels.
                if (page.bytesPerPixel == bpp) to[c] = from[c];
                else if (bpp == 1) to[c] = static_cast<uint8_t>((from[0] + from[1] + from[2]) / 3);
                else to[c] = from[0];
            }
        }
    if (back) {
        // Reversing the pixel order turns the page by 180 degrees. Whole pixels are swapped, so
        // the channel order inside each stays. With 6 pixels the pairs are 0-5, 1-4 and 2-3; a
        // middle pixel stays put. Padding turns too, ending up at the top and left.
        for (size_t a = 0, b = out.size() / bpp; a + 1 < b; ++a, --b)
            std::swap_ranges(&out[a * bpp], &out[a * bpp] + bpp, &out[(b - 1) * bpp]);
    }
    return out;
}

}  // namespace

std::optional<ScriptL> parseScriptL(const std::string& text, std::string& error)
{
    ScriptL script;
    bool read = readScriptLines(text, error, [&](const std::vector<std::string>& words) -> const char* {
        uint64_t a = 0, b = 0, c = 0;
        if (words[0] == "status") {
            // TIMES may be left out, which keeps c at 0, the "every time" value; a written 0 is
            // refused.
            if (words.size() < 3 || words.size() > 4 || !decimalOrHex(words[1], 0xFFFF, a) || !decimalOrHex(words[2], 0xFFFF, b) ||
                (words.size() == 4 && (!decimalOrHex(words[3], 1u << 30, c) || c == 0)))
                return "status MESSAGE WORD [TIMES]";
            script.statuses.push_back({uint16_t(a), uint16_t(b), c});
        } else if (words[0] == "wrong-reply") {
            if (words.size() != 3 || !decimalOrHex(words[1], 0xFFFF, a) || !decimalOrHex(words[2], 0xFFFF, b))
                return "wrong-reply MESSAGE OTHER";
            // A later rule for the same message replaces the earlier one, whereas status rules are
            // all kept and tried in order.
            script.wrong[uint16_t(a)] = uint16_t(b);
        } else if (words[0] == "jam") {
            // Pages count from 1, leaving 0 in jamAt to mean no jam.
            if (words.size() != 2 || !decimalOrHex(words[1], 100000, a) || a == 0) return "jam PAGE";
            script.jamAt = uint32_t(a);
        } else {
            return "unknown rule";
        }
        return nullptr;
    });
    if (!read) return std::nullopt;
    return script;
}

// Answers requests one at a time until the reader gives nullopt or a send fails. A start-scan
// request runs the whole job inside stream(), which reads the host's requests itself in the
// meantime through the same RequestsL, so no buffered byte is lost between the two.
void PlatformL::play(Link& link)
{
    RequestsL requests(link);
    // The last full job setting is kept here for the connection, so a start-scan without one runs
    // the job set before.
    std::vector<uint8_t> job(wire::kJobSettingSize, 0);
    std::vector<uint64_t> used(script_.statuses.size(), 0);
    // The first matching rule with uses left decides and loses one use; once all are spent the
    // normal word returns. With "status M W 2", the first two replies to M carry W and the third
    // the fallback.
    auto wordFor = [&](uint16_t message, uint16_t fallback) -> uint16_t {
        for (size_t i = 0; i < script_.statuses.size(); ++i) {
            const auto& rule = script_.statuses[i];
            if (rule.message != message || (rule.times != 0 && used[i] >= rule.times)) continue;
            ++used[i];
            return rule.word;
        }
        return fallback;
    };
    auto reply = [&](uint16_t message, uint16_t word, std::vector<uint8_t> payload = {}) {
        auto wrong = script_.wrong.find(message);
        // Only the message number is swapped by a wrong-reply rule; word and payload stay those of
        // the real request.
        std::vector<uint8_t> bytes = header(wrong != script_.wrong.end() ? wrong->second : message,
                                            static_cast<uint16_t>(payload.size()), word);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return link.send(bytes);
    };

    // The job after the start-scan message: every page, then the end. false when the host went.
    auto stream = [&]() -> bool {
        const uint32_t w = ps::le32(&job[wire::kJobWidth]), h = ps::le32(&job[wire::kJobHeight]);
        const uint32_t bpp = job[wire::kJobMode] == wire::kModeColour ? 3 : 1;
        const bool feeder = job[wire::kJobSource] == wire::kSourceFeeder;
        const bool twoSided = job[wire::kJobDuplex] == wire::kDuplexTwoSided;
        const size_t count = feeder ? pages_.size() : std::min<size_t>(pages_.size(), 1);
        // A job above 1 GiB is cancelled before any page buffer is made: 20000 by 20000 in colour
        // is 1.2 billion bytes and is refused, in grey 400 million and goes ahead.
        if (uint64_t(w) * h * bpp > (1ull << 30)) return link.send(event(wire::kEventCancelled));
        for (size_t p = 0; p < count; ++p) {
            // In a two-sided job the pages alternate front and back, so the second, fourth and so
            // on are backs.
            const bool back = twoSided && p % 2 == 1;
            if (!link.send(event(back ? wire::kEventBackPageStart : wire::kEventPageStart))) return false;
            const std::vector<uint8_t> bytes = devicePage(pages_[p], w, h, bpp, back);
            // chunk_ must be at least 1 or this loop never advances, and at most 65533 so the
            // event's length fits. A page of 10000 bytes with chunk 4096 goes as 4096, 4096 and
            // 1808.
            for (size_t at = 0; at < bytes.size(); at += chunk_) {
                const size_t n = std::min<size_t>(chunk_, bytes.size() - at);
                if (!link.send(event(wire::kEventData, static_cast<uint16_t>(n)))) return false;
                if (!link.send({bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + n)}))
                    return false;
                // next() would block on a silent host, so it is called only when something has
                // arrived. A request other than cancel is read here and gets no reply.
                if (requests.waiting()) {
                    // The host's cancel: the device stops and says so.
                    auto r = requests.next();
                    if (!r) return false;
                    if (r->message == wire::kMsgCancel) return link.send(event(wire::kEventCancelled));
                }
            }
            // The jam comes after all of the page's data and ends the job: neither a page end nor
            // a job end follows. "jam 2" fires at p 1.
            if (script_.jamAt == p + 1) return link.send(event(wire::kEventJam));
            if (!link.send(event(wire::kEventPageEnd))) return false;
        }
        return link.send(event(wire::kEventJobEnd));
    };

    for (;;) {
        auto request = requests.next();
        if (!request) return;
        bool ok = true;
        switch (request->message) {
        case wire::kMsgRelease: ok = reply(wire::kMsgRelease, wordFor(wire::kMsgRelease, wire::kWordReleased)); break;
        case wire::kMsgFeederStatus:
            ok = reply(wire::kMsgFeederStatus, wordFor(wire::kMsgFeederStatus, wire::kWordPaperPresent));
            break;
        case wire::kMsgJobSetting:
            // A payload of another size leaves the kept job alone, yet the reply is the same.
            if (request->payload.size() == wire::kJobSettingSize) job = request->payload;
            ok = reply(wire::kMsgJobSetting, wordFor(wire::kMsgJobSetting, wire::kWordReleased));
            break;
        case wire::kMsgStartScan:
            if (request->payload.size() == wire::kJobSettingSize) job = request->payload;
            // The reply, with a single zero byte as payload, must go out before the first event.
            // The pages follow whatever word the script put in it.
            ok = reply(wire::kMsgStartScan, wordFor(wire::kMsgStartScan, wire::kWordReleased), {0}) && stream();
            break;
        case wire::kMsgCancel: break;  // no job streams now: nothing to stop, no reply
        // An unknown message gets 0xFFFF without asking the status rules, though a wrong-reply
        // rule still applies.
        default: ok = reply(request->message, 0xFFFF); break;
        }
        if (!ok) return;
    }
}

}  // namespace fakescanner
