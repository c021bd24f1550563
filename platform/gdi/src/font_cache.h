// Fonts: the face fontconfig picks for a logical font, realised at a device size with FreeType, with
// metrics, glyph advances, mono glyph bitmaps and outlines cached per realisation. A realisation is
// shared by every DC of the process that selects the same font: its face is used by one thread at a
// time, as FreeType requires.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ddi/objects.h"
#include "gdi/records.h"
#include "path.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct _cairo_font_face cairo_font_face_t;

namespace ps::gdi {

struct GlyphEntry {
    bool loaded = false;
    long advanceX = 0;      // 26.6 device pixels along the baseline's direction, rotated
    long advanceY = 0;
    std::vector<BYTE> bits; // a GLYPHBITS record
    GLYPHDATA data{};
    GLYPHBITS* glyphBits() { return reinterpret_cast<GLYPHBITS*>(bits.data()); }
};

class RealizedFont {
public:
    RealizedFont(const std::string& file, int index, double emPx, double xScale, double escapement);
    ~RealizedFont();
    RealizedFont(const RealizedFont&) = delete;
    RealizedFont& operator=(const RealizedFont&) = delete;

    bool valid() const { return face_ != nullptr; }
    ULONG uniq() const { return uniq_; }
    double emPx() const { return emPx_; }
    double xScale() const { return xScale_; }
    double escapement() const { return escapement_; }   // radians, counter-clockwise
    bool fixedPitch() const { return fixedPitch_; }
    const std::string& file() const { return file_; }
    int faceIndex() const { return index_; }

    UINT glyphIndex(char32_t ch) const;
    GlyphEntry& glyph(UINT index);          // loaded (bits and advance) on first use
    UINT glyphCount() const { return static_cast<UINT>(glyphs_.size()); }
    // The glyph's outline placed with its origin at `origin` (device pixels, y down).
    Path outline(UINT index, PointD origin);

    // Metrics in device pixels.
    LONG ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0, avgCharWidth = 0, maxCharWidth = 0;
    LONG underlinePosition = 0, underlineThickness = 1, strikeoutPosition = 0;
    LONG weight = 400;
    bool italic = false;

    cairo_font_face_t* cairoFace();

private:
    std::string file_;
    int index_;
    double emPx_, xScale_, escapement_;
    ULONG uniq_;
    bool fixedPitch_ = false;
    mutable std::mutex lock_;   // the face, the glyph cache and the cairo face
    FT_Face face_ = nullptr;
    FT_Face cairoFace_ft_ = nullptr;
    cairo_font_face_t* cairoFace_ = nullptr;
    std::vector<GlyphEntry> glyphs_;
};

struct FontRequest {
    LOGFONTW logfont;
    double emPx;            // resolved em height in device pixels
    double widthPx;         // 0, or the requested average width in device pixels
    double escapement;      // radians
};

// The realisation for a logical font on a device: the em size follows the height rule (negative:
// the em itself; positive: the cell, usWinAscent + usWinDescent; 0: 12 points).
std::shared_ptr<RealizedFont> realizeFont(const LOGFONTW& lf, double logToDevY, double logToDevX, int dpiY);

// Font families the engine offers (those of its own fontconfig configuration, plus the three
// platform names it maps onto Liberation).
std::vector<std::u16string> fontFamilies();
// The font file fontconfig chooses for a family, weight and slant.
bool matchFont(const std::u16string& family, int weight, bool italic, std::string* file, int* index);

}  // namespace ps::gdi
