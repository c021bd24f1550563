// The fake L_RGB USB scanner: its script and the play of one connection.
#include "platform_l_rgb.h"

#include <algorithm>
#include <cstdlib>

#include "scanlink/platform_l_rgb_wire.h"

namespace fakescanner {
namespace {

namespace wire = scanlink::wire_l_rgb;

// The header's length has 32 bits, so next() refuses anything above 64 KiB before waiting for it
// or buffering it.
constexpr size_t kMaxRequest = 1 << 16;
constexpr size_t kBlockBytes = 32768;  // pixel bytes of one block

struct RequestLRgb {
    uint16_t message = 0;
    std::string payload;
};

// Whole requests out of the host's transfers: a header, then the payload it announces.
class RequestsLRgb {
public:
    explicit RequestsLRgb(Link& link) : link_(link) {}

    // Cuts one request off the front of the buffer. A lost host, a wrong magic and an oversized
    // length all give nullopt, which ends the connection in play() and stops the job while one is
    // streaming.
    std::optional<RequestLRgb> next()
    {
        if (!fill(wire::kHeaderSize) || ps::le16(buffer_.data()) != wire::kMagic) return std::nullopt;
        const uint32_t length = ps::le32(buffer_.data() + wire::kHeaderLength);
        if (length > kMaxRequest || !fill(wire::kHeaderSize + length)) return std::nullopt;
        RequestLRgb r{ps::le16(buffer_.data() + wire::kHeaderMessage),
                      {buffer_.begin() + wire::kHeaderSize, buffer_.begin() + wire::kHeaderSize + length}};
        buffer_.erase(buffer_.begin(), buffer_.begin() + wire::kHeaderSize + length);
        return r;
    }
    // Bytes already buffered count too, since they no longer wait on the link.
    bool waiting() { return !buffer_.empty() || link_.pending(0); }

private:
    // Reads until the buffer holds `size` bytes in total, joining a request that arrives in
    // several pieces.
    bool fill(size_t size)
    {
        while (buffer_.size() < size) {
            auto bytes = link_.receive(size - buffer_.size());
            if (!bytes) return false;
            buffer_.insert(buffer_.end(), bytes->begin(), bytes->end());
        }
        return true;
    }

