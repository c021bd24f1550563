// The platform-C fake scanner: its script and the play of one connection.
#include "platform_c.h"

#include <algorithm>

#include "scanlink/platform_c_wire.h"

namespace fakescanner {
namespace {

namespace wire = scanlink::wire_c;

// Plays a scanner that answers commands one at a time over a Link, with script rules that make it
// fail in chosen ways. parseScriptC turns the text into a ScriptC; play then loops, taking one
// command through BytesIn, reading the block that follows a scan-info command, and answering with
// a status and, for scan-info, a page cut into data blocks. The page and wait counts are locals of
// play, so each connection starts afresh, while the script and sheets are only read here.
constexpr uint32_t kOversize = 6u << 20;
constexpr size_t kBlockBytes = 1u << 20;  // data blocks of whole lines up to about this
constexpr int kBlockPauseMs = 20;

// Whole commands out of the host's transfers, however the transport cut them.
class BytesIn {
public:
    explicit BytesIn(Link& link) : link_(link) {}
    // Asks only for the bytes still lacking, but a transfer may bring more; the surplus stays in
    // buffer_ for the next take. nullopt means the host went before size bytes had come.
    std::optional<std::vector<uint8_t>> take(size_t size)
    {
        while (buffer_.size() < size) {
            auto bytes = link_.receive(size - buffer_.size());
            if (!bytes) return std::nullopt;
            buffer_.insert(buffer_.end(), bytes->begin(), bytes->end());
        }
        std::vector<uint8_t> out(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(size));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(size));
        return out;
    }
    // Leftover bytes count as waiting, because the link has already handed them over.
    bool waiting(int timeoutMs) { return !buffer_.empty() || link_.pending(timeoutMs); }

private:
    Link& link_;
    std::vector<uint8_t> buffer_;
};

// Base 0 accepts 0x1F as well as 31. stoull throws when it finds no number and stops at a stray
// character: "12x" gives used = 2 against a size of 3 and is refused.
bool number(const std::string& text, uint64_t limit, uint64_t& out)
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

template <size_t N>
std::vector<uint8_t> bytesOf(const std::array<uint8_t, N>& a)
{
    return {a.begin(), a.end()};
}

// The device page: w × h from the top-left of the sheet (white beyond it), grey or B, G, R lines
// padded to 4 bytes.
std::vector<uint8_t> devicePage(const PageN* sheet, uint32_t w, uint32_t h, bool colour)
{
    // A colour line is rounded up to a multiple of 4: w = 5 gives 15 bytes, then (15 + 3) / 4 * 4
    // = 16. A grey line takes exactly w bytes. sendPage works out the same value, and the two must
    // agree.
    const size_t lineBytes = colour ? (3ull * w + 3) / 4 * 4 : w;
    std::vector<uint8_t> out(lineBytes * h, 0xFF);
    if (!sheet) return out;
    // Copies only the overlap of page and sheet; the rest, padding included, keeps the 0xFF fill.
    for (uint32_t y = 0; y < std::min(h, sheet->height); ++y)
        for (uint32_t x = 0; x < std::min(w, sheet->width); ++x) {
            const uint8_t* from = &sheet->bytes[(size_t(y) * sheet->width + x) * sheet->bytesPerPixel];
            uint8_t* to = &out[y * lineBytes + (colour ? 3ull * x : x)];
            if (!colour) {
                to[0] = sheet->bytesPerPixel == 3 ? static_cast<uint8_t>((from[0] + from[1] + from[2]) / 3) : from[0];
            } else if (sheet->bytesPerPixel == 3) {
                to[0] = from[2], to[1] = from[1], to[2] = from[0];
            } else {
                to[0] = to[1] = to[2] = from[0];
            }
        }
    return out;
}

}  // namespace

std::optional<ScriptC> parseScriptC(const std::string& text, std::string& error)
{
    ScriptC script;
    // The lambda returns nullptr for an accepted line, or the text that ends up in error. words[0]
    // exists because empty lines are skipped.
    bool read = readScriptLines(text, error, [&](const std::vector<std::string>& words) -> const char* {
        uint64_t a = 0, b = 0;
        if (words[0] == "error") {
            if (words.size() != 3 || !number(words[1], 0xFF, a) || !number(words[2], 0xFF, b)) return "error ID BYTE";
            script.errors[uint8_t(a)] = uint8_t(b);
        } else if (words[0] == "stop") {
            // sendPage counts pages from 1, so a rule for page 0 could not match and is refused.
            if (words.size() != 2 || !number(words[1], 100000, a) || a == 0) return "stop PAGE";
            script.stopPage = uint32_t(a);
        } else if (words[0] == "nextpage") {
            if (words.size() != 3 || !number(words[1], 100000, a) || !number(words[2], 1, b)) return "nextpage WAITS ANSWER";
            script.nextPageRule = true;
            script.nextPageWaits = uint32_t(a);
            script.nextPageAnswer = uint8_t(b);
        } else if (words.size() == 1 && words[0] == "oversize") {
            script.oversize = true;
        } else if (words.size() == 1 && words[0] == "short") {
            script.shortPage = true;
        } else if (words.size() == 1 && words[0] == "wrong") {
            script.wrong = true;
        } else {
            return "unknown rule";
        }
        return nullptr;
    });
    if (!read) return std::nullopt;
    return script;
}

