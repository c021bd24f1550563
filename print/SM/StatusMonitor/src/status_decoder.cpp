// ParseDynamicStatus: the printer's dynamic record into its row and the keys of its section.
#include <cstdio>
#include <string>

#include "base/text.h"
#include "common/status_file.h"
#include "statusmonitor/sm_trace.h"
#include "statusmonitor/status_decoder.h"

namespace {

namespace key = statusfile::key;

// Turns a printer's raw dynamic record into the class and value of its row and into keys of its
// status-file section. Toner, colour check, sleep time and job owner are handled first, whatever
// state the printer is in; only then does the state byte or, in state 5, the error word set class
// and value. Fields filled entirely with 0xFF bytes count as unreported in most steps and leave
// the stored key or row field as it was. The toner comparison must run before the new toner-low
// mask is written, since it reads the old one.
constexpr uint8_t kByteUnreported = 0xFF;
constexpr uint16_t kWordUnreported = 0xFFFF;
constexpr uint32_t kDwordUnreported = 0xFFFFFFFF;

std::u16string decimal(long long value) { return ps::to_utf16(std::to_string(value)); }

// Whether any byte of the record's range [offset, offset + count) was reported.
bool anyReported(const PrinterDynamicStatus& r, size_t offset, size_t count)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r) + offset;
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != kByteUnreported) return true;
    return false;
}

// The toner-low mask: which warnings the printer raises.
unsigned tonerLowMask(const PrinterDynamicStatus& r)
{
    // An unreported byte has all its bits set and would otherwise raise every warning.
    auto bit = [](uint8_t byte, unsigned which) { return byte != kByteUnreported && (byte & which) != 0; };
    const uint8_t cyan = r.tonerWarning[0], magenta = r.tonerWarning[1], yellow = r.tonerWarning[2],
                  black = r.tonerWarning[3];
    unsigned mask = 0;
    // Bit 1 of a colour's byte goes to the low four mask bits and bit 2 to 0x020 and up. Black
    // with bit 1 and cyan with bit 2 give 0x001 + 0x020, stored as 33.
    if (bit(black, 1)) mask |= 0x001;
    if (bit(cyan, 1)) mask |= 0x002;
    if (bit(magenta, 1)) mask |= 0x004;
    if (bit(yellow, 1)) mask |= 0x008;
    // Compared with exactly 1, so an unreported 0xFF raises nothing.
    if (r.wasteWarning == 1) mask |= 0x010;
    if (bit(cyan, 2)) mask |= 0x020;
    if (bit(magenta, 2)) mask |= 0x040;
    if (bit(yellow, 2)) mask |= 0x080;
    if (bit(black, 2)) mask |= 0x100;
    if (r.furtherWarning == 1) mask |= 0x200;
    return mask;
}

struct Context {
    // Held by reference, so the path string must outlive the Context; the section name is a copy.
    const std::u16string& path;
    std::u16string section;
};

void write(const Context& c, std::u16string_view k, std::u16string_view value)
{
    statusfile::WriteStatusKey(c.path, c.section, k, value);
}

// Step 1: whether the toner information differs from what the window stored last.
void tonerChange(const Context& c, const PrinterDynamicStatus& r, unsigned mask)
{
    // With none of the ten bytes from tonerRemain on reported, the key keeps its last value.
    if (!anyReported(r, offsetof(PrinterDynamicStatus, tonerRemain), 10)) return;
    static constexpr const char16_t* kRemainKeys[4] = {key::CTonerRemain, key::MTonerRemain, key::YTonerRemain,
                                                       key::KTonerRemain};
    bool same = true;
    for (size_t i = 0; i < 4; ++i) {
        // The window stores the row's byte, which stays 0 for an unreported one: compare with that.
        uint8_t remain = r.tonerRemain[i] == kByteUnreported ? 0 : r.tonerRemain[i];
        std::u16string stored = statusfile::ReadStatusText(c.path, c.section, kRemainKeys[i],
                                                           statusfile::kDefaultTonerRemain, 19);
        same = same && stored == decimal(remain);
    }
    // Reads the mask of the previous answer, which ParseDynamicStatus replaces only after this
    // function has returned.
    same = same && statusfile::ReadStatusNumber(c.path, c.section, key::TonerLow, 0) == static_cast<int>(mask);
    SMTrace(6, same ? "-------SM:TonerStatusChange is 0---\n" : "-------SM:TonerStatusChange is 1---\n");
    write(c, key::TonerStatusChange, same ? u"0" : u"1");
}

