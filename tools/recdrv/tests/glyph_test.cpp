// Glyphs reach the driver as FreeType's mono rendering of the chosen face, at positions that do not
// depend on whether the engine supplies them.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sstream>

#include "recording_fixture.h"

namespace {

using rectest::Recording;

// One parsed "glyph" line of a logged text call: glyphs() fills it, and the tests compare it with
// FreeType's result or with a second drawing of the same text. The members follow the order of the
// line, and rows holds the bitmap as hexadecimal bytes with a full stop between rows.
struct LoggedGlyph {
    std::string code;
    int x, y, ox, oy, cx, cy;
    std::string rows;
};

std::vector<LoggedGlyph> glyphs(const rectest::Call& c)
{
    std::vector<LoggedGlyph> out;
    for (auto& l : c.linesStarting("glyph ")) {
        LoggedGlyph g;
        std::istringstream in(l.substr(6));
        // Extraction stops at blanks only, so the position arrives as one token such as "@600,690"
        // and is taken apart afterwards.
        std::string at;
        in >> g.code >> at >> g.ox >> g.oy >> g.cx >> g.cy >> g.rows;
        std::sscanf(at.c_str(), "@%d,%d", &g.x, &g.y);
        out.push_back(g);
    }
    return out;
}

// A negative height asks for the em height, not the cell height, so -100 means 100 pixels per em.
// The caller owns the font and deletes it.
HFONT font(const char16_t* face, LONG height)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    // The copy leaves out the terminator. The zeroed LOGFONTW supplies it as long as the name is
    // shorter than lfFaceName.
    std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face));
    return CreateFontIndirectW(&lf);
}

// Exactly 15 characters; the tests pass that count as a literal, so a change here means changing
// it there too.
const char16_t kText[] = u"Hamburgefonstiv";

TEST_F(Recording, GlyphBitsEqualFreeTypesMonoRenderingAt100Ppem)
{
    HDC dc = page();
    HFONT f = font(u"Liberation Sans", -100);
    SelectObject(dc, f);
    ASSERT_TRUE(TextOutW(dc, 600, 600, kText, 15));
    auto text = calls("DrvTextOut");
    ASSERT_EQ(text.size(), 1u);
    auto logged = glyphs(text[0]);
    ASSERT_EQ(logged.size(), 15u);

    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face), 0);
    // The size is in 1/64 points, and at 72 dpi one point is one pixel: 100 * 64 gives 100 pixels
    // per em, the size the font was created with.
    FT_Set_Char_Size(face, 100 * 64, 100 * 64, 72, 72);
    for (size_t i = 0; i < 15; ++i) {
        // Each load reuses the face's single glyph slot, so a glyph has to be compared before the
        // next one is loaded.
        ASSERT_EQ(FT_Load_Char(face, kText[i], FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        FT_Bitmap& bm = face->glyph->bitmap;
        const LoggedGlyph& g = logged[i];
        EXPECT_EQ(g.ox, face->glyph->bitmap_left) << i;
        // FreeType counts bitmap_top upwards from the baseline while the log counts downwards, so
        // a top of 72 is logged as -72.
        EXPECT_EQ(g.oy, -face->glyph->bitmap_top) << i;
        EXPECT_EQ(g.cx, static_cast<int>(bm.width)) << i;
        EXPECT_EQ(g.cy, static_cast<int>(bm.rows)) << i;
        std::string rows;
        // Rows are compared without padding: a width of 9 gives 2 bytes. The buffer itself is
        // stepped by pitch, which may be larger.
        size_t rowBytes = (bm.width + 7) / 8;
        for (unsigned y = 0; y < bm.rows; ++y) {
            for (size_t x = 0; x < rowBytes; ++x) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", bm.buffer[y * bm.pitch + x]);
                rows += hex;
            }
            if (y + 1 < bm.rows)
                rows += ".";
        }
        EXPECT_EQ(g.rows, rows) << "glyph " << i;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    DeleteObject(f);
}

TEST_F(Recording, GlyphPositionsAreTheSameWithPgpSuppliedOrWithheld)
{
    HDC dc = page();
    HFONT f = font(u"Arial", -100);
    SelectObject(dc, f);
    ASSERT_TRUE(TextOutW(dc, 600, 600, kText, 15));
    ps::gdi::engineSettings().withholdGlyphPositions = true;
    ASSERT_TRUE(TextOutW(dc, 600, 600, kText, 15));
    auto text = calls("DrvTextOut");
    ASSERT_EQ(text.size(), 2u);
    // These two checks show that the setting took effect; without them equal positions would prove
    // nothing.
    EXPECT_TRUE(text[0].has("pgp=yes"));
    EXPECT_TRUE(text[1].has("pgp=no"));
    auto a = glyphs(text[0]), b = glyphs(text[1]);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
    }
    DeleteObject(f);
}

TEST_F(Recording, GlyphIndexTextAndFixedPitchFontsSetTheirStringFlags)
{
    HDC dc = page();
    HFONT mono = font(u"Courier New", -50);
    SelectObject(dc, mono);
    ASSERT_TRUE(TextOutW(dc, 100, 100, u"abc", 3));
    // With ETO_GLYPH_INDEX these are glyph numbers in the font, not characters, which is why the
    // second call is expected to carry no text.
    const WCHAR indices[] = {36, 37, 38};
    ASSERT_TRUE(ExtTextOutW(dc, 100, 300, ETO_GLYPH_INDEX, nullptr, indices, 3, nullptr));
    auto text = calls("DrvTextOut");
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].head.find("charinc=0 "), std::string::npos);  // fixed pitch: the advance
    EXPECT_TRUE(text[0].has("text=yes"));
    EXPECT_TRUE(text[1].has("accel=0x10"));  // SO_GLYPHINDEX_TEXTOUT with SO_HORIZONTAL
    EXPECT_TRUE(text[1].has("text=no"));
    DeleteObject(mono);
}

TEST_F(Recording, TextDrawnAsAPathJoinsThePathAsGlyphOutlines)
{
    HDC dc = page();
    HFONT f = font(u"Arial", -200);
    SelectObject(dc, f);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(dc, WINDING);
    BeginPath(dc);
    // Inside the path bracket the text adds its outlines to the path and draws nothing, so no
    // DrvTextOut may appear in the log.
    TextOutW(dc, 100, 100, u"O", 1);
    EndPath(dc);
    ASSERT_TRUE(FillPath(dc));
    auto fills = calls("DrvFillPath");
    ASSERT_EQ(fills.size(), 1u);
    auto records = rectest::paths(fills[0]);
    EXPECT_EQ(records.size(), 2u);  // the outer and the inner contour of "O"
    EXPECT_TRUE(calls("DrvTextOut").empty());
    DeleteObject(f);
}

}  // namespace