    Link& link_;
    std::vector<uint8_t> buffer_;
};

std::vector<uint8_t> header(uint16_t message, uint32_t length, uint16_t last)
{
    std::vector<uint8_t> bytes(wire::kHeaderSize);
    wire::putHeader(bytes.data(), message, length, last);
    return bytes;
}

// The number after `key` in the ticket, or `fallback`.
int ticketNumber(const std::string& ticket, const std::string& key, int fallback)
{
    // The key is matched literally, with its quotes, colon and space, so a ticket spaced
    // differently yields the fallback. The first match counts, and atoi gives 0 if no number
    // follows it.
    const size_t at = ticket.find(key);
    return at == std::string::npos ? fallback : std::atoi(ticket.c_str() + at + key.size());
}

// The page in the job's bytes per pixel (grey is the mean of the three colours).
std::vector<uint8_t> pixels(const PageN& page, uint32_t bpp)
{
    // Depths are 1 or 3. A page that already fits is copied whole; otherwise colour is averaged to
    // grey or a grey value is repeated three times, and the size in pixels stays the page's own.
    if (page.bytesPerPixel == bpp) return page.bytes;
    std::vector<uint8_t> out(size_t(page.width) * page.height * bpp);
    for (size_t i = 0; i < size_t(page.width) * page.height; ++i)
        for (uint32_t c = 0; c < bpp; ++c)
            out[i * bpp + c] = bpp == 1 ? static_cast<uint8_t>((page.bytes[i * 3] + page.bytes[i * 3 + 1] + page.bytes[i * 3 + 2]) / 3)
                                        : page.bytes[i];
    return out;
}

// The image stream as it goes out: bytes are gathered and sent in payloads of `chunk` bytes, each
// behind its header, so that blocks and tokens straddle payloads.
class Payloads {
public:
    // The chunk must be at least 1: with 0 the loop in add() would never end.
    Payloads(Link& link, uint32_t chunk) : link_(link), chunk_(chunk) {}
    bool add(const std::string& text) { return add(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
    bool add(const uint8_t* bytes, size_t size)
    {
        pending_.insert(pending_.end(), bytes, bytes + size);
        // Only full payloads leave here. With a chunk of 1000, adding 2500 bytes sends two
        // payloads and keeps 500 for the next add() or for end().
        while (pending_.size() >= chunk_)
            if (!send(chunk_)) return false;
        return true;
    }
    bool end()
    {
        // The remainder goes as one shorter payload. It is skipped when empty, so that the only
        // header of length 0 is the closing one with the end mark.
        if (!pending_.empty() && !send(pending_.size())) return false;
        return link_.send(header(wire::kMsgImageData, 0, wire::kStreamEnd));
    }
    // Called after every payload: true stops the stream (the host asked for it).
    std::function<bool()> stopAsked;
    // Set once and never cleared. It is not a failure: add() still returns true, and the caller
    // must look at this flag to stop feeding pages.
    bool stopped = false;

private:
    // `size` must not exceed what is pending. Header and bytes are separate sends, and the bytes
    // are dropped from the buffer only after both went out.
    bool send(size_t size)
    {
        if (!link_.send(header(wire::kMsgImageData, static_cast<uint32_t>(size), 0))) return false;
        if (!link_.send({pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(size)})) return false;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(size));
        // Once stopped, stopAsked is not called again, since each call may take another request
        // off the link.
        if (!stopped && stopAsked && stopAsked()) stopped = true;
        return true;
    }

    Link& link_;
    uint32_t chunk_;
    std::vector<uint8_t> pending_;
};

}  // namespace

std::optional<ScriptLRgb> parseScriptLRgb(const std::string& text, std::string& error)
{
    ScriptLRgb script;
    bool read = readScriptLines(text, error, [&](const std::vector<std::string>& words) -> const char* {
        if (words[0] == "status") {
            if (words.size() < 3 || words.size() > 4) return "status KEY VALUE [TIMES]";
            uint64_t times = 0;
            // Without a fourth word times stays 0, which play() treats as "every time"; a written
            // 0 is therefore refused. The check on *end catches trailing text such as "3x".
            if (words.size() == 4) {
                char* end = nullptr;
                times = std::strtoull(words[3].c_str(), &end, 10);
                if (*end || times == 0) return "status KEY VALUE [TIMES]";
            }
            script.statuses.push_back({words[1], words[2], times});
        } else if (words[0] == "cancel") {
            char* end = nullptr;
            const unsigned long page = words.size() == 2 ? std::strtoul(words[1].c_str(), &end, 10) : 0;
            // The word count is tested first because `end` is still null when strtoul was not
            // called, and *end must not be read then.
            if (words.size() != 2 || *end || page == 0 || page > 100000) return "cancel PAGE";
            script.cancelAt = static_cast<uint32_t>(page);
        } else if (words[0] == "lock" && words.size() == 1) {
            script.lock = true;
        } else {
            return "unknown rule";
        }
        return nullptr;
    });
    if (!read) return std::nullopt;
    return script;
}

// Hello and status are answered with JSON text; a start-scan request gets its answer and then the
// whole image stream. The loop ends when no further request can be read or a send fails. Rule
// counts live in this call, so a new connection starts the script afresh.
void PlatformLRgb::play(Link& link)
{
    RequestsLRgb requests(link);
    std::vector<uint64_t> used(script_.statuses.size(), 0);
    auto answer = [&](uint16_t message, const std::string& text) {
        std::vector<uint8_t> bytes = header(message, static_cast<uint32_t>(text.size()), 0);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return link.send(bytes);
    };
    auto statusText = [&]() {
        // The normal state is an idle device with paper loaded; the script's rules are laid over
        // it for each query.
        std::vector<std::pair<std::string, std::string>> members = {
            {"ready", "true"},        {"busy", "false"},         {"adfPaperLoaded", "true"},
            {"jamPresent", "false"},  {"adfCoverOpen", "false"}, {"flatbedCoverOpen", "false"}};
        // All rules with uses left apply to a query, not just the first, and each spends one use.
        // Of two rules for one key the later wins. After "status busy true 2" two queries report
        // busy, the third doesn't.
        for (size_t i = 0; i < script_.statuses.size(); ++i) {
            const auto& rule = script_.statuses[i];
            if (rule.times != 0 && used[i] >= rule.times) continue;
            ++used[i];
            auto m = std::find_if(members.begin(), members.end(), [&](const auto& p) { return p.first == rule.key; });
            // A key outside the normal set is added as a new member.
            if (m != members.end()) m->second = rule.value;
            else members.emplace_back(rule.key, rule.value);
        }
        std::string text = "{";
        // Values go in without quotes, so that true and false are JSON literals; a string value
        // must bring its own quotes. The comma is left out only while the text is still the lone
        // "{".
        for (const auto& [key, value] : members) text += (text.size() > 1 ? "," : "") + ("\"" + key + "\":" + value);
        return text + "}";
    };

    // The job after the ticket: every page, then the end. false when the host went.
    auto stream = [&](const std::string& ticket) -> bool {
        // Any ticket without this exact quoted word is treated as colour, three bytes a pixel.
        const uint32_t bpp = ticket.find("\"GRAY8BIT\"") != std::string::npos ? 1 : 3;
        const int res = ticketNumber(ticket, "\"xres\": ", 0);
        // Source 0 means the feeder and sends all pages. A ticket naming no source falls back to
        // 7, which like any other value sends the first page only.
        const bool feeder = ticketNumber(ticket, "\"scanSource\": ", 7) == 0;
        const size_t count = feeder ? pages_.size() : std::min<size_t>(pages_.size(), 1);
        Payloads out(link, chunk_);
        // Runs after each payload and must not block, hence the waiting() test. A request that
        // can't be read counts as a stop; one other than stop is consumed without an answer.
        out.stopAsked = [&] {
            if (!requests.waiting()) return false;
            auto r = requests.next();
            return !r || r->message == wire::kMsgStop;
        };
        const uint8_t lead[wire::kStreamLead] = {0, 0};
        if (!out.add(lead, sizeof lead)) return false;
        for (size_t p = 0; p < count && !out.stopped; ++p) {
            if (p > 0) {
                // The separator is brought to a fixed size with zero bytes and goes between pages
                // only, never before the first.
                std::string separator(wire::kNewFile);
                separator.resize(wire::kNewFileSize, '\0');
                if (!out.add(separator)) return false;
            }
            const std::vector<uint8_t> bytes = pixels(pages_[p], bpp);
            // At 300 dpi a page of 200 by 100 gives "X 300 Y 300", "200 100" and "255", each with
            // a newline, 24 bytes together. The size is the page's own, while the resolution comes
            // from the ticket.
            const std::string head = "X " + std::to_string(res) + " Y " + std::to_string(res) + "\n" +
                                     std::to_string(pages_[p].width) + " " + std::to_string(pages_[p].height) + "\n255\n";
            // A colour page of 200 by 100 has 60000 bytes and goes as blocks of 32768 and 27232
            // pixel bytes. A stop ends the loop between blocks, so a block once announced is
            // completed.
            for (size_t at = 0; at < bytes.size() && !out.stopped; at += kBlockBytes) {
                const size_t n = std::min(kBlockBytes, bytes.size() - at);
                const bool first = at == 0;
                // The lock rule changes the token of every block after a page's first; the first
                // keeps the normal token.
                const std::string token = first || !script_.lock ? wire::kBlock : wire::kLock;
                // The count in a page's first block includes the head, which travels inside it:
                // 32768 pixel bytes and a 24-byte head are announced as 32792. Counting pixels
                // alone would make the host lose its place in the stream.
                if (!out.add(token + std::to_string(first ? n + head.size() : n) + " BYTES\n" + (first ? head : "")) ||
                    !out.add(bytes.data() + at, n))
                    return false;
                // Fires after the page's first block, even if more of the page is left; the end
                // mark still follows the cancel text.
                if (first && script_.cancelAt == p + 1) {
                    // The panel's cancel: the device stops the job and says so in its stream.
                    return out.add(wire::kJobCancel) && out.end();
                }
            }
        }
        // A stopped job comes here too, so the host gets the rest of the pending bytes and the end
        // mark.
        return out.end();
    };

    for (;;) {
        auto request = requests.next();
        if (!request) return;
        bool ok = true;
        switch (request->message) {
        case wire::kMsgHello: ok = answer(wire::kMsgHello, "{\"product\": \"fake L_RGB scanner\"}"); break;
        case wire::kMsgStatus: ok = answer(wire::kMsgStatus, statusText()); break;
        case wire::kMsgStartScan:
            // The answer goes before the stream, and if it can't be sent no page is started. The
            // request's payload is the ticket.
            ok = answer(wire::kMsgStartScan, "{\"status\": \"starting scan\"}") && stream(request->payload);
            break;
        case wire::kMsgStop: break;  // no job streams now: nothing to stop, no answer
        // Other messages are answered under their own number with an empty payload.
        default: ok = answer(request->message, ""); break;
        }
        if (!ok) return;
    }
}

}  // namespace fakescanner
