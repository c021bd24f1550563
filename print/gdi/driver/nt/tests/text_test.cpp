// Text output: glyph records and TEXT commands per band, the download cache, clipped glyphs as bitmaps,
// black text, blank strings, glyph-index text, and the opaque and underline rectangles, with glyphs
// from FreeType through the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/endian.h"
#include "draw_fixture.h"
#include "engine_objects.h"
#include "entry_points.h"
#include "font_cache.h"
#include "glyph_cache.h"

namespace {

using drawtest::Sheet;

// A string of one font at device positions, its glyph positions supplied as the engine does by default.
struct Text {
    ps::gdi::EngFont font;
    // str.so holds raw pointers into str.text and str.glyphs, so neither may be resized once the
    // constructor has run, and a copied Text would still point at the original.
    ps::gdi::EngString str;
    Text(std::shared_ptr<ps::gdi::RealizedFont> f, std::u16string text, LONG x, LONG y, bool glyphIndex = false)
    {
        font.font = std::move(f);
        font.fo.iUniq = font.font->uniq();
        font.fo.flFontType = FO_TYPE_TRUETYPE;
        str.text = std::move(text);
        LONG pen = x;
        for (char16_t ch : str.text) {
            const UINT index = font.font->glyphIndex(ch);
            str.glyphs.push_back(GLYPHPOS{index, nullptr, POINTL{pen, y}});
            // Advances are in 64ths of a pixel; adding 32 rounds to the nearest: 1000 becomes 1032
            // >> 6 = 16.
            pen += (font.font->glyph(index).advanceX + 32) >> 6;
        }
        // The pointers are taken only after the loop, because push_back can move the array.
        str.so.cGlyphs = static_cast<ULONG>(str.glyphs.size());
        str.so.pgp = str.glyphs.data();
        // A glyph-index string has no characters to offer, so the driver gets a null text pointer
        // and the flag; the glyph handles are filled in either way.
        str.so.pwszOrg = glyphIndex ? nullptr : reinterpret_cast<LPWSTR>(str.text.data());
        str.so.flAccel = glyphIndex ? SO_GLYPHINDEX_TEXTOUT : 0;
        // y is the baseline: the box reaches up by the ascent, down by the descent, and right to
        // the final pen position.
        str.so.rclBkGround = {x, y - font.font->ascent, pen, y + font.font->descent};
    }
};

std::shared_ptr<ps::gdi::RealizedFont> sans(int px)
{
    LOGFONTW lf{};
    // A negative height asks GDI for the character height rather than the cell height.
    lf.lfHeight = -px;
    const std::u16string face = u"Arial";
    // copy() writes no terminator; the zeroed LOGFONTW supplies it.
    face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), face.size());
    return ps::gdi::realizeFont(lf, 1.0, 1.0, 600);
}

class TextOut : public Sheet {
protected:
    BOOL print(Text& t, ULONG colour = 0, CLIPOBJ* clip = nullptr, RECTL* extra = nullptr, RECTL* opaque = nullptr,
               BRUSHOBJ* opaqueBrush = nullptr, MIX mix = 0x0B0D)
    {
        ps::gdi::EngBrush fore;
        ps::gdi::makeSolidBrush(fore, 0);
        // The colour is stored raw, replacing the black the brush was made with. A value of
        // 0xFF0000 reaches the COLOR_ROP command as 0x0000FF.
        fore.bo.iSolidColor = colour;
        POINTL org{0, 0};
        return driver::TextOut(&device, &t.str.so, &t.font.fo, clip, extra, opaque, &fore.bo, opaqueBrush, &org, mix);
    }
    // The glyph records of the sheet's Font Data block: offsets of their heads.
    std::vector<uint32_t> glyphRecords(const sheet::View& v) const
    {
        std::vector<uint32_t> out;
        const auto& font = v.block(driver::DlBlock::Font);
        // Records are packed behind the tag, and each bitmap's length is derived from its own
        // head, so one wrong head would shift all later offsets.
        for (size_t at = meta::kTagSize; at + meta::glyph::kHeadSize <= font.size();) {
            out.push_back(static_cast<uint32_t>(at));
            at += meta::glyph::kHeadSize + meta::glyphBitmapLength(font.data() + at);
        }
        return out;
    }
    std::vector<driver::MCMD_RECORD> texts(const sheet::View& v) const
    {
        std::vector<driver::MCMD_RECORD> out;
        for (const auto& band : v.bands)
            for (const auto& c : band)
                if (c[0] >= 0x80)
                    out.push_back(c);
        return out;
    }
    std::vector<uint32_t> colours(const sheet::View& v) const
    {
        std::vector<uint32_t> out;
        for (const auto& band : v.bands)
            for (const auto& c : band)
                if (c[0] == meta::MCMD_OP_COLOR_ROP)
                    out.push_back(ps::le32(c.data() + 4));
        return out;
    }
};

TEST_F(TextOut, GlyphModeIsBitmaps) { EXPECT_EQ(driver::GetGlyphMode(nullptr, nullptr), FO_GLYPHBITS); }

