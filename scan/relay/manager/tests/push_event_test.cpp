// The manager's command lines, its platform flags and the push-scan event in both arrival forms and decoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "command_line.h"
#include "fs/test_root.h"
#include "profile/profile.h"
#include "push_event.h"
#include "relay_flags.h"

namespace scanrelay {
namespace {

using common::relay::EventData;

// The search covers everything logged since the last clear, so a test clears the log just before
// the call it checks. Otherwise a line from an earlier call could satisfy a positive check or
// spoil a negative one.
bool logged(const char* text) { return ps::debug::contents().find(text) != std::string::npos; }

TEST(RelayCommandLine, ActionByFirstArgument)
{
    // Index 0 of args is the program name, so the option is args[1]. The cases pin two kinds of
    // match: -INS must match whole, since -INSX falls back to Settings, while /StiDevice is a
    // prefix, so text may follow it but the shorter /STIDEVIC fails. -PUSH_PARAM also depends on
    // the count: four arguments are taken, three or five give Settings.
    struct Case {
        std::vector<std::u16string> args;
        RelayAction action;
    } cases[] = {
        {{u"ScanRelay.exe"}, RelayAction::Settings},
        {{u"ScanRelay.exe", u"-INS"}, RelayAction::Register},
        {{u"ScanRelay.exe", u"-ins"}, RelayAction::Register},  // upper-cased first
        {{u"ScanRelay.exe", u"-Uni"}, RelayAction::Unregister},
        {{u"ScanRelay.exe", u"-INSX"}, RelayAction::Settings},
        {{u"ScanRelay.exe", u"/StiDevice:{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001", u"/StiEvent:x"},
         RelayAction::StillImage},
        {{u"ScanRelay.exe", u"/STIDEVICE"}, RelayAction::StillImage},
        {{u"ScanRelay.exe", u"/STIDEVIC"}, RelayAction::Settings},
        {{u"ScanRelay.exe", u"-PUSH_PARAM", u"\\\\?\\usb#vid", u"210200"}, RelayAction::PushScan},
        {{u"ScanRelay.exe", u"-push_param", u"\\\\?\\usb#vid", u"210200"}, RelayAction::PushScan},
        {{u"ScanRelay.exe", u"-PUSH_PARAM", u"\\\\?\\usb#vid"}, RelayAction::Settings},  // three arguments
        {{u"ScanRelay.exe", u"-PUSH_PARAM", u"d", u"210200", u"x"}, RelayAction::Settings},
        {{u"ScanRelay.exe", u"/RESTART"}, RelayAction::Settings},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseAction(c.args), c.action) << c.args.size();
}

TEST(RelayFlagsFromIni, EachFlagAndDefaultWithItsLog)
{
    ps::fs::ScopedTestRoot root;
    constexpr const char16_t* ini = u"C:\\Windows\\skv5700.ini";
    ps::debug::clear();
    // Nothing has been written to the ini yet, so this read shows the defaults: flags false, and
    // -1 in both numbers for "not set".
    RelayFlags none = ReadRelayFlags(ini);
    EXPECT_FALSE(none.platformC || none.lumoA3 || none.ambit || none.qt4410 || none.platformN);
    EXPECT_EQ(none.defaultGamma, -1);
    EXPECT_EQ(none.defaultThreshold, -1);
    EXPECT_TRUE(logged("IsPlatformN = FALSE"));
    // An unset gamma leaves no line in the log, whereas platform N logs its FALSE too.
    EXPECT_FALSE(logged("DefaultGamma"));

    // No key named for platformC is written, yet the second read must set that flag, so it has to
    // follow from the entries written here. The platform N key carries the same text in its
    // brackets as the File Prefix value.
    WritePrivateProfileStringW(u"TWAIN", u"File Prefix", u"skv5700", ini);
    WritePrivateProfileStringW(u"TWAIN", u"IsLumoA3", u"TRUE", ini);
    WritePrivateProfileStringW(u"TWAIN", u"IsAmbit", u"true", ini);  // only "TRUE" counts
    WritePrivateProfileStringW(u"TWAIN", u"IsQT4410", u"TRUE", ini);
    WritePrivateProfileStringW(u"TWAIN", u"IsPlatformN(skv5700)", u"TRUE", ini);
    WritePrivateProfileStringW(u"TWAIN", u"DefaultGamma", u"22", ini);
    WritePrivateProfileStringW(u"TWAIN", u"DefaultThreshold", u"128", ini);
    // Drops the first read's "IsPlatformN = FALSE", so the checks below see the second read alone.
    ps::debug::clear();
    RelayFlags all = ReadRelayFlags(ini);
    EXPECT_TRUE(all.platformC && all.lumoA3 && all.qt4410 && all.platformN);
    EXPECT_FALSE(all.ambit);
    EXPECT_EQ(all.defaultGamma, 22);
    EXPECT_EQ(all.defaultThreshold, 128);
    // The texts are matched character for character, uneven spacing around == included, so a
    // change of log format shows up here.
    for (const char* line : {"g_bIsPlatformC = TRUE", "g_bIsLumoA3 = TRUE", "g_bQT4410 = TRUE", "IsPlatformN = TRUE",
                             "ScanManager ======= DefaultGamma == 22", "ScanManager ======= DefaultThreshold== 128"})
        EXPECT_TRUE(logged(line)) << line;
    EXPECT_FALSE(logged("g_bIsAmbit"));
}

// Builds flags from letters: C, L, A, Q and N each set one flag, in any order, and an empty string
// sets none. The gamma and threshold defaults stay as RelayFlags initialises them.
RelayFlags withFlags(const char* names)
{
    RelayFlags f;
    std::string s = names;
    f.platformC = s.find('C') != std::string::npos;
    f.lumoA3 = s.find('L') != std::string::npos;
    f.ambit = s.find('A') != std::string::npos;
    f.qt4410 = s.find('Q') != std::string::npos;
    f.platformN = s.find('N') != std::string::npos;
    return f;
}

TEST(PushEventCharacters, ExactlyOneCharacterPerByteInRange)
{
    struct Case {
        const char* flags;
        // Each character stands for one byte, its code minus that of "0", placed after the fixed
        // 0x56. So "210200" becomes 2 1 0 2 0 0, and 0x12F gives 0x12F - 0x30 = 0xFF, the largest
        // that fits; 0x130 would need 0x100 and is refused. Platforms C and L take seven
        // characters, the others here six.
        std::u16string characters;
        bool accepted;
        // Eight bytes are listed even for the six-character form, whose last byte must come out as
        // 0 rather than hold leftovers.
        std::vector<BYTE> bytes;  // the record when accepted
    } cases[] = {
        {"", u"210200", true, {0x56, 2, 1, 0, 2, 0, 0, 0}},
        {"N", u"210200", true, {0x56, 2, 1, 0, 2, 0, 0, 0}},  // platform N: 7 bytes on the command line
        {"C", u"2102001", true, {0x56, 2, 1, 0, 2, 0, 0, 1}},
        {"L", u"2102001", true, {0x56, 2, 1, 0, 2, 0, 0, 1}},
        {"", u"2102001", false, {}},   // one too many
        {"", u"21020", false, {}},     // one short: never read past the argument
        {"C", u"210200", false, {}},
        {"", u"", false, {}},
        {"", u"21/200", false, {}},    // below "0"
        {"", std::u16string(u"21020") + char16_t(0x12F), true, {0x56, 2, 1, 0, 2, 0, 0xFF, 0}},
        {"", std::u16string(u"21020") + char16_t(0x130), false, {}},
    };
    for (const auto& c : cases) {
        ps::debug::clear();
        EventData event;
        bool accepted = EventFromCharacters(c.characters, withFlags(c.flags), event);
        ASSERT_EQ(accepted, c.accepted) << c.flags << " " << c.characters.size();
        if (accepted) {
            // Compares the object's raw memory, so it also pins the layout: the fields of
            // EventData must lie in record order without padding within these eight bytes.
            EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(&event), reinterpret_cast<BYTE*>(&event) + 8), c.bytes);
            EXPECT_FALSE(logged("CMD line error"));
        } else {
            EXPECT_TRUE(logged("CMD line error"));
        }
    }
    ps::debug::clear();
    EventData event;
    EventFromCharacters(u"210200", {}, event);
    // Comparing the whole log proves that nothing else is written. The bytes appear in hex without
    // leading zeros, seven of them for the six-character form.
    EXPECT_EQ(ps::debug::contents(), "56 2 1 0 2 0 0 ");
    ps::debug::clear();
    EventFromCharacters(u"2102001", withFlags("C"), event);
    EXPECT_TRUE(logged("nCmdLine = CMD_LINE_C"));
}

