// The resource script compiler: statements to pack entries (strings in tables of 16, images in their
// resource forms, dialogs in the extended template layout).
#include "script_compiler.h"

#include <array>
#include <charconv>
#include <map>

#include "base/case_map.h"
#include "base/endian.h"
#include "base/text.h"
#include "module/resources.h"
#include "module/version_block.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/script_text.h"
#include "ui/window.h"

namespace ps::rescomp {

namespace {

using module::PackEntry;
using module::ResourceId;

// A word of a line: plain text, or text that was quoted (escapes already resolved). A word such as
// font="Face",8 is one token made of several pieces.
struct Piece {
    std::string text;
    // An empty quoted string still makes a piece, so a token for "" is not the same as no token.
    bool quoted = false;
};
using Token = std::vector<Piece>;

// Thrown by the helpers and by Compiler, and caught in compileScript, which puts the script name
// and line number in front of what.
struct Failure {
    std::string what;
};

// Splits a line at blanks outside quotes. Pieces that touch stay in one token: font="Face",8 gives
// the plain font=, the quoted Face and the plain ,8. A carriage return counts as a blank, so CRLF
// scripts need no other care.
std::vector<Token> tokenize(std::string_view line)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // A # starts a comment only where a token would start; inside quotes or later in a word,
        // as in a#b, it is text.
        if (i >= line.size() || line[i] == '#') break;
        Token token;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') {
                ++i;
                std::string error;
                // The opening quote is already passed, and the scan counts on readQuoted to leave
                // i behind the closing one. Its own message, such as an unterminated string,
                // becomes the Failure.
                auto text = ps::ui::script_text::readQuoted(line, i, &error);
                if (!text) throw Failure{error};
                token.push_back(Piece{std::move(*text), true});
            } else {
                Piece piece;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') {
                    if (line[i] == '#' && piece.text.empty() && token.empty()) break;
                    piece.text += line[i++];
                }
                if (piece.text.empty() && i < line.size() && line[i] == '#') break;
                token.push_back(std::move(piece));
            }
        }
        if (!token.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
}

// A token of several pieces is neither plain nor quoted, so "a"b fails both tests and is refused
// wherever a single value is expected.
bool isPlain(const Token& t) { return t.size() == 1 && !t[0].quoted; }
bool isQuoted(const Token& t) { return t.size() == 1 && t[0].quoted; }

// Reads decimal or 0x hexadecimal. The sign is taken off first, so -0x10 gives -16. The limits min
// and max are both included, and what names the value in the message.
long long number(std::string_view text, long long min, long long max, const char* what)
{
    long long value = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that is no digit, so end must be compared with the
    // end of the text to refuse 12abc. A value too big for long long shows up in ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) throw Failure{std::string(what) + " is no number"};
    if (negative) value = -value;
    if (value < min || value > max) throw Failure{std::string(what) + " out of range"};
    return value;
}

long long number(const Token& t, long long min, long long max, const char* what)
{
    if (!isPlain(t)) throw Failure{std::string(what) + " must be a number"};
    return number(t[0].text, min, max, what);
}

std::string quoted(const Token& t, const char* what)
{
    if (!isQuoted(t)) throw Failure{std::string(what) + " must be a quoted string"};
    return t[0].text;
}

// A resource name: a number (an ordinal) or a quoted name.
ResourceId resourceId(const Token& t, const char* what)
{
    if (isQuoted(t)) {
        if (t[0].text.empty()) throw Failure{std::string(what) + " is empty"};
        // Names are stored in upper case, so "png" and "PNG" in a script give the same name. The
        // empty check above has to come first, because name[0] is read below.
        std::u16string name = ps::upperCase(ps::to_utf16(t[0].text));
        // A pack ends a name at its first NUL and reads a leading 0xFFFF as an ordinal's mark.
        if (name.find(u'\0') != std::u16string::npos || name[0] == 0xFFFF)
            throw Failure{std::string(what) + " holds a character a resource name cannot"};
        return ResourceId{0, std::move(name)};
    }
    // A named id carries the ordinal 0, so a numeric id starts at 1.
    return ResourceId{static_cast<WORD>(number(t, 1, 0xFFFF, what)), {}};
}

