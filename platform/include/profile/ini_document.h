// An INI file in memory: parsed for lookups, edited line by line, written back in its own encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ps::profile {

enum class Encoding : uint8_t {
    Utf8,     // no byte-order mark (also what a new file gets)
    Utf8Bom,  // EF BB BF
    Utf16Le,  // FF FE
};

// Lines keep their original bytes, so an edit rewrites only the lines it touches; a file with
// bytes that are not valid text keeps them. Section and key names compare case-insensitively, and
// the first of duplicate sections or keys wins.
class IniDocument {
public:
    // Never fails: every byte sequence is some document (bad text decodes as U+FFFD).
    static IniDocument parse(std::string_view bytes);
    std::string serialize() const;

    Encoding encoding() const { return encoding_; }

    // The value of a key (blanks trimmed, one pair of surrounding quotes removed), or null.
    const std::u16string* value(std::u16string_view section, std::u16string_view key) const;
    bool hasSection(std::u16string_view section) const;
    std::vector<std::u16string> sectionNames() const;
    std::vector<std::u16string> keyNames(std::u16string_view section) const;
    // Every non-empty, non-comment line of the section as written (blanks trimmed).
    std::vector<std::u16string> sectionLines(std::u16string_view section) const;

    // Edits; each returns whether the document changed.
    bool set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    bool removeKey(std::u16string_view section, std::u16string_view key);
    bool removeSection(std::u16string_view section);

private:
    enum class Kind : uint8_t { Blank, Comment, Section, Key };
    struct Line {
        std::u16string text;  // without the line end
        std::string raw;      // the bytes as read, line end included; empty once edited
        Kind kind = Kind::Blank;
        std::u16string name;   // section or key name, trimmed
        std::u16string value;  // key value, trimmed and unquoted
    };
    struct Section {
        std::u16string name;
        size_t header;  // index of the header line
        size_t end;     // one past the section's last line
        std::unordered_map<std::u16string, size_t> keys;  // upper-cased name -> first line
        std::vector<size_t> keyOrder;                     // lines of the first occurrence of each key
    };

    static void classify(Line& line);
    void index();
    const Section* find(std::u16string_view section) const;
    std::string encode(std::u16string_view text) const;
    void insertLine(size_t at, std::u16string text);

    Encoding encoding_ = Encoding::Utf8;
    std::u16string lineEnd_ = u"\r\n";
    std::vector<Line> lines_;
    std::vector<Section> sections_;                          // first occurrence of each name, file order
    std::unordered_map<std::u16string, size_t> sectionIndex_;  // upper-cased name -> sections_ index
};

}  // namespace ps::profile