TEST(PushEventStillImage, LengthRuleIncludesPlatformN)
{
    // The two records differ only in length and the final mode byte, so a refusal below can come
    // only from the length rule for the given flags.
    const BYTE seven[] = {0x56, 3, 2, 4, 1, 0, 0};
    const BYTE eight[] = {0x56, 3, 2, 4, 1, 0, 0, 1};
    struct Case {
        const char* flags;
        const BYTE* data;
        // Seven bytes are right without flags, eight with N, C or L. Platform N therefore differs
        // from its command line, where six characters make seven bytes. QT4410 does not lengthen
        // the record, so eight bytes are refused there.
        size_t count;
        bool accepted;
    } cases[] = {
        {"", seven, 7, true}, {"", eight, 8, false}, {"N", seven, 7, false}, {"N", eight, 8, true},
        {"C", eight, 8, true}, {"L", eight, 8, true}, {"Q", eight, 8, false}, {"", seven, 0, false},
    };
    for (const auto& c : cases) {
        ps::debug::clear();
        EventData event;
        EXPECT_EQ(EventFromStillImage(c.data, c.count, withFlags(c.flags), event), c.accepted) << c.flags << c.count;
        // The length is logged for refused records too, a count of 0 included, so this check does
        // not depend on acceptance.
        EXPECT_TRUE(logged(("CBDATA value " + std::to_string(c.count)).c_str()));
        EXPECT_EQ(logged("CMD line error"), !c.accepted);
    }
    ps::debug::clear();
    EventData event;
    ASSERT_TRUE(EventFromStillImage(eight, 8, withFlags("N"), event));
    // This path pads each byte to two hex digits, unlike the command-line path, which logs "2" for
    // the same kind of value.
    EXPECT_TRUE(logged("Scan Manager get a event. Event data:\n56 03 02 04 01 00 00 01 "));
    EXPECT_EQ(event.platformMode, 1);
}

