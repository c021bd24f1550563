// The page grammar: geometry, settings and commands drawn from the fuzzer's bytes, kept to what the
// graphics driver writes (a COLOR_ROP before the first drawing of every band, blits cut at the band,
// brushes and glyphs stored before they are named), so that both rendering paths must agree.
#include "page_grammar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "base/endian.h"
#include "page_builder.h"
#include "raster_job.h"
#include "render/meta_records.h"

namespace bandpaths {
namespace {

// The fuzzer's bytes, read front to back; zeros once they run out, so every choice still ends.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16() | static_cast<uint32_t>(u16()) << 16); }
    uint32_t below(uint32_t n) { return n ? (n <= 256 ? u8() % n : u16() % n) : 0; }
    bool flag() { return u8() & 1; }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

// Bulk bytes (blit sources, glyph and brush bitmaps) come from a small generator the input seeds:
// a few input bytes give a photo-like source, and a flat fill gives long runs.
std::vector<uint8_t> filler(Bytes& in, size_t n)
{
    std::vector<uint8_t> bytes(n);
    uint8_t kind = in.u8();
    uint32_t seed = in.u16() * 2654435761u + 1;
    if (kind % 4 == 0) {
        std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(seed >> 24));
        return bytes;
    }
    for (auto& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
}


class PageWriter {
public:
    PageWriter(Bytes& in, uint16_t width, uint16_t height, uint16_t band)
        : in_(in), W_(width), pageHeight_(height), H_(band), list_(height, band)
    {
    }

    pagebuilder::DisplayList& list() { return list_; }

    void writeBand(uint32_t band)
    {
        uint8_t head = in_.u8();
        if (head & 1) list_.markRop(band);
        if (head & 2) return;  // an empty band
        colorRop(band);        // the driver names the colour before the first drawing of a band
        for (uint32_t n = in_.below(12); n; --n) command(band);
    }

private:
    Bytes& in_;
    uint16_t W_, pageHeight_, H_;
    pagebuilder::DisplayList list_;
    uint32_t brushes_ = 0;
    std::vector<std::array<uint32_t, 3>> glyphs_;  // offset, width, height

    void command(uint32_t band)
    {
        switch (in_.below(9)) {
        case 0: colorRop(band); break;
        case 1: rectangle(band); break;
        case 2: pixels(band); break;
        case 3: spanRun(band); break;
        case 4: spanList(band); break;
        case 5: text(band); break;
        case 6:
        case 7: bitblt(band); break;
        default: list_.command(band, {meta::MCMD_OP_VERTLINE, 0, 0, 0, 0, 0, 0, 0}); break;
        }
    }

    // A solid colour, or a hatch or pattern brush stored in the ColorRop Data block before use.
    uint32_t colourWord()
    {
        uint8_t choice = in_.u8();
        if (choice % 4 != 0) return in_.u32() & 0xFFFFFF;
        if (!brushes_ || (choice & 0x10)) {
            uint16_t w = static_cast<uint16_t>(1 + in_.below(16)), h = static_cast<uint16_t>(1 + in_.below(16));
            uint16_t rowBytes = static_cast<uint16_t>((w + 7) / 8 + (in_.below(4) == 0 ? 1 : 0));
            uint8_t kind = in_.below(8) == 0 ? 2 : 1;  // a kind without a usable bitmap now and then
            uint32_t fg = in_.u32() & 0xFFFFFF, bg = in_.u32() & 0xFFFFFF;
            brushes_ = list_.brush(fg, bg, w, h, rowBytes, kind, filler(in_, size_t{h} * rowBytes));
        }
        uint32_t number = 1 + in_.below(brushes_);
        return ((choice & 0x20) ? 0x03000000u : 0x02000000u) | number;
    }

    void colorRop(uint32_t band)
    {
        uint8_t rop = in_.u8();
        uint32_t colour = colourWord();
        uint8_t mode = in_.u8();
        uint8_t flags = 0;
        if (mode % 16 == 0) {  // the watermark drawing state
            rop = 0x80;
            flags = 1;
        }
        list_.colorRop(band, rop, colour, flags, static_cast<uint8_t>((mode >> 4) % 3));
    }

    uint8_t line() { return static_cast<uint8_t>(in_.below(H_)); }
    uint16_t linesFrom(uint8_t y, uint32_t most) { return static_cast<uint16_t>(1 + in_.below(std::min<uint32_t>(most, H_ - y))); }
    int16_t column(uint32_t slack) { return static_cast<int16_t>(in_.below(W_ + slack)); }

    void rectangle(uint32_t band)
    {
        uint16_t x = static_cast<uint16_t>(column(4));
        uint8_t y = line();
        list_.rectangle(band, x, y, static_cast<uint16_t>(1 + in_.below(W_)), linesFrom(y, 64));
    }

    void pixels(uint32_t band)
    {
        uint8_t y = line();
        std::vector<uint8_t> chain(2);
        ps::put_le16(chain.data(), static_cast<uint16_t>(column(0)));
        for (uint32_t n = in_.below(12); n; --n) chain.push_back(in_.u8());
        list_.pixels(band, y, chain);
    }

