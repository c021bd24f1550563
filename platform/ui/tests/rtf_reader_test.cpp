// The RTF reader on small documents: text, paragraphs, formatting runs, tables, escapes, skipped
// groups, links, and the inputs it refuses.
#include "richedit/rtf_reader.h"

#include <gtest/gtest.h>

#include <string>

using ps::ui::detail::readRtf;
using ps::ui::detail::RtfError;

namespace {

// One document and the text the reader must give for it; the rtf field is a std::string, so a
// document is handed over as raw bytes with its length.
struct TextCase {
    const char* name;
    std::string rtf;
    std::u16string text;
};

const TextCase kTexts[] = {
    {"plain", "{\\rtf1 Hello}", u"Hello"},
    {"paragraphs and lines", "{\\rtf1 one\\par two\\line three}", u"one\rtwo\vthree"},
    {"newlines in the source are not text", "{\\rtf1 a\r\nb\nc}", u"abc"},
    {"escaped braces and backslash", "{\\rtf1 \\{x\\}\\\\}", u"{x}\\"},
    {"code page bytes of the document", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", u"café"},
    {"code page bytes of the font's charset", "{\\rtf1{\\fonttbl{\\f1\\fcharset134 SimSun;}}\\f1 \\'d6\\'d0\\'ce\\'c4}", u"中文"},
    {"unicode with its fallback skipped", "{\\rtf1 \\u20013?\\u25991?}", u"中文"},
    {"negative unicode values", "{\\rtf1 \\u-3999?}", u"\uF061"},
    {"fallback of two with \\uc2", "{\\rtf1\\uc2 \\u8364\\'80\\'80x}", u"€x"},
    {"a group ends the fallback", "{\\rtf1 {\\u8364}?}", u"€?"},
    {"unknown optional groups are skipped", "{\\rtf1 {\\*\\generator Writer;}{\\*\\unknownthing text}shown}", u"shown"},
    {"known non-text groups are skipped", "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}body}", u"body"},
    {"binary data is never read", "{\\rtf1 a{\\*\\pict\\bin3 }{\\}b}", u"ab"},
    {"special characters", "{\\rtf1 \\emdash\\bullet\\tab\\~}", u"\u2014\u2022\t\u00A0"},
    {"text after the document is ignored", "{\\rtf1 in}out", u"in"},
    {"a document cut short keeps its text", "{\\rtf1 {\\b cut", u"cut"},
};

class RtfText : public ::testing::TestWithParam<TextCase> {};

}  // namespace

TEST_P(RtfText, ReadsTheShownText)
{
    auto read = readRtf(GetParam().rtf);
    // The offset is printed on failure, to show how far into the source the reader got.
    ASSERT_EQ(read.error, RtfError::None) << read.offset;
    EXPECT_EQ(read.document.text, GetParam().text);
}
// Test names may hold only letters, digits and underscores, so the index is used rather than the
// descriptive name, which has spaces.
INSTANTIATE_TEST_SUITE_P(Documents, RtfText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(RtfReader, RefusesWhatIsNotWellFormed)
{
    struct Case {
        std::string rtf;
        RtfError error;
    };
    // Each row breaks one rule: the document must open with its header, \' needs two hex digits, a
    // control word and its number have a limited length, and groups nest only so deep. An escape
    // cut off by the end of input is an error, unlike an unclosed group, which the table above
    // accepts.
    const Case cases[] = {
        {"", RtfError::NotRtf},
        {"Hello {\\rtf1}", RtfError::NotRtf},
        {"{\\rtf1 \\'4", RtfError::BadEscape},
        {"{\\rtf1 \\'g0}", RtfError::BadEscape},
        {"{\\rtf1 \\", RtfError::BadEscape},
        {"{\\rtf1 \\" + std::string(40, 'a') + "}", RtfError::BadControlWord},
        {"{\\rtf1 \\fs12345678901}", RtfError::BadControlWord},
        {"{\\rtf1 \\fs-}", RtfError::BadControlWord},
        {std::string("{\\rtf1 ") + std::string(200, '{'), RtfError::TooDeep},
    };
    for (const Case& c : cases) {
        auto read = readRtf(c.rtf);
        EXPECT_EQ(read.error, c.error) << c.rtf.substr(0, 30);
        // A refused document gives no partial text along with its error.
        EXPECT_TRUE(read.document.text.empty());
    }
}

TEST(RtfReader, RunsCarryFormattingFromTheTables)
{
    auto read = readRtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}"
        "plain {\\b bold}{\\i\\ul italic}\\f1\\fs28\\cf1 red\\plain  done}");
    ASSERT_EQ(read.error, RtfError::None);
    const auto& doc = read.document;
    EXPECT_EQ(doc.text, u"plain bolditalicred done");
    // The five runs are "plain ", "bold", "italic", "red" and " done"; the first space after
    // \plain only ends the control word, and the second is text.
    ASSERT_EQ(doc.runs.size(), 5u);
    EXPECT_EQ(doc.runs[0].format.face, u"Arial");
    EXPECT_FALSE(doc.runs[0].format.bold);
    EXPECT_TRUE(doc.runs[1].format.bold);
    EXPECT_EQ(doc.runs[1].length, 4u);
    EXPECT_TRUE(doc.runs[2].format.italic && doc.runs[2].format.underline);
    EXPECT_EQ(doc.runs[3].format.face, u"Times New Roman");
    EXPECT_EQ(doc.runs[3].format.halfPoints, 28);
    // The colour is optional, so it must be present before the next line dereferences it. The
    // empty entry before the first semicolon of the colour table is index 0, the automatic colour,
    // which makes \cf1 the red one.
    ASSERT_TRUE(doc.runs[3].format.colour);
    EXPECT_EQ(*doc.runs[3].format.colour, 0x0000FFu);  // a COLORREF: red in the low byte
    EXPECT_FALSE(doc.runs[4].format.colour) << "\\plain returns to the automatic colour";
    EXPECT_EQ(doc.runs[4].format.face, u"Arial") << "\\plain returns to the default font";
}

TEST(RtfReader, HyperlinkFieldsBecomeLinksOverTheirResult)
{
    auto read = readRtf("{\\rtf1 See {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/privacy\"}}{\\fldrslt{the policy}}}.}");
    ASSERT_EQ(read.error, RtfError::None);
    EXPECT_EQ(read.document.text, u"See the policy.");
    ASSERT_EQ(read.document.links.size(), 1u);
    // "See " takes positions 0 to 3, so the link starts at 4 and spans the ten characters of "the
    // policy"; the full stop lies outside the field.
    EXPECT_EQ(read.document.links[0].start, 4u);
    EXPECT_EQ(read.document.links[0].length, 10u);
    EXPECT_EQ(read.document.links[0].url, u"https://example.org/privacy");
}
