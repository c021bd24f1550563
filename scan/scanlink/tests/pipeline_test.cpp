// The adjustment pipeline against a recording image library and the real one, and the margin whitening.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "base/debug.h"
#include "fs/paths.h"
#include "fs/test_child.h"
#include "img_adjust.h"
#include "switches.h"
#include "test_support.h"

namespace {

using scanlink::test::StagedRoot;

// Stages a library file as the model's "<prefix>imgTunerx64.dll" beside the (pretended) ScanLink.
void stageImageLibrary(const char* built)
{
    // Call this after the StagedRoot exists and before a CImgAdjust is built: the tests ask
    // loaded() straight after construction. An earlier copy is overwritten.
    auto target = *ps::fs::toHostPath(u"C:\\Windows\\twain_32\\VEXO\\model1\\TSTimgTunerx64.dll.so");
    std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing);
}

// The library calls the debug output recorded, one per line, without their "CALL " prefix.
std::vector<std::string> calls()
{
    // Returns what was recorded since the last ps::debug::clear(), in call order. Lines without
    // the marker are skipped, and text before it on a line is dropped.
    std::vector<std::string> lines;
    std::istringstream in(ps::debug::contents());
    for (std::string line; std::getline(in, line);)
        if (auto at = line.find("CALL "); at != std::string::npos) lines.push_back(line.substr(at + 5));
    return lines;
}

TEST(Pipeline, CallSequencesFollowTheModeAndTheSettings)
{
    StagedRoot root;
    stageImageLibrary(STUB_IMGTUNER);
    CImgAdjust binding;
    ASSERT_TRUE(binding.loaded());
    ScanAdjustParam neutral;  // gamma 10, channels 0, descreen 0, fade 0
    // Each adjustment is moved off its neutral value, so all the steps run and their order becomes
    // visible. Gamma is held in tenths: 22 reaches the library as 2.2.
    ScanAdjustParam all;
    all.bright = {1, 2, 3, 4};
    all.curve = {0, 0, 4, 0};
    all.gamma = 22;
    all.descreen = 1;
    all.fade = 2;
    ScanAdjustParam halftone;
    // A threshold of -1 asks for halftoning in place of the threshold step. Untouched settings
    // reach the library as threshold 128.
    halftone.threshold = -1;
    struct Case {
        const char* what;
        int32_t mode;
        ScanAdjustParam adjust;
        // Compared in order: descreen, gamma, fading (colour only), curve, then brightness and
        // contrast. Neutral grey and colour need no call at all, while neutral black and white
        // still goes through gamma 1.0 and the threshold.
        std::vector<std::string> expect;
    } cases[] = {
        {"grey, neutral", 1, neutral, {}},
        {"colour, neutral", 2, neutral, {}},
        {"colour, everything", 2, all,
         {"Descreen h=2 lb=12 w=4 bits=24", "ChangeGamma h=2 lb=12 w=4 bits=24 gamma=2.2",
          "CorrectFading h=2 lb=12 w=4 bits=24 fade=2", "ColorCurse_Ajust h=2 lb=12 w=4 bits=24 curve=0,0,4,0",
          "Change_BrightAndConsent h=2 lb=12 w=4 bits=24 bright=1,2,3,4 contrast=0,0,0,0"}},
        {"grey, everything: no fading", 1, all,
         {"Descreen h=2 lb=4 w=4 bits=8", "ChangeGamma h=2 lb=4 w=4 bits=8 gamma=2.2",
          "ColorCurse_Ajust h=2 lb=4 w=4 bits=8 curve=0,0,4,0",
          "Change_BrightAndConsent h=2 lb=4 w=4 bits=8 bright=1,2,3,4 contrast=0,0,0,0"}},
        {"black and white, threshold", 0, neutral,
         {"ChangeGamma h=2 lb=4 w=4 bits=8 gamma=1.0", "ChangeThreshold h=2 lb=4 w=4 bits=8 to lb=1 bits=1 threshold=128"}},
        {"black and white, halftone", 0, halftone, {"ChangeHalftone h=2 lb=4 w=4 bits=8 to lb=1 bits=1 matrix=0"}},
    };
    for (const auto& c : cases) {
        // Black and white starts from 8-bit grey pixels; the library reduces them to one bit.
        int bits = c.mode == 2 ? 24 : 8;
        // Height 2, bytes per line, width 4, bits per pixel. Four colour pixels give 4 * 24 / 8 =
        // 12 bytes a line, four grey ones 4.
        ST_IMG img{2, 4 * bits / 8, 4, bits, 0, 300};
        std::vector<uint8_t> pixels(size_t(img.iLineBytes) * 2, 0x80);
        // Without this, calls() would also return the lines of the cases before.
        ps::debug::clear();
        EXPECT_EQ(Adjust_InLLD(binding, c.mode, &img, pixels.data(), c.adjust), 0) << c.what;
        EXPECT_EQ(calls(), c.expect) << c.what;
        // The step to one bit rewrites the description: 4 pixels now fit in (4 + 7) / 8 = 1 byte a
        // line.
        if (c.mode == 0) {
            EXPECT_EQ(img.iBitCount, 1);
            EXPECT_EQ(img.iLineBytes, 1);
        }
    }
}