// "WS_CHILD|WS_VISIBLE|0x10": numbers and style names joined by "|".
DWORD styleExpression(std::string_view text)
{
    DWORD value = 0;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find('|', start);
        std::string_view part = text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        // A leading, trailing or doubled bar leaves an empty part. Refusing it here also keeps
        // part[0] below within the text.
        if (part.empty()) throw Failure{"empty part in a style"};
        if ((part[0] >= '0' && part[0] <= '9'))
            value |= static_cast<DWORD>(number(part, 0, 0xFFFFFFFFLL, "style"));
        else if (auto known = styleValue(part))
            value |= *known;
        else
            throw Failure{"unknown style name " + std::string(part)};
        if (bar == std::string_view::npos) return value;
        start = bar + 1;
    }
}

// Splits key=value tokens of a dialog or control line.
std::map<std::string, Token> options(const std::vector<Token>& tokens, size_t from, std::initializer_list<std::string_view> allowed)
{
    // The key has to lie in the first, unquoted piece of a token: font="Face",8 becomes the key
    // font with the value pieces Face and ,8.
    std::map<std::string, Token> out;
    for (size_t i = from; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.empty() || t[0].quoted) throw Failure{"expected key=value"};
        size_t eq = t[0].text.find('=');
        if (eq == std::string::npos) throw Failure{"expected key=value, got " + t[0].text};
        std::string key = t[0].text.substr(0, eq);
        bool known = false;
        for (auto a : allowed) known |= a == key;
        if (!known) throw Failure{"unknown option " + key};
        if (out.count(key)) throw Failure{"option " + key + " given twice"};
        Token value;
        std::string rest = t[0].text.substr(eq + 1);
        // In caption="Text" nothing follows the = within the first piece. Leaving that empty piece
        // out keeps the value a single quoted piece, which quoted() requires.
        if (!rest.empty()) value.push_back(Piece{rest, false});
        value.insert(value.end(), t.begin() + 1, t.end());
        // Refuses caption= alone, while caption="" passes because the empty quoted text is still a
        // piece.
        if (value.empty()) throw Failure{"option " + key + " has no value"};
        out[key] = std::move(value);
    }
    return out;
}

// Joins the pieces of an unquoted value into one string for styleExpression, fourPartVersion or
// the filetype test. A quoted piece at any place is refused.
std::string plainText(const Token& value)
{
    std::string s;
    for (auto& p : value) {
        if (p.quoted) throw Failure{"a style is not quoted"};
        s += p.text;
    }
    return s;
}

struct IconImage {
    // As the file has them: a width or height of 0 stands for 256, which a BYTE cannot hold.
    BYTE width, height, colors;
    WORD planes, bits;  // for cursors: the hot spot
    std::string bytes;
};

// The images of an .ico or .cur file, every entry checked against the file.
std::vector<IconImage> iconImages(const std::string& file, WORD expectedType)
{
    // expectedType is 1 for icons and 2 for cursors. The size test comes first so that the header
    // fields are read only when all six bytes are there.
    if (file.size() < 6 || le16(file.data()) != 0 || le16(file.data() + 2) != expectedType)
        throw Failure{expectedType == 1 ? "not an icon file" : "not a cursor file"};
    size_t count = le16(file.data() + 4);
    // Six header bytes and 16 for each row: three images need 6 + 48 = 54 bytes for the directory
    // alone.
    if (count == 0 || 6 + count * 16 > file.size()) throw Failure{"icon directory runs past the file"};
    std::vector<IconImage> images;
    for (size_t i = 0; i < count; ++i) {
        const char* e = file.data() + 6 + i * 16;
        uint32_t size = le32(e + 8), offset = le32(e + 12);
        // The order matters: once offset is known to lie within the file, file.size() - offset
        // cannot wrap. Comparing size with what remains also avoids the 32-bit overflow that
        // offset + size could have.
        if (offset > file.size() || size > file.size() - offset || size == 0) throw Failure{"icon image runs past the file"};
        images.push_back(IconImage{static_cast<BYTE>(e[0]), static_cast<BYTE>(e[1]), static_cast<BYTE>(e[2]), le16(e + 4),
                                   le16(e + 6), file.substr(offset, size)});
    }
    return images;
}

