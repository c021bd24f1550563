// The RTF reader: one pass over the bytes with a stack of group states.
#include "rtf_reader.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>

#include "base/text.h"

namespace ps::ui::detail {

namespace {

// Real documents nest a few levels (fields in tables in shapes); far deeper is an attack on the stack.
constexpr size_t kMaxDepth = 128;
// The format caps control words at 32 letters and their numbers at a signed 16- or 32-bit value.
constexpr size_t kMaxWordLetters = 32;
// Ten digits cover every signed 32-bit value. The eleventh digit makes word() fail, so its long
// long accumulator stays at or below 9,999,999,999 and cannot overflow.
constexpr size_t kMaxDigits = 10;

// Decides where character() sends a decoded code unit: the document text, a font name, the colour
// list, a field's instruction, or nowhere. Nested groups inherit it, so a whole skipped subtree
// stays silent unless a word inside it selects another destination.
enum class Destination { Text, FontTable, ColourTable, FieldInstruction, Skip };

// Holds raw table numbers, not resolved values; resolve() turns them into a face and a colour when
// text is emitted. A font of -1 means none chosen, and colour 0 leaves the output format's own
// default in place.
struct Character {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = -1;
    int halfPoints = 0;
    int colour = 0;
};

// One entry per open brace. An opening brace copies the enclosing entry and a closing brace drops
// the copy, which is how formatting set inside a group ends with it.
struct Group {
    Destination destination = Destination::Text;
    Character character;
    int unicodeSkip = 1;  // \ucN: fallback characters after each \uN
    int field = -1;       // the field this group belongs to
    bool fieldResult = false;
    bool ignorable = false;  // \* seen: an unknown destination word skips the group
};

// A codePage of 0 means the table has declared none, and currentCodePage() then uses the
// document's.
struct Font {
    std::u16string face;
    unsigned codePage = 0;
};

// The two offsets delimit the shown result as a half-open range of UTF-16 units in the document
// text. npos marks a result that was never opened or never closed.
struct Field {
    std::u16string instruction;
    size_t resultStart = std::u16string::npos;
    size_t resultEnd = std::u16string::npos;
};

// Maps a \fcharset number to the code page its bytes are decoded with; 204, for example, gives
// 1251. Unlisted numbers fall to 1252.
unsigned codePageOfCharset(long charset)
{
    switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 1252;
    }
}

struct Special {
    std::string_view word;
    char16_t character;
};
constexpr std::array<Special, 10> kSpecials{{
    {"tab", u'\t'}, {"emdash", u'\u2014'}, {"endash", u'\u2013'}, {"bullet", u'\u2022'}, {"lquote", u'\u2018'},
    {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
}};

// Destinations whose contents are never text.
constexpr std::array<std::string_view, 30> kSkipped{
    "stylesheet", "info",     "pict",       "object",   "header",     "headerl",    "headerr",  "headerf",
    "footer",     "footerl",  "footerr",    "footerf",  "listtable",  "listoverridetable", "rsidtbl", "generator",
    "themedata",  "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "filetbl", "revtbl", "mmathPr",
    "pgdsctbl",   "nonshppict", "shp",      "bkmkstart", "bkmkend",   "fldtype",
};

// Walks the input once with at_ as the cursor. run() handles braces and plain characters,
// control() and word() consume escapes, and apply() changes the top group. All output passes
// through character(), which routes it by the group's destination. Bytes above ASCII gather in
// bytes_ and must be flushed before anything that changes the group, its font or the order of the
// text.
class Reader {
public:
    // The reader keeps a view, so the bytes must outlive it.
    explicit Reader(std::string_view bytes) : in_(bytes) {}

    RtfRead run()
    {
        RtfRead out;
        if (!looksLikeRtf(in_)) return fail(out, RtfError::NotRtf, 0);
        while (at_ < in_.size()) {
            char c = in_[at_];
            if (c == '{') {
                // The pending bytes belong to the outer group, so they are decoded with its font
                // before the new one is pushed.
                flushBytes();
                if (groups_.size() >= kMaxDepth) return fail(out, RtfError::TooDeep, at_);
                Group inner = groups_.empty() ? Group{} : groups_.back();
                // These two flags describe the group that saw the mark. If they were inherited, an
                // unknown word in a nested group would skip it, and closing a nested group would
                // move the end of the field result.
                inner.ignorable = false;
                inner.fieldResult = false;
                groups_.push_back(inner);
                skip_ = 0;
                ++at_;
            } else if (c == '}') {
                flushBytes();
                closeGroup();
                skip_ = 0;
                ++at_;
                if (groups_.empty()) break;  // the document's own group is closed: what follows is not read
            } else if (c == '\\') {
                if (RtfError e = control(); e != RtfError::None) return fail(out, e, at_);
            } else if (c == '\r' || c == '\n') {
                // Bare line breaks are layout of the source and not text. The pending bytes are
                // left alone, so a multi-byte character written across two lines is still decoded
                // as one.
                ++at_;
            } else {
                ++at_;
                if (consumeSkip()) continue;
                if (static_cast<unsigned char>(c) >= 0x80) bytes_.push_back(c);
                else {
                    flushBytes();
                    character(static_cast<char16_t>(c));
                }
            }
        }
        flushBytes();
        // A document cut short keeps what it had, as the control shows a truncated file.
        while (!groups_.empty()) closeGroup();
        // Has to follow the closing of the groups: a field result cut off by the end of input gets
        // its resultEnd from closeGroup().
        finishLinks();
        out.document = std::move(doc_);
        return out;
    }

private:
    static RtfRead fail(RtfRead& out, RtfError error, size_t offset)
    {
        out.error = error;
        out.offset = offset;
        // A failed read returns no partial document, just the error and the offset where reading
        // stopped.
        out.document = {};
        return std::move(out);
    }

    Group& top() { return groups_.back(); }

    // Uses up one pending fallback unit and says whether the current item must be dropped.
    // Characters, \'hh escapes and control words each count as one.
    bool consumeSkip()
    {
        if (skip_ <= 0) return false;
        --skip_;
        return true;
    }

    unsigned currentCodePage()
    {
        if (!groups_.empty()) {
            // Inside the font table a name is decoded with the code page of the entry being
            // defined, not with the font of the surrounding text.
            int font = top().destination == Destination::FontTable ? tableFont_ : top().character.font;
            if (auto it = fonts_.find(font); it != fonts_.end() && it->second.codePage) return it->second.codePage;
        }
        return documentCodePage_;
    }

    void flushBytes()
    {
        // Clearing before character() runs would lose nothing, as the decoded copy is already
        // made; an empty buffer returns early, which keeps the many calls cheap.
        if (bytes_.empty()) return;
        std::u16string text = decodeCodePage(bytes_, currentCodePage());
        bytes_.clear();
        for (char16_t c : text) character(c);
    }

    RtfFormat resolve(const Character& c) const
    {
        RtfFormat f;
        f.bold = c.bold;
        f.italic = c.italic;
        f.underline = c.underline;
        f.halfPoints = c.halfPoints;
        int font = c.font >= 0 ? c.font : defaultFont_;
        if (auto it = fonts_.find(font); it != fonts_.end()) f.face = it->second.face;
        // Index 0 and indices past the table leave f.colour untouched. With a table of three
        // entries, \cf2 is looked up and \cf3 is not.
        if (c.colour > 0 && static_cast<size_t>(c.colour) < colours_.size()) f.colour = colours_[static_cast<size_t>(c.colour)];
        return f;
    }

    void character(char16_t c)
    {
        if (groups_.empty()) return;
        Group& g = top();
        switch (g.destination) {
        case Destination::Text: {
            RtfFormat format = resolve(g.character);
            // The runs cover the text without gaps. A unit extends the last run if the format is
            // equal, else a run starts at the current text size, before the unit is appended. Two
            // bold units and then a plain one give runs (0, 2) and (2, 1).
            if (doc_.runs.empty() || !(doc_.runs.back().format == format) ||
                doc_.runs.back().start + doc_.runs.back().length != doc_.text.size())
                doc_.runs.push_back(RtfRun{doc_.text.size(), 0, std::move(format)});
            doc_.text.push_back(c);
            ++doc_.runs.back().length;
            break;
        }
        case Destination::FontTable:
            // A semicolon ends the entry. The name goes to the font number last set by \f, and the
            // buffer is cleared for the next one.
            if (c == u';') {
                fonts_[tableFont_].face = std::move(faceName_);
                faceName_.clear();
            } else {
                faceName_.push_back(c);
            }
            break;
        case Destination::ColourTable:
            if (c == u';') {
                // Packs red in the low byte: red 255, green 128, blue 0 gives 0x000080FF. An entry
                // with no components still takes a slot as 0, so in a table that opens with a bare
                // semicolon \cf1 means the first real colour.
                colours_.push_back(colourSet_ ? red_ | (green_ << 8) | (blue_ << 16) : 0);
                red_ = green_ = blue_ = 0;
                colourSet_ = false;
            }
            break;
        case Destination::FieldInstruction:
            if (g.field >= 0) fields_[static_cast<size_t>(g.field)].instruction.push_back(c);
            break;
        case Destination::Skip: break;
        }
    }

    void closeGroup()
    {
        if (groups_.empty()) return;
        // Copied because pop_back() destroys the entry while its flags are still needed below.
        Group closing = groups_.back();
        groups_.pop_back();
        if (closing.fieldResult && closing.field >= 0) fields_[static_cast<size_t>(closing.field)].resultEnd = doc_.text.size();
        // Keeps a font name whose group closes without the final semicolon.
        if (closing.destination == Destination::FontTable && !faceName_.empty()) {
            fonts_[tableFont_].face = std::move(faceName_);
            faceName_.clear();
        }
    }

    // After a backslash.
    RtfError control()
    {
        ++at_;
        // A backslash as the last byte is an error, unlike unclosed braces, which run() tolerates.
        if (at_ >= in_.size()) return RtfError::BadEscape;
        char c = in_[at_];
        if (std::isalpha(static_cast<unsigned char>(c))) return word();
        ++at_;
        if (c == '\'') {
            if (at_ + 2 > in_.size()) return RtfError::BadEscape;
            int high = hex(in_[at_]), low = hex(in_[at_ + 1]);
            if (high < 0 || low < 0) return RtfError::BadEscape;
            at_ += 2;
            if (consumeSkip()) return RtfError::None;
            // The byte waits undecoded because it may be one part of a multi-byte character. \'e9
            // gives 14 * 16 + 9 = 233.
            bytes_.push_back(static_cast<char>(high * 16 + low));
            return RtfError::None;
        }
        // Text held in bytes_ comes before this symbol and must be emitted first.
        flushBytes();
        switch (c) {
        case '*':
            if (!groups_.empty()) top().ignorable = true;
            return RtfError::None;
        case '\\':
        case '{':
        case '}':
            if (!consumeSkip()) character(static_cast<char16_t>(c));
            return RtfError::None;
        case '~':
            if (!consumeSkip()) character(u'\u00A0');
            return RtfError::None;
        case '_':
            if (!consumeSkip()) character(u'\u2011');
            return RtfError::None;
        // An escaped line break acts as \par. For CR LF the CR is taken here and run() ignores the
        // LF, so one paragraph break results.
        case '\r':
        case '\n':
            character(u'\r');
            return RtfError::None;
        default: consumeSkip(); return RtfError::None;  // optional hyphens, index marks and the like
        }
    }

    static int hex(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads letters, an optional signed number and one optional space, then hands the word to
    // apply(). For "\fs24 x" it passes "fs" and 24 and leaves at_ on the x. \bin is dealt with
    // here because its data must be stepped over in the input.
    RtfError word()
    {
        size_t start = at_;
        while (at_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[at_]))) ++at_;
        if (at_ - start > kMaxWordLetters) return RtfError::BadControlWord;
        std::string_view name = in_.substr(start, at_ - start);
        bool hasNumber = false;
        bool negative = false;
        long long number = 0;
        if (at_ < in_.size() && in_[at_] == '-') {
            negative = true;
            ++at_;
        }
        size_t digits = at_;
        while (at_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[at_]))) {
            number = number * 10 + (in_[at_] - '0');
            ++at_;
            if (at_ - digits > kMaxDigits) return RtfError::BadControlWord;
        }
        hasNumber = at_ > digits;
        if (negative && !hasNumber) return RtfError::BadControlWord;
        if (negative) number = -number;
        // A second space is ordinary text.
        if (at_ < in_.size() && in_[at_] == ' ') ++at_;  // the delimiting space belongs to the word
        auto value = static_cast<long>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
        if (name == "bin") {
            // \binN: N bytes of binary data follow, never to be read as RTF.
            at_ += std::min<size_t>(static_cast<size_t>(std::max<long>(value, 0)), in_.size() - at_);
            return RtfError::None;
        }
        // The word may switch font or destination or add text, so earlier bytes are decoded under
        // the old state first.
        flushBytes();
        apply(name, hasNumber, value);
        return RtfError::None;
    }

    void apply(std::string_view name, bool hasNumber, long value)
    {
        if (groups_.empty()) return;
        // The reference stays valid throughout, as nothing called from here pushes or pops a
        // group.
        Group& g = top();
        // Handled ahead of the general skip test because it sets a new fallback count itself. As
        // an example of the wrap, -3913 becomes 65536 - 3913 = 61623, or 0xF0B7.
        if (name == "u") {
            // A signed 16-bit value: negative numbers stand for code units from 0x8000 up.
            char16_t unit = static_cast<char16_t>(static_cast<uint16_t>(value));
            if (!consumeSkip()) character(unit);
            skip_ = g.unicodeSkip;
            return;
        }
        if (consumeSkip()) return;
        // A toggle without a number switches on: \b and \b1 start bold, \b0 ends it.
        bool on = !hasNumber || value != 0;
        Character& c = g.character;
        if (name == "rtf" || name == "ansi" || name == "pard" || name == "sectd") return;
        if (name == "ansicpg") { if (value > 0) documentCodePage_ = static_cast<unsigned>(value); return; }
        if (name == "deff") { defaultFont_ = static_cast<int>(value); return; }
        if (name == "fonttbl") { g.destination = Destination::FontTable; return; }
        if (name == "colortbl") { g.destination = Destination::ColourTable; return; }
        // The tables take their words before the formatting branch below. Here \f names the entry
        // being defined, while in text it selects a font.
        if (g.destination == Destination::FontTable) {
            if (name == "f") tableFont_ = static_cast<int>(value);
            else if (name == "fcharset") fonts_[tableFont_].codePage = codePageOfCharset(value);
            else if (name == "cpg" && value > 0) fonts_[tableFont_].codePage = static_cast<unsigned>(value);
            else if (g.ignorable) g.destination = Destination::Skip;
            return;
        }
        if (g.destination == Destination::ColourTable) {
            // The clamp keeps a component within its own byte when the colour is packed.
            auto component = static_cast<uint32_t>(std::clamp<long>(value, 0, 255));
            if (name == "red") red_ = component, colourSet_ = true;
            else if (name == "green") green_ = component, colourSet_ = true;
            else if (name == "blue") blue_ = component, colourSet_ = true;
            return;
        }
        // These edits touch the top group's copy alone, so the closing brace brings the outer
        // formatting back.
        if (name == "b") c.bold = on;
        else if (name == "i") c.italic = on;
        else if (name == "ul") c.underline = on;
        else if (name == "ulnone") c.underline = false;
        else if (name == "plain") c = Character{};
        else if (name == "f") c.font = static_cast<int>(value);
        else if (name == "fs") c.halfPoints = std::clamp<int>(static_cast<int>(value), 0, 3276);
        else if (name == "cf") c.colour = static_cast<int>(std::max<long>(value, 0));
        else if (name == "uc") g.unicodeSkip = static_cast<int>(std::clamp<long>(value, 0, 16));
        else if (name == "par") character(u'\r');
        else if (name == "line") character(u'\v');
        else if (name == "field") {
            // Groups refer to a field by index because fields_ may reallocate as it grows. Nested
            // groups inherit the index, which lets the instruction and result groups find their
            // field.
            fields_.push_back(Field{});
            g.field = static_cast<int>(fields_.size() - 1);
        } else if (name == "fldinst") {
            g.destination = Destination::FieldInstruction;
        } else if (name == "fldrslt") {
            g.destination = Destination::Text;
            g.fieldResult = true;
            // The first \fldrslt fixes the start; a repeated one does not move it.
            if (g.field >= 0 && fields_[static_cast<size_t>(g.field)].resultStart == std::u16string::npos)
                fields_[static_cast<size_t>(g.field)].resultStart = doc_.text.size();
        } else if (std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end()) {
            g.destination = Destination::Skip;
        } else if (auto s = std::find_if(kSpecials.begin(), kSpecials.end(), [&](const Special& x) { return x.word == name; });
                   s != kSpecials.end()) {
            character(s->character);
        } else if (g.ignorable) {
            g.destination = Destination::Skip;  // an optional destination this reader does not know
        }
    }

    // HYPERLINK "url" fields whose shown result is not empty become links.
    void finishLinks()
    {
        for (auto& f : fields_) {
            // Drops fields whose result never opened, never closed or produced no text.
            if (f.resultStart == std::u16string::npos || f.resultEnd == std::u16string::npos || f.resultEnd <= f.resultStart) continue;
            std::u16string_view instruction = f.instruction;
            size_t keyword = instruction.find(u"HYPERLINK");
            if (keyword == std::u16string_view::npos) continue;
            size_t open = instruction.find(u'"', keyword);
            size_t close = open == std::u16string_view::npos ? open : instruction.find(u'"', open + 1);
            std::u16string url;
            // For HYPERLINK "a.htm" the quotes are at 10 and 16, so 5 units are taken from 11.
            // Without a closing quote the link is still recorded, with an empty url.
            if (close != std::u16string_view::npos) url = instruction.substr(open + 1, close - open - 1);
            doc_.links.push_back(RtfLink{f.resultStart, f.resultEnd - f.resultStart, std::move(url)});
        }
    }

    std::string_view in_;
    size_t at_ = 0;
    std::vector<Group> groups_;
    std::string bytes_;  // \'hh bytes and raw 8-bit text waiting to be decoded together
    int skip_ = 0;       // fallback characters still to skip after \uN
    RtfDocument doc_;
    std::map<int, Font> fonts_;
    // The entry that names, charsets and code pages apply to; 0 until the table gives a \f.
    int tableFont_ = 0;
    std::u16string faceName_;
    int defaultFont_ = 0;
    std::vector<uint32_t> colours_;
    // Components of the colour entry being read, reset at its semicolon.
    uint32_t red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;
    std::vector<Field> fields_;
    unsigned documentCodePage_ = 1252;
};

}  // namespace