TEST_F(TextOut, StringOfSpacesPrintsNothingWithTheSkipWordSet)
{
    ps::put_le16(pdev->enviro.priv.reserved714, 1);
    Text t(sans(50), u"   ", 100, 100);
    // TRUE here means the string was handled, even though no TEXT command results.
    EXPECT_TRUE(print(t));
    EXPECT_TRUE(texts(view()).empty());
    ps::put_le16(pdev->enviro.priv.reserved714, 0);
}

TEST_F(TextOut, BlackTextSettingPrintsRedTextBlack)
{
    Text t(sans(50), u"A", 100, 100);
    ASSERT_TRUE(print(t, 0xFF0000));
    EXPECT_EQ(colours(view()), (std::vector<uint32_t>{0x0000FF}));
    // A fresh sheet makes the second string's colour the only one in the list compared below.
    close();
    open(0);
    pdev->enviro.priv.wBlackText = 1;
    Text again(sans(50), u"A", 100, 100);
    ASSERT_TRUE(print(again, 0xFF0000));
    EXPECT_EQ(colours(view()), (std::vector<uint32_t>{0x000000}));
}

TEST_F(TextOut, RepeatedGlyphIsDownloadedOncePerPage)
{
    Text t(sans(50), u"AA", 100, 100);
    ASSERT_TRUE(print(t));
    sheet::View v = view();
    // Two placements share one stored bitmap: the second A finds the first one's record.
    EXPECT_EQ(glyphRecords(v).size(), 1u);
    EXPECT_EQ(texts(v).size(), 2u);
    ASSERT_EQ(driver::DLCMF_LogicalPageEnd(pdev.get(), 0), 1);
    ASSERT_EQ(driver::DLCMF_LogicalPageStart(pdev.get()), 1);
    Text next(sans(50), u"A", 100, 100);
    ASSERT_TRUE(print(next));
    v = view();
    // The count is 1 again rather than 0: the new page's font block starts without the glyph, so a
    // cache entry kept from the previous page would leave nothing to print from.
    EXPECT_EQ(glyphRecords(v).size(), 1u);
    EXPECT_EQ(texts(v).size(), 1u);
}

TEST_F(TextOut, GlyphAcrossABandBoundaryIsPlacedInBoth)
{
    Text t(sans(80), u"H", 100, 270);   // the glyph's top lies above line 256, its baseline below
    ASSERT_TRUE(print(t));
    const sheet::View v = view();
    // Each band gets its own colour command ahead of the text, so colour state is not carried from
    // one band to the next.
    ASSERT_EQ(v.bands[0].size(), 2u);
    ASSERT_EQ(v.bands[1].size(), 2u);
    EXPECT_EQ(v.bands[0][0][0], meta::MCMD_OP_COLOR_ROP);
    EXPECT_EQ(v.bands[1][0][0], meta::MCMD_OP_COLOR_ROP);
    // The whole command is compared, so both bands must carry the same position and refer to the
    // same record.
    EXPECT_EQ(v.bands[0][1], v.bands[1][1]);
}

TEST_F(TextOut, GlyphStoredAsTheEngineRenderedIt)
{
    for (BYTE turn : {BYTE(0), BYTE(1), BYTE(2)}) {
        close();
        open(turn, turn == 2 ? 4000 : 300, turn == 1 ? 6000 : 300);
        auto font = sans(60);
        Text t(font, u"R", 100, 100);
        ASSERT_TRUE(print(t));
        const GLYPHBITS* gb = font->glyph(t.str.glyphs[0].hg).glyphBits();
        const LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
        const sheet::View v = view();
        const auto records = glyphRecords(v);
        ASSERT_EQ(records.size(), 1u);
        const uint8_t* rec = v.block(driver::DlBlock::Font).data() + records[0];
        const int w = ps::le16(rec + meta::glyph::wWidth), h = ps::le16(rec + meta::glyph::wHeight);
        // A quarter turn exchanges width and height.
        ASSERT_EQ(w, turn ? cy : cx);
        ASSERT_EQ(h, turn ? cx : cy);
        const uint8_t* bits = rec + meta::glyph::kHeadSize;
        int wrong = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                // Finds the engine's pixel for stored pixel (c, r). For turn 1 the top row is the
                // engine's rightmost column read downwards; for turn 2 it is the leftmost column
                // read upwards. With cx = 4, turn 1 takes stored (0, 0) from column 3, row 0.
                int sx = c, sy = r;
                if (turn == 1)
                    sx = cx - 1 - r, sy = c;
                else if (turn == 2)
                    sx = r, sy = cy - 1 - c;
                // Both bitmaps pad rows to whole bytes, so 10 pixels take 2 bytes, high bit first.
                const bool want = (gb->aj[sy * ((cx + 7) / 8) + sx / 8] >> (7 - sx % 8)) & 1;
                const bool got = (bits[r * ((w + 7) / 8) + c / 8] >> (7 - c % 8)) & 1;
                wrong += want != got;
            }
        EXPECT_EQ(wrong, 0) << "turn " << int(turn);
    }
}