// Holds the state that lasts from line to line. line() takes the tokenized lines in script order,
// then finish() is called once to write the string tables and hand over the entries. While dialog_
// or version_ is set, lines belong to that block until its end; at most one of them is set, since
// no block can begin inside another. A Failure ends the whole compile, so nothing rolls the state
// back after one.
class Compiler {
public:
    Compiler(const std::filesystem::path& folder, const FileReader& read) : folder_(folder), read_(read) {}

    void line(const std::vector<Token>& tokens)
    {
        if (tokens.empty()) return;
        if (!isPlain(tokens[0])) throw Failure{"a statement starts with a keyword"};
        const std::string& keyword = tokens[0][0].text;
        // Open blocks are tested before the ordinary statements, so a language line inside a block
        // is refused and the block keeps one language to its end.
        if (dialog_) {
            if (keyword == "control") return control(tokens);
            if (keyword == "end") return endDialog(tokens);
            throw Failure{"only control lines and end belong in a dialog"};
        }
        if (version_) {
            if (keyword == "value") return versionValue(tokens);
            if (keyword == "end") return endVersion(tokens);
            throw Failure{"only value lines and end belong in a version"};
        }
        if (keyword == "language") {
            expectCount(tokens, 2);
            // Applies to the statements that follow; entries already added keep the language they
            // were given.
            language_ = static_cast<WORD>(number(tokens[1], 0, 0xFFFF, "language"));
        } else if (keyword == "string") {
            expectCount(tokens, 3);
            auto id = static_cast<UINT>(number(tokens[1], 0, 0xFFFF, "string id"));
            // A table holds 16 strings and tables count from 1: id 17 goes to table 17 / 16 + 1 =
            // 2, slot 17 % 16 = 1. The language is part of the key, so an id may be given once in
            // each language.
            auto& slot = strings_[{language_, id / 16 + 1}][id % 16];
            // The slot is an optional, so a string given with an empty text still counts as given.
            if (slot) throw Failure{"string " + std::to_string(id) + " given twice"};
            slot = ps::to_utf16(quoted(tokens[2], "the text"));
        } else if (keyword == "bitmap") {
            expectCount(tokens, 3);
            std::string file = readFile(tokens[2]);
            // 14 bytes of file header and 40 of info header are the least a file needs, which also
            // keeps substr(14) below within range.
            if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') throw Failure{"not a BMP file"};
            add(2, resourceId(tokens[1], "bitmap id"), file.substr(14));  // the packed DIB: the file less its header
        } else if (keyword == "icon" || keyword == "cursor") {
            expectCount(tokens, 3);
            icon(keyword == "icon", resourceId(tokens[1], "icon id"), readFile(tokens[2]));
        } else if (keyword == "data") {
            expectCount(tokens, 4);
            ResourceId type = isQuoted(tokens[1]) ? resourceId(tokens[1], "type") : ResourceId{static_cast<WORD>(number(tokens[1], 1, 0xFFFF, "type")), {}};
            // The braces are evaluated left to right, so a bad data id is reported before the file
            // is read.
            entries_.push_back(PackEntry{type, resourceId(tokens[2], "data id"), language_, 0x1030, readFile(tokens[3])});
        } else if (keyword == "manifest") {
            expectCount(tokens, 3);
            add(24, resourceId(tokens[1], "manifest id"), readFile(tokens[2]));
        } else if (keyword == "dialog") {
            beginDialog(tokens);
        } else if (keyword == "version") {
            beginVersion(tokens);
        } else {
            throw Failure{"unknown statement " + keyword};
        }
    }

