// The default platform's fake scanner.
#include "default_platform.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "md5.h"

namespace fakescanner {
namespace {

// Twelve digits at most, so std::stoull cannot overflow and throw. On failure out keeps its value.
bool decimal(const std::string& text, uint64_t& out)
{
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoull(text);
    return true;
}

// Appends to out rather than replacing it, and empty text passes. Both characters are checked
// first because std::stoi would also take a blank or a sign, as in "+5".
bool hexBytes(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

// One encoded command block. The length only announces a payload; the caller must append exactly
// that many bytes before sending.
std::vector<uint8_t> block(uint32_t command, uint32_t param1 = 0, uint32_t status = 0, uint32_t length = 0)
{
    asp::AspCommandBlock b;
    b.command = command;
    b.param1 = param1;
    b.status = status;
    b.length = length;
    std::vector<uint8_t> bytes(asp::kBlockSize);
    asp::encode(b, bytes.data());
    return bytes;
}

void append(std::vector<uint8_t>& to, const uint8_t* bytes, size_t size) { to.insert(to.end(), bytes, bytes + size); }

// The host and the device each hash the nonce, a word and the guid in this order; another order
// would give another digest. The two directions differ in the word used.
std::array<uint8_t, 16> digestOf(const uint8_t* nonce, const std::string& word, const std::string& guid)
{
    asp::Md5 md5;
    md5.update(nonce, 4);
    md5.update(word.data(), word.size());
    md5.update(guid.data(), guid.size());
    return md5.finish();
}

}  // namespace

// Each line goes through one chain of conditions that both test and convert: decimal() fills a, b
// and c as part of the match, so a malformed number falls through to the last branch. The lambda
// answers nullptr for a good line or the text of the fault.
std::optional<DefaultScript> parseDefaultScript(const std::string& text, std::string& error)
{
    DefaultScript script;
    bool read = readScriptLines(text, error, [&](const std::vector<std::string>& w) -> const char* {
        uint64_t a = 0, b = 0, c = 0;
        const std::string& verb = w[0];
        if (verb == "reply" && (w.size() == 3 || w.size() == 4) && decimal(w[1], a) && decimal(w[2], b)) {
            uint64_t times = 0;
            if (w.size() == 4 && !decimal(w[3], times)) return "TIMES must be a number";
            // Replies to one command queue up in file order. Without TIMES the count is -1, which
            // statusFor never uses up, so any later reply for that command is not reached.
            script.replies[static_cast<uint32_t>(a)].push_back({static_cast<uint32_t>(b), w.size() == 4 ? int64_t(times) : -1});
        } else if (verb == "feeder" && w.size() == 2 && (w[1] == "0" || w[1] == "1")) {
            script.feeder = w[1] == "1";
        } else if (verb == "abort" && w.size() == 3 && decimal(w[1], a) && decimal(w[2], b)) {
            // The first number is the count of pages to send before the abort, the second the
            // reason reported.
            script.abort = {{static_cast<uint32_t>(a), static_cast<uint32_t>(b)}};
        } else if (verb == "newpage" && w.size() == 1) {
            script.newPage = true;
        } else if (verb == "duplexwait" && w.size() == 1) {
            script.duplexWait = true;
        } else if (verb == "turn" && w.size() == 2 && decimal(w[1], a) && a > 0) {
            script.turnAfter = static_cast<uint32_t>(a);
        } else if (verb == "packet" && (w.size() == 4 || w.size() == 5) && decimal(w[1], a) && decimal(w[2], b) && decimal(w[3], c)) {
            DefaultScript::Packet packet{static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c), {}};
            if (w.size() == 5 && !hexBytes(w[4], packet.bytes)) return "HEX must be pairs of hex digits";
            script.packets.push_back(std::move(packet));
        } else if (verb == "badmagic" && w.size() == 1) {
            script.badMagic = true;
        } else if (verb == "residual" && w.size() == 2 && hexBytes(w[1], script.residual) && !script.residual.empty()) {
        } else if (verb == "digest" && w.size() == 2 && w[1] == "bad") {
            script.badDigest = true;
        } else if (verb == "stall" && w.size() == 2 && decimal(w[1], a)) {
            script.stallMs = static_cast<uint32_t>(a);
        } else if (verb == "close" && w.size() == 1) {
            script.close = true;
        } else {
            return "unknown or malformed step";
        }
        return nullptr;
    });
    if (!read) return std::nullopt;
    return script;
}

// The extension alone picks the reader. A JPEG keeps its compressed bytes and only its size is
// read out; any other file must be a PPM or PGM and is unpacked into pixels. A page therefore has
// either jpeg or pixels filled, and pageMessages chooses by that.
std::optional<Page> loadPage(const std::filesystem::path& file, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Page page;
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (ext == ".jpg" || ext == ".jpeg") {
        // The frame header (SOF0 to SOF3) gives the size.
        for (size_t i = 2; i + 9 < bytes.size();) {
            // The walk starts at 2, behind the start marker, and expects a marker at each step;
            // anything else ends it, leaving width 0 for the check below.
            if (bytes[i] != 0xFF) break;
            uint8_t marker = bytes[i + 1];
            size_t length = (size_t(bytes[i + 2]) << 8) | bytes[i + 3];
            // The range stops at 0xC3 because 0xC4 is a Huffman table, not a frame. From the
            // marker on, height lies at offsets 5 and 6, width at 7 and 8 and the component count
            // at 9, which is why the loop needs i + 9 inside the file.
            if (marker >= 0xC0 && marker <= 0xC3) {
                page.height = (uint32_t(bytes[i + 5]) << 8) | bytes[i + 6];
                page.width = (uint32_t(bytes[i + 7]) << 8) | bytes[i + 8];
                page.channels = bytes[i + 9];
                break;
            }
            // A segment's length counts its own two bytes but not the marker: one at 2 with length
            // 16 is followed by the next at 20.
            i += 2 + length;
        }
        if (page.width == 0) {
            error = file.string() + ": no JPEG frame header";
            return std::nullopt;
        }
        page.jpeg = std::move(bytes);
        return page;
    }
    // "P6"/"P5", width, height, maximum 255, one whitespace, then the samples.
    std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    // Only the first 64 bytes are parsed, so the header has to fit in them. A "#" comment line
    // makes a number fail to read, and the file is refused.
    std::istringstream words(head);
    std::string magic;
    unsigned long w = 0, h = 0, max = 0;
    words >> magic >> w >> h >> max;
    // The limit of 100000 a side keeps width * height * 3 far inside a 64-bit size.
    if ((magic != "P6" && magic != "P5") || !words || max != 255 || w == 0 || h == 0 || w > 100000 || h > 100000) {
        error = file.string() + ": not a binary 8-bit PPM or PGM";
        return std::nullopt;
    }
    // The read position stands just behind the maximum, and one more byte is the single
    // whitespace. For "P6 2 1 255" and a line break the position is 10 and the samples start at
    // 11; 2 * 1 * 3 samples then need a file of 17 bytes.
    size_t start = static_cast<size_t>(words.tellg()) + 1;
    page.width = static_cast<uint32_t>(w);
    page.height = static_cast<uint32_t>(h);
    page.channels = magic == "P6" ? 3 : 1;
    size_t size = size_t(w) * h * page.channels;
    // Bytes beyond the last sample are allowed and ignored.
    if (bytes.size() < start + size) {
        error = file.string() + ": too short";
        return std::nullopt;
    }
    page.pixels.assign(bytes.begin() + static_cast<long>(start), bytes.begin() + static_cast<long>(start + size));
    return page;
}

// One connection: a thread takes the host's transfers into a queue, so the stream can go out while the
// host cancels or answers a new-page request.
struct DefaultPlatform::Session {
    Session(DefaultPlatform& platform, Link& link) : p(platform), link(link)
    {
        // The thread starts in the body and not in the initializer list: reader is declared before
        // the mutex, the condition and the queue, which the thread uses at once.
        reset();
        reader = std::thread([this] {
            // The receive runs without the lock, so the session can take input or send while this
            // thread waits for the host.
            while (auto bytes = this->link.receive(1 << 20)) {
                std::lock_guard lock(mutex);
                input.insert(input.end(), bytes->begin(), bytes->end());
                arrived.notify_all();
            }
            std::lock_guard lock(mutex);
            // Set under the lock so that a take() about to wait cannot miss it and sleep for good.
            gone = true;
            arrived.notify_all();
        });
    }
    // Blocks until the link's receive comes back empty, so a session ends only after its
    // connection has.
    ~Session() { reader.join(); }

