// The printing tools' shared job options.
#include "jobsetup/job_options.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/endian.h"
#include "base/errors.h"
#include "base/text.h"
#include "driverui/field_table.h"
#include "fs/folders.h"
#include "profile/profile.h"

namespace jobsetup {

namespace {

// The driver's configuration keys and their sections.
const char* sectionOf(const std::string& key)
{
    // Names are matched with exact case. A key missing here yields nullptr, and takeCfg then
    // accepts it only when the user spells out the section.
    static const std::pair<const char*, const char*> kKeys[] = {
        {"CompressMode", "RENDER_DEBUG"}, {"DebugOpt", "RENDER_DEBUG"},   {"BandHeight", "RENDER_DEBUG"},
        {"OpenMultiThread", "RENDER_DEBUG"}, {"UseTavrinCMS", "RENDER_DEBUG"},
        {"DbgMode", "DRV_DEBUG"},   {"DbgFile", "DRV_DEBUG"},
        {"CMSBitMode", "DRV_DEBUG"}};
    for (auto [name, section] : kKeys)
        if (key == name)
            return section;
    return nullptr;
}

// Turns one --cfg argument into a stored pair, so "BandHeight=64" becomes
// {"RENDER_DEBUG.BandHeight", "64"}. The split is at the first '=', so the value may contain more
// of them or be empty; an empty key is refused.
bool takeCfg(const std::string& v, JobOptions* o)
{
    const size_t eq = v.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    std::string key = v.substr(0, eq);
    // "SECTION.KEY=VALUE" names the section; a known key finds its own.
    if (key.find('.') == std::string::npos) {
        const char* section = sectionOf(key);
        if (!section)
            return false;
        key = std::string(section) + "." + key;
    }
    // Each stored key contains a dot by now, which writeDriverConfig relies on to split section
    // from name.
    o->cfg.emplace_back(key, v.substr(eq + 1));
    return true;
}

// Where a private field lies, in bytes from the start of OEMDEV, and how writeField must encode
// it.
struct Field {
    size_t offset;
    size_t size;
    bool text;  // a WCHAR array
};

// A private field by name: the property pages' named-field table first, then the trace-source mark's
// fields, which the pages reach through their own controls.
bool findField(const std::string& name, Field* f)
{
    // Rows of size 0 are passed over. The table has no type column used here, so size decides:
    // more than 8 bytes is taken as text, anything smaller as a number.
    for (const driverui::OemDevFieldRow& row : driverui::kOemDevFieldRows)
        if (row.size && row.name == name) {
            *f = {row.offset, row.size, row.size > 8};
            return true;
        }
    static const std::pair<const char*, Field> kTraceFields[] = {
        {"QROpen", {offsetof(OEMDEV, QROpen), sizeof(SHORT), false}},
        {"QRTrackContent", {offsetof(OEMDEV, QRTrackContent), sizeof(SHORT), false}},
        {"MacAddress", {offsetof(OEMDEV, MacAddress), sizeof(OEMDEV::MacAddress), true}}};
    for (const auto& [known, field] : kTraceFields)
        if (name == known) {
            *f = field;
            return true;
        }
    return false;
}

// Checks only the name, so an unknown field is refused while the command line is parsed. The value
// is kept as text and checked later by writeField, when the record is at hand.
bool takeField(const std::string& v, JobOptions* o)
{
    const size_t eq = v.find('=');
    Field f;
    if (eq == std::string::npos || !findField(v.substr(0, eq), &f))
        return false;
    o->fields.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    return true;
}

// Expects a name that findField knows, which takeField has ensured for --set; the lookup result is
// not tested again. A refused value leaves the field as it was.
bool writeField(const std::string& name, const std::string& value, OEMDEV* oem, std::string* error)
{
    Field f;
    findField(name, &f);
    auto* bytes = reinterpret_cast<uint8_t*>(oem) + f.offset;
    if (f.text) {
        const std::u16string text = ps::to_utf16(value);
        // The terminating zero counts too: a 20-byte field holds at most 9 UTF-16 units, since (9
        // + 1) x 2 = 20.
        if ((text.size() + 1) * sizeof(char16_t) > f.size) {
            *error = "the text for " + name + " is too long";
            return false;
        }
        // Clearing the whole field first supplies the terminator and removes the tail of a longer
        // earlier text.
        std::memset(bytes, 0, f.size);
        for (size_t i = 0; i < text.size(); ++i)
            ps::put_le16(bytes + 2 * i, static_cast<uint16_t>(text[i]));
        return true;
    }
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    // Two-byte fields take the signed 16-bit range, so 32767 passes and 32768 does not. A numeric
    // field of a size other than 2 or 4 is refused whatever the value.
    const bool fits = f.size == 2 ? n >= -32768 && n <= 32767 : f.size == 4;
    // *end is non-zero when something follows the digits, so "12x" is refused instead of being
    // read as 12.
    if (value.empty() || *end || !fits) {
        *error = "bad value \"" + value + "\" for " + name;
        return false;
    }
    if (f.size == 2)
        ps::put_le16(bytes, static_cast<uint16_t>(n));
    else
        ps::put_le32(bytes, static_cast<uint32_t>(n));
    return true;
}

}  // namespace

// The bindings keep pointers into *o, so the options must outlive each parse made with this
// parser.
void addJobOptions(OptionParser& p, JobOptions* o)
{
    p.number("--copies", &o->copies, 1, 9999, "N", "copies");
    p.flag("--collate", &o->collate, "collate the copies");
    p.number("--duplex", &o->duplex, 1, 3, "1|2|3", "simplex, long edge, short edge");
    p.flag("--mono", &o->mono, "monochrome");
    p.number("--watermark", &o->watermark, 0, 32767, "INDEX", "watermark (PageWMIndex)");
    p.text("--watermark-text", &o->watermarkText, "TEXT", "the watermark's text (SAMPLE)");
    p.custom("--cfg", "KEY=VALUE", "a key of the driver's CFG.INI ([SECTION.]KEY)",
             [o](const std::string& v) { return takeCfg(v, o); });
    p.custom("--set", "FIELD=VALUE", "a named private field of the settings record",
             [o](const std::string& v) { return takeField(v, o); });
}

bool applyJobOptions(const JobOptions& o, XPSDEVMODE* dm, std::string* error)
{
    DEVMODEW& pub = dm->dmPublic;
    OEMDEV& oem = dm->dmPrivate;
    // dmFields tells readers of a DEVMODE which members hold values; OR-ing keeps the bits already
    // set for other members.
    pub.dmFields |= DM_COPIES | DM_COLLATE | DM_DUPLEX | DM_COLOR;
    pub.dmCopies = static_cast<SHORT>(o.copies);
    pub.dmCollate = o.collate ? 1 : 0;
    pub.dmDuplex = static_cast<SHORT>(o.duplex);
    // In dmColor, 1 is monochrome and 2 is colour. The private ColorMode gets the same number so
    // that the public and private parts agree.
    pub.dmColor = o.mono ? 1 : 2;
    oem.ColorMode = o.mono ? 1 : 2;
    WatermarkData& wm = oem.WatermarkData;
    wm.PageWMIndex = static_cast<SHORT>(o.watermark);
    // A watermark chosen by index but without a text of its own (the sandbox has no stored
    // watermarks) is a text watermark, light grey across the page, so that it shows and leaves the
    // page readable.
    if (o.watermark != 0 && wm.PageWMFlag != 2 && (wm.PageWMText[0] == 0 || !o.watermarkText.empty())) {
        // A text already in the record survives unless --watermark-text gives a new one, and a
        // record whose PageWMFlag is 2 does not get here at all. Only then does "SAMPLE" fill in.
        const std::u16string text = ps::to_utf16(o.watermarkText.empty() ? "SAMPLE" : o.watermarkText);
        // Equality is refused as well, because one element must stay free for the terminating
        // zero.
        if (text.size() >= std::size(wm.PageWMText)) {
            *error = "the watermark text is longer than " + std::to_string(std::size(wm.PageWMText) - 1) + " characters";
            return false;
        }
        std::memset(wm.PageWMText, 0, sizeof wm.PageWMText);
        std::memcpy(wm.PageWMText, text.data(), text.size() * sizeof(char16_t));
        wm.PageWMFlag = 1;
        wm.PageWMAngle = 45;
        wm.PageWMColor = 0x00C0C0C0;
    }
    // Named fields go last, so a --set overrides what the general options wrote to the same field,
    // and of two settings for one field the later wins. A failure stops here with the earlier
    // changes still in the record.
    for (const auto& [name, value] : o.fields)
        if (!writeField(name, value, &oem, error))
            return false;
    return true;
}

bool writeDriverConfig(const JobOptions& o, const std::u16string& path, std::string* error)
{
    // Keys are written one at a time into whatever file exists, so without the delete those of an
    // earlier run would survive. The result is not checked, as there may be no file yet; with no
    // keys given, none is created here.
    DeleteFileW(reinterpret_cast<LPCWSTR>(path.c_str()));
    for (const auto& [key, value] : o.cfg) {
        // Split at the first dot, so "A.B.C" means key "B.C" in section "A".
        const size_t dot = key.find('.');
        const std::u16string section = ps::to_utf16(key.substr(0, dot)), name = ps::to_utf16(key.substr(dot + 1)),
                             text = ps::to_utf16(value);
        if (!WritePrivateProfileStringW(reinterpret_cast<LPCWSTR>(section.c_str()), reinterpret_cast<LPCWSTR>(name.c_str()),
                                        reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(path.c_str()))) {
            *error = "cannot write " + key + " to the driver's CFG.INI (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace jobsetup
