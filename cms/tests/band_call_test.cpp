// GDIPrintCMSmain through the built module: its exports, every refusal with its code and message,
// and the destination rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

#include "band_call.h"
#include "print_band.h"
#include "work_planes.h"

namespace cms::test {
namespace {

// Calls the band entry point with records that are valid until a test breaks one rule, then checks
// the code, the debugger text, the fields written back and the output bytes. A table of refusals
// feeds one parameterised test; destination sizing, overlapping calls and failed allocations have
// tests of their own. Calls go through the loaded module, except where the allocation hook is
// needed: that test calls printBand in the linked core. Output buffers start as 0xA5, so bytes
// left alone can be told from bytes cleared to 0.
TEST(HueMatchModule, BindsBothExportsByNameAndAnswersItsVersion)
{
    // Asserted rather than expected, because a null pointer here would be called a few lines on.
    ASSERT_NE(module().main, nullptr);
    ASSERT_NE(module().version, nullptr);
    EXPECT_EQ(module().version(), 0x01000005u);
}

// The whole log is compared, so an extra, missing or reordered line fails the test.
TEST(HueMatchModule, ConvertsAValidBandAndLogsEveryStep)
{
    BandCall call;
    std::int32_t result = 0;
    std::string log = debugOutputOf([&] { result = call.run(module().main); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(log,
              "cms: Welcome to CMS!\n"
              "cms: version:4098\n"
              "cms: Okay inWidth can divided by 8!\n"
              "cms: Okay inHeight more than 0!\n"
              "cms: PrintBlackByKOnly:0\n"
              "cms: GDI_ht complete!\n");
    // The same number as the 4098 in the log, there in decimal. It is separate from the module
    // version that the other export returns.
    EXPECT_EQ(call.src.get<CMSSrc::Version>(), 0x1002u);
    EXPECT_EQ(call.dst.get<CMSDst::RecordSize>(), 36u);
    EXPECT_EQ(call.dst.get<CMSDst::OutputKind>(), 0);
    EXPECT_EQ(call.dst.get<CMSDst::LineBytes>(), 16);
    // A white band prints nothing.
    EXPECT_EQ(call.output, std::vector<std::uint8_t>(call.output.size(), 0));
}

// One broken rule and what it must give. breakRule edits an otherwise valid call; for a null
// record it does nothing, since the test passes the null pointer itself.
struct Refusal {
    const char* name;
    std::function<void(BandCall&)> breakRule;
    std::int32_t code;
    const char* message;  // the last line written, "" for a silent refusal
};

// Rows follow the order of the checks in printBand. Several use the first value past a limit, such
// as 33639 or type 6, so a bound moved by one shows up. Refusals that log nothing of their own
// expect the PrintBlackByKOnly line, the last one written before them.
const Refusal kRefusals[] = {
    {"NullSource", [](BandCall&) {}, -11, "cms: A NULL pSrc for CMS!\n"},
    {"NullColorSrcData", [](BandCall& c) { c.src.set<CMSSrc::ColorSrcData>(nullptr); }, -11,
     "cms: A NULL ColorSrcData for CMS!\n"},
    {"NullSettings", [](BandCall&) {}, -11, "cms: A NULL pSettings for CMS!\n"},
    {"NullCalibrations", [](BandCall&) {}, -11, "cms: A NULL pCalibrations for CMS!\n"},
    {"NullHalfToneCurve", [](BandCall& c) { c.calibrations.set<CMSCalibrations::HalfToneCurve>(nullptr); }, -11,
     "cms: NULL pCalibrations->HalfToneCurve!\n"},
    {"NullDestination", [](BandCall&) {}, -11, "cms: A NULL pDst for CMS!\n"},
    {"XBeyondThePage", [](BandCall& c) { c.src.set<CMSSrc::InputDataX>(33639); }, -5, "invalid InputDataX or Y!\n"},
    {"YBeyondThePage", [](BandCall& c) { c.src.set<CMSSrc::InputDataY>(33639); }, -5, "invalid InputDataX or Y!\n"},
    {"WidthNotAMultipleOfEight", [](BandCall& c) { c.src.set<CMSSrc::InWidth>(4); }, -3,
     "LineByte1 or width is not a multiple of eight!\n"},
    {"WidthZero", [](BandCall& c) { c.src.set<CMSSrc::InWidth>(0); }, -3, "cms: Illegal input inWidth!\n"},
    {"HeightZero", [](BandCall& c) { c.src.set<CMSSrc::InHeight>(0); }, -4, "cms: Illegal input inHeight!\n"},
    {"OneBytePixelsForAColourType", [](BandCall& c) { c.src.set<CMSSrc::ColorSpaceMode>(1); }, -2,
     "cms: input Mismatch Datetype, RGB? \n"},
    {"FourBytePixelsForAGreyType", [](BandCall& c) { c.src.set<CMSSrc::CMSType>(2); }, -2,
     "cms: input Mismatch Datetype, Mono? \n"},
    {"ColorSpaceModeTwo", [](BandCall& c) { c.src.set<CMSSrc::ColorSpaceMode>(2); }, -7,
     "cms: Illegal input ColorSpaceMode!\n"},
    {"CMSTypeSix", [](BandCall& c) { c.src.set<CMSSrc::CMSType>(6); }, -2, "cms: Illegal input CMSType!\n"},
    {"CformatTwo", [](BandCall& c) { c.src.set<CMSSrc::Cformat>(2); }, -8,
     "cms: Illegal input Cformat not RGB or BGR!\n"},
    {"ObjectTypeFour", [](BandCall& c) { c.src.set<CMSSrc::ObjectType>(4); }, -6, "cms: Illegal input ObjectType!\n"},
    {"ObjectTypeNegative", [](BandCall& c) { c.src.set<CMSSrc::ObjectType>(-1); }, -6,
     "cms: Illegal input ObjectType!\n"},
    {"LineBytesZero", [](BandCall& c) { c.src.set<CMSSrc::InputDataLineByte>(0); }, -1,
     "cms: Illegal input InputDataLineByte is 0!\n"},
    {"FourBitPixelsHaveNoScreen", [](BandCall& c) { c.settings.set<CMSSettings::bCMSBitMode>(2); }, -9,
     "cms: PrintBlackByKOnly:0\n"},
    {"SixteenBitPixelsHaveNoScreen", [](BandCall& c) { c.settings.set<CMSSettings::bCMSBitMode>(4); }, -9,
     "cms: PrintBlackByKOnly:0\n"},
    {"DestinationTooSmall", [](BandCall& c) { c.dst.set<CMSDst::BufferLength>(0); }, -10,
     "cms: PrintBlackByKOnly:0\n"},
    {"NullColorDstData", [](BandCall& c) { c.dst.set<CMSDst::ColorDstData>(nullptr); }, -11,
     "cms: A NULL ColorDstData for CMS!\n"},
    {"OutputKindFour", [](BandCall& c) { c.dst.set<CMSDst::OutputKind>(4); }, -12, "cms: PrintBlackByKOnly:0\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Refusal's namespace;
// without it a failure would print the struct as raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

class HueMatchRefusal : public ::testing::TestWithParam<Refusal> {};

// Each row gets a fresh BandCall, so a field changed by one refusal cannot reach the next.
TEST_P(HueMatchRefusal, GivesItsCodeAndMessage)
{
    const Refusal& refusal = GetParam();
    BandCall call;
    refusal.breakRule(call);
    // Copied after the rule is broken and before the call, so a difference can come only from the
    // call.
    const std::vector<std::uint8_t> before = call.output;
    std::string name = refusal.name;
    // The null records are chosen by row name. Renaming one of these four rows without changing
    // the string here would pass a valid record, and the call would succeed.
    CMSSrc* src = name == "NullSource" ? nullptr : &call.src;
    CMSSettings* settings = name == "NullSettings" ? nullptr : &call.settings;
    CMSCalibrations* calibrations = name == "NullCalibrations" ? nullptr : &call.calibrations;
    CMSDst* dst = name == "NullDestination" ? nullptr : &call.dst;

    std::int32_t result = 0;
    // The entry point is called directly so that any of the four arguments can be null.
    std::string log = debugOutputOf([&] { result = module().main(src, settings, calibrations, dst); });
    EXPECT_EQ(result, refusal.code);
    // Only the first and last lines are fixed; the progress lines between them depend on how far
    // the checks got.
    EXPECT_TRUE(log.starts_with("cms: Welcome to CMS!\n")) << log;
    EXPECT_TRUE(log.ends_with(refusal.message)) << log;
    EXPECT_EQ(log.find("GDI_ht complete"), std::string::npos);
    // Refusals before the destination is sized leave its bytes as they were; after that it is cleared.
    if (refusal.code == -12)
        EXPECT_EQ(call.output, std::vector<std::uint8_t>(call.output.size(), 0));
    else
        EXPECT_EQ(call.output, before);
}

// The generator turns row names into test names, so they must be unique and hold only letters,
// digits and underscores. These tests run under the EachRule prefix, apart from the plain test of
// the same suite name below.
INSTANTIATE_TEST_SUITE_P(EachRule, HueMatchRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HueMatchRefusal, TypeMismatchResetsBothFields)
{
    for (int mode : {0, 1}) {
        BandCall call;
        call.src.set<CMSSrc::ColorSpaceMode>(std::uint8_t(mode));
        // Picks a type that contradicts the mode: 3 with one-byte pixels, 1 with four-byte pixels.
        // Between them the two passes show each field going from nonzero to 0.
        call.src.set<CMSSrc::CMSType>(mode == 1 ? 3 : 1);
        EXPECT_EQ(call.run(module().main), -2);
        EXPECT_EQ(call.src.get<CMSSrc::ColorSpaceMode>(), 0);
        EXPECT_EQ(call.src.get<CMSSrc::CMSType>(), 0);
    }
}

TEST(HueMatchDestination, TooSmallReportsTheNeedAndACallWithItSucceeds)
{
    BandCall call(64, 8);
    call.dst.set<CMSDst::BufferLength>(0);
    // The second call depends on the length this one writes back, so the test stops if the refusal
    // does not come.
    ASSERT_EQ(call.run(module().main), -10);
    // L = (64 + 7) / 8 x 2 bits, four planes, eight rows.
    EXPECT_EQ(call.dst.get<CMSDst::BufferLength>(), 16 * 4 * 8);
    // Nothing is set in between: the record now holds 512, which is also the size of the buffer
    // BandCall made.
    ASSERT_EQ(call.run(module().main), 0);
}

// Screening writes every byte of the planes; what it does not write reads as no ink, and a band that
// ends unscreened leaves the whole buffer clear.
TEST(HueMatchDestination, WhatScreeningDoesNotWriteReadsAsNoInk)
{
    // 16 bytes a line, four planes, eight rows: 512 bytes.
    const std::size_t needed = 16 * 4 * 8;
    struct Case {
        const char* name;
        std::function<void(BandCall&)> set;
        std::int32_t result;
        std::size_t clearFrom;  // bytes before it hold the band's dots
    } cases[] = {
        {"Screened", [](BandCall& c) { c.fill(0, 0, 0, 1); }, 0, needed},
        {"OutputKindFour", [](BandCall& c) { c.dst.set<CMSDst::OutputKind>(4); }, -12, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        BandCall call(64, 8);
        // The 100 bytes past the need show whether the tail is cleared, and the fill makes an
        // uncleared byte visible.
        call.output.assign(needed + 100, 0xA5);
        // Assigning a larger size can move the vector's storage, so the record needs the new
        // address.
        call.dst.set<CMSDst::ColorDstData>(call.output.data());
        call.dst.set<CMSDst::BufferLength>(std::int32_t(call.output.size()));
        test.set(call);
        ASSERT_EQ(call.run(module().main), test.result);
        // Checks bytes 512 to 611 for the screened band and all 612 for the refused one.
        for (std::size_t i = test.clearFrom; i < call.output.size(); ++i) {
            ASSERT_EQ(call.output[i], 0) << i;
        }
        if (test.clearFrom) {  // black text prints
            EXPECT_NE(std::count(call.output.begin(), call.output.begin() + std::ptrdiff_t(needed), 0),
                      std::ptrdiff_t(needed));
        }
    }
}

TEST(HueMatchDestination, NullDataReportsTheNeed)
{
    BandCall call(64, 8);
    call.dst.set<CMSDst::ColorDstData>(nullptr);
    // Far more than the need, so the call gets past the length test and reaches the one for the
    // null pointer.
    call.dst.set<CMSDst::BufferLength>(1 << 20);
    ASSERT_EQ(call.run(module().main), -11);
    EXPECT_EQ(call.dst.get<CMSDst::BufferLength>(), 16 * 4 * 8);
}

TEST(HueMatchDestination, ANeedBeyondThe32BitLengthIsRefusedWithoutWrapping)
{
    BandCall call(64, 8);
    // The largest 16-bit multiple of eight. At 8 bits the need is 65528 x 4 x 65535 =
    // 17,177,509,920 bytes; cut to a signed 32-bit number that would be -2,359,264, which the
    // buffer would seem to satisfy.
    call.src.set<CMSSrc::InWidth>(65528);
    call.src.set<CMSSrc::InHeight>(65535);
    call.settings.set<CMSSettings::bCMSBitMode>(3);
    // The length claims far more than the small buffer really holds, so the refusal has to come
    // before the first write to it.
    call.dst.set<CMSDst::BufferLength>(0x7FFFFFFF);
    EXPECT_EQ(call.run(module().main), -10);
    EXPECT_EQ(call.dst.get<CMSDst::BufferLength>(), 0x7FFFFFFF);
    EXPECT_EQ(call.output, std::vector<std::uint8_t>(call.output.size(), 0xA5));
}

TEST(HueMatchDestination, LuminanceAt2BitsMakesOnePlaneOf16ByteRows)
{
    BandCall call(64, 4);
    call.src.set<CMSSrc::CMSType>(3);
    // Must follow the change of type, because the number of planes, and with it the size, depends
    // on the type.
    call.sizeOutput();
    call.fill(0, 0, 0, 1);
    ASSERT_EQ(call.run(module().main), 0);
    EXPECT_EQ(call.dst.get<CMSDst::LineBytes>(), 16);
    EXPECT_EQ(call.dst.get<CMSDst::OutputKind>(), 1);
    // One plane of four rows is 64 bytes; four planes would take 256.
    EXPECT_EQ(call.output.size(), 16u * 4);
    // Black prints every level of K.
    EXPECT_EQ(call.output, std::vector<std::uint8_t>(call.output.size(), 0xFF));
}

TEST(HueMatchDestination, EightBitOutputIsClearedAndNotScreened)
{
    BandCall call(64, 2);
    call.setBits(3);
    // Black pixels would leave dots if the band were screened, so a clear output means something
    // here.
    call.fill(0, 0, 0, 1);
    // Starts at a value other than success, so the check below cannot pass on the initial value.
    std::int32_t result = -1;
    std::string log = debugOutputOf([&] { result = call.run(module().main); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find("cms: 8bit output!\n"), std::string::npos);
    EXPECT_EQ(call.dst.get<CMSDst::LineBytes>(), 64);
    EXPECT_EQ(call.output, std::vector<std::uint8_t>(call.output.size(), 0));
}

// Band threads call one module at once; each call must see only its own settings and calibration.
TEST(HueMatchModule, OverlappingCallsGiveTheBytesOfCallsOneAtATime)
{
    constexpr int kThreads = 8;
    std::vector<BandCall> calls;
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(9);
    for (int t = 0; t < kThreads; ++t) {
        // The bands lie one below the other on the page, band 3 starting at row 96.
        calls.emplace_back(128, 32, 0, 32 * t);
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 128; ++c) {
                std::uint32_t bits = random();
                // The low three bytes become the colour and the top one, modulo 3, a tag from 0 to
                // 2.
                calls.back().setPixel(c, r, std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16),
                                      std::uint8_t((bits >> 24) % 3));
            }
        // Different adjustments per band, as different jobs would send.
        calls.back().settings.set<CMSSettings::bRGBContrast>(std::uint8_t(t % 6));
        CMSSettings::bBalance2::write(calls.back().settings.bytes, 3, std::uint8_t((t + 2) % 6));
        // Odd bands are decoded with dpi1200 set and even ones without, so both resolutions run at
        // the same time.
        calls.back().settings.set<CMSSettings::bPrintMode>(std::uint8_t(t % 2));
    }
    std::vector<std::vector<std::uint8_t>> alone;
    for (auto& call : calls) {
        ASSERT_EQ(call.run(module().main), 0);
        // A copy is kept because the threaded rounds write into the same output buffers.
        alone.push_back(call.output);
    }
    // Repeating the round gives the threads more chances to overlap in different ways.
    for (int round = 0; round < 4; ++round) {
        std::vector<std::thread> threads;
        // Each thread works on its own records and buffers, so what the calls can share is inside
        // the module.
        for (auto& call : calls) threads.emplace_back([&call] { call.run(module().main); });
        // All threads must have ended before any output is read.
        for (auto& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) ASSERT_EQ(calls[t].output, alone[t]) << "band " << t;
    }
}

// The work-plane hook lives in the library's core, which this test links directly.
TEST(HueMatchWorkPlanes, EachFailedBlockIsNamedAndLeavesAWhiteBand)
{
    // A colour band takes four work planes, one block each, so every position is failed once.
    for (int block = 1; block <= 4; ++block) {
        BandCall call;
        call.fill(0, 0, 0, 1);
        cms::testing::failWorkPlaneBlock(block);
        std::int32_t result = 0;
        // Goes to the linked printBand because the hook set above acts on this copy of the
        // library, not on the loaded module.
        std::string log = debugOutputOf([&] { result = printBand(&call.src, &call.settings, &call.calibrations, &call.dst); });
        // The hook holds for the whole process until it is reset; left on, it would fail later
        // bands too. It is cleared before the checks.
        cms::testing::failWorkPlaneBlock(0);
        EXPECT_EQ(result, -10);
        EXPECT_TRUE(log.ends_with("cms: failed to malloc memory" + std::to_string(block) + "!\n")) << log;
        // Zeros rather than 0xA5 show that the buffer was cleared, not merely left alone.
        EXPECT_EQ(call.output, std::vector<std::uint8_t>(call.output.size(), 0));
    }
}

}  // namespace
}  // namespace cms::test
