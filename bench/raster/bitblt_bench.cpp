// Ternary raster operations and scaled bitmaps against pixman: Rop3Blt24 over 5,000-pixel rows
// (copy against pixman_blt, solid brush against pixman_fill, the other codes against our own copy)
// and layout-4 blits at 2:1 and 1:2 against pixman's nearest-neighbour scaling. Prints Mpx/s and
// the time ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/endian.h"
#include "blit.h"
#include "meta_commands.h"
#include "bench/ratio_reporter.h"
#include "rop3.h"
#include "sorter_dc.h"

namespace {

// One iteration of every benchmark here covers 5,000 x 64 = 320,000 destination pixels, so their
// times compare directly.
constexpr uint32_t kRow = 5000, kRows = 64;

struct Rows {
    std::vector<uint32_t> src = std::vector<uint32_t>(kRow * kRows), dst = std::vector<uint32_t>(kRow * kRows);
    uint32_t pattern[8] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0x112233, 0x445566, 0x778899, 0xAABBCC};
    Rows()
    {
        // The multiplier is odd, so the low 24 bits don't repeat within the buffer, and the mask
        // leaves the top byte clear: i = 1 gives 0x3779B1, i = 2 gives 0x6EF362.
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        std::fill(dst.begin(), dst.end(), 0xFFFFFFFF);
    }
};