TEST(Pipeline, PlatformNTakesTheSecondHalftoneMatrix)
{
    StagedRoot root;
    stageImageLibrary(STUB_IMGTUNER);
    // The platform flag is a global, so it is set in a child process and goes away with it. The
    // child reports through its exit code, 0 for a match.
    EXPECT_EQ(ps::fs::childExitCode(ps::fs::spawnChild([] {
        g_bIsPlatformN = true;
        CImgAdjust binding;
        ScanAdjustParam halftone;
        halftone.threshold = -1;
        // Nine pixels show the rounding up: (9 + 7) / 8 = 2 bytes a line at one bit.
        ST_IMG img{1, 9, 9, 8, 0, 300};
        std::vector<uint8_t> pixels(9);
        ps::debug::clear();
        Adjust_InLLD(binding, 0, &img, pixels.data(), halftone);
        auto lines = calls();
        return lines.size() == 1 && lines[0] == "ChangeHalftone h=1 lb=9 w=9 bits=8 to lb=2 bits=1 matrix=1" ? 0 : 1;
    })), 0);
}

TEST(Pipeline, AMissingLibraryGives4AndAMissingFunction5)
{
    StagedRoot root;
    ScanAdjustParam gamma;
    gamma.gamma = 20;
    ST_IMG img{1, 3, 3, 8, 0, 300};
    std::vector<uint8_t> pixels(3, 0x40);
    {
        // This binding is built while no library is staged. The block ends its life before the
        // next part stages one and builds a new binding.
        CImgAdjust binding;
        EXPECT_FALSE(binding.loaded());
        EXPECT_EQ(Adjust_InLLD(binding, 1, &img, pixels.data(), gamma), 4);
    }
    // A library without the pipeline's functions (ScanLink itself).
    stageImageLibrary(SCANLINK_LIBRARY);
    CImgAdjust binding;
    // loaded() says that the library could be opened, not that it has the functions; a missing one
    // shows as 5 when a step needs it.
    ASSERT_TRUE(binding.loaded());
    EXPECT_EQ(Adjust_InLLD(binding, 1, &img, pixels.data(), gamma), 5);
    // Neutral settings are enough to fail here, because black and white needs the library even
    // when there is nothing to adjust.
    EXPECT_EQ(Adjust_InLLD(binding, 0, &img, pixels.data(), ScanAdjustParam{}), 5);
    EXPECT_EQ(img.iBitCount, 8);  // a failed black-and-white step leaves the description as it was
    EXPECT_EQ(pixels, std::vector<uint8_t>(3, 0x40));
}

TEST(Pipeline, TheRealLibraryPacksABlackAndWhiteBandIntoBitRows)
{
    StagedRoot root;
    stageImageLibrary(REAL_IMGTUNER);
    CImgAdjust binding;
    ASSERT_TRUE(binding.loaded());
    const int w = 13, h = 3;
    ST_IMG img{h, w, w, 8, 0, 300};
    std::vector<uint8_t> pixels(size_t(w) * h);
    // The index runs on across rows, and 13 is odd, so row 1 starts with white where row 0 starts
    // with black.
    for (int i = 0; i < w * h; ++i) pixels[i] = (i % 2) ? 255 : 0;
    ScanAdjustParam adjust;
    ASSERT_EQ(Adjust_InLLD(binding, 0, &img, pixels.data(), adjust), 0);
    EXPECT_EQ(img.iBitCount, 1);
    // 13 pixels take (13 + 7) / 8 = 2 bytes. The packed rows replace the grey ones at the start of
    // the same buffer.
    EXPECT_EQ(img.iLineBytes, (w + 7) / 8);
    EXPECT_EQ(img.iHeight, h);
    // Row 0 alternates starting with black (0): bits 0101..., white as 1.
    EXPECT_EQ(pixels[0], 0x55);
}

TEST(ImgSharp, MarginsWhitenOnlyTheirRowsAndColumns)
{
    const int w = 6, h = 4;
    // A fresh, all-black band for each case, so each 0xFF found afterwards comes from the call
    // under test.
    auto band = [] { return std::vector<uint8_t>(size_t(w) * h, 0); };
    ST_IMG img{h, w, w, 8, 0, 300};
    struct Case {
        const char* what;
        // Given as left, right, top, bottom. {1, 2, 0, 0} on 6 columns whitens the first and the
        // last two; widths beyond the row stop at its edges, and negative ones whiten nothing.
        SharpMargins margins;
        // Traced through the cases: a top margin of 6 with 4 as the first value whitens 6 - 4 = 2
        // rows. A bottom margin of 3 with 95 and 100 starts at 100 - 3 = 97, the band's third row.
        int32_t r, n;
        std::vector<const char*> rows;  // '#' whitened
    } cases[] = {
        {"top margin covers the whole band", {0, 0, 10, 0}, 0, 100, {"######", "######", "######", "######"}},
        {"top margin ends inside", {0, 0, 6, 0}, 4, 100, {"######", "######", "......", "......"}},
        {"bottom margin", {0, 0, 0, 3}, 95, 100, {"......", "......", "######", "######"}},
        {"sides", {1, 2, 0, 0}, 10, 100, {"#...##", "#...##", "#...##", "#...##"}},
        {"sides wider than the row", {50, 70, 0, 0}, 10, 100, {"######", "######", "######", "######"}},
        {"negative sides", {-5, -9, 0, 0}, 10, 100, {"......", "......", "......", "......"}},
    };
    for (const auto& c : cases) {
        auto pixels = band();
        EXPECT_EQ(ImgSharp(img, pixels.data(), c.margins, c.r, c.n), 0) << c.what;
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) row += pixels[size_t(y) * w + x] == 0xFF ? '#' : '.';
            EXPECT_EQ(row, c.rows[y]) << c.what << " row " << y;
        }
    }
    // Without pixels the call returns 1.
    EXPECT_EQ(ImgSharp(img, nullptr, {1, 1, 1, 1}, 0, 10), 1);
}

}  // namespace