    // Back to the defaults, apart from the source flags, which come from the platform's options.
    void reset()
    {
        settings = asp::ScanSettings{};
        settings.SourceFlags = p.options_.sourceFlags;
    }

    // n bytes from the host; nullopt when the host went away (or, not waiting, when they are not there).
    std::optional<std::vector<uint8_t>> take(size_t n, bool wait = true)
    {
        // Transfers are joined into one byte queue, so n need not match what the host sent in one
        // piece. When fewer than n bytes are there nothing is removed, and a later call can still
        // take them whole.
        std::unique_lock lock(mutex);
        if (wait) arrived.wait(lock, [&] { return gone || input.size() >= n; });
        if (input.size() < n) return std::nullopt;
        std::vector<uint8_t> bytes(input.begin(), input.begin() + static_cast<long>(n));
        input.erase(input.begin(), input.begin() + static_cast<long>(n));
        return bytes;
    }

    // The scripted status for a command, 0 when none is left. Each call uses up one turn: with
    // "reply 5 6 2" and then "reply 5 0", command 5 gets status 6 twice and 0 from then on. The
    // counts live in the platform's script, so they carry over to the next connection.
    uint32_t statusFor(uint32_t command)
    {
        auto it = p.script_.replies.find(command);
        if (it == p.script_.replies.end() || it->second.empty()) return 0;
        auto& reply = it->second.front();
        uint32_t status = reply.status;
        if (reply.times > 0 && --reply.times == 0) it->second.erase(it->second.begin());
        return status;
    }