void PlatformC::play(Link& link)
{
    BytesIn in(link);
    uint32_t pagesSent = 0, waits = 0;
    auto status = [&](int8_t code, uint8_t error = 0) { return link.send(bytesOf(wire::statusReply(code, error))); };

    // The page the scan-info block asks for, then the end of page. false when the host went.
    auto sendPage = [&](const std::vector<uint8_t>& info) -> bool {
        // Counted before the rules are looked at, so a page that is stopped or spoiled also counts
        // towards the last sheet.
        const uint32_t page = ++pagesSent;
        if (script_.stopPage == page) return status(wire::kStatusStop);
        if (script_.wrong) return link.send({'X', 0, 0, 0, 0, 0, 0, 0});
        // Announces 6 << 20 = 6291456 bytes and sends none of them.
        if (script_.oversize) return link.send(bytesOf(wire::dataHeader(kOversize)));
        const uint32_t w = ps::le32(&info[wire::kInfoWidth]), h = ps::le32(&info[wire::kInfoLength]);
        const bool colour = ps::le32(&info[wire::kInfoColour]) == uint32_t(wire::kColourRgb);
        const size_t lineBytes = colour ? (3ull * w + 3) / 4 * 4 : w;
        // An empty line must be refused here, as the block size below divides by lineBytes.
        if (lineBytes == 0 || lineBytes * h > (1ull << 30)) return status(wire::kStatusError, 9);
        // Pages beyond the last sheet repeat it: with two sheets, pages 1, 2 and 3 use indexes 0,
        // 1 and 1. Without sheets the page is white.
        const PageN* sheet = pages_.empty() ? nullptr : &pages_[std::min<size_t>(page, pages_.size()) - 1];
        const std::vector<uint8_t> bytes = devicePage(sheet, w, h, colour);
        // A short page still ends with the normal done status, so only the byte count tells the
        // host.
        const size_t end = script_.shortPage ? bytes.size() / 2 : bytes.size();
        // Whole lines only: at 7440 bytes a line, 1048576 / 7440 gives 140 lines, or 1041600
        // bytes. A line longer than kBlockBytes goes out as a block by itself.
        const size_t block = std::max<size_t>(1, kBlockBytes / lineBytes) * lineBytes;
        for (size_t at = 0; at < end; at += block) {
            const size_t n = std::min(block, end - at);
            if (!link.send(bytesOf(wire::dataHeader(static_cast<uint32_t>(n))))) return false;
            if (!link.send({bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + n)}))
                return false;
            // Paced a little between blocks, as a scanning device is, so a host's cancel lands mid-page.
            if (in.waiting(kBlockPauseMs)) {
                // The host's cancel: the device stops sending and ends the page.
                auto cmd = in.take(wire::kCommandSize);
                if (!cmd) return false;
                if ((*cmd)[0] == wire::kCmdCancel) return status(wire::kStatusDone);
            }
        }
        return status(wire::kStatusDone);
    };

    for (;;) {
        auto cmd = in.take(wire::kCommandSize);
        if (!cmd) return;
        const uint8_t id = (*cmd)[0];
        std::vector<uint8_t> info;
        // The block is read before the error rules apply; left unread, its bytes would be taken
        // for the next command.
        if (id == wire::kCmdScanInfo) {
            auto block = in.take(wire::kScanInfoSize);
            if (!block) return;
            info = std::move(*block);
        }
        bool ok = true;
        if (auto e = script_.errors.find(id); e != script_.errors.end()) {
            ok = status(wire::kStatusError, e->second);
        } else if (id == wire::kCmdScanInfo) {
            // The command is acknowledged first, and the page follows only if that status went
            // out.
            ok = status(wire::kStatusDone) && sendPage(info);
        } else if (id == wire::kCmdNextPage) {
            // After the last sheet the answer is "no further page" at once.
            const bool last = pagesSent >= pages_.size();
            // With "nextpage 2 0" the host hears "not yet" twice and done the third time.
            if (!last && script_.nextPageRule && waits < script_.nextPageWaits) {
                ++waits;
                ok = status(wire::kStatusNotYet);
            } else {
                // Reset so that the waits start again for the following page.
                waits = 0;
                const bool more = !last && (!script_.nextPageRule || script_.nextPageAnswer == 0);
                ok = status(more ? wire::kStatusDone : wire::kStatusStop);
            }
        } else {
            ok = status(wire::kStatusDone);
        }
        // A failed send means the host has gone, which ends the connection.
        if (!ok) return;
    }
}

}  // namespace fakescanner