// Value initialisation clears the record first, so a seven-byte list leaves the eighth byte 0. The
// list must not be longer than EventData, because the pointer simply advances with each value.
EventData record(std::initializer_list<int> bytes)
{
    EventData e{};
    BYTE* p = reinterpret_cast<BYTE*>(&e);
    for (int b : bytes) *p++ = static_cast<BYTE>(b);
    return e;
}

TEST(PushEventDecode, TablesAndPlatformRules)
{
    using T = PageFileType;
    struct Case {
        const char* name;
        const char* flags;
        // Byte order after 0x56: resolution index, colour mode, size code, save type, source,
        // several pages, platform mode. Platform C takes source and page mode from the last byte:
        // 0 gives source 8 single, 1 gives source 4 multi, and 7 gives source 0 single, whatever
        // bytes 5 and 6 hold.
        EventData event;
        // Width and height are in 1/1200 inch, so A4's 9921 is 210 mm. Resolution indexes 0 to 4
        // mean 75, 150, 300, 600 and 200 dpi; platform N has 200 at index 2 and 600 at index 4.
        int dpi, colour, width, height;
        // Save types 0, 1 and 2 are TIFF, JPEG and PDF. Platform C in multi mode overrides the
        // byte: the record asks for JPEG and PDF comes out.
        T type;
        int source, multi, back;
        // True for PDF and OFD, the two types in the table that hold a document, and false for the
        // plain image types.
        bool document;
        const char* log;  // a line the decoding must log, or ""
    } cases[] = {
        {"grey A4 PDF flatbed", "", record({0x56, 2, 1, 0, 2, 0, 0}), 300, 1, 9921, 14031, T::Pdf, 0, 0, 0, true,
         "single scan mode"},
        {"index 4 is 200 dpi", "", record({0x56, 4, 0, 0, 0, 0, 0}), 200, 0, 9921, 14031, T::Tiff, 0, 0, 0, false, ""},
        {"platform N index 4 is 600", "N", record({0x56, 4, 2, 0, 1, 0, 0}), 600, 2, 9921, 14031, T::Jpeg, 0, 0, 0,
         false, ""},
        {"platform N index 2 is 200", "N", record({0x56, 2, 2, 0, 5, 0, 0}), 200, 2, 9921, 14031, T::Png, 0, 0, 0,
         false, ""},
        {"save 3 is OFD", "", record({0x56, 0, 0, 1, 3, 0, 0}), 75, 0, 6992, 9921, T::Ofd, 0, 0, 0, true, ""},
        {"save 3 with Ambit is BMP", "A", record({0x56, 1, 0, 1, 3, 0, 0}), 150, 0, 6992, 9921, T::Bmp, 0, 0, 0, false,
         ""},
        {"save 4 is OFD", "", record({0x56, 3, 2, 5, 4, 0, 0}), 600, 2, 10200, 13200, T::Ofd, 0, 0, 0, true, ""},
        {"unknown save type is PDF", "", record({0x56, 2, 1, 0, 9, 0, 0}), 300, 1, 9921, 14031, T::Pdf, 0, 0, 0, true,
         "save type error, save default PDF"},
        {"A5 landscape", "", record({0x56, 2, 1, 2, 1, 0, 0}), 300, 1, 9921, 6992, T::Jpeg, 0, 0, 0, false, ""},
        {"A5 upright on Lumo A3", "L", record({0x56, 2, 1, 2, 1, 0, 0, 0}), 300, 1, 6992, 9921, T::Jpeg, 0, 0, 0, false,
         ""},
        {"A3", "", record({0x56, 2, 1, 13, 1, 0, 0}), 300, 1, 14031, 19842, T::Jpeg, 0, 0, 0, false, ""},
        {"code 18 on Lumo A3", "L", record({0x56, 2, 1, 18, 1, 0, 0, 0}), 300, 1, 9921, 14031, T::Jpeg, 0, 0, 0, false,
         ""},
        {"code 18 elsewhere is full", "", record({0x56, 2, 1, 18, 1, 0, 0}), 300, 1, 10205, 14031, T::Jpeg, 0, 0, 0,
         false, "scan size error, default full"},
        {"code 25 on Lumo A3", "L", record({0x56, 2, 1, 25, 1, 0, 0, 0}), 300, 1, 10200, 13200, T::Jpeg, 0, 0, 0, false,
         ""},
        {"code 11 is full", "", record({0x56, 2, 1, 11, 1, 0, 0}), 300, 1, 10205, 14031, T::Jpeg, 0, 0, 0, false,
         "scan size error, default full"},
        {"last table code 23", "", record({0x56, 0, 1, 23, 1, 0, 0}), 75, 1, 12140, 17196, T::Jpeg, 0, 0, 0, false, ""},
        {"source 1 is multi", "", record({0x56, 2, 2, 0, 2, 1, 0}), 300, 2, 9921, 14031, T::Pdf, 1, 1, 0, true,
         "multi scan mode"},
        {"byte 6 asks several pages", "", record({0x56, 2, 2, 0, 2, 0, 1}), 300, 2, 9921, 14031, T::Pdf, 0, 1, 0, true,
         "multi scan mode"},
        {"source 5 is 3 and multi", "", record({0x56, 2, 2, 0, 2, 5, 0}), 300, 2, 9921, 14031, T::Pdf, 3, 1, 0, true,
         "multi scan mode"},
        {"source 4 is flatbed", "", record({0x56, 2, 2, 0, 2, 4, 0}), 300, 2, 9921, 14031, T::Pdf, 0, 1, 0, true,
         "ScanSource error, default flatbed"},
        {"platform N keeps the source", "N", record({0x56, 2, 2, 0, 2, 7, 0}), 200, 2, 9921, 14031, T::Pdf, 7, 1, 0,
         true, ""},
        {"platform C single", "C", record({0x56, 2, 2, 0, 1, 3, 1, 0}), 300, 2, 9921, 14031, T::Jpeg, 8, 0, 0, false,
         ""},
        {"platform C multi is PDF", "C", record({0x56, 2, 2, 0, 1, 3, 0, 1}), 300, 2, 9921, 14031, T::Pdf, 4, 1, 0,
         true, ""},
        {"platform C other mode", "C", record({0x56, 2, 2, 0, 1, 3, 1, 7}), 300, 2, 9921, 14031, T::Jpeg, 0, 0, 0,
         false, ""},
        {"Lumo A3 back side", "L", record({0x56, 2, 2, 0, 1, 2, 0, 1}), 300, 2, 9921, 14031, T::Jpeg, 2, 1, 1, false,
         ""},
        {"QT4410 duplex is multi", "Q", record({0x56, 2, 2, 0, 1, 2, 0}), 300, 2, 9921, 14031, T::Jpeg, 2, 1, 0, false,
         ""},
    };
    for (const auto& c : cases) {
        ps::debug::clear();
        DecodedEvent d = DecodePushEvent(c.event, withFlags(c.flags));
        // A failed decode leaves no job worth comparing, so the test stops here instead of
        // reporting a string of misleading mismatches.
        ASSERT_EQ(d.failure, DecodeFailure::None) << c.name;
        EXPECT_EQ(d.job.resolution, c.dpi) << c.name;
        EXPECT_EQ(d.job.colourMode, c.colour) << c.name;
        EXPECT_EQ(d.job.width, c.width) << c.name;
        EXPECT_EQ(d.job.height, c.height) << c.name;
        EXPECT_EQ(d.job.saveType, c.type) << c.name;
        EXPECT_EQ(d.job.source, c.source) << c.name;
        EXPECT_EQ(d.job.multiPageMode, c.multi) << c.name;
        EXPECT_EQ(d.job.backSide, c.back) << c.name;
        EXPECT_EQ(d.job.document, c.document) << c.name;
        // The product is taken before the division: 9921 x 300 / 1200 = 2480, while 300 / 1200
        // first would give 0.
        EXPECT_EQ(d.job.pixelsWide, c.width * c.dpi / 1200) << c.name;
        EXPECT_EQ(d.job.pixelsHigh, c.height * c.dpi / 1200) << c.name;
        if (*c.log) {
            EXPECT_TRUE(logged(c.log)) << c.name;
        }
    }
}

