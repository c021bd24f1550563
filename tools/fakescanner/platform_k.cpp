// The platform-K fake USB scanner: its script and the play of one connection.
#include "platform_k.h"

#include <algorithm>

#include "scanlink/platform_k_wire.h"

namespace fakescanner {
namespace {

namespace wire = scanlink::wire_k;

// Each granted lock carries this same ID; later tasks are answered without looking for it.
constexpr const char* kLockId = "LOCKID0001";

// Base 0 lets the prefix choose the notation: "31" and "0x1F" both give 31, and "010" gives 8. A
// "-1" wraps to a huge value and fails the limit. `out` may have been written even when the result
// is false.
bool number(const std::string& text, uint64_t limit, uint64_t& out)
{
    if (text.empty() || text.size() > 12) return false;
    size_t used = 0;
    try {
        out = std::stoull(text, &used, 0);
    } catch (...) {
        return false;
    }
    // stoull stops at the first character it can't use, so "12x" gives used 2 against size 3 and
    // is refused.
    return used == text.size() && out <= limit;
}

std::vector<uint8_t> textBytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::optional<ScriptK> parseScriptK(const std::string& text, std::string& error)
{
    ScriptK script;
    // The lambda judges one line: nullptr accepts it, any other result is the fault text. It reads
    // words[0] unchecked, so it must be called with at least one word.
    bool read = readScriptLines(text, error, [&](const std::vector<std::string>& words) -> const char* {
        uint64_t a = 0, b = 0, c = 0;
        if (words[0] == "status") {
            // A written TIMES of 0 is refused because 0 in the rule means "every time"; leaving
            // TIMES out keeps c at 0 and gives just that.
            if (words.size() < 3 || words.size() > 4 || !number(words[1], 255, a) || !number(words[2], 255, b) ||
                (words.size() == 4 && (!number(words[3], 1u << 30, c) || c == 0)))
                return "status MSG CODE [TIMES]";
            script.statuses.push_back({uint32_t(a), uint8_t(b), c});
        } else if (words.size() == 1 && words[0] == "busy") {
            script.busy = true;
        } else if (words[0] == "waking") {
            if (words.size() != 2 || !number(words[1], 1000, a)) return "waking COUNT";
            // An optional keeps "waking 0" apart from a script without the rule; badTag below
            // relies on the same distinction.
            script.waking = uint32_t(a);
        } else if (words[0] == "noimage") {
            if (words.size() != 2 || !number(words[1], 100000, a)) return "noimage N";
            script.noImage = uint32_t(a);
        } else if (words.size() == 1 && words[0] == "empty") {
            script.empty = true;
        } else if (words[0] == "tag") {
            if (words.size() != 2 || !number(words[1], 0xFFFFFFFF, a)) return "tag BAD";
            script.badTag = uint32_t(a);
        } else {
            return "unknown rule";
        }
        return nullptr;
    });
    if (!read) return std::nullopt;
    return script;
}

// Serves one connection until a receive or send fails. Text tasks on pair 1 are answered at once;
// on pair 2 a header is looked up, its payload is read if the host sends one, and the reply goes
// out. The progress counters are locals, so each call plays the script from its start.
void PlatformK::play(Link& link)
{
    std::vector<uint64_t> used(script_.statuses.size(), 0);
    // Until a config of at least 105 bytes says otherwise the source counts as the flatbed, so one
    // page at most is handed out. `stopped` holds for the rest of the connection.
    bool wakingSent = false, stopped = false, flatbed = true;
    uint32_t noImageLeft = script_.noImage;
    size_t nextPage = 0;
    const PageN* page = nullptr;
    size_t offset = 0;

    // The scripted status code of a message's reply, or 0.
    auto scripted = [&](uint32_t message) -> uint8_t {
        // The first matching rule with uses left wins, and the call spends one use, so call this
        // once per reply. With "status 3 7 2" then "status 3 9", message 3 gets 7, 7, then 9 from
        // there on.
        for (size_t i = 0; i < script_.statuses.size(); ++i) {
            const auto& rule = script_.statuses[i];
            if (rule.message != message || (rule.times != 0 && used[i] >= rule.times)) continue;
            ++used[i];
            return rule.code;
        }
        return 0;
    };
    auto block = [&](uint8_t code) {
        auto s = wire::statusBlock(code);
        // The tag is the first four bytes of the block, low byte first; the rest of the block
        // stays as built.
        if (script_.badTag) ps::put_le32(&s[0], *script_.badTag);
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    auto status = [&](uint8_t code) { return link.sendOn(wire::kPair2In, block(code)); };
    // Reply data then its status block; a scripted failure sends the status block alone.
    auto dataReply = [&](uint32_t message, std::vector<uint8_t> data, bool together) {
        if (uint8_t code = scripted(message); code != 0) return status(code);
        // `together` puts data and status block in one transfer; otherwise they are two, and the
        // status is not tried once the data failed to go.
        if (together) {
            auto s = block(0);
            data.insert(data.end(), s.begin(), s.end());
            return link.sendOn(wire::kPair2In, data);
        }
        return link.sendOn(wire::kPair2In, data) && status(0);
    };
    // The payload a header announces, out of the host's following transfers.
    auto payload = [&](uint32_t length) -> std::optional<std::vector<uint8_t>> {
        std::vector<uint8_t> bytes;
        // Asks for just the bytes still missing, so a payload split over transfers is joined. A
        // length of 0 returns an empty payload without waiting.
        while (bytes.size() < length) {
            auto t = link.receiveFrom(length - bytes.size());
            if (!t) return std::nullopt;
            bytes.insert(bytes.end(), t->bytes.begin(), t->bytes.end());
        }
        return bytes;
    };

    for (;;) {
        auto transfer = link.receiveFrom(SIZE_MAX);
        if (!transfer) return;
        bool ok = true;
        if (transfer->endpoint == wire::kPair1Out) {
            const std::string task(transfer->bytes.begin(), transfer->bytes.end());
            std::string reply;
            if (task.find("<resourcelock>") != std::string::npos) {
                // Busy outranks waking, and is repeated for every lock task. Waking is given once;
                // the next lock task then succeeds.
                if (script_.busy) {
                    reply = "<reply><status>busy</status></reply>";
                } else if (script_.waking && !wakingSent) {
                    wakingSent = true;
                    reply = "<reply><status>waking</status><wakingcount>" + std::to_string(*script_.waking) +
                            "</wakingcount></reply>";
                } else {
                    reply = std::string("<reply><status>success</status><lockid>") + kLockId + "</lockid></reply>";
                }
            } else {
                reply = "<reply><status>success</status></reply>";
            }
            ok = link.sendOn(wire::kPair1In, textBytes(reply));
            if (!ok) return;
            continue;
        }
        const auto& h = transfer->bytes;
        // A transfer that is not exactly one header starting "CMD" and a zero byte is dropped
        // without a reply, and the loop waits for the next.
        if (h.size() != wire::kHeaderSize || h[0] != 'C' || h[1] != 'M' || h[2] != 'D' || h[3] != 0) continue;
        const wire::MessageInfo* m = wire::messageOfOpcode(h[wire::kHeaderOpcode], h[wire::kHeaderDirection]);
        const uint32_t length = ps::be32(&h[wire::kHeaderLength]);
        if (!m) {
            ok = status(5);
        } else if (m->direction == wire::kDirectionOut) {
            // The cap bounds what is gathered, whatever length the header announces.
            auto bytes = payload(std::min<uint32_t>(length, 4096));
            if (!bytes) return;
            // Byte 104 picks the source, 5 being the flatbed; a payload too short to hold it
            // leaves the choice as it was. This happens before the scripted status is looked up,
            // so a scripted failure still changes the source.
            if (m->number == wire::kMsgSetConfig && bytes->size() > 104) flatbed = (*bytes)[104] == 5;
            if (m->number == wire::kMsgScanRequestStop) stopped = true;
            ok = status(scripted(m->number));
        } else {
            switch (m->number) {
            case wire::kMsgInquiry: {
                std::vector<uint8_t> data(length, 0);
                // The reply is as long as the host asked for, so the kind is written only if that
                // length reaches its position.
                if (data.size() > wire::kInquiryKind) data[wire::kInquiryKind] = options_.kind;
                ok = dataReply(m->number, data, false);
                break;
            }
            case wire::kMsgPaperDetected:
                ok = dataReply(m->number, {static_cast<uint8_t>(script_.empty ? 0 : 1)}, true);
                break;
            case wire::kMsgGetConfig: {
                std::vector<uint8_t> data(wire::kConfigSize);
                // The pattern repeats after 251 bytes: byte 250 holds 250, byte 251 holds 0 and
                // byte 256 holds 5.
                for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
                ok = dataReply(m->number, data, false);
                break;
            }
            case wire::kMsgScanBegin: {
                std::vector<uint8_t> data(8);
                ps::put_be32(&data[0], options_.chunk);
                ps::put_be32(&data[4], 14032);
                // Rewinds to the first page, even if the reply turns out to be a scripted failure.
                // The noimage count is not refilled.
                nextPage = 0;
                ok = dataReply(m->number, data, true);
                break;
            }
            case wire::kMsgRequestHeader: {
                const size_t count = flatbed ? std::min<size_t>(pages_.size(), 1) : pages_.size();
                // The order matters: a scripted code uses up neither a page nor a "no image" turn,
                // and the end is reported before any such turn. With "noimage 2" and one page, the
                // host gets no image twice, then the page header, then the end of output.
                if (uint8_t code = scripted(m->number); code != 0) ok = status(code);
                else if (stopped || nextPage >= count) ok = status(wire::kDevEndOfOutput);
                else if (noImageLeft > 0) --noImageLeft, ok = status(wire::kDevNoImage);
                else {
                    // The pointer stays good because pages_ doesn't change during play. Image
                    // requests read from this page, starting at offset 0, until the next header
                    // replaces it.
                    page = &pages_[nextPage++];
                    offset = 0;
                    std::vector<uint8_t> data(wire::kImageHeaderSize, 0);
                    ps::put_be32(&data[wire::kImageSizeAt], static_cast<uint32_t>(page->bytes.size()));
                    ps::put_be32(&data[wire::kImageWidthAt], page->width);
                    ps::put_be32(&data[wire::kImageHeightAt], page->height);
                    // Sent without dataReply, since scripted() was already asked above and a
                    // second call would spend another use of the rule.
                    ok = link.sendOn(wire::kPair2In, data) && status(0);
                }
                break;
            }
            case wire::kMsgRequestImage: {
                std::vector<uint8_t> data;
                if (page) {
                    // Never runs past the page: with 10000 bytes and requests of 4096, the replies
                    // hold 4096, 4096, 1808 and then 0 bytes. The inner min keeps the subtraction
                    // from wrapping below zero.
                    const size_t n = std::min<size_t>(length, page->bytes.size() - std::min(offset, page->bytes.size()));
                    data.assign(page->bytes.begin() + static_cast<ptrdiff_t>(offset),
                                page->bytes.begin() + static_cast<ptrdiff_t>(offset + n));
                    offset += n;
                }
                // Unlike dataReply, the data goes out even when the script sets a failing status.
                // Before any header was handed out the data is empty.
                ok = link.sendOn(wire::kPair2In, data) && status(scripted(m->number));
                break;
            }
            default:  // the version check and the scan end: data nobody reads
                ok = dataReply(m->number, std::vector<uint8_t>(length, 0), false);
                break;
            }
        }
        if (!ok) return;
    }
}

}  // namespace fakescanner