    void spanRun(uint32_t band)
    {
        uint8_t y = line();
        std::vector<uint8_t> coded(4);
        int16_t x0 = column(0);
        ps::put_le16(coded.data(), static_cast<uint16_t>(x0));
        ps::put_le16(coded.data() + 2, static_cast<uint16_t>(x0 + 1 + in_.below(W_ - x0)));
        for (uint32_t n = in_.below(10); n; --n) coded.push_back(in_.u8());
        list_.spanRun(band, y, coded);
    }

    void spanList(uint32_t band)
    {
        uint8_t y = line();
        uint8_t spans = static_cast<uint8_t>(1 + in_.below(4));
        uint8_t lines = static_cast<uint8_t>(linesFrom(y, 8));
        std::vector<uint8_t> data;
        for (uint32_t i = 0; i < uint32_t{spans} * lines; ++i) {
            int16_t x0 = column(0);
            uint8_t pair[4];
            ps::put_le16(pair, static_cast<uint16_t>(x0));
            ps::put_le16(pair + 2, static_cast<uint16_t>(x0 + 1 + in_.below(W_ - x0)));
            data.insert(data.end(), pair, pair + 4);
        }
        list_.spanList(band, y, spans, lines, data);
    }

    // A glyph that covers this band: it starts here or in an earlier band, as the driver repeats a
    // tall glyph in every band it covers with the page line of its top row.
    void text(uint32_t band)
    {
        if (glyphs_.empty() || in_.below(4) == 0) {
            uint16_t w = static_cast<uint16_t>(1 + in_.below(40)), h = static_cast<uint16_t>(1 + in_.below(80));
            uint32_t offset = list_.glyph(w, h, filler(in_, size_t{h} * ((w + 7) / 8)));
            glyphs_.push_back({offset, w, h});
        }
        const auto& [offset, w, h] = glyphs_[in_.below(static_cast<uint32_t>(glyphs_.size()))];
        uint32_t top = band * H_;
        int64_t y = int64_t{top} + in_.below(H_) - (in_.flag() ? in_.below(h) : 0);
        y = std::clamp<int64_t>(y, 0, pageHeight_ - 1);
        if (y + h <= top) y = top;
        list_.text(band, offset, static_cast<uint16_t>(y), static_cast<uint16_t>(column(8)));
    }

