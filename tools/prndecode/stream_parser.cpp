// Printer stream parser.
#include "stream_parser.h"

#include <cstring>

#include "base/endian.h"
#include "render/stream_records.h"

namespace prn {
namespace {

// Walks a print stream once from front to back: PJL header, PL records, PJL trailer. run() drives
// a state machine over the records, and readRecord() vets a record's form before run() judges
// whether it may stand at that place. pos is the shared cursor of the readers, and the first
// failure goes through fail() into result and ends the walk. The visitor gets a line or record
// after its checks, so callbacks for the parts before a fault have already run.
enum class State { JobRecords, PageOrJobEnd, PageSize, RasterFormat, BandOrPageEnd, PageEnd24, Trailer, Done };

struct Parser {
    // The spans in a Record point into these bytes, so a visitor that keeps one depends on the
    // caller's buffer staying alive.
    std::span<const uint8_t> s;
    const Visitor& visitor;
    ParseResult result;
    size_t pos = 0;

    // Always returns false, so a check can record its fault and leave in one statement.
    bool fail(size_t at, std::string what)
    {
        result.ok = false;
        result.faultOffset = at;
        result.fault = std::move(what);
        return false;
    }

    // Reads one "\r\n"-terminated PJL line, or the bare UEL at the very end.
    bool readLine(std::string& text)
    {
        size_t start = pos;
        // Testing i + 1 keeps the look at the second byte inside the stream and lets an empty
        // stream fall through.
        for (size_t i = pos; i + 1 < s.size(); ++i) {
            if (s[i] == '\r' && s[i + 1] == '\n') {
                text.assign(reinterpret_cast<const char*>(s.data() + start), i - start);
                pos = i + 2;
                return true;
            }
            // Gives up on binary data without a line end instead of scanning the rest of the
            // stream; pos and text stay as they were.
            if (i - start > 4096) break;
        }
        return false;
    }

    bool expectLine(std::string_view prefix, bool exact = false)
    {
        // Kept because readLine moves pos, and the fault must name the start of the line.
        size_t at = pos;
        std::string text;
        if (!readLine(text)) return fail(at, "PJL line expected: " + std::string(prefix));
        // A prefix match leaves the tail free, as after "@PJL JOBTIME="; a line shorter than the
        // prefix compares unequal.
        if (exact ? text != prefix : text.compare(0, prefix.size(), prefix) != 0)
            return fail(at, "PJL line \"" + std::string(prefix) + "\" expected");
        if (visitor.pjl) visitor.pjl({at, text});
        return true;
    }

    bool header()
    {
        if (!expectLine("\x1b%-12345X@PJL", true)) return false;
        if (!expectLine("@PJL LANGUAGEVERSION=1.0", true)) return false;
        if (!expectLine("@PJL JOBTIME=")) return false;
        if (!expectLine("@PJL JOBOWNER=\"")) return false;
        if (!expectLine("@PJL JOBNAME=\"")) return false;
        return expectLine("@PJL ENTER LANGUAGE=PL", true);
    }

    bool trailer()
    {
        if (!expectLine("\x1b%-12345X@PJL", true)) return false;
        if (!expectLine("@PJL EOJ", true)) return false;
        // The closing UEL has no line end, so it is compared as raw bytes rather than read with
        // readLine.
        if (s.size() - pos < pl::kUel.size() || std::memcmp(s.data() + pos, pl::kUel.data(), pl::kUel.size()) != 0)
            return fail(pos, "closing UEL expected");
        pos += pl::kUel.size();
        if (pos != s.size()) return fail(pos, "bytes after the closing UEL");
        return true;
    }

