// devmode: writes, repairs, merges and lists print settings records, for people and scripts.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "driverui/field_access.h"
#include "driverui/settings.h"
#include "nls/locale.h"
#include "record_dump.h"

namespace {

using namespace driverui;

// Gives the driver's settings code a command line, with record files that are raw memory images of
// the settings structure. Arguments are parsed first, which may also set the user country for the
// process; then one function per command takes the positional ones. The commands that produce a
// record change it in memory and write the output file as their last step, so an earlier error
// leaves that file untouched. Exit codes are 0 for success, 1 for a file or value that cannot be
// used and 2 for wrong usage.
constexpr const char* kUsage =
    "usage: devmode defaults [--country N] [--name TEXT] OUT\n"
    "       devmode validate IN OUT\n"
    "       devmode merge [--country N] TARGET CALLER OUT\n"
    "       devmode fields\n"
    "       devmode dump IN\n"
    "       devmode set IN NAME=VALUE... OUT   (a private field of `devmode fields`, or wm.FIELD of the\n"
    "                                           watermark: Index Flag Text Typeface FileName Size Bold\n"
    "                                           Italic Transparent Border Angle Scale Position Repeat Color\n"
    "                                           PositionX PositionY BrushSwitch AutoText StampDate StampTime\n"
    "                                           StampPageNumber StampPrinterName StampComputerName StampUserName)\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// An empty file gives an empty vector, not nullopt; checking the size is left to the caller.
std::optional<std::vector<BYTE>> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "devmode: cannot read %s\n", path.c_str());
        return std::nullopt;
    }
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Data may sit in the stream's buffer until the flush, so the state is tested only after it. A
    // failed open shows up here too, because writing to a failed stream does nothing.
    if (!out.flush()) {
        std::fprintf(stderr, "devmode: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A complete record file: exactly 5,608 bytes.
std::optional<XPSDEVMODE> readRecord(const std::string& path)
{
    auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    // The exact match lets the bytes be copied over the structure with none missing and none left
    // over.
    if (bytes->size() != sizeof(XPSDEVMODE)) {
        std::fprintf(stderr, "devmode: %s holds %zu bytes, a settings record has %zu\n", path.c_str(), bytes->size(),
                     sizeof(XPSDEVMODE));
        return std::nullopt;
    }
    XPSDEVMODE record;
    std::memcpy(&record, bytes->data(), sizeof record);
    return record;
}

// Options before the positional arguments; false on an unknown option or a bad value.
struct Options {
    // Unset differs from empty: without `--name` the default setters get a null pointer, with an
    // empty name they get an empty string.
    std::optional<std::u16string> name;
    std::vector<std::string> positional;
};

// Options are taken at any position, not just in front. A lone "-" is positional, while anything
// longer that starts with '-' and is not a known option fails; so does an option whose value is
// missing, because it falls through to that branch.
bool parseOptions(int argc, char** argv, int first, bool allowName, Options& options)
{
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--country" && i + 1 < argc) {
            char* end = nullptr;
            long country = std::strtol(argv[++i], &end, 10);
            // `*end` catches trailing characters as in "49x", and `end == argv[i]` catches an
            // empty value. The upper limit keeps the number within int for the cast below.
            if (*end || end == argv[i] || country < 0 || country > 99999) return false;
            ps::nls::setUserCountry(static_cast<int>(country));
        } else if (allowName && arg == "--name" && i + 1 < argc) {
            options.name = ps::to_utf16(argv[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return false;
        } else {
            options.positional.push_back(arg);
        }
    }
    return true;
}

int defaults(const Options& o)
{
    if (o.positional.size() != 1) return usage();
    // Zeroed first, so bytes that the setters below leave alone reach the file as zeros and not as
    // stack remains.
    XPSDEVMODE record{};
    const WCHAR* name = o.name ? o.name->c_str() : nullptr;
    SetPublicDefaults(&record.dmPublic, name);
    // S_FALSE is a success code, so the record is still written and the exit code does not show
    // the missing name.
    if (SetPrivateDefaults(&record.dmPrivate, name) == S_FALSE)
        std::fprintf(stderr, "devmode: no resource library for that name; favourite name left empty\n");
    return writeFile(o.positional[0], &record, sizeof record) ? 0 : 1;
}

int validate(const Options& o)
{
    if (o.positional.size() != 2) return usage();
    auto record = readRecord(o.positional[0]);
    if (!record) return 1;
    // Only the private part is passed on; the public part goes to the output as it was read.
    ValidatePrivate(&record->dmPrivate);
    return writeFile(o.positional[1], &*record, sizeof *record) ? 0 : 1;
}

int merge(const Options& o)
{
    if (o.positional.size() != 3) return usage();
    auto target = readRecord(o.positional[0]);
    auto caller = readFile(o.positional[1]);
    // Both files are read before this test, so one call can report problems with both.
    if (!target || !caller) return 1;
    // The caller's record must really hold the sizes its header claims.
    constexpr size_t kHeaderBytes = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
    // dmSize and dmDriverExtra lie before dmFields, so past this test both sizes come from the
    // file and not from the padding added below.
    if (caller->size() < kHeaderBytes) {
        std::fprintf(stderr, "devmode: %s holds %zu bytes, less than a record header\n", o.positional[1].c_str(),
                     caller->size());
        return 1;
    }
    // Zero padding behind the caller's bytes stands for memory the merge never reads.
    std::vector<BYTE> buffer(*caller);
    buffer.resize(std::max(buffer.size(), sizeof(XPSDEVMODE)));
    DEVMODEW header;
    std::memcpy(&header, buffer.data(), sizeof header);
    // Widened to size_t and compared with the file's own length, not the buffer's: a 300-byte file
    // whose header claims 5,608 is refused although the padded buffer would be long enough.
    size_t claimed = size_t{header.dmSize} + header.dmDriverExtra;
    if (claimed > caller->size()) {
        std::fprintf(stderr, "devmode: %s holds %zu bytes but its header claims %zu\n", o.positional[1].c_str(),
                     caller->size(), claimed);
        return 1;
    }
    // The result goes to standard output only. The target is written in both cases, and the exit
    // code depends on that write alone.
    BOOL merged = MergeCallerDevMode(&*target, reinterpret_cast<const DEVMODEW*>(buffer.data()));
    std::puts(merged ? "TRUE" : "FALSE");
    return writeFile(o.positional[2], &*target, sizeof *target) ? 0 : 1;
}

int fields()
{
    UiContext ctx;
    BuildOemDevFieldTable(&ctx);
    for (size_t i = 0; i < ctx.fieldTable.size(); ++i) {
        const OEMDEVFIELD& slot = ctx.fieldTable[i];
        // Slots of size 0 are listed as well, which keeps the printed index equal to the position
        // in the table; `set` passes over such slots.
        std::printf("%zu,%s,%u,%u\n", i, slot.name, slot.size, slot.offset);
    }
    return 0;
}

int dump(const Options& o)
{
    if (o.positional.size() != 1) return usage();
    auto record = readRecord(o.positional[0]);
    if (!record) return 1;
    dumpRecord(std::cout, *record);
    return 0;
}

// The watermark's own fields, which the private part holds as one field.
struct WatermarkField {
    const char* name;
    size_t offset;
    size_t size;  // 2 or 4 for numbers; characters for texts (negative offsets do not occur)
    bool text;
};
// Texts are counted in characters and numbers in bytes: the 65 wide characters of PageWMText take
// 130 bytes and give a size of 65, while a 16-bit number gives 2.
#define WM_FIELD(label, member, isText) \
    {label, offsetof(WatermarkData, member), sizeof(WatermarkData::member) / (isText ? sizeof(WCHAR) : 1), isText}
const WatermarkField kWatermarkFields[] = {
    WM_FIELD("Index", PageWMIndex, false), WM_FIELD("Flag", PageWMFlag, false), WM_FIELD("Text", PageWMText, true),
    WM_FIELD("Typeface", PageWMTypeface, true), WM_FIELD("FileName", PageWMFileName, true),
    WM_FIELD("Size", PageWMSize, false), WM_FIELD("Bold", PageWMBold, false), WM_FIELD("Italic", PageWMItalic, false),
    WM_FIELD("Transparent", PageWMTransparent, false), WM_FIELD("Border", PageWMBorder, false),
    WM_FIELD("Angle", PageWMAngle, false), WM_FIELD("Scale", PageWMScale, false),
    WM_FIELD("Position", PageWMPosition, false), WM_FIELD("Repeat", PageWMRepeat, false),
    WM_FIELD("Color", PageWMColor, false), WM_FIELD("PositionX", PositionX, false),
    WM_FIELD("PositionY", PositionY, false), WM_FIELD("BrushSwitch", BrushSwitch, false),
    WM_FIELD("AutoText", AutoText, false), WM_FIELD("StampDate", StampDate, false),
    WM_FIELD("StampTime", StampTime, false), WM_FIELD("StampPageNumber", StampPageNumber, false),
    WM_FIELD("StampPrinterName", StampPrinterName, false), WM_FIELD("StampComputerName", StampComputerName, false),
    WM_FIELD("StampUserName", StampUserName, false),
};
#undef WM_FIELD

bool parseInteger(const std::string& text, long long& value)
{
    char* end = nullptr;
    // Base 0 accepts prefixes: "0x1F" is 31, but "010" is octal and gives 8. `value` is assigned
    // even when the text is bad, so the result has to be tested first.
    value = std::strtoll(text.c_str(), &end, 0);
    return !text.empty() && end && *end == '\0';
}

// Writes a number of `size` bytes or a text of `size` characters at `at`; false for a bad value.
bool putValue(BYTE* at, size_t size, bool text, const std::string& value)
{
    if (text) {
        std::u16string wide = ps::to_utf16(value);
        // `>=` keeps room for the terminator: a field of 65 characters takes 64 at most, counted
        // in UTF-16 units.
        if (wide.size() >= size) return false;
        // The whole field is cleared, so nothing of a longer former text stays behind the new
        // terminator.
        std::memset(at, 0, size * 2);
        std::memcpy(at, wide.data(), wide.size() * 2);
        return true;
    }
    long long number = 0;
    // A field of any other size, such as a text or an array in the driver's table, is refused here
    // and not partly overwritten.
    if (!parseInteger(value, number) || (size != 2 && size != 4)) return false;
    if (size == 2) {
        // The low 16 bits are kept, so 65535 and -1 store the same bytes.
        int16_t v = static_cast<int16_t>(number);
        std::memcpy(at, &v, 2);
    } else {
        uint32_t v = static_cast<uint32_t>(number);
        std::memcpy(at, &v, 4);
    }
    return true;
}

int set(const Options& o)
{
    if (o.positional.size() < 3) return usage();
    auto record = readRecord(o.positional.front());
    if (!record) return 1;
    UiContext ctx;
    BuildOemDevFieldTable(&ctx);
    auto* privateBytes = reinterpret_cast<BYTE*>(&record->dmPrivate);
    // The first argument is the input and the last the output; those between are applied in order,
    // so the later of two settings for one field wins.
    for (size_t i = 1; i + 1 < o.positional.size(); ++i) {
        const std::string& item = o.positional[i];
        // Split at the first '=', so "wm.Text=a=b" sets the text "a=b".
        size_t eq = item.find('=');
        if (eq == std::string::npos) return usage();
        std::string name = item.substr(0, eq), value = item.substr(eq + 1);
        // Stays false for an unknown name as well as for a bad value, so both end in the same
        // message.
        bool done = false;
        if (name.rfind("wm.", 0) == 0) {
            for (const WatermarkField& f : kWatermarkFields)
                if (name.substr(3) == f.name)
                    done = putValue(reinterpret_cast<BYTE*>(&record->dmPrivate.WatermarkData) + f.offset, f.size, f.text, value);
        } else {
            // Offsets in this table count from the private part, not from the record. The size is
            // tested first, so the name of an empty slot is not looked at.
            for (const OEMDEVFIELD& slot : ctx.fieldTable)
                if (slot.size && name == slot.name) {
                    done = putValue(privateBytes + slot.offset, slot.size, false, value);
                    break;
                }
        }
        if (!done) {
            std::fprintf(stderr, "devmode: cannot set %s\n", item.c_str());
            return 1;
        }
    }
    return writeFile(o.positional.back(), &*record, sizeof *record) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    std::string command = argv[1];
    Options options;
    // Needed before parsing, since `--name` is accepted for this command alone and is an unknown
    // option for the others.
    bool isDefaults = command == "defaults";
    if (!parseOptions(argc, argv, 2, isDefaults, options)) return usage();
    if (isDefaults) return defaults(options);
    if (command == "validate") return validate(options);
    if (command == "merge") return merge(options);
    if (command == "fields") return options.positional.empty() ? fields() : usage();
    if (command == "dump") return dump(options);
    if (command == "set") return set(options);
    return usage();
}