    bool send(const std::vector<uint8_t>& bytes) { return link.send(bytes); }

    // Takes what the host sent during the stream: a cancel, or the answer to a new-page request.
    void pump(bool waitForNewPage = false)
    {
        // Without waiting, this drains the whole blocks already there and returns. When waiting,
        // it blocks until the host answers the new-page request, cancels or goes away. Other
        // blocks taken here are dropped without a reply.
        for (;;) {
            auto bytes = take(asp::kBlockSize, waitForNewPage);
            if (!bytes) return;
            auto b = asp::decodeBlock(bytes->data());
            if (b.magic == asp::kMagic && b.command == asp::e_CancelScanJob) cancelled = true;
            if (b.magic == asp::kMagic && b.command == asp::e_NewScanPage && waitForNewPage) return;
            if (cancelled && waitForNewPage) return;
        }
    }

    // Handles one command from run(). A start command does not return until the whole job has been
    // streamed, and during that time pump() is what reads the host's blocks.
    void command(const asp::AspCommandBlock& b, const std::vector<uint8_t>& payload)
    {
        switch (b.command) {
        case asp::e_LockScanner:
        case asp::e_UnlockScanner:
        case asp::e_ResetScanJobSettings: {
            uint32_t status = statusFor(b.command);
            // A scripted refusal leaves the settings as they were.
            if (b.command == asp::e_ResetScanJobSettings && status == 0) reset();
            send(block(b.command, 0, status));
            break;
        }
        case asp::e_GetScanJobSettings: {
            // The settings follow the block whatever status is scripted, so the announced length
            // is right in both cases.
            auto reply = block(b.command, 0, statusFor(b.command), asp::kSettingsSize);
            uint8_t bytes[asp::kSettingsSize];
            asp::encode(settings, bytes);
            append(reply, bytes, sizeof bytes);
            send(reply);
            break;
        }
        case asp::e_SetScanJobSettings:
            // A payload of another size leaves the old settings in place.
            if (payload.size() == asp::kSettingsSize) settings = asp::decodeSettings(payload.data());
            send(block(b.command, 0, statusFor(b.command)));
            break;
        case asp::e_GetADFPaperStatus:
            // The first parameter carries the paper state, apart from the status, so a script can
            // set the two independently.
            send(block(b.command, p.script_.feeder ? 1 : 0, statusFor(b.command)));
            break;
        case asp::e_StartScanJob: {
            uint32_t status = statusFor(b.command);
            // The reply has to go out before the stream, because job() sends its own blocks on the
            // same link.
            send(block(b.command, 0, status));
            if (status == 0) job();
            break;
        }
        case asp::e_TwoConfirm: confirm(payload); break;
        case asp::e_CancelScanJob:
        case asp::e_PrepareScanJob:
        case asp::e_NewScanPage: break;  // no reply
        default: send(block(b.command, 0, 6)); break;
        }
    }