// Tests just the opening signature, at offset 0; input shorter than five bytes compares unequal.
bool looksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

RtfRead readRtf(std::string_view bytes) { return Reader(bytes).run(); }

// Converts through iconv, falling back to CP1252 if the code page has no converter, and to
// widening each byte to one unit if that fails too. UTF-8 takes its own path.
std::u16string decodeCodePage(std::string_view bytes, unsigned codePage)
{
    if (codePage == 65001) return ps::to_utf16(bytes);
    std::u16string out;
    std::string name = "CP" + std::to_string(codePage);
    // Naming the byte order keeps iconv from writing a byte order mark into the text.
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-16LE", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char c : bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return out;
    }
    // iconv wants a pointer to mutable input, hence the copy.
    std::string input(bytes);
    char* from = input.data();
    size_t left = input.size();
    std::string buffer(input.size() * 4 + 8, '\0');
    while (left > 0) {
        // The output buffer is reused from its start on each pass. When it fills up (E2BIG), what
        // was produced is appended below and the loop continues from the advanced input pointer.
        char* to = buffer.data();
        size_t room = buffer.size();
        size_t done = iconv(cd, &from, &left, &to, &room);
        size_t produced = buffer.size() - room;
        for (size_t i = 0; i + 1 < produced; i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) | (static_cast<unsigned char>(buffer[i + 1]) << 8)));
        if (done == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
            // A byte the code page does not map (or a lead byte cut off at the end).
            out.push_back(u'\uFFFD');
            // iconv stops at the offending byte without consuming it, so stepping over it is what
            // lets the loop end. The call with null buffers then returns the converter to its
            // initial state.
            ++from;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            break;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace ps::ui::detail