// Step 2: a changed colour check value asks for the colour file again.
void colourCheck(QueryState& state, const Context& c, const PrinterDynamicStatus& r)
{
    if (r.crc == kDwordUnreported) return;
    // The key is read back as an int, so the value is stored signed as well: 0xFFFFFFFE is written
    // and compared as -2.
    int value = static_cast<int32_t>(r.crc);
    // A missing key reads as 0, so a first check value of 0 counts as unchanged.
    if (statusfile::ReadStatusNumber(c.path, c.section, key::Crc, 0) == value) {
        state.m_bCrc = 0;
        SMTrace(6, "m_bCrc: no\n");
        return;
    }
    state.m_bCrc = 1;
    write(c, key::Crc, decimal(value));
    SMTrace(6, "m_bCrc: yes\n");
}

void sleepTime(const Context& c, const PrinterDynamicStatus& r)
{
    if (r.sleepTime == 0) return;
    // Two 16-bit times can share the field: 0x000A0005 stores 5 in SleepTime and 10 in SleepTime2.
    // When the high half is 0, SleepTime2 keeps its earlier value.
    uint32_t high = r.sleepTime >> 16;
    write(c, key::SleepTime, decimal(high == 0 ? r.sleepTime : (r.sleepTime & 0xFFFF)));
    if (high != 0) write(c, key::SleepTime2, decimal(high));
}

void jobOwner(const QueryState& state, const Context& c, const PrinterDynamicStatus& r)
{
    // An unreported owner keeps the stored name, while a field of zeros is reported and so writes
    // an empty one.
    if (!anyReported(r, offsetof(PrinterDynamicStatus, jobOwner), sizeof r.jobOwner)) return;
    std::u16string owner;
    // Form 2 is a byte string that ends at a null or at the end of the field. Any other form is
    // read as 16-bit units, low byte first, so 0x41 0x00 gives "A".
    if (state.m_nJobOwnerForm == 2) {
        size_t n = 0;
        while (n < sizeof r.jobOwner && r.jobOwner[n]) ++n;
        owner = ps::to_utf16(std::string_view(reinterpret_cast<const char*>(r.jobOwner), n));
    } else {
        for (size_t i = 0; i + 1 < sizeof r.jobOwner; i += 2) {
            char16_t unit = static_cast<char16_t>(r.jobOwner[i] | (r.jobOwner[i + 1] << 8));
            if (unit == 0) break;
            owner.push_back(unit);
        }
    }
    write(c, key::JobOwner, owner);
}

// The row's class and value from the error word of state 5; false when no known condition is set.
bool decodeErrorWord(const PrinterDynamicStatus& r, _ITEMDATA& row)
{
    // Tested before the single bits, because an unreported word has all of them set and would pass
    // for a fatal error.
    if (r.errorFlag == kWordUnreported) {
        row.statusClass = kClassState;
        row.statusValue = 134;
        return true;
    }
    // Kept apart from the conditions below: it does not choose a class, but on USB it makes the
    // window's handler force the pop-up.
    if (r.errorFlag & 0x8000) row.errorFlag = 1;
    // The printer sets one condition bit per cause; the order below is the one its panel shows them in.
    struct Condition {
        uint16_t bit;
        uint16_t statusClass;
    };
    static constexpr Condition kOrder[] = {{0x001, kClassFatal}, {0x002, kClassCover}, {0x004, kClassToner},
                                           {0x010, kClass16},    {0x008, kClassPaperEmpty}, {0x020, kClassTray},
                                           {0x040, kClassPaperOut}, {0x100, kClassColour}, {0x080, kClassPaperMismatch}};
    // The first match in table order wins, not the lowest bit: 0x018 gives kClass16, since 0x010
    // stands before 0x008, and 0x012 gives kClassCover.
    for (const Condition& condition : kOrder) {
        if (!(r.errorFlag & condition.bit)) continue;
        // A condition whose code the printer did not report leaves class and value 0.
        auto take = [&](unsigned code, bool reported) {
            if (!reported) return;
            row.statusClass = condition.statusClass;
            row.statusValue = static_cast<uint16_t>(code);
        };
        switch (condition.statusClass) {
        case kClassFatal:
            // The code goes to the row's own fatalError field; statusValue is not set here.
            if (r.fatalError != kWordUnreported) {
                row.statusClass = kClassFatal;
                row.fatalError = r.fatalError;
            }
            break;
        case kClassCover: take(r.coverCode, r.coverCode != kWordUnreported); break;
        case kClassToner:
            // Unlike the other conditions, this one sets class and value even when no entry below
            // was reported.
            row.statusClass = kClassToner;
            row.statusValue = 4;
            for (uint8_t entry = 0; entry < sizeof r.tonerEntries; ++entry) {
                uint8_t value = r.tonerEntries[entry];
                if (value == kByteUnreported) continue;
                switch (entry) {
                case 1: row.tonerStatus[kRowCyan] = value; break;
                case 2: row.tonerStatus[kRowMagenta] = value; break;
                case 3: row.tonerStatus[kRowYellow] = value; break;
                case 4: row.tonerStatus[kRowBlack] = value; break;
                default:
                    // Entry 0 and those above 4 share one index and value pair, so the last one
                    // reported wins: with 0 and 5 both reported, the index is 5.
                    row.cartridgeIndex = entry;
                    row.cartridgeValue = value;
                }
            }
            break;
        case kClass16: take(r.class16Code, r.class16Code != kByteUnreported); break;
        case kClassPaperEmpty: take(r.paperEmpty, r.paperEmpty != kByteUnreported); break;
        case kClassTray: take(r.trayError, r.trayError != kByteUnreported); break;
        case kClassPaperOut: take(r.paperOut, r.paperOut != kByteUnreported); break;
        case kClassColour: take(r.colourError, r.colourError != kByteUnreported); break;
        case kClassPaperMismatch: take(r.paperMismatch, r.paperMismatch != kByteUnreported); break;
        }
        // Also reached when the condition's code was unreported, so such a row still counts as
        // decoded and is posted.
        return true;
    }
    return false;
}

}  // namespace