    void confirm(const std::vector<uint8_t>& payload)
    {
        const auto& o = p.options_;
        // The size is tested first so that a short payload is never read. The first 4 bytes are
        // the host's nonce, the next 16 its digest, which must equal the one computed here with
        // the host's word.
        if (payload.size() != asp::kConfirmPayload ||
            digestOf(payload.data(), o.hostWord, o.guid) != [&] {
                std::array<uint8_t, 16> d;
                std::copy_n(payload.data() + 4, 16, d.begin());
                return d;
            }()) {
            send(block(asp::e_TwoConfirm, 0, 6));
            return;
        }
        uint8_t nonce[4] = {};
        if (getrandom(nonce, sizeof nonce, 0) != 4) nonce[0] = 7;
        // Maps every byte into 1 to 255, so the nonce holds no zero byte: 0 becomes 1, 254 becomes
        // 255 and 255 becomes 1.
        for (auto& byte : nonce) byte = static_cast<uint8_t>(byte % 255 + 1);
        auto digest = digestOf(nonce, o.deviceWord, o.guid);
        // The XOR flips four bits of the first byte, so the digest is sure to differ from the
        // right one.
        if (p.script_.badDigest) digest[0] ^= 0x5A;
        auto reply = block(asp::e_TwoConfirm, 0, statusFor(asp::e_TwoConfirm), asp::kConfirmPayload);
        append(reply, nonce, 4);
        append(reply, digest.data(), digest.size());
        send(reply);
    }

