// Parsing, lookup and line-preserving edits of INI files.
#include "profile/ini_document.h"

#include <algorithm>

#include "base/text.h"
#include "base/case_map.h"

namespace ps::profile {

namespace {

// Holds an INI file as a list of lines, each with its original bytes, its decoded text and its
// parsed name and value. parse fills the list and index builds the lookup over it,
// case-insensitive and with the first of any duplicates winning. The lookup stores line numbers,
// so each edit that adds or removes lines must end in index. An edited or new line has empty
// original bytes, which tells serialize to encode its text again, while untouched lines are
// written back byte for byte.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

// Returns a view into the caller's text, which must outlive it. Text of blanks alone gives an
// empty view.
std::u16string_view trim(std::u16string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Takes off one matching pair only: "'x'" in double quotes keeps its single ones, and a lone quote
// character stays because two are needed.
std::u16string unquote(std::u16string_view v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return std::u16string(v);
}

}  // namespace

// Works from line.text alone and clears the old name and value first, so it can be called again
// after the text has changed. What is neither blank, comment nor section counts as a key, even
// without "=".
void IniDocument::classify(Line& line)
{
    std::u16string_view t = trim(line.text);
    line.name.clear();
    line.value.clear();
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == u';') {
        line.kind = Kind::Comment;
    } else if (t.front() == u'[') {
        // The name runs to the last "]", so a name holding "]" reads back whole.
        size_t close = t.rfind(u']');
        line.kind = Kind::Section;
        // For [a]b] the last bracket is at 4, so the three characters a]b are taken. Without a
        // closing bracket the rest of the line is the name.
        line.name = trim(t.substr(1, close == 0 || close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
    } else {
        line.kind = Kind::Key;
        size_t eq = t.find(u'=');
        // Only the first "=" divides: a=b=c has the name a and the value b=c. With no "=" the
        // whole line is the name and the value stays empty.
        line.name = trim(t.substr(0, eq));
        // Trimming comes before unquoting, so blanks inside the quotes belong to the value.
        if (eq != std::u16string_view::npos) line.value = unquote(trim(t.substr(eq + 1)));
    }
}

IniDocument IniDocument::parse(std::string_view bytes)
{
    IniDocument doc;
    bool wide = false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        doc.encoding_ = Encoding::Utf16Le;
        wide = true;
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding_ = Encoding::Utf8Bom;
    }
    size_t bomSize = wide ? 2 : doc.encoding_ == Encoding::Utf8Bom ? 3 : 0;
    size_t unit = wide ? 2 : 1;
    // Reads one unit at a byte offset, in UTF-16 with the low byte first. For UTF-8 single bytes
    // are enough to find line ends, as no byte of a longer sequence equals CR or LF.
    auto at = [&](size_t i) -> char16_t {
        if (!wide) return static_cast<unsigned char>(bytes[i]);
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    // With 7 bytes of UTF-16, 2 of them the mark, usable is 2 + 5 / 2 * 2 = 6, so at never reads
    // past the end.
    size_t usable = bomSize + (bytes.size() - bomSize) / unit * unit;  // an odd last byte of UTF-16 is dropped
    bool endSeen = false;
    size_t start = bomSize;
    while (start < usable) {
        size_t i = start;
        while (i < usable && at(i) != u'\n' && at(i) != u'\r') i += unit;
        size_t textEnd = i;
        if (i < usable) {
            std::u16string end;
            // CR LF counts as one line end; a CR or LF alone ends a line too.
            if (at(i) == u'\r' && i + unit < usable && at(i + unit) == u'\n') {
                end = u"\r\n";
                i += 2 * unit;
            } else {
                end = std::u16string(1, at(i));
                i += unit;
            }
            if (!endSeen) doc.lineEnd_ = end;  // new lines follow the file's own convention
            endSeen = true;
        }
        Line line;
        // The line end is part of raw, so raw is never empty for a parsed line and emptiness can
        // mark an edited one.
        line.raw = std::string(bytes.substr(start, i - start));
        if (wide) {
            for (size_t k = start; k < textEnd; k += 2) line.text.push_back(at(k));
        } else {
            line.text = to_utf16(bytes.substr(start, textEnd - start));
        }
        classify(line);
        doc.lines_.push_back(std::move(line));
        start = i;
    }
    doc.index();
    return doc;
}

// Rebuilds everything from lines_. Pointers from find are invalid afterwards.
void IniDocument::index()
{
    sections_.clear();
    sectionIndex_.clear();
    Section* current = nullptr;  // null outside a section or in a later duplicate
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section) {
            // The open section is closed before push_back below, which may move the sections and
            // leave current dangling.
            if (current) current->end = i;
            current = nullptr;
            auto [it, added] = sectionIndex_.emplace(upperCase(line.name), sections_.size());
            // A later section of the same name is not entered, and current stays null, so its keys
            // are skipped.
            if (added) {
                sections_.push_back({line.name, i, lines_.size(), {}, {}});
                current = &sections_.back();
            }
        } else if (line.kind == Kind::Key && current) {
            if (current->keys.emplace(upperCase(line.name), i).second) current->keyOrder.push_back(i);
        }
    }
    if (current) current->end = lines_.size();
}

const IniDocument::Section* IniDocument::find(std::u16string_view section) const
{
    auto it = sectionIndex_.find(upperCase(trim(section)));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

// Null means that section or key is missing; a key without a value gives a pointer to an empty
// string. The pointer leads into lines_, so use it before the next edit.
const std::u16string* IniDocument::value(std::u16string_view section, std::u16string_view key) const
{
    const Section* s = find(section);
    if (!s) return nullptr;
    auto it = s->keys.find(upperCase(trim(key)));
    return it == s->keys.end() ? nullptr : &lines_[it->second].value;
}

bool IniDocument::hasSection(std::u16string_view section) const { return find(section) != nullptr; }

std::vector<std::u16string> IniDocument::sectionNames() const
{
    std::vector<std::u16string> names;
    for (const auto& s : sections_) names.push_back(s.name);
    return names;
}

// Names come in file order and in the file's spelling, each once. A missing section looks the same
// as one without keys.
std::vector<std::u16string> IniDocument::keyNames(std::u16string_view section) const
{
    std::vector<std::u16string> names;
    if (const Section* s = find(section))
        for (size_t line : s->keyOrder) names.push_back(lines_[line].name);
    return names;
}

// Unlike keyNames, this includes repeated keys, and values keep their quotes because the line text
// is used.
std::vector<std::u16string> IniDocument::sectionLines(std::u16string_view section) const
{
    std::vector<std::u16string> out;
    if (const Section* s = find(section))
        for (size_t i = s->header + 1; i < s->end; ++i)
            if (lines_[i].kind == Kind::Key) out.emplace_back(trim(lines_[i].text));
    return out;
}

std::string IniDocument::encode(std::u16string_view text) const
{
    if (encoding_ != Encoding::Utf16Le) return to_utf8(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string IniDocument::serialize() const
{
    std::string out;
    // The mark is written here because parse leaves it out of the first line's raw bytes.
    if (encoding_ == Encoding::Utf8Bom) out = "\xEF\xBB\xBF";
    if (encoding_ == Encoding::Utf16Le) out = "\xFF\xFE";
    for (const Line& line : lines_) out += line.raw.empty() ? encode(line.text + lineEnd_) : line.raw;
    return out;
}

// Shifts the numbers of all later lines, so callers must run index once their insertions are done.
void IniDocument::insertLine(size_t at, std::u16string text)
{
    // The line before the new one must end, or the two would run together.
    if (at > 0) {
        Line& before = lines_[at - 1];
        if (!before.raw.empty()) {
            char last = before.raw.back();
            // In UTF-16 a line end is the byte pair 0A 00 or 0D 00, so the last byte alone does
            // not decide it.
            bool ended = encoding_ == Encoding::Utf16Le
                             ? before.raw.size() >= 2 && (last == 0 && (before.raw[before.raw.size() - 2] == '\n' || before.raw[before.raw.size() - 2] == '\r'))
                             : (last == '\n' || last == '\r');
            if (!ended) before.raw.clear();  // re-encoded with a line end
        }
    }
    Line line;
    line.text = std::move(text);
    classify(line);
    lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(at), std::move(line));
}

// Returns whether the document changed. A missing section is added at the end, set off by a blank
// line unless the file is empty or already ends in one.
bool IniDocument::set(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    const Section* s = find(section);
    if (!s) {
        if (!lines_.empty() && lines_.back().kind != Kind::Blank) insertLine(lines_.size(), u"");
        insertLine(lines_.size(), u"[" + std::u16string(trim(section)) + u"]");
        insertLine(lines_.size(), std::u16string(trim(key)) + u"=" + std::u16string(value));
        index();
        return true;
    }
    auto it = s->keys.find(upperCase(trim(key)));
    if (it != s->keys.end()) {
        Line& line = lines_[it->second];
        std::u16string text = line.name + u"=" + std::u16string(value);
        // Compares the whole line, not the value: "k = v" set to v is rewritten as "k=v" and
        // counts as a change.
        if (trim(line.text) == text) return false;
        // The key keeps the spelling it has in the file.
        line.text = std::move(text);
        line.raw.clear();
        // Refreshes the stored value. index is not needed, as neither the line's position nor its
        // key has changed.
        classify(line);
        return true;
    }
    size_t at = s->end;
    while (at > s->header + 1 && lines_[at - 1].kind == Kind::Blank) --at;  // before the blank separator
    insertLine(at, std::u16string(trim(key)) + u"=" + std::u16string(value));
    index();
    return true;
}

bool IniDocument::removeKey(std::u16string_view section, std::u16string_view key)
{
    const Section* s = find(section);
    if (!s) return false;
    std::u16string wanted = upperCase(trim(key));
    bool changed = false;
    // Runs backwards so that an erase does not shift lines still to be visited. All repeats of the
    // key go, or the next one would take effect after index.
    for (size_t i = s->end; i-- > s->header + 1;) {
        if (lines_[i].kind == Kind::Key && upperCase(lines_[i].name) == wanted) {
            lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(i));
            changed = true;
        }
    }
    if (changed) index();
    return changed;
}

// Removes every section of this name, duplicates included, with the comments and blanks up to the
// next header. Lines before the first header stay.
bool IniDocument::removeSection(std::u16string_view section)
{
    std::u16string wanted = upperCase(trim(section));
    std::vector<Line> kept;
    bool inside = false, changed = false;
    for (auto& line : lines_) {
        if (line.kind == Kind::Section) inside = upperCase(line.name) == wanted;
        if (inside) changed = true;
        else kept.push_back(std::move(line));
    }
    // Needed even when nothing matched, since the loop has moved the lines out of lines_.
    lines_ = std::move(kept);
    if (changed) index();
    return changed;
}

}  // namespace ps::profile