    void bitblt(uint32_t band)
    {
        static constexpr std::array<float, 8> kSteps = {1.0f, 0.5f, 0.25f, 2.0f, 1.5f, 0.75f, 1.0f / 3, 1.0f};
        static constexpr std::array<float, 4> kStarts = {0.0f, 0.5f, 1.0f, 2.25f};
        uint8_t layout = static_cast<uint8_t>(1 + in_.below(5));
        uint16_t x = static_cast<uint16_t>(column(4));
        uint8_t y = line();
        uint16_t rows = linesFrom(y, 64);
        uint32_t width = 1 + in_.below(W_ + 16u);
        uint32_t a = in_.u32(), b = in_.u32();
        if (in_.flag()) a &= 0xFFFFFF, b &= 0xFFFFFF;  // the glyph layout's ink rule reads the top bytes
        float xStep = kSteps[in_.below(8)], yStep = kSteps[in_.below(8)];
        float xStart = kStarts[in_.below(4)], yStart = kStarts[in_.below(4)];
        // Source sizes cover every sample the steps reach; a source too large for a quick run halves
        // the blit's width.
        auto reach = [](float start, float step, uint32_t n) {
            return static_cast<uint32_t>(std::floor(double{start} + double{step} * n)) + 2;
        };
        size_t bytes = 0;
        uint32_t srcWidth = 0, srcRows = 0;
        for (;;) {
            srcWidth = reach(xStart, xStep, width);
            srcRows = reach(yStart, yStep, rows);
            switch (layout) {
            case 1:
            case 2: bytes = size_t{rows} * ((width + 15) / 16 * 2); break;
            case 3: bytes = size_t{srcWidth} * srcRows; break;
            case 4: bytes = size_t{srcWidth} * 3 * srcRows; break;
            default: bytes = size_t{(srcWidth + 7) / 8} * srcRows; break;
            }
            if (bytes <= 48 * 1024 || width == 1) break;
            width /= 2;
        }
        if (layout <= 2) xStep = yStep = 1.0f, xStart = yStart = 0.0f;
        const pagebuilder::BitBltHead head{x, y, static_cast<uint16_t>(width), rows, static_cast<uint16_t>(srcWidth),
                                           static_cast<uint16_t>(srcRows), a, b, xStep, yStep, xStart, yStart};
        list_.bitblt(band, layout, pagebuilder::bitbltEntry(head, filler(in_, bytes)));
    }
};

void setColourSettings(Bytes& in, std::vector<uint8_t>& page)
{
    using PI = meta::PageInfo;
    uint8_t* info = meta::PageHead::info::at(page.data());
    uint8_t which = in.u8();
    static constexpr uint16_t kBits[] = {2, 1, 4, 2};
    uint16_t bits = kBits[which % 4];
    if (which & 4) bits |= 0x8000;  // the page forces mixing raster operations in every band
    PI::wBitsMode::write(info, bits);
    if (which & 8) PI::bitPerColor::write(info, 1);
    static constexpr uint16_t kAdjustModes[] = {1, 2, 0};
    meta::PAGECOLORSETTINGS::wColorAdjustMode::write(PI::colorSettings::at(info), kAdjustModes[in.below(3)]);
    uint8_t off = in.u8();  // which of brightness, contrast, saturation and the channel levels move
    const auto adjust = [&](int i, uint16_t v) {
        if (i == 0) PI::wBrightness::write(info, v);
        else if (i == 1) PI::wContrast::write(info, v);
        else if (i == 2) PI::wSaturation::write(info, v);
        else PI::wLevels::write(info, static_cast<size_t>(i - 3), v);
    };
    for (int i = 0; i < 6; ++i)
        if (off & (1 << i)) adjust(i, static_cast<uint16_t>(in.below(101)));
    if (which & 0x10) PI::wDither::write(info, 5);
    static constexpr uint16_t kMedia[] = {0, 6, 8, 10};
    PI::wMediaCode::write(info, kMedia[in.below(4)]);
}

void setJobSettings(Bytes& in, std::vector<uint8_t>& job)
{
    using JI = meta::JobInfo;
    using CS = cms::CMSSettings;
    uint8_t* info = meta::JobHead::info::at(job.data());
    uint8_t* settings = JI::cmsSettings::at(info);  // the colour library's settings inside the job settings
    uint8_t which = in.u8();
    uint8_t bitMode = static_cast<uint8_t>(which % 3 == 2 ? 2 : which % 3 == 1 ? 0 : 1);
    CS::bCMSBitMode::write(settings, bitMode);
    if (which & 0x04) CS::bMonochrome::write(settings, 1);
    if (which & 0x08) {  // white replaced by another colour: white bands go through band end
        JI::wRedEnhance::write(info, 1);
        JI::dwRedTarget::write(info, 0xFFFFFF);
        JI::dwRedValue3::write(info, in.u32() & 0xFFFFFF);
    }
    if (which & 0x10) JI::bRotate180::write(info, 1);
    if (which & 0x20) JI::bWatermarkFill::write(info, 1);
    // Balance, contrast, saturation and brightness indices, in the order of their bytes.
    const auto index = [&](size_t i, uint8_t v) {
        if (i < CS::bBalance2::count) CS::bBalance2::write(settings, i, v);
        else if (i == 4) CS::bRGBContrast::write(settings, v);
        else if (i == 5) CS::bRGBSaturation::write(settings, v);
        else CS::bRGBBright::write(settings, v);
    };
    for (size_t i = 0; i < 7; ++i)
        if (which & 0x40) index(i, static_cast<uint8_t>(in.below(7)));
}

}  // namespace

std::optional<GrammarPage> buildGrammarPage(const uint8_t* data, size_t size)
{
    // The head bytes choose the geometry and the settings, the rest the commands; so a mutation of
    // the commands keeps the page's settings, and one of the settings keeps its commands.
    constexpr size_t kHead = 32;
    if (size < 8) return std::nullopt;
    Bytes head(data, std::min(size, kHead));
    Bytes in(data + std::min(size, kHead), size - std::min(size, kHead));
    const uint8_t paths = head.u8();
    uint32_t W = 8 + head.u16() % 1193;
    uint32_t H = 1 + head.below(64);
    uint32_t bands = 1 + head.below(12);
    uint32_t last = 1 + head.below(H);  // the last band is short unless this reaches H
    // Large pages are cut down: first fewer bands, then lower ones.
    if (W * H * bands > kMaxPagePixels) bands = std::max<uint32_t>(1, kMaxPagePixels / (W * H));
    if (W * H > kMaxPagePixels) H = std::max<uint32_t>(1, kMaxPagePixels / W), last = std::min(last, H);
    uint32_t height = (bands - 1) * H + last;

    GrammarPage out;
    out.bandHeight = static_cast<uint16_t>(H);
    out.paths = paths;
    out.job = dlraster::defaultJobRecord();
    setJobSettings(head, out.job);
    PageWriter writer(in, static_cast<uint16_t>(W), static_cast<uint16_t>(height), static_cast<uint16_t>(H));
    for (uint32_t band = 0; band < bands; ++band) writer.writeBand(band);
    pagebuilder::PageOptions options;
    options.pageWidth = static_cast<uint16_t>(W);
    options.pageHeight = static_cast<uint16_t>(height);
    options.bandHeight = static_cast<uint16_t>(H);
    out.page = pagebuilder::buildPage(options, writer.list());
    setColourSettings(head, out.page);
    return out;
}

}  // namespace bandpaths