TEST(PushEventDecode, RefusedBytesNameTheirCheck)
{
    // Each record has a single bad byte, so the reported failure can come from one check alone.
    // Index 5 is the first past the resolution table and colour 3 the first past the modes.
    // Unknown size, save and source codes are not listed because they fall back to defaults
    // instead of failing.
    struct Case {
        const char* flags;
        EventData event;
        DecodeFailure failure;
        const char* log;
    } cases[] = {
        {"", record({0x55, 2, 1, 0, 2, 0, 0}), DecodeFailure::Header, "Push CMD Head error!"},
        {"", record({0x56, 5, 1, 0, 2, 0, 0}), DecodeFailure::Resolution, "Scan Resolution error"},
        {"N", record({0x56, 0xFF, 1, 0, 2, 0, 0}), DecodeFailure::Resolution, "Scan Resolution error"},
        {"", record({0x56, 2, 3, 0, 2, 0, 0}), DecodeFailure::ColourMode, "color error"},
    };
    for (const auto& c : cases) {
        ps::debug::clear();
        EXPECT_EQ(DecodePushEvent(c.event, withFlags(c.flags)).failure, c.failure) << c.log;
        EXPECT_TRUE(logged(c.log)) << c.log;
    }
}

TEST(PushEventDecode, PixelSizeUsesIntegerDivision)
{
    // 8598 x 12142 at 75 dpi: 537.375 x 758.875 pixels.
    DecodedEvent d = DecodePushEvent(record({0x56, 0, 2, 3, 1, 0, 0}), {});
    EXPECT_EQ(d.job.pixelsWide, 537);
    // 758.875 would round to 759, so 758 shows that the fraction is cut off.
    EXPECT_EQ(d.job.pixelsHigh, 758);
}

}  // namespace
}  // namespace scanrelay
