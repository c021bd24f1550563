// The renderer's configuration reader and ReadRenderConfig.
#include "config.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sorter_dc.h"
#include "diagnostics.h"

namespace render {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// An equals sign ends values as well as keys, but a semicolon does not: an unquoted a;b is read
// whole.
bool endsToken(char c) { return c == '=' || c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

// Compares only the length of prefix, so an empty prefix matches any text. The casts matter
// because tolower is undefined for negative char values.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Moves past the rest of the current line (behind its line feed).
void skipLine(const std::string& t, size_t& pos)
{
    while (pos < t.size() && t[pos] != '\n') ++pos;
    if (pos < t.size()) ++pos;
}

// The name of the section whose '[' is at offset `at`.
std::string sectionName(const std::string& t, size_t at)
{
    std::string name;
    // A header without its closing bracket ends at the line feed, and long names are cut at
    // kMaxToken.
    for (size_t i = at + 1; i < t.size() && t[i] != ']' && t[i] != '\n' && name.size() < kMaxToken; ++i)
        name.push_back(t[i]);
    return name;
}

// Finds the next section header from pos (a line whose first character is '['); npos when none.
size_t CfgNextSection(const std::string& t, size_t pos)
{
    // The scan may start in the middle of a line, so the character before pos decides whether a
    // bracket here can open a section.
    bool lineStart = pos == 0 || t[pos - 1] == '\n';
    while (pos < t.size()) {
        if (lineStart && t[pos] == '[') return pos;
        lineStart = t[pos] == '\n';
        ++pos;
    }
    return std::string::npos;
}

// Reads key tokens from the read position until one begins with `key`; false at the end of the
// section or file. On success the read position is just behind the key token.
bool CfgNextKey(CfgIni& r, std::string_view key)
{
    const std::string& t = r.text;
    size_t& pos = r.pos;
    while (pos < t.size()) {
        char c = t[pos];
        // The position stays on the bracket, so repeated searches also stop here until
        // enterSection moves the reader.
        if (c == '[') return false;  // the next section (or a stray bracket) ends the search
        if (isBlank(c) || c == '\n') {
            ++pos;
            continue;
        }
        // After a key that did not match, the position rests on its equals sign; skipping the line
        // keeps the value from being taken for a key.
        if (c == ';' || c == '=') {
            skipLine(t, pos);
            continue;
        }
        size_t start = pos;
        while (pos < t.size() && !endsToken(t[pos])) ++pos;
        // The whole token is consumed, though only its first kMaxToken characters are compared.
        std::string_view token(t.data() + start, std::min(pos - start, kMaxToken));
        if (startsWithNoCase(token, key)) return true;
    }
    return false;
}

// Reads the value token behind a key into out (cut to outSize - 1); false when the file ends first.
bool CfgScanValue(CfgIni& r, char* out, size_t outSize)
{
    const std::string& t = r.text;
    size_t& pos = r.pos;
    while (pos < t.size()) {
        char c = t[pos];
        if (isBlank(c) || c == '\n' || c == '=') {
            ++pos;
            continue;
        }
        if (c == ';' || c == '[') {
            skipLine(t, pos);
            continue;
        }
        break;
    }
    // Nothing has been written to out at this point, which is why CfgIniGetString puts the default
    // there first.
    if (pos >= t.size()) return false;
    std::string value;
    // Quotes let a value hold blanks, semicolons and equals signs. A missing closing quote ends
    // the value at the line end.
    if (t[pos] == '"') {
        ++pos;
        while (pos < t.size() && t[pos] != '"' && t[pos] != '\r' && t[pos] != '\n') value.push_back(t[pos++]);
        if (pos < t.size() && t[pos] == '"') ++pos;
    } else {
        while (pos < t.size() && !endsToken(t[pos])) value.push_back(t[pos++]);
    }
    if (value.size() > kMaxToken) value.resize(kMaxToken);
    if (outSize) {
        // One byte is kept for the terminator; a longer value is cut without any sign to the
        // caller.
        size_t n = std::min(value.size(), outSize - 1);
        std::memcpy(out, value.data(), n);
        out[n] = '\0';
    }
    return true;
}

void copyDefault(std::string_view def, char* out, size_t outSize)
{
    if (!outSize) return;
    size_t n = std::min(def.size(), outSize - 1);
    // The default may be the output buffer itself, as CfgIniGetInt passes it, so the copy has to
    // allow overlap.
    std::memmove(out, def.data(), n);
    out[n] = '\0';
}

// Sets the read position behind the header of section `index` for a request of `requested` length.
void enterSection(CfgIni& r, int index, size_t requestedLength)
{
    r.currentSection = index;
    // The 2 covers the brackets: a header [CMS_DEBUG] at offset 100 puts the position at 100 + 9 +
    // 2 = 111, just behind it. The minimum keeps it inside the text.
    r.pos = std::min(r.sections[index] + requestedLength + 2, r.text.size());
}

}  // namespace

std::unique_ptr<CfgIni> CfgIniOpen(std::string_view hostPath)
{
    auto r = std::make_unique<CfgIni>();
    r->path = std::string(hostPath);
    // Binary mode keeps carriage returns in the text, so the scanners treat them as blanks or line
    // ends themselves.
    std::ifstream in(r->path, std::ios::binary);
    if (!in) return nullptr;
    r->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    // Only the offsets of the opening brackets are kept. Sections beyond kMaxSections are not
    // recorded, so their keys read as missing.
    for (size_t at = CfgNextSection(r->text, 0); at != std::string::npos && r->sections.size() < kMaxSections;
         at = CfgNextSection(r->text, at + 1))
        r->sections.push_back(at);
    r->currentSection = 0;
    if (!r->sections.empty()) {
        r->pos = r->sections[0];
        skipLine(r->text, r->pos);
    }
    // The tag is set last and marks a usable reader; the other calls check it before they touch
    // the text.
    r->tag = kReaderTag;
    return r;
}

// Releases the contents but not the object, which the unique_ptr from CfgIniOpen still owns. A
// second close returns 0.
int CfgIniClose(CfgIni* reader)
{
    if (!reader || reader->tag != kReaderTag) return 0;
    reader->tag = 0;
    reader->text.clear();
    reader->sections.clear();
    return 1;
}

// Returns 1 when the key is found and -1 when the default is used. The reader keeps its place
// between calls, so asking for keys in file order avoids rescanning; with duplicate keys, that
// place decides which one is found.
int CfgIniGetString(CfgIni* r, std::string_view section, std::string_view key, std::string_view def, char* out,
                    size_t outSize)
{
    if (!r || r->tag != kReaderTag || r->sections.empty()) {
        copyDefault(def, out, outSize);
        return -1;
    }
    bool retry = false;
    // The section is matched by prefix and without regard to case, first against the current
    // section and then against the others in file order.
    if (startsWithNoCase(sectionName(r->text, r->sections[r->currentSection]), section)) {
        retry = true;  // continue from the present position, then once more from the section's start
    } else {
        int found = -1;
        for (size_t i = 0; i < r->sections.size(); ++i)
            if (startsWithNoCase(sectionName(r->text, r->sections[i]), section)) {
                found = static_cast<int>(i);
                break;
            }
        if (found < 0) {
            copyDefault(def, out, outSize);
            return -1;
        }
        // The search now starts at the section's beginning, so no second round is needed and retry
        // stays false.
        enterSection(*r, found, section.size());
    }
    for (;;) {
        if (CfgNextKey(*r, key)) {
            // A key found with no value before the end of the file keeps the default.
            copyDefault(def, out, outSize);
            CfgScanValue(*r, out, outSize);
            return 1;
        }
        if (!retry) break;
        // Cleared before the second round, so a missing key ends the loop after one rescan from
        // the header.
        retry = false;
        enterSection(*r, r->currentSection, section.size());
    }
    copyDefault(def, out, outSize);
    return -1;
}

uint32_t CfgIniGetInt(CfgIni* reader, std::string_view section, std::string_view key, uint32_t def)
{
    char work[20];
    std::snprintf(work, sizeof work, "%d", static_cast<int>(def));
    // The default travels as text in the same buffer, so a found key and a missing one go through
    // the same digit loop.
    CfgIniGetString(reader, section, key, work, work, sizeof work);
    uint32_t value = 0;
    // Stops at the first character that is not a digit: 12ab reads as 12, while -1 and yes read as
    // 0.
    for (const char* p = work; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
    return value;
}

uint32_t ParseTonerLimit(std::string_view text)
{
    if (text.empty()) return 0;
    uint32_t value = 0;
    for (char c : text) {
        // Unlike CfgIniGetInt, one foreign character rejects the whole text, so 250% gives 0.
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Leaving early keeps the running value far below the 32-bit limit, however long the text
        // is.
        if (value > 100000) return 0;
    }
    // Only 201 to 399 pass: 250 is returned as it is, 200 and 400 both become 0.
    return value >= 201 && value <= 399 ? value : 0;
}

void ReadRenderConfig(std::string_view hostPath, SorterDC& dc)
{
    std::string line = "Rdr: ReadRenderConfig ";
    line.append(hostPath);
    line.push_back('\n');
    SystemDebugger(line);
    auto reader = CfgIniOpen(hostPath);
    // When the file cannot be opened this is null, and the getters then return their defaults, so
    // the fields below are still filled in.
    CfgIni* r = reader.get();

    struct JobBit {
        const char* key;
        uint32_t bit;
    };
    static constexpr JobBit kJobBits[] = {
        {"BANDWEIGHT", 0x1}, {"SYNCRONIZE", 0x2}, {"PAGEEND", 0x4}, {"DUPLEX", 0x8},
        {"FACE", 0x10}, {"MIRROR", 0x20}, {"SECURITY", 0x40}, {"HWCOLLATE", 0x80},
        {"REMOVEPJL", 0x100}, {"HOSTUSERNAME", 0x200}, {"COLORMATCHING", 0x400},
    };
    // Cleared first, so bits from an earlier read do not linger. DUPLEX=1 with MIRROR=1 gives 0x8
    // | 0x20 = 0x28.
    dc.dwJobConfig = 0;
    for (const auto& jb : kJobBits)
        if (CfgIniGetInt(r, "JOBCONFIGURATION", jb.key, 0)) dc.dwJobConfig |= jb.bit;

    constexpr const char* kDebug = "RENDER_DEBUG";
    // A missing folder key falls back to dc.bTempPath, which must therefore be set before this
    // function runs. Paths are cut to 258 characters.
    auto folder = [&](const char* key, std::string& into) {
        char buf[259];
        CfgIniGetString(r, kDebug, key, dc.bTempPath, buf, sizeof buf);
        into = buf;
    };
    dc.PerformanceFlag = CfgIniGetInt(r, kDebug, "PerformanceFlag", 0);
    // This moves the reader to another section; the next RENDER_DEBUG read finds its section again
    // and starts from the header.
    dc.PrintBlackByKOnly = CfgIniGetInt(r, "CMS_DEBUG", "PrintBlackByKOnly", 1);
    dc.CompressMode = static_cast<meta::CompressMode>(static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "CompressMode", 2)));
    dc.PageMode = CfgIniGetInt(r, kDebug, "PAGEMODE", 0);
    dc.wKeepCompatible = static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "KEEPCOMPATIBLE", 1));
    dc.dwUseCms = CfgIniGetInt(r, kDebug, "UseTavrinCMS", 1);
    dc.DebugOpt = CfgIniGetInt(r, kDebug, "DebugOpt", 0);
    dc.wBandHeightCfg = static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "BandHeight", 256));
    dc.OpenMultiObj = static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "OpenMultiObj", 1));
    dc.OpenMultiThread = static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "OpenMultiThread", 1));
    folder("RGBPath", dc.RGBPath);
    folder("CMYKPath", dc.CMYKPath);
    folder("CMYKHalftonePath", dc.CMYKHalftonePath);
    folder("CMYK4bPath", dc.CMYK4bPath);
    dc.CaptureFile = static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "CAPTUREFILE", 0));
    dc.DbgLevel = static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "DBGLEVEL", 0));
    dc.DbgLog = static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "DBGLog", 0));
    dc.DbgView = static_cast<uint16_t>(CfgIniGetInt(r, kDebug, "DBGView", 0));
    std::string defaultLog = std::string(dc.bTempPath) + "$_rdrdbg_$.log";
    char logPath[259];
    CfgIniGetString(r, kDebug, "DBGLogPath", defaultLog, logPath, sizeof logPath);
    dc.DbgLogPath = logPath;
    dc.SaveMetaData = static_cast<uint8_t>(CfgIniGetInt(r, kDebug, "SaveMetaData", 0));
    char toner[10];
    CfgIniGetString(r, kDebug, "TonerLimit_Text", "250", toner, sizeof toner);
    // The 250 applies only when the key is absent or has no value; a value that is present but
    // unusable yields 0.
    dc.dwTonerLimitText = ParseTonerLimit(toner);
    CfgIniGetString(r, kDebug, "TonerLimit_Graph", "250", toner, sizeof toner);
    dc.dwTonerLimitGraph = ParseTonerLimit(toner);
    CfgIniGetString(r, kDebug, "TonerLimit_Photo", "250", toner, sizeof toner);
    dc.dwTonerLimitPhoto = ParseTonerLimit(toner);
    // Accepts the null reader of a missing file. The object itself is freed when reader goes out
    // of scope.
    CfgIniClose(r);
}

}  // namespace render