    std::vector<PackEntry> finish()
    {
        if (dialog_) throw Failure{"dialog without end"};
        if (version_) throw Failure{"version without end"};
        // Strings wait until now because the lines of one table may be scattered over the script.
        // Each table writes 16 strings, every one a 16-bit length and its UTF-16 units without a
        // terminator. A missing string is a zero length, which keeps the later slots in place:
        // with only slot 1 set to Hi, the units are 0, 2, H, i and fourteen zeros.
        for (auto& [key, block] : strings_) {
            std::string data;
            for (auto& s : block) {
                std::u16string text = s.value_or(u"");
                char b[2];
                put_le16(b, static_cast<uint16_t>(text.size()));
                data.append(b, 2);
                for (char16_t c : text) {
                    put_le16(b, c);
                    data.append(b, 2);
                }
            }
            entries_.push_back(PackEntry{ResourceId{6, {}}, ResourceId{static_cast<WORD>(key.second), {}}, key.first, 0x1030, data});
        }
        // Moves the entries out, so finish() is for one call only.
        return std::move(entries_);
    }

private:
    static void expectCount(const std::vector<Token>& tokens, size_t count)
    {
        // count includes the keyword but the message does not: a count of 3 reads "string takes 2
        // values".
        if (tokens.size() != count) throw Failure{tokens[0][0].text + " takes " + std::to_string(count - 1) + " values"};
    }

    // Stamps the entry with the current language. The data statement pushes its entry itself
    // because its type may be a name, and finish() does so because a string table takes the
    // language from its key.
    void add(WORD type, ResourceId name, std::string data)
    {
        entries_.push_back(PackEntry{ResourceId{type, {}}, std::move(name), language_, 0x1030, std::move(data)});
    }

    std::string readFile(const Token& t)
    {
        // A relative name is joined to the script's folder, while the messages keep the name as
        // the script wrote it.
        std::filesystem::path name = std::filesystem::path(quoted(t, "the file name"));
        std::string bytes;
        if (!read_(name.is_absolute() ? name : folder_ / name, bytes)) throw Failure{"cannot read " + name.string()};
        if (bytes.size() > module::kMaxPackSize / 2) throw Failure{name.string() + " is too large"};
        return bytes;
    }

    // Turns an .ico or .cur file into one entry per image and a group entry under the script's id.
    // The group's data is a 6-byte header and 14 bytes per image; for icons that is the file's
    // 16-byte row with the 4-byte offset replaced by the 2-byte id of the image entry.
    void icon(bool isIcon, ResourceId group, const std::string& file)
    {
        auto images = iconImages(file, isIcon ? 1 : 2);
        std::string dir;
        char b[4];
        auto put16 = [&](uint16_t v) {
            put_le16(b, v);
            dir.append(b, 2);
        };
        put16(0);
        put16(isIcon ? 1 : 2);
        put16(static_cast<uint16_t>(images.size()));
        for (auto& image : images) {
            // Ids start at 1 and run on over the whole script, so a second icon file continues
            // where the first stopped. Icons and cursors are counted apart, as their images have
            // different resource types.
            WORD id = ++imageIds_[isIcon];
            std::string data = image.bytes;
            if (isIcon) {
                dir.push_back(static_cast<char>(image.width));
                dir.push_back(static_cast<char>(image.height));
                dir.push_back(static_cast<char>(image.colors));
                dir.push_back(0);
                put16(image.planes);
                put16(image.bits);
            } else {
                // A cursor image keeps its hot spot in front of the bitmap; its directory row gives
                // width and doubled height (image and mask) and the image's own bit count.
                std::string hot(4, '\0');
                put_le16(hot.data(), image.planes);
                put_le16(hot.data() + 2, image.bits);
                data = hot + data;
                // The bitmap header now begins 4 bytes in, behind the hot spot, and its bit count
                // lies 14 bytes into it. An image too short to hold that field is listed with 1
                // bit.
                uint16_t bits = data.size() >= 4 + 16 ? le16(data.data() + 4 + 14) : 1;
                put16(image.width ? image.width : 256);
                // A height of 32 becomes 64; a stored 0 means 256 and becomes 512.
                put16(static_cast<uint16_t>((image.height ? image.height : 256) * 2));
                put16(1);
                put16(bits);
            }
            // For a cursor this size includes the 4 hot-spot bytes, since data already holds them.
            put_le32(b, static_cast<uint32_t>(data.size()));
            dir.append(b, 4);
            put16(id);
            add(isIcon ? 3 : 1, ResourceId{id, {}}, std::move(data));
        }
        // The group is added last because its directory needs the id and size of each image.
        add(isIcon ? 14 : 12, std::move(group), std::move(dir));
    }

