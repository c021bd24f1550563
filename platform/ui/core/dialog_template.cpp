// Building and reading dialog templates, checking every field against the template's bytes.
#include "ui/dialog_template.h"

#include <array>

#include "base/case_map.h"
#include "base/endian.h"
#include "ui/dialog.h"

namespace ps::ui {

namespace {

// Converts dialog templates between DialogTemplate and their little-endian byte form. Building
// appends field after field to a string through the put helpers and writes the extended layout in
// all cases; parsing walks the bytes with a Reader and accepts the extended and the classic
// layout. The two sides must visit fields in the same order and pad at the same places, so a
// change to one needs the matching change in the other. The table below is indexed by class
// ordinal minus 0x80, so the order of its entries is part of the format.
constexpr std::array<std::u16string_view, 6> kPredefined = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar",
                                                            u"ComboBox"};

void put16(std::string& out, uint16_t v)
{
    char b[2];
    put_le16(b, v);
    out.append(b, 2);
}

void put32(std::string& out, uint32_t v)
{
    char b[4];
    put_le32(b, v);
    out.append(b, 4);
}

void putText(std::string& out, std::u16string_view text)
{
    for (char16_t c : text) put16(out, c);
    put16(out, 0);
}

// Writes a name in one of three forms: a lone 0 when absent, 0xFFFF and a number for an ordinal,
// or zero-terminated text. A present but empty text also comes out as a lone 0, so it reads back
// as absent.
void putName(std::string& out, const TemplateName& name)
{
    if (!name.present) put16(out, 0);
    else if (name.isOrdinal()) {
        put16(out, 0xFFFF);
        put16(out, name.ordinal);
    } else putText(out, name.text);
}

// Pads with zero bytes to the next multiple of 4, counted from the start of the template: size 26
// becomes 28, while 28 stays 28.
void align4(std::string& out) { out.resize((out.size() + 3) & ~size_t{3}, '\0'); }

// A cursor over the template's bytes that refuses to read past the end.
struct Reader {
    std::string_view bytes;
    size_t at = 0;
    // Once false it stays false, and later reads return 0 without moving, so a caller can read a
    // run of fields and test once at the end.
    bool ok = true;

    uint16_t u16()
    {
        if (!ok || at + 2 > bytes.size()) return ok = false, 0;
        uint16_t v = le16(bytes.data() + at);
        at += 2;
        return v;
    }
    uint32_t u32()
    {
        if (!ok || at + 4 > bytes.size()) return ok = false, 0;
        uint32_t v = le32(bytes.data() + at);
        at += 4;
        return v;
    }
    uint8_t u8()
    {
        if (!ok || at + 1 > bytes.size()) return ok = false, 0;
        return static_cast<uint8_t>(bytes[at++]);
    }
    // Ends at the zero terminator, which is consumed but not stored, or at the first failed read;
    // without the ok test, text lacking a terminator would end the same way as complete text.
    std::u16string text()
    {
        std::u16string s;
        for (;;) {
            uint16_t c = u16();
            if (!ok || c == 0) return s;
            s.push_back(c);
        }
    }
    TemplateName name()
    {
        TemplateName n;
        if (!ok || at + 2 > bytes.size()) return ok = false, n;
        // Only peeks at the first word. If it is neither 0 nor 0xFFFF it is already the first
        // character, and text() must read it again.
        uint16_t first = le16(bytes.data() + at);
        if (first == 0) {
            at += 2;
            return n;
        }
        n.present = true;
        if (first == 0xFFFF) {
            at += 2;
            n.ordinal = u16();
            return n;
        }
        n.text = text();
        return n;
    }
    // May move past the end when the bytes stop short of a boundary; the next read then fails its
    // bounds test.
    void align() { at = (at + 3) & ~size_t{3}; }
};

bool failed(std::string* why, const char* text)
{
    if (why) *why = text;
    return false;
}

}  // namespace

std::u16string_view predefinedClassName(WORD ordinal)
{
    if (ordinal < 0x80 || ordinal > 0x85) return {};
    return kPredefined[ordinal - 0x80];
}

// Returns 0 when no name matches, ignoring case; "combobox" is found at index 5 and gives 0x85.
WORD predefinedClassOrdinal(std::u16string_view name)
{
    for (size_t i = 0; i < kPredefined.size(); ++i)
        if (ps::equalNoCase(kPredefined[i], name)) return static_cast<WORD>(0x80 + i);
    return 0;
}

