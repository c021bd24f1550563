// The calling frame every export shares: the export list, narrow rasters with the shortest rows,
// and rows too short for their width, refused the Windows way.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "base/errors.h"
#include "imgtuner_api.h"
#include "module/library.h"
#include "test_raster.h"

// Checks what the library's exports have in common: the names in the built file, loading a renamed
// copy, what the two switches return, and how rows of minimal or insufficient length are treated.
// Most calls go through the function table from imgTuner(), which loads the library once, so
// switch settings carry over from one test to the next. Raster supplies the pixels in a buffer of
// exactly row length times height, which leaves no slack to hide a stray access. A return of 0
// means the work was done and 1 means it was refused.
TEST(ImgTunerFrame, ExportsExactlyTheSixteenNames)
{
    const std::string command = std::string("nm -D --defined-only '") + imgTunerFolder() + "/imgTunerx64.dll.so'";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        // Each width is one less than its buffer, leaving room for the terminator. A line with
        // fewer than three fields is no symbol entry and is skipped.
        char address[64], kind[8], name[256];
        if (std::sscanf(line, "%63s %7s %255s", address, kind, name) != 3) continue;
        const std::string n = name;
        if (n.rfind("__", 0) == 0 || n == "_init" || n == "_fini") continue;  // instrumentation and runtime
        names.insert(n);
    }
    // popen succeeds as soon as the shell starts, so only the exit status tells whether nm ran and
    // could read the file. Checking it first keeps a failed command from looking like a list of
    // missing exports.
    ASSERT_EQ(pclose(out), 0);
    const std::set<std::string> want = {
        "ChangeGamma",      "Change_BrightAndConsent", "ColorCurse_Ajust",     "Curve_BrightAndConsent",
        "ChangeThreshold",  "ChangeHalftone",          "ChangeToGray_Preview", "Theashold_Preview",
        "Halftone_Preview", "Descreen",                "CorrectFading",        "GetHistogramData",
        "RotationImg",      "ChangeSize",              "SetRGBorder",          "SetGrayPreviewFlag",
    };
    // Comparing whole sets fails in both directions: for an export that is gone and for an extra
    // symbol that has become visible.
    EXPECT_EQ(names, want);
}