// Call this after the timing loop, when iterations() holds the final count. `pixels` is the work
// of one iteration, and kIsRate divides the total by the elapsed time.
void counters(benchmark::State& state, double pixels)
{
    state.counters["Mpx/s"] = benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_Rop3(benchmark::State& state, uint8_t rop, bool pattern)
{
    Rows rows;
    render::RopBltArgs args;
    args.rop = rop;
    args.count = kRow;
    // The pattern fields below are filled in for both kinds of run, so this value alone tells a
    // solid brush from a pattern.
    args.brushColor = pattern ? 0x02000001 : 0x3366CC;
    args.patternRow = rows.pattern;
    args.patternWidth = 8;
    for (auto _ : state) {
        // Each call handles one row, so an iteration makes 64 calls. The destination is not reset
        // in between: a code that reads it works on what the previous iteration left.
        for (uint32_t r = 0; r < kRows; ++r) {
            args.source = rows.src.data() + r * kRow;
            args.destination = rows.dst.data() + r * kRow;
            render::Rop3Blt24(&args);
        }
        benchmark::ClobberMemory();
    }
    counters(state, double(kRow) * kRows);
}

void BM_PixmanBlt(benchmark::State& state)
{
    Rows rows;
    for (auto _ : state) {
        // Both strides count 32-bit words, not bytes, hence kRow. A single call covers all 64
        // rows.
        pixman_blt(rows.src.data(), rows.dst.data(), kRow, kRow, 32, 32, 0, 0, 0, 0, kRow, kRows);
        benchmark::ClobberMemory();
    }
    counters(state, double(kRow) * kRows);
}

void BM_PixmanFill(benchmark::State& state)
{
    Rows rows;
    for (auto _ : state) {
        // Uses the same colour as the solid brush in BM_Rop3, so both write the same fill.
        pixman_fill(rows.dst.data(), kRow, 32, 0, 0, kRow, kRows, 0x3366CC);
        benchmark::ClobberMemory();
    }
    counters(state, double(kRow) * kRows);
}

// A layout-4 blit of kRow x kRows destination pixels from a source scaled by 1 / step.
struct ScaledBlit {
    SorterDC dc;
    std::vector<uint8_t> block;
    uint32_t srcWidth, srcRows;
    // `step` is source pixels per destination pixel: 2.0 gives a 10,000 x 128 source, 0.5 gives
    // 2,500 x 32. Both sizes come out exact and fit the record's 16-bit fields.
    explicit ScaledBlit(float step)
        : srcWidth(static_cast<uint32_t>(kRow * step)), srcRows(static_cast<uint32_t>(kRows * step))
    {
        // The band is 24 pixels wider than the blit, so destination rows lie 5,024 pixels apart,
        // not kRow.
        dc.wBandWidth = kRow + 24;
        dc.wBandHeight = kRows;
        dc.rgbBand.reallocate(dc.wBandWidth * kRows * 4);
        dc.rowBuffers[0].reallocate(65536);
        dc.rowBuffers[1].reallocate(65536);
        dc.bRop3 = 0xCC;
        // The block is laid out as tag, record, then pixel rows. The command's offset and the copy
        // in BM_PixmanScaled both depend on this order.
        block.assign(meta::kBlockTags[1].begin(), meta::kBlockTags[1].end());
        using E = meta::BitBltRecord;
        // Zero-filled first, so record fields not written below stay 0.
        std::vector<uint8_t> head(E::size, 0);
        E::wWidth::write(head.data(), kRow);
        E::wHeight::write(head.data(), kRows);
        E::wUnits::write(head.data(), static_cast<uint16_t>(srcWidth));
        E::wRows::write(head.data(), static_cast<uint16_t>(srcRows));
        E::fScaleX::write(head.data(), step);
        E::fScaleY::write(head.data(), step);
        block.insert(block.end(), head.begin(), head.end());
        for (size_t i = 0; i < size_t(srcWidth) * srcRows * 3; ++i) block.push_back(static_cast<uint8_t>(i * 31));
        // Taken only once the block is complete, since a growing vector may move its bytes. The
        // block must not be resized afterwards.
        dc.blocks[static_cast<int>(meta::Block::BitBlt)] = {block.data(), static_cast<uint32_t>(block.size()), 0};
    }
};

void BM_ScaledBlit(benchmark::State& state, float step)
{
    ScaledBlit blit(step);
    uint8_t command[8] = {meta::MCMD_OP_BITBLT, render::BLT_LAYOUT_RGB_STRETCH, 0, 0};
    // The second half of the command holds the record's offset in the block, just past the tag.
    ps::put_le32(command + 4, meta::kTagSize);
    for (auto _ : state) {
        render::McmdBitBlt(blit.dc, command, 0, blit.dc.rgbBand.data());
        benchmark::ClobberMemory();
    }
    counters(state, double(kRow) * kRows);
}

void BM_PixmanScaled(benchmark::State& state, float step)
{
    ScaledBlit blit(step);
    // The same source rows, on the word boundary pixman wants (3-byte rows here are whole words).
    std::vector<uint32_t> pixels((blit.block.size() - meta::kTagSize - 44 + 3) / 4);
    std::memcpy(pixels.data(), blit.block.data() + meta::kTagSize + 44, blit.block.size() - meta::kTagSize - 44);
    // This stride is in bytes and must be a multiple of 4: 30,000 at 2:1 and 7,500 at 1:2. A
    // different kRow could break that.
    auto* src = pixman_image_create_bits(PIXMAN_r8g8b8, static_cast<int>(blit.srcWidth), static_cast<int>(blit.srcRows),
                                         pixels.data(), static_cast<int>(blit.srcWidth * 3));
    auto* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, blit.dc.wBandWidth, kRows,
                                         reinterpret_cast<uint32_t*>(blit.dc.rgbBand.data()), blit.dc.wBandWidth * 4);
    pixman_transform_t scale;
    // pixman's transform maps destination to source coordinates, so the factor is `step`, not its
    // inverse: at 2.0, moving 100 pixels across the destination moves 200 across the source.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(step), pixman_double_to_fixed(step));
    pixman_image_set_transform(src, &scale);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kRow, kRows);
        benchmark::ClobberMemory();
    }
    // Dropping the images leaves the pixel memory alone; it belongs to `pixels` and `blit`, which
    // must outlive them.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    counters(state, double(kRow) * kRows);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Rop3/CC", BM_Rop3, uint8_t{0xCC}, false);
    benchmark::RegisterBenchmark("PixmanBlt", BM_PixmanBlt);
    benchmark::RegisterBenchmark("Rop3/F0/solid", BM_Rop3, uint8_t{0xF0}, false);
    benchmark::RegisterBenchmark("PixmanFill", BM_PixmanFill);
    benchmark::RegisterBenchmark("Rop3/F0/pattern", BM_Rop3, uint8_t{0xF0}, true);
    for (uint8_t code : {0x88, 0x66, 0x5A, 0xB8}) {
        // The buffer can be reused on each pass because the library keeps its own copy of the
        // name. "Rop3/88" needs 8 of the 16 bytes.
        char name[16];
        std::snprintf(name, sizeof name, "Rop3/%02X", code);
        benchmark::RegisterBenchmark(name, BM_Rop3, code, false);
    }
    benchmark::RegisterBenchmark("ScaledBlit/2:1", BM_ScaledBlit, 2.0f);
    benchmark::RegisterBenchmark("PixmanScaled/2:1", BM_PixmanScaled, 2.0f);
    benchmark::RegisterBenchmark("ScaledBlit/1:2", BM_ScaledBlit, 0.5f);
    benchmark::RegisterBenchmark("PixmanScaled/1:2", BM_PixmanScaled, 0.5f);
    benchmark::Initialize(&argc, argv);
    // Each row gives the measured name, the name it is divided by, and the target text. The names
    // must match the registered ones exactly, including the upper-case hex digits made by %02X.
    RatioReporter reporter("time ratios", {{"Rop3/CC", "PixmanBlt", "<= 1.1"},
                                           {"Rop3/F0/solid", "PixmanFill", "<= 1.1"},
                                           {"Rop3/F0/pattern", "Rop3/CC", "<= 1.5"},
                                           {"Rop3/88", "Rop3/CC", "<= 1.5"},
                                           {"Rop3/66", "Rop3/CC", "<= 1.5"},
                                           {"Rop3/5A", "Rop3/CC", "<= 1.5"},
                                           {"Rop3/B8", "Rop3/CC", "<= 1.5"},
                                           {"ScaledBlit/2:1", "PixmanScaled/2:1", "<= 1.5"},
                                           {"ScaledBlit/1:2", "PixmanScaled/1:2", "<= 1.5"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