    // The data messages of one page, band by band; each message is one transfer.
    std::vector<std::vector<uint8_t>> pageMessages(const Page& page, uint32_t pageType)
    {
        std::vector<std::vector<uint8_t>> messages;
        auto message = [&](uint32_t dataType, uint32_t row, uint32_t rows, const uint8_t* data, size_t size) {
            asp::ScanDataHeader header{dataType, row, rows, 1, page.width, page.width};
            auto bytes = block(asp::e_ScanImageData, pageType, 0, static_cast<uint32_t>(asp::kDataHeaderSize + size));
            uint8_t h[asp::kDataHeaderSize];
            asp::encode(header, h);
            append(bytes, h, sizeof h);
            append(bytes, data, size);
            messages.push_back(std::move(bytes));
        };
        // A JPEG page goes out whole in a single message; the data type and band height in the
        // options do not apply to it.
        if (!page.jpeg.empty()) {
            message(asp::e_JpegData, 0, page.height, page.jpeg.data(), page.jpeg.size());
            return messages;
        }
        const uint32_t type = p.options_.dataType, w = page.width;
        // One colour sample, c being 0 for red, 1 for green and 2 for blue. A grey page gives its
        // single sample for all three, so the colour layouts work for it too.
        auto rgb = [&](uint32_t y, uint32_t x, int c) -> uint8_t {
            const uint8_t* px = page.pixels.data() + (size_t(y) * w + x) * page.channels;
            return page.channels == 3 ? px[c] : px[0];
        };
        auto luma = [&](uint32_t y, uint32_t x) -> uint8_t {
            if (page.channels == 1) return page.pixels[size_t(y) * w + x];
            // The weights add up to 1000, so white stays 255; pure red gives 255 * 299 / 1000, cut
            // down to 76.
            return static_cast<uint8_t>((rgb(y, x, 0) * 299 + rgb(y, x, 1) * 587 + rgb(y, x, 2) * 114) / 1000);
        };
        for (uint32_t row = 0; row < page.height; row += p.options_.rows) {
            // The last band takes what is left: 100 rows in bands of 64 give 64 and 36. The rows
            // option must be at least 1, or the loop would not advance.
            uint32_t rows = std::min(p.options_.rows, page.height - row);
            std::vector<uint8_t> data;
            if (type == asp::e_Planar) {
                // Each band becomes three messages with the same row numbers, one per colour. A
                // band of 2 rows by 3 pixels gives 6 bytes in each.
                for (int c : {2, 1, 0}) {  // blue, green, red
                    data.clear();
                    for (uint32_t y = row; y < row + rows; ++y)
                        for (uint32_t x = 0; x < w; ++x) data.push_back(rgb(y, x, c));
                    message(type, row, rows, data.data(), data.size());
                }
                // The planes are already queued, so the common message at the end of the loop must
                // be skipped.
                continue;
            }
            for (uint32_t y = row; y < row + rows; ++y) {
                switch (type) {
                case asp::e_xRGBPacked:
                    // Four bytes a pixel: blue, green, red and a zero.
                    for (uint32_t x = 0; x < w; ++x) data.insert(data.end(), {rgb(y, x, 2), rgb(y, x, 1), rgb(y, x, 0), 0});
                    break;
                case asp::e_MonoData:
                    for (uint32_t x = 0; x < w; ++x) data.push_back(luma(y, x));
                    break;
                case asp::e_MonoDataMirrored:
                    // The test comes before the decrement, so the unsigned x runs from w - 1 down
                    // to 0 and stops without wrapping.
                    for (uint32_t x = w; x-- > 0;) data.push_back(luma(y, x));
                    break;
                case asp::e_BRGInterlaced:
                case asp::e_BRGInterlacedMirrored:
                    // Here the planes alternate within each row, w bytes of each colour, and their
                    // order differs from that of the planar type. Mirroring turns round the pixels
                    // of a plane, not the order of the planes.
                    for (int c : {2, 0, 1})  // blue, red, green planes
                        for (uint32_t i = 0; i < w; ++i) data.push_back(rgb(y, type == asp::e_BRGInterlaced ? i : w - 1 - i, c));
                    break;
                // Also serves the blocked type, whose header is put in front of these RGB samples
                // below.
                default:
                    for (uint32_t x = 0; x < w; ++x) data.insert(data.end(), {rgb(y, x, 0), rgb(y, x, 1), rgb(y, x, 2)});
                    break;
                }
            }
            if (type == asp::e_BlockedData) {
                // Describes the samples alone, so it is filled before the header joins them. With
                // w = 100 and 8 rows a line has 300 bytes and the block 2400.
                asp::DataBlockInfo info{asp::e_RGBPacked, 0, w, 3 * w, 3, static_cast<uint32_t>(data.size()), rows};
                std::vector<uint8_t> blocked(asp::kBlockInfoSize);
                asp::store(info, blocked.data());
                blocked.insert(blocked.end(), data.begin(), data.end());
                data = std::move(blocked);
            }
            message(type, row, rows, data.data(), data.size());
        }
        return messages;
    }

    bool abortJob(uint32_t reason) { return send(block(asp::e_AbortScanJob, 0, reason)); }