TEST(ImgTunerFrame, AModelPrefixedCopyLoadsByItsNameInAnyCase)
{
    // The scanner library loads "<File Prefix>imgTunerx64.dll"; a model ships a copy under that name.
    stageImgTuner(u"ACME9imgTunerx64.dll");
    // Both the folder and the file name differ in case from what was staged, so the load works
    // only if the whole path is matched without regard to case.
    HMODULE module = LoadLibraryW(u"C:\\PROGRAM FILES\\SCAN\\acme9IMGTUNERX64.DLL");
    ASSERT_NE(module, nullptr) << GetLastError();
    auto setOrder = reinterpret_cast<PFN_SetRGBorder>(GetProcAddress(module, "SetRGBorder"));
    ASSERT_NE(setOrder, nullptr);
    EXPECT_EQ(setOrder(3), 3);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(ImgTunerFrame, SwitchesReturnWhatTheyStore)
{
    const ImgTunerApi& t = imgTuner();
    // 0 comes last on purpose: the library stays loaded for the whole process, and this leaves
    // both switches off for the tests that follow.
    for (int v : {1, 2, -5, 0}) {
        EXPECT_EQ(t.SetRGBorder(v), v);
        EXPECT_EQ(t.SetGrayPreviewFlag(v), v);
    }
}

// Every export on rasters 1 to 9 pixels wide whose rows are exactly as long as they must be; the
// buffers end where the pixels do, so a read or write past them shows under AddressSanitizer.
TEST(ImgTunerFrame, NarrowRastersWithTheShortestRowsStayInside)
{
    const ImgTunerApi& t = imgTuner();
    for (int w = 1; w <= 9; ++w)
        for (int h : {1, 3}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            for (int bits : {8, 24}) {
                // The four calls work on the same pixels one after another. Only the return codes
                // matter here, so the changed contents do no harm.
                Raster r = Raster::random(w, h, bits, w + h);
                EXPECT_EQ(t.ChangeGamma(r.img, r.data(), 1.8f), 0);
                EXPECT_EQ(t.Change_BrightAndConsent(r.img, r.data(), {10, 20, 30, 40}, {-10, 20, -30, 40}), 0);
                EXPECT_EQ(t.ColorCurse_Ajust(r.img, r.data(), {1, 2, 3, 4}), 0);
                EXPECT_EQ(t.Descreen(r.img, r.data()), 0);
            }
            Raster gray = Raster::random(w, h, 8, w);
            // At 1 bit, widths 1 to 8 need one byte per row and width 9 needs (9 + 7) / 8 = 2, so
            // the loop crosses the byte boundary.
            Raster bits(w, h, 1);
            EXPECT_EQ(t.ChangeThreshold(gray.img, gray.data(), bits.img, bits.data(), 100), 0);
            EXPECT_EQ(t.ChangeHalftone(gray.img, gray.data(), bits.img, bits.data(), 1), 0);
            // Source and target are the same buffer here. The bits fit, since a 1-bit row is never
            // longer than the 8-bit row, but they overwrite the gray pixels, so this has to be the
            // last use of `gray`.
            EXPECT_EQ(t.ChangeHalftone(gray.img, gray.data(), bits.img, gray.data(), 0), 0);

            Raster colour = Raster::random(w, h, 24, w);
            EXPECT_EQ(t.CorrectFading(colour.img, colour.data(), 3), 0);
            ST_HISTOGRAM hist{};
            EXPECT_EQ(t.GetHistogramData(&hist, colour.img, colour.data()), 0);
            colour.img.iResolution = 150;
            EXPECT_EQ(t.Halftone_Preview(colour.img, colour.data()), 0);
            EXPECT_EQ(t.Theashold_Preview(colour.img, colour.data(), 9), 0);
            EXPECT_EQ(t.ChangeToGray_Preview(colour.img, colour.data()), 0);

            for (int depth : {1, 8, 24, 32}) {
                Raster src = Raster::random(w, h, depth, w * 3);
                for (int angle : {90, 180, 270}) {
                    // Quarter turns swap width and height; a half turn keeps them.
                    Raster dst = angle == 180 ? Raster(w, h, depth) : Raster(h, w, depth);
                    EXPECT_EQ(t.RotationImg(angle, src.img, src.data(), dst.img, dst.data()), 0) << depth << " bits, " << angle;
                }
                // ChangeSize refuses 1-bit rasters, so that depth is only rotated.
                if (depth == 1) continue;
                // Widths 1, 5 and 9 cover shrinking, keeping and enlarging, while the height
                // always grows by two rows.
                for (int dw = 1; dw <= 9; dw += 4) {
                    Raster dst(dw, h + 2, depth);
                    EXPECT_EQ(t.ChangeSize(src.img, src.data(), dst.img, dst.data()), 0) << depth << " bits to " << dw;
                }
            }
        }
}

TEST(ImgTunerFrame, RowsTooShortForTheWidthAreRefusedUntouched)
{
    const ImgTunerApi& t = imgTuner();
    using One = std::function<int32_t(Raster&)>;
    using Two = std::function<int32_t(Raster&, Raster&)>;
    struct OneCase {
        const char* what;
        int bits;
        One op;
    };
    // The settings are non-zero where zero would mean "nothing to do": all-zero brightness or
    // curve kinds return 0 without touching a pixel, and the refusal would not be seen.
    const OneCase single[] = {
        {"ChangeGamma", 8, [&](Raster& r) { return t.ChangeGamma(r.img, r.data(), 1.0f); }},
        {"Change_BrightAndConsent", 24, [&](Raster& r) { return t.Change_BrightAndConsent(r.img, r.data(), {5, 0, 0, 0}, {}); }},
        {"ColorCurse_Ajust", 24, [&](Raster& r) { return t.ColorCurse_Ajust(r.img, r.data(), {4, 0, 0, 0}); }},
        {"ChangeToGray_Preview", 24, [&](Raster& r) { return t.ChangeToGray_Preview(r.img, r.data()); }},
        {"Theashold_Preview", 24, [&](Raster& r) { return t.Theashold_Preview(r.img, r.data(), 7); }},
        {"Halftone_Preview", 24, [&](Raster& r) { return t.Halftone_Preview(r.img, r.data()); }},
        {"Descreen", 8, [&](Raster& r) { return t.Descreen(r.img, r.data()); }},
        {"CorrectFading", 24, [&](Raster& r) { return t.CorrectFading(r.img, r.data(), 3); }},
        {"GetHistogramData", 24, [&](Raster& r) {
             ST_HISTOGRAM h{};
             return t.GetHistogramData(&h, r.img, r.data());
         }},
    };
    for (const OneCase& c : single) {
        const int width = 9;
        // One byte less than the pixels need: 9 pixels take 27 bytes at 24 bits, so the row gets
        // 26. The buffer shrinks with it, so an export that trusted the width would run past the
        // end on the last row.
        Raster r = Raster::random(width, 4, c.bits, 3, width * c.bits / 8 - 1);
        const auto before = r.bytes;
        // Cleared first, so that an error left by an earlier case cannot satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(c.op(r), 1) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
        EXPECT_EQ(r.bytes, before) << c.what;
        Raster flat = Raster::random(width, 4, c.bits, 3);
        // Only the header is changed; the rows are long enough, so the missing height is the sole
        // reason to refuse.
        flat.img.iHeight = 0;
        EXPECT_EQ(c.op(flat), 1) << c.what << " with no rows";
    }

    struct TwoCase {
        const char* what;
        int srcBits, dstBits, dstWidth;
        Two op;
    };
    // The 1-bit rotation has a target 12 wide although the turned page needs only 4. A 4-pixel row
    // is one byte, and one byte less would be 0, which Raster takes as a request for the minimal
    // length; 12 pixels take 2 bytes and can be shortened to 1.
    const TwoCase pairs[] = {
        {"ChangeThreshold", 8, 1, 17, [&](Raster& s, Raster& d) { return t.ChangeThreshold(s.img, s.data(), d.img, d.data(), 9); }},
        {"ChangeHalftone", 8, 1, 17, [&](Raster& s, Raster& d) { return t.ChangeHalftone(s.img, s.data(), d.img, d.data(), 0); }},
        {"RotationImg", 24, 24, 4, [&](Raster& s, Raster& d) { return t.RotationImg(90, s.img, s.data(), d.img, d.data()); }},
        {"RotationImg 1 bit", 1, 1, 12, [&](Raster& s, Raster& d) { return t.RotationImg(270, s.img, s.data(), d.img, d.data()); }},
        {"ChangeSize", 32, 32, 6, [&](Raster& s, Raster& d) { return t.ChangeSize(s.img, s.data(), d.img, d.data()); }},
    };
    for (const TwoCase& c : pairs)
        for (bool shortSource : {true, false}) {
            const int sw = 17, sh = 4;
            const int srcRow = (sw * c.srcBits + 7) / 8, dstRow = (c.dstWidth * c.dstBits + 7) / 8;
            Raster src = Raster::random(sw, sh, c.srcBits, 5, shortSource ? srcRow - 1 : srcRow);
            // Equal depths mean a rotation or a resize, whose target is 17 rows high; otherwise it
            // has the 4 rows of the source. The fill 0x3C makes a stray write of black or white
            // visible.
            Raster dst(c.dstWidth, c.srcBits == c.dstBits ? sw : sh, c.dstBits, shortSource ? dstRow : dstRow - 1, 0x3C);
            if (c.dstBits == 1 && c.srcBits == 8) dst = Raster(sw, sh, 1, shortSource ? 3 : 2, 0x3C);
            const auto srcBefore = src.bytes, dstBefore = dst.bytes;
            SetLastError(0);
            EXPECT_EQ(c.op(src, dst), 1) << c.what << (shortSource ? ", source" : ", target");
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
            EXPECT_EQ(src.bytes, srcBefore) << c.what;
            EXPECT_EQ(dst.bytes, dstBefore) << c.what;
        }
}