std::string buildDialogTemplate(const DialogTemplate& d)
{
    std::string out;
    put16(out, 1);       // dlgVer
    put16(out, 0xFFFF);  // signature
    put32(out, d.helpId);
    put32(out, d.exStyle);
    put32(out, d.style);
    put16(out, static_cast<uint16_t>(d.items.size()));
    for (SHORT v : {d.x, d.y, d.cx, d.cy}) put16(out, static_cast<uint16_t>(v));
    putName(out, d.menu);
    putName(out, d.cls);
    putText(out, d.title);
    // The style bits alone decide whether the font block is present, and the parser applies the
    // same test, as nothing else in the bytes announces the block.
    if (d.style & (DS_SETFONT | DS_SHELLFONT)) {
        put16(out, d.pointSize);
        put16(out, d.weight);
        out.push_back(static_cast<char>(d.italic));
        out.push_back(static_cast<char>(d.charset));
        putText(out, d.face);
    }
    for (const DialogItemTemplate& item : d.items) {
        // Padding goes before each item, not after it, so the template ends right after the last
        // item's creation data.
        align4(out);
        put32(out, item.helpId);
        put32(out, item.exStyle);
        put32(out, item.style);
        for (SHORT v : {item.x, item.y, item.cx, item.cy}) put16(out, static_cast<uint16_t>(v));
        put32(out, item.id);
        putName(out, item.cls);
        putName(out, item.title);
        put16(out, static_cast<uint16_t>(item.creationData.size()));
        out += item.creationData;
    }
    return out;
}

// Returns nullopt, with a reason in `why` if given, when a header or item is cut short. Bytes left
// over after the last item are ignored.
std::optional<DialogTemplate> parseDialogTemplate(std::string_view bytes, std::string* why)
{
    Reader r{bytes};
    DialogTemplate d;
    uint16_t version = r.u16();
    uint16_t signature = r.u16();
    size_t count;
    if (version == 1 && signature == 0xFFFF) {
        d.extended = true;
        d.helpId = r.u32();
        d.exStyle = r.u32();
        d.style = r.u32();
    } else {
        // The classic layout starts with the style itself.
        d.extended = false;
        // Those four bytes were the style, so they are read again. Rewinding does not reset ok:
        // input too short for the two words still fails.
        r.at = 0;
        d.style = r.u32();
        d.exStyle = r.u32();
    }
    count = r.u16();
    d.x = static_cast<SHORT>(r.u16());
    d.y = static_cast<SHORT>(r.u16());
    d.cx = static_cast<SHORT>(r.u16());
    d.cy = static_cast<SHORT>(r.u16());
    d.menu = r.name();
    d.cls = r.name();
    d.title = r.text();
    if (d.style & (DS_SETFONT | DS_SHELLFONT)) {
        d.hasFont = true;
        d.pointSize = r.u16();
        if (d.extended) {
            d.weight = r.u16();
            d.italic = r.u8();
            d.charset = r.u8();
        }
        d.face = r.text();
    }
    // Must come before the loop, since a failed header leaves the item count and the style
    // unreliable.
    if (!r.ok) {
        failed(why, "dialog header runs past the template");
        return std::nullopt;
    }
    for (size_t i = 0; i < count; ++i) {
        r.align();
        DialogItemTemplate item;
        if (d.extended) {
            item.helpId = r.u32();
            item.exStyle = r.u32();
            item.style = r.u32();
        } else {
            item.style = r.u32();
            item.exStyle = r.u32();
        }
        item.x = static_cast<SHORT>(r.u16());
        item.y = static_cast<SHORT>(r.u16());
        item.cx = static_cast<SHORT>(r.u16());
        item.cy = static_cast<SHORT>(r.u16());
        // The id is 32 bits wide in the extended layout and 16 in the classic one.
        item.id = d.extended ? r.u32() : r.u16();
        item.cls = r.name();
        item.title = r.name();
        uint16_t extra = r.u16();
        // Tests the creation data's full length first, because substr would quietly shorten a
        // range that passes the end.
        if (!r.ok || r.at + extra > bytes.size()) {
            failed(why, "dialog item runs past the template");
            return std::nullopt;
        }
        item.creationData.assign(bytes.substr(r.at, extra));
        r.at += extra;
        d.items.push_back(std::move(item));
    }
    if (!r.ok) {
        failed(why, "dialog item runs past the template");
        return std::nullopt;
    }
    return d;
}

}  // namespace ps::ui