// Returns 1 when class and value were decided and 0 when the state is unknown or the error word
// has no listed bit. The toner, check value, sleep and owner keys have been written by then in
// either case.
int ParseDynamicStatus(QueryState& state, const PrinterDynamicStatus& r, _ITEMDATA& row)
{
    Context c{StatusFilePath(), std::u16string(FieldText(row.printerName))};
    unsigned mask = tonerLowMask(r);
    tonerChange(c, r, mask);
    colourCheck(state, c, r);
    sleepTime(c, r);
    // An unreported level leaves the row's byte alone, which is 0 because pollPrinter starts each
    // row cleared.
    for (size_t i = 0; i < 4; ++i)
        if (r.tonerRemain[i] != kByteUnreported) row.tonerRemain[i] = r.tonerRemain[i];
    write(c, key::TonerLow, decimal(mask));
    jobOwner(state, c, r);

    // The printer's state: 5 carries its error word; the others are states of an idle or busy printer.
    static constexpr uint16_t kStateValues[10] = {128, 133, 130, 131, 132, 0, 134, 136, 144, 147};
    if (r.printerState == 5) {
        if (decodeErrorWord(r, row)) return 1;
        return 0;
    }
    if (r.printerState < 10) {
        row.statusClass = kClassState;
        // State 1 gives 133 and state 9 gives 147; the 0 in slot 5 is a filler, as that state has
        // returned above.
        row.statusValue = kStateValues[r.printerState];
        return 1;
    }
    // States 10 to 254 are refused without a trace line; only an unreported state is logged.
    if (r.printerState == kByteUnreported)
        SMTrace(6, "Common dll data is invalid Function : %s,  %d, \n ", "ParseDynamicStatus", 7);
    return 0;
}

// Apart from the owner, fields are logged undecoded, so an unreported byte shows as 255 and an
// unreported word as 65535.
void LogDynamicRecord(const PrinterDynamicStatus& r)
{
    // The owner field need not be terminated: at most its 32 bytes are logged, printable ASCII only.
    char owner[sizeof r.jobOwner + 1] = {};
    for (size_t i = 0; i < sizeof r.jobOwner && r.jobOwner[i]; ++i)
        owner[i] = r.jobOwner[i] >= 0x20 && r.jobOwner[i] < 0x7F ? static_cast<char>(r.jobOwner[i]) : '?';
    SMTrace(6, "printerstate: %d, errflag: %d\n", r.printerState, r.errorFlag);
    SMTrace(6, "Jobonwer: %s\n", owner);
    SMTrace(6, "fatal error: %d\n", r.fatalError);
    SMTrace(6, "cover open: %d\n", r.coverCode);
    SMTrace(6, "toner status-->FeiFen: %d\n", r.tonerEntries[0]);
    static constexpr char kColours[] = "CMYK";
    // Entry 0 was logged on its own above, so the colours start at entry 1.
    for (int i = 0; i < 4; ++i) SMTrace(6, "toner status-->%c: %d\n", kColours[i], r.tonerEntries[i + 1]);
    SMTrace(6, "toner warning-->Feifen: %d\n", r.wasteWarning);
    for (int i = 0; i < 4; ++i) SMTrace(6, "toner warning-->%c: %d\n", kColours[i], r.tonerWarning[i]);
    for (int i = 0; i < 4; ++i) SMTrace(6, "tonerRomain--->%c: %d\n", kColours[i], r.tonerRemain[i]);
    SMTrace(6, "paper empty: %d\n", r.paperEmpty);
    SMTrace(6, "tray error: %d\n", r.trayError);
    SMTrace(6, "paper_out_error: %d\n", r.paperOut);
    SMTrace(6, "paper_mis_match: %d\n", r.paperMismatch);
    SMTrace(6, "color_error: %d\n", r.colourError);
    SMTrace(6, "crc: %u\n", r.crc);
}