    // Streams every page as one job: a start block with the settings in force, the sheets, then an
    // end or an abort. The host's cancel is only noticed where pump() runs, which is before each
    // sheet and before each pair of image messages.
    void job()
    {
        const auto& s = p.script_;
        auto start = block(asp::e_StartJob, 0, 0, asp::kSettingsSize);
        uint8_t bytes[asp::kSettingsSize];
        asp::encode(settings, bytes);
        append(start, bytes, sizeof bytes);
        if (!send(start)) return;
        if (s.badMagic) {
            auto bad = block(asp::e_EndJob);
            // Turns round only the first four bytes; the rest stays an ordinary end block. The job
            // stops here without any page.
            std::reverse(bad.begin(), bad.begin() + 4);
            send(bad);
            return;
        }
        // An abort after 0 pages needs its own test, because the one in the loop runs only once a
        // sheet has been sent.
        if (s.abort && s.abort->first == 0) {
            abortJob(s.abort->second);
            return;
        }
        // Two-sided needs a two-sided flag set, but not the full set of ambit duplex bits; with
        // all of those set, each page gets a sheet to itself.
        const bool twoSided = (settings.SourceFlags & asp::kSourceTwoSided) &&
                              (settings.SourceFlags & asp::kSourceAmbitDuplex) != asp::kSourceAmbitDuplex;
        uint32_t sent = 0;
        for (size_t i = 0; i < p.pages_.size();) {
            pump();
            if (cancelled) {
                abortJob(0);
                return;
            }
            // Both blocks go out back to back between sheets, with no real pause; the turn step is
            // the one that waits for a press.
            if (s.duplexWait && i > 0) {
                send(block(asp::e_StartMannalDuplexWait));
                send(block(asp::e_EndMannalDuplexWait));
            }
            if (s.newPage) {
                send(block(asp::e_NewScanPageMsg));
                // Holds the page back until the host answers. A cancel also ends the wait, and the
                // image loop below then stops before sending any data.
                pump(true);
            } else {
                send(block(asp::e_StartSheet));
            }
            send(block(asp::e_StartPage));
            // The scripted extra packets, the stall and the hang-up happen once a job, after the
            // first page was announced and before its image data.
            if (i == 0) {
                for (const auto& packet : s.packets) {
                    auto bytes = block(packet.type, packet.param1, packet.status, static_cast<uint32_t>(packet.bytes.size()));
                    append(bytes, packet.bytes.data(), packet.bytes.size());
                    send(bytes);
                }
                if (s.stallMs) std::this_thread::sleep_for(std::chrono::milliseconds(s.stallMs));
                if (s.close) {
                    // The host sees the connection drop in the middle of a page, with neither an
                    // end nor an abort block.
                    link.hangUp();
                    return;
                }
            }
            auto front = pageMessages(p.pages_[i], 0);
            std::vector<std::vector<uint8_t>> back;
            // The back side is the next page in the list. With an odd count the last sheet has a
            // front only: 3 pages make sheets of 2 and 1.
            if (twoSided && i + 1 < p.pages_.size()) back = pageMessages(p.pages_[i + 1], 1);
            // Front and back messages alternate, so the host must sort them by page type. The
            // longer side sets the count, since the two may differ in height.
            for (size_t m = 0; m < std::max(front.size(), back.size()); ++m) {
                pump();
                if (cancelled) break;
                if (m < front.size() && !send(front[m])) return;
                if (m < back.size() && !send(back[m])) return;
            }
            if (cancelled) {
                abortJob(0);
                return;
            }
            send(block(asp::e_EndPage));
            send(block(asp::e_EndSheet));
            size_t taken = twoSided && i + 1 < p.pages_.size() ? 2 : 1;
            i += taken;
            // Counts pages, not sheets, so a two-sided sheet adds 2.
            sent += static_cast<uint32_t>(taken);
            // At least, not exactly: with two-sided sheets an abort after 1 page comes when 2 have
            // been sent.
            if (s.abort && sent >= s.abort->first) {
                abortJob(s.abort->second);
                return;
            }
            // The exact match makes the pause come once, and there is none when no page is left to
            // follow it.
            if (s.turnAfter && sent == *s.turnAfter && i < p.pages_.size()) {
                send(block(asp::e_StartMannalDuplexWait));
                if (!awaitTurn()) return;
                send(block(asp::e_EndMannalDuplexWait));
            }
        }
        send(block(asp::e_EndJob));
    }