    // Reads one PL record at pos (and a band header's data); checks form, length and checksum.
    bool readRecord(Record& r)
    {
        size_t at = pos;
        // Mark, length and code must be present before the record's own length can be checked.
        if (s.size() - pos < 3) return fail(at, "truncated record");
        if (s[pos] != pl::kRecordMark) return fail(at, "record mark 0x0B expected");
        uint8_t length = s[pos + 1], code = s[pos + 2];
        // Zero stands for an unknown code. For the others the table, not the stream, decides the
        // length, so fixed field offsets can be relied on later.
        uint8_t expected = pl::recordLength(code);
        if (!expected) return fail(at + 2, "unknown record code " + std::to_string(code));
        if (length != expected) return fail(at + 1, "record " + std::to_string(code) + " has a wrong length");
        if (s.size() - pos < length) return fail(at, "truncated record");
        // The bytes must add up to 0 modulo 256, checksum included: if the others sum to 0xF3, the
        // checksum is 0x0D.
        uint8_t sum = 0;
        for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + s[pos + i]);
        if (sum != 0) return fail(at, "the bytes of record " + std::to_string(code) + " do not match its checksum");
        r = {at, code, s.subspan(pos, length), {}};
        pos += length;
        if (code == pl::kBandHeader) {
            uint32_t count = ps::le32(r.bytes.data() + pl::rec26::dwDataBytes);
            if (count != ps::le32(r.bytes.data() + pl::rec26::dwDataBytes2))
                return fail(at + pl::rec26::dwDataBytes2, "band header data counts differ");
            if (ps::le32(r.bytes.data() + pl::rec26::dwPlane) > 3) return fail(at + pl::rec26::dwPlane, "plane number above 3");
            // Compared with the bytes left, since adding a huge count to pos could wrap.
            if (count > s.size() - pos) return fail(pos, "plane data runs past the stream");
            r.data = s.subspan(pos, count);
            pos += count;
        }
        return true;
    }

    ParseResult run()
    {
        result.ok = true;
        if (!header()) return result;
        State state = State::JobRecords;
        static constexpr uint8_t kJobOrder[] = {pl::kJobSettings, pl::kThickness, pl::kTonerSaving};
        size_t jobIndex = 0;
        while (state != State::Done) {
            if (state == State::Trailer) {
                if (!trailer()) return result;
                state = State::Done;
                break;
            }
            Record r;
            if (!readRecord(r)) return result;
            // Offset + 2 is the code byte, so the fault points at the code that does not fit.
            auto unexpected = [&] { return fail(r.offset + 2, "record " + std::to_string(r.code) + " out of order"); };
            switch (state) {
            case State::JobRecords:
                // The comma operator records the fault first and then returns result, which now
                // holds it.
                if (r.code != kJobOrder[jobIndex]) return unexpected(), result;
                // Leaving the state after the last entry keeps jobIndex inside kJobOrder.
                if (++jobIndex == std::size(kJobOrder)) state = State::PageOrJobEnd;
                break;
            case State::PageOrJobEnd:
                if (r.code == pl::kPageSettings) {
                    // Counted when the page opens, so a page that faults later is included.
                    ++result.pages;
                    state = State::PageSize;
                } else if (r.code == pl::kJobEnd) {
                    state = State::Trailer;
                } else {
                    return unexpected(), result;
                }
                break;
            case State::PageSize:
                if (r.code != pl::kPageSize) return unexpected(), result;
                state = State::RasterFormat;
                break;
            case State::RasterFormat:
                if (r.code != pl::kRasterFormat) return unexpected(), result;
                state = State::BandOrPageEnd;
                break;
            // The state repeats for any number of bands, and a page with none may end at once.
            case State::BandOrPageEnd:
                if (r.code == pl::kBandHeader) {
                    ++result.bands;
                } else if (r.code == pl::kPageEndPre) {
                    state = State::PageEnd24;
                } else {
                    return unexpected(), result;
                }
                break;
            case State::PageEnd24:
                if (r.code != pl::kPageEnd) return unexpected(), result;
                state = State::PageOrJobEnd;
                break;
            default:
                break;
            }
            // Reached after the order check, so a misplaced record is not shown to the visitor.
            if (visitor.record) visitor.record(r);
        }
        return result;
    }
};

}  // namespace

ParseResult parseStream(std::span<const uint8_t> stream, const Visitor& visitor)
{
    Parser parser{stream, visitor, {}};
    return parser.run();
}

}  // namespace prn