TEST_F(TextOut, GlyphCutByTheClipBecomesShiftedInvertedBitmaps)
{
    auto font = sans(60);
    Text t(font, u"W", 100, 100);
    const GLYPHBITS* gb = font->glyph(t.str.glyphs[0].hg).glyphBits();
    // The ink starts at the pen position plus the glyph's own origin, so the clip below removes
    // exactly five bitmap columns.
    const LONG left = 100 + gb->ptlOrigin.x;
    ps::gdi::EngClip clip;
    ps::gdi::makeClip(clip, ps::gdi::Region(RECT{left + 5, 0, 1000, 1000}), RECT{0, 0, 1000, 1000});
    ASSERT_EQ(clip.co.iDComplexity, DC_RECT);
    ASSERT_TRUE(print(t, 0, &clip.co));
    const sheet::View v = view();
    EXPECT_TRUE(texts(v).empty());
    const auto e = sheet::bitmaps(v);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].x, left + 5);
    EXPECT_EQ(e[0].width, gb->sizlBitmap.cx - 5);
    // The row strides differ: the engine pads to 8 bits, the record to 16. A width of 35 gives 5
    // bytes against 6.
    const int srcRow = (gb->sizlBitmap.cx + 7) / 8, outRow = ((e[0].width + 15) >> 4) * 2;
    for (int r = 0; r < e[0].rows; ++r)
        for (int c = 0; c < e[0].width; ++c) {
            const bool ink = (gb->aj[r * srcRow + (c + 5) / 8] >> (7 - (c + 5) % 8)) & 1;
            const bool bit = (e[0].data[r * outRow + c / 8] >> (7 - c % 8)) & 1;
            // The bits must differ everywhere, because ink is stored as 0 in the record.
            ASSERT_NE(ink, bit) << "row " << r << " column " << c;
        }
}

TEST_F(TextOut, CacheProbesFiveSlotsAndChainsChunks)
{
    EXPECT_EQ(driver::glyphProbeSlot(0x0041, 0), 0x41);
    // Codes that agree in the low byte start at the same slot, so the slot alone does not identify
    // a glyph.
    EXPECT_EQ(driver::glyphProbeSlot(0x0141, 0), 0x41);
    EXPECT_EQ(driver::glyphProbeSlot(0x41, 4), (0x41 + 140) & 0xFF);
    driver::GlyphChunk* head = nullptr;
    // The slot depends on the code and not on the font, so five fonts use up the five probes of
    // 0x41 and the sixth has to go into a second chunk.
    for (WORD font = 1; font <= 6; ++font)
        ASSERT_TRUE(driver::GX_GlyphCacheAdd(head, font, 0x41, driver::GlyphKey::CharacterCode, 100 + font, 1, 1));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->pNext, nullptr);
    WORD h, w;
    EXPECT_EQ(driver::GX_GlyphCacheLookup(head, 6, 0x41, driver::GlyphKey::CharacterCode, &h, &w), 106u);
    // The kind of key is part of the match: the same number looked up as a glyph handle is not
    // found, which is reported as 0.
    EXPECT_EQ(driver::GX_GlyphCacheLookup(head, 6, 0x41, driver::GlyphKey::GlyphHandle, &h, &w), 0u);
    while (head) {
        // The link is read before its chunk is deleted; the chain belongs to the caller.
        driver::GlyphChunk* next = head->pNext;
        delete head;
        head = next;
    }
}

TEST_F(TextOut, GlyphIndexTextPrintsAndCachesByHandle)
{
    Text t(sans(50), u"AA", 100, 100, true);
    ASSERT_TRUE(print(t));
    const sheet::View v = view();
    EXPECT_EQ(glyphRecords(v).size(), 1u);
    EXPECT_EQ(texts(v).size(), 2u);
}

TEST_F(TextOut, FixedPitchStringInsideThePagePrints)
{
    Text t(sans(50), u"ABC", 100, 100);
    // A nonzero ulCharInc marks a fixed-pitch string in GDI.
    t.str.so.ulCharInc = 30;
    ASSERT_TRUE(print(t));
    EXPECT_EQ(texts(view()).size(), 3u);
}

TEST_F(TextOut, OpaqueBackgroundBeforeAndUnderlineAfterTheGlyphs)
{
    Text t(sans(50), u"A", 100, 100);
    RECTL opaque{90, 50, 200, 120};
    // An all-zero rectangle ends the list of extra rectangles.
    RECTL bars[2] = {{100, 105, 140, 108}, {0, 0, 0, 0}};
    ps::gdi::EngBrush yellow;
    ps::gdi::makeSolidBrush(yellow, RGB(255, 255, 0));
    ASSERT_TRUE(print(t, 0, nullptr, bars, &opaque, &yellow.bo));
    std::vector<uint8_t> order;
    const sheet::View v = view();
    for (const auto& c : v.bands[0])
        if (c[0] != meta::MCMD_OP_COLOR_ROP)
            order.push_back(c[0] >= 0x80 ? 0x80 : c[0]);
    EXPECT_EQ(order, (std::vector<uint8_t>{meta::MCMD_OP_RECTANGLE, 0x80, meta::MCMD_OP_RECTANGLE}));
}

}  // namespace
