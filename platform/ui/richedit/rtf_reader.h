// Reading rich text (RTF) into text with character formatting and links: plain text, paragraphs,
// bold, italic and underline, the font and colour tables, \uN Unicode and \'hh code-page bytes, and
// HYPERLINK fields. Groups it does not know are skipped; bad input is an error naming where.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ps::ui::detail {

struct RtfFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::u16string face;              // empty: the control's own font
    int halfPoints = 0;               // 0: the control's own size
    std::optional<uint32_t> colour;   // a COLORREF; none: the automatic colour
    bool operator==(const RtfFormat&) const = default;
};

struct RtfRun {
    size_t start = 0;  // in the document's text
    size_t length = 0;
    RtfFormat format;
};

struct RtfLink {
    size_t start = 0;
    size_t length = 0;
    std::u16string url;
};

// Paragraph ends are '\r' and line breaks '\v', as the rich edit control keeps them.
struct RtfDocument {
    std::u16string text;
    std::vector<RtfRun> runs;
    std::vector<RtfLink> links;
};

enum class RtfError {
    None,
    NotRtf,          // the bytes do not begin with "{\rtf"
    TooDeep,         // groups nested deeper than any document needs
    BadEscape,       // \' without two hex digits, or a backslash at the very end
    BadControlWord,  // a control word or its number longer than the format allows
};

struct RtfRead {
    RtfDocument document;
    RtfError error = RtfError::None;
    size_t offset = 0;  // of the byte where reading stopped on an error
};

// Whether the bytes are rich text: they begin with "{\rtf".
bool looksLikeRtf(std::string_view bytes);

RtfRead readRtf(std::string_view bytes);

// Bytes of a Windows code page as UTF-16; bytes the code page does not map become U+FFFD.
std::u16string decodeCodePage(std::string_view bytes, unsigned codePage);

}  // namespace ps::ui::detail