    void beginDialog(const std::vector<Token>& tokens)
    {
        if (tokens.size() < 6) throw Failure{"dialog takes ID X Y CX CY and options"};
        // Built in a local and moved to dialog_ at the end, which opens the block. dialogId_ waits
        // beside it until endDialog adds the entry.
        ui::DialogTemplate d;
        dialogId_ = resourceId(tokens[1], "dialog id");
        d.x = static_cast<SHORT>(number(tokens[2], -32768, 32767, "x"));
        d.y = static_cast<SHORT>(number(tokens[3], -32768, 32767, "y"));
        d.cx = static_cast<SHORT>(number(tokens[4], 0, 32767, "cx"));
        d.cy = static_cast<SHORT>(number(tokens[5], 0, 32767, "cy"));
        auto opts = options(tokens, 6, {"style", "exstyle", "caption", "class", "font"});
        // A given style replaces the whole default set. Just DS_SETFONT is still added below when
        // there is a font.
        d.style = opts.count("style") ? styleExpression(plainText(opts["style"])) : DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        if (opts.count("exstyle")) d.exStyle = styleExpression(plainText(opts["exstyle"]));
        if (opts.count("caption")) d.title = ps::to_utf16(quoted(opts["caption"], "caption"));
        if (opts.count("class")) d.cls = ui::TemplateName{true, 0, ps::to_utf16(quoted(opts["class"], "class"))};
        if (opts.count("font")) {
            const Token& f = opts["font"];
            // font="Face",8,700 arrives as the quoted Face and the plain ,8,700, so exactly these
            // two pieces are accepted and the second must begin with the comma.
            if (f.size() != 2 || !f[0].quoted || f[1].quoted || f[1].text.empty() || f[1].text[0] != ',')
                throw Failure{"font takes \"FACE\",POINTS[,WEIGHT[,ITALIC[,CHARSET]]]"};
            std::vector<std::string> parts;
            std::string rest = f[1].text.substr(1);
            // Splits 8,700 into 8 and 700. A part is stored before the test for the end, so
            // parts[0] always exists. An empty part, as in 8,,1, is refused by number() below.
            for (size_t start = 0;;) {
                size_t comma = rest.find(',', start);
                parts.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            if (parts.size() > 4) throw Failure{"font has too many values"};
            d.face = ps::to_utf16(f[0].text);
            d.pointSize = static_cast<WORD>(number(parts[0], 1, 200, "font size"));
            // Values left out fall back to weight 400, upright, and character set 1
            // (DEFAULT_CHARSET).
            d.weight = static_cast<WORD>(parts.size() > 1 ? number(parts[1], 0, 1000, "font weight") : 400);
            d.italic = static_cast<BYTE>(parts.size() > 2 ? number(parts[2], 0, 1, "italic") : 0);
            d.charset = static_cast<BYTE>(parts.size() > 3 ? number(parts[3], 0, 255, "charset") : 1);
            d.hasFont = true;
            // This bit tells a reader of the template that font fields are present, so it must go
            // together with hasFont.
            d.style |= DS_SETFONT;
        }
        dialog_ = std::move(d);
    }

    void control(const std::vector<Token>& tokens)
    {
        if (tokens.size() < 8) throw Failure{"control takes CLASS ID \"TEXT\" X Y CX CY and options"};
        ui::DialogItemTemplate item;
        const Token& cls = tokens[1];
        std::string className = isQuoted(cls) ? cls[0].text : isPlain(cls) ? cls[0].text : throw Failure{"bad class"};
        std::u16string wide = ps::to_utf16(className);
        // A predefined class is stored by its ordinal, Static as 0x82 for example. An ordinal of 0
        // means the name is none of these and is kept as text.
        if (WORD ordinal = ui::predefinedClassOrdinal(wide)) item.cls = ui::TemplateName{true, ordinal, {}};
        else item.cls = ui::TemplateName{true, 0, wide};
        // An id of -1 becomes 0xFFFFFFFF, filling the 32-bit id of the extended template; 65535
        // stays 0xFFFF.
        item.id = static_cast<DWORD>(number(tokens[2], -1, 0xFFFF, "control id") & 0xFFFFFFFF);
        std::string text = quoted(tokens[3], "the control text");
        // The text "#12" makes the title the ordinal 12. A lone # stays text, and # followed by
        // anything but a number is refused.
        if (text.size() > 1 && text[0] == '#')
            item.title = ui::TemplateName{true, static_cast<WORD>(number(std::string_view(text).substr(1), 0, 0xFFFF, "image ordinal")), {}};
        else if (!text.empty())
            item.title = ui::TemplateName{true, 0, ps::to_utf16(text)};  // an empty text is written as none
        item.x = static_cast<SHORT>(number(tokens[4], -32768, 32767, "x"));
        item.y = static_cast<SHORT>(number(tokens[5], -32768, 32767, "y"));
        item.cx = static_cast<SHORT>(number(tokens[6], 0, 32767, "cx"));
        item.cy = static_cast<SHORT>(number(tokens[7], 0, 32767, "cy"));
        auto opts = options(tokens, 8, {"style", "exstyle"});
        // As with dialogs, a given style replaces the default, so a script that sets one must name
        // WS_CHILD and WS_VISIBLE itself to have them.
        item.style = opts.count("style") ? styleExpression(plainText(opts["style"])) : WS_CHILD | WS_VISIBLE;
        if (opts.count("exstyle")) item.exStyle = styleExpression(plainText(opts["exstyle"]));
        // The template stores its item count in 16 bits.
        if (dialog_->items.size() >= 0xFFFF) throw Failure{"too many controls"};
        dialog_->items.push_back(std::move(item));
    }

    void endDialog(const std::vector<Token>& tokens)
    {
        if (tokens.size() != 1) throw Failure{"end takes no values"};
        // language_ is still the one in force at the dialog line, because no language line is
        // accepted in between. The reset then returns line() to ordinary statements.
        add(5, dialogId_, ui::buildDialogTemplate(*dialog_));
        dialog_.reset();
    }

    // version ID fileversion=A,B,C,D [productversion=A,B,C,D] [filetype=app|dll], then value lines
    // ("NAME" "TEXT") of the string table in the current language, then end.
    void beginVersion(const std::vector<Token>& tokens)
    {
        if (tokens.size() < 3) throw Failure{"version takes ID fileversion=A,B,C,D and options"};
        versionId_ = resourceId(tokens[1], "version id");
        auto opts = options(tokens, 2, {"fileversion", "productversion", "filetype"});
        if (!opts.count("fileversion")) throw Failure{"version needs fileversion="};
        module::VersionResource v;
        v.fixed.dwSignature = VS_FFI_SIGNATURE;
        v.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
        auto [fileMS, fileLS] = fourPartVersion(plainText(opts["fileversion"]));
        auto [productMS, productLS] = opts.count("productversion") ? fourPartVersion(plainText(opts["productversion"]))
                                                                   : std::pair{fileMS, fileLS};
        v.fixed.dwFileVersionMS = fileMS;
        v.fixed.dwFileVersionLS = fileLS;
        v.fixed.dwProductVersionMS = productMS;
        v.fixed.dwProductVersionLS = productLS;
        v.fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
        v.fixed.dwFileOS = VOS_NT_WINDOWS32;
        std::string type = opts.count("filetype") ? plainText(opts["filetype"]) : "dll";
        if (type != "app" && type != "dll") throw Failure{"filetype is app or dll"};
        v.fixed.dwFileType = type == "app" ? VFT_APP : VFT_DLL;
        // The string table's language; endVersion stamps the entry with the same one, as it cannot
        // change inside the block.
        v.language = language_;
        version_ = std::move(v);
    }

    // "A,B,C,D", each part 0 to 65535: the most and least significant DWORDs.
    static std::pair<DWORD, DWORD> fourPartVersion(const std::string& text)
    {
        DWORD parts[4] = {};
        size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            size_t comma = text.find(',', start);
            // A comma must follow each of the first three parts and not the fourth: three parts
            // fail at i = 2, five at i = 3.
            if ((comma == std::string::npos) != (i == 3)) throw Failure{"a version has four parts A,B,C,D"};
            // For the last part comma is npos, so the length runs far past the end and substr cuts
            // it to the rest of the text.
            parts[i] = static_cast<DWORD>(number(std::string_view(text).substr(start, comma - start), 0, 0xFFFF, "version part"));
            start = comma + 1;
        }
        // 1,2,3,4 gives 0x00010002 and 0x00030004.
        return {parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
    }

    void versionValue(const std::vector<Token>& tokens)
    {
        expectCount(tokens, 3);
        std::u16string name = ps::to_utf16(quoted(tokens[1], "the value name"));
        std::u16string text = ps::to_utf16(quoted(tokens[2], "the value text"));
        if (name.empty() || name.find(u'\0') != std::u16string::npos || name.find(u'\\') != std::u16string::npos)
            throw Failure{"a value name is not empty and holds no NUL or backslash"};
        if (text.find(u'\0') != std::u16string::npos) throw Failure{"a value text holds no NUL"};
        // Names that differ only in case count as the same, so Name and NAME clash. Values keep
        // the order of the script.
        for (auto& [existing, unused] : version_->strings)
            if (ps::equalNoCase(existing, name)) throw Failure{"value " + quoted(tokens[1], "") + " given twice"};
        version_->strings.emplace_back(std::move(name), std::move(text));
    }

    void endVersion(const std::vector<Token>& tokens)
    {
        if (tokens.size() != 1) throw Failure{"end takes no values"};
        auto bytes = module::writeVersionResource(*version_);
        if (!bytes) throw Failure{"version is larger than 64 KiB"};
        add(16, versionId_, std::move(*bytes));
        version_.reset();
    }

    std::filesystem::path folder_;
    // A reference, so the reader passed in must outlive the Compiler; folder_ is a copy.
    const FileReader& read_;
    WORD language_ = 0x0409;
    // Keyed by language and table number. An unset slot is an id the script did not give.
    std::map<std::pair<WORD, UINT>, std::array<std::optional<std::u16string>, 16>> strings_;
    std::vector<PackEntry> entries_;
    // Set from the dialog line to its end; line() tests it to know that a dialog is open. version_
    // works the same way.
    std::optional<ui::DialogTemplate> dialog_;
    ResourceId dialogId_;
    std::optional<module::VersionResource> version_;
    ResourceId versionId_;
    // Indexed by isIcon: [0] counts cursors, [1] icons.
    WORD imageIds_[2] = {0, 0};  // cursor and icon image ordinals handed out so far
};

}  // namespace

std::optional<std::vector<module::PackEntry>> compileScript(std::string_view script, std::string_view scriptName,
                                                            const std::filesystem::path& folder, const FileReader& read,
                                                            std::string& error)
{
    Compiler compiler(folder, read);
    size_t lineNumber = 0;
    size_t start = 0;
    try {
        // start may equal script.size(), so an empty script passes as one empty line, and a script
        // that ends in a newline has one more, empty line after it.
        while (start <= script.size()) {
            size_t end = script.find('\n', start);
            std::string_view line = script.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            ++lineNumber;
            compiler.line(tokenize(line));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        // finish() stays inside the try because a block left open is a Failure too; it is reported
        // at the script's last line.
        return compiler.finish();
    } catch (const Failure& f) {
        error = std::string(scriptName) + ":" + std::to_string(lineNumber) + ": " + f.what;
        // Entries compiled before the failure are dropped with the compiler, so a caller gets all
        // of them or none.
        return std::nullopt;
    }
}

}  // namespace ps::rescomp
