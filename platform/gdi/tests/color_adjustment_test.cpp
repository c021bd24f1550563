// The colour adjustment of a device context: its identity default, the ranges Set checks, and its place
// in the state SaveDC keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "base/errors.h"
#include "gdi/gdi.h"

namespace {

// The destructor frees the DC even when a failed ASSERT leaves the test early.
struct MemoryDc {
    HDC dc = CreateCompatibleDC(nullptr);
    ~MemoryDc() { DeleteDC(dc); }
};

// Comparing bytes is exact here because the structure is a row of 16-bit fields with no padding
// between them.
bool same(const COLORADJUSTMENT& a, const COLORADJUSTMENT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A failed read is reported without stopping the test, and the caller then gets the zeroed
// structure.
COLORADJUSTMENT current(HDC dc)
{
    COLORADJUSTMENT ca{};
    EXPECT_TRUE(GetColorAdjustment(dc, &ca));
    return ca;
}

TEST(ColorAdjustment, StartsAsTheIdentityAndReadsBackWhatWasSet)
{
    MemoryDc m;
    const COLORADJUSTMENT identity = current(m.dc);
    EXPECT_EQ(identity.caSize, sizeof(COLORADJUSTMENT));
    EXPECT_EQ(identity.caFlags, 0);
    EXPECT_EQ(identity.caRedGamma, 10000);
    EXPECT_EQ(identity.caReferenceBlack, 0);
    EXPECT_EQ(identity.caReferenceWhite, 10000);
    // Starting from the values just read keeps every other field valid, so the call depends on the
    // two changes alone.
    COLORADJUSTMENT negative = identity;
    negative.caFlags = CA_NEGATIVE;
    negative.caContrast = -100;
    ASSERT_TRUE(SetColorAdjustment(m.dc, &negative));
    EXPECT_TRUE(same(current(m.dc), negative));
}

TEST(ColorAdjustment, OutOfRangeValuesAreRefusedAndTheOldOneKept)
{
    MemoryDc m;
    const COLORADJUSTMENT identity = current(m.dc);
    struct Case {
        const char* what;
        // Each function spoils a single field of a valid copy, so a refusal can be traced to that
        // field. Lambdas without captures convert to this pointer type.
        void (*spoil)(COLORADJUSTMENT&);
    };
    const Case cases[] = {
        {"size", [](COLORADJUSTMENT& c) { c.caSize = 20; }},
        {"unknown flag", [](COLORADJUSTMENT& c) { c.caFlags = 4; }},
        {"illuminant", [](COLORADJUSTMENT& c) { c.caIlluminantIndex = ILLUMINANT_MAX_INDEX + 1; }},
        {"gamma below", [](COLORADJUSTMENT& c) { c.caGreenGamma = RGB_GAMMA_MIN - 1; }},
        {"gamma above", [](COLORADJUSTMENT& c) { c.caBlueGamma = RGB_GAMMA_MAX + 1; }},
        {"black", [](COLORADJUSTMENT& c) { c.caReferenceBlack = REFERENCE_BLACK_MAX + 1; }},
        {"white", [](COLORADJUSTMENT& c) { c.caReferenceWhite = REFERENCE_WHITE_MIN - 1; }},
        {"brightness", [](COLORADJUSTMENT& c) { c.caBrightness = COLOR_ADJ_MAX + 1; }},
        {"tint", [](COLORADJUSTMENT& c) { c.caRedGreenTint = COLOR_ADJ_MIN - 1; }},
    };
    for (const Case& c : cases) {
        COLORADJUSTMENT bad = identity;
        c.spoil(bad);
        // The marker proves that the error code checked below was set by this call and not left
        // over from the previous case.
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(SetColorAdjustment(m.dc, &bad)) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
        // A refused call must leave no trace, not even in the fields that were valid.
        EXPECT_TRUE(same(current(m.dc), identity)) << c.what;
    }
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(SetColorAdjustment(m.dc, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetColorAdjustment(m.dc, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    COLORADJUSTMENT out{};
    // Here the pointer is good and the DC is not, so the error must name the handle instead of the
    // parameter.
    EXPECT_FALSE(GetColorAdjustment(nullptr, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ColorAdjustment, RestoreDcBringsBackTheSavedOne)
{
    MemoryDc m;
    const COLORADJUSTMENT identity = current(m.dc);
    // The level is taken before the change, so restoring to it has to undo the negative setting.
    const int saved = SaveDC(m.dc);
    COLORADJUSTMENT negative = identity;
    negative.caFlags = CA_NEGATIVE;
    ASSERT_TRUE(SetColorAdjustment(m.dc, &negative));
    ASSERT_TRUE(RestoreDC(m.dc, saved));
    EXPECT_TRUE(same(current(m.dc), identity));
}

}  // namespace