    // Waits for the button while still taking a cancel from the host; false when the job ended instead.
    bool awaitTurn()
    {
        std::unique_lock lock(p.turnLock_);
        p.awaitingTurn_ = true;
        // A press counts only after the wait has begun, so one left from an earlier wait is
        // cleared.
        p.pressed_ = false;
        while (!p.pressed_) {
            // The turn lock is let go while the host's input is read, so takePress() is not held
            // up and the two locks are never held together.
            lock.unlock();
            pump();
            bool hostGone = false;
            {
                std::lock_guard input(mutex);
                hostGone = gone;
            }
            lock.lock();
            if (cancelled || hostGone) break;
            // Host input does not wake this condition, so the 50 ms bound how long a cancel or a
            // lost host goes unnoticed. The predicate catches a press made while the lock was
            // free.
            p.turned_.wait_for(lock, std::chrono::milliseconds(50), [&] { return p.pressed_; });
        }
        p.awaitingTurn_ = false;
        // Read under the lock. A press that arrives together with a cancel counts as turned, and
        // the check at the top of the page loop then sends the abort.
        const bool turned = p.pressed_;
        lock.unlock();
        // When the host has gone there is no one to tell, so only a cancel is answered.
        if (!turned && cancelled) abortJob(0);
        return turned;
    }

    void run()
    {
        // These bytes go out ahead of any reply, so the host finds them in front of its first
        // answer.
        if (!p.script_.residual.empty()) send(p.script_.residual);
        for (;;) {
            // Waits for a whole block; the session ends when the host goes away before one is
            // complete.
            auto head = take(asp::kBlockSize);
            if (!head) return;
            auto b = asp::decodeBlock(head->data());
            if (b.magic != asp::kMagic) continue;  // not a block: skip it
            std::vector<uint8_t> payload;
            // A length of 0 or above 1 MiB reads no payload, and the command is then handled with
            // an empty one. The upper limit keeps a wild length from waiting for bytes that never
            // come.
            if (b.length > 0 && b.length <= (1u << 20)) {
                auto more = take(b.length);
                if (!more) return;
                payload = std::move(*more);
            }
            command(b, payload);
        }
    }

    DefaultPlatform& p;
    // Used by two threads at once: the reader receives while the session's own thread sends.
    Link& link;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable arrived;
    // Bytes from the host, oldest in front; the reader appends and take() removes, both under the
    // mutex, which guards gone as well.
    std::deque<uint8_t> input;
    bool gone = false;
    // Touched only by the thread that runs the session, never by the reader, so it needs no lock.
    bool cancelled = false;
    asp::ScanSettings settings;
};

DefaultPlatform::DefaultPlatform(DefaultOptions options, DefaultScript script, std::vector<Page> pages)
    : options_(std::move(options)), script_(std::move(script)), pages_(std::move(pages))
{
}

// Meant for a thread other than the one in play(), which sits in awaitTurn() meanwhile. False
// means that no job is waiting for a press and nothing was recorded.
bool DefaultPlatform::takePress()
{
    std::lock_guard lock(turnLock_);
    if (!awaitingTurn_) return false;
    pressed_ = true;
    turned_.notify_all();
    return true;
}

// Serves one connection and returns once the host has gone. The session only refers to the
// platform and the link, so both must outlive this call.
void DefaultPlatform::play(Link& link)
{
    Session session(*this, link);
    session.run();
}

}  // namespace fakescanner
