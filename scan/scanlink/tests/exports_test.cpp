// The exports: the null-handle rule, the setters and readers, and the platform choice of ScanLink_Open.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "clock/time.h"
#include "exports.h"
#include "registry/registry.h"
#include "fs/test_child.h"
#include "switches.h"
#include "test_support.h"

namespace {

using scanlink::test::StagedRoot;

TEST(Exports, EveryHandleExportWithANullHandleDoesNothing)
{
    // The outputs start with distinct non-zero values, so a write through any of these pointers
    // shows up in the checks below. The other arguments are plausible ones, which leaves the null
    // handle as the reason for doing nothing.
    ScanAdjustChannels zero{};
    int32_t a = 11, b = 12;
    uint32_t u = 13, v = 14;
    unsigned char buffer[4] = {};
    int32_t results[] = {
        ScanLink_Close(nullptr), ScanLink_GetLastError(nullptr), ScanLink_SetContinueFlag(nullptr, 1),
        ScanLink_SetScanParameter(nullptr, 300, 300, 2, 0, 0, 1200, 1200, 0, 0), ScanLink_GetScanParameter(nullptr, &u, &v),
        ScanLink_SetScanParameterAdj(nullptr, &zero, &zero, &zero, 10, 128, 0, 0),
        ScanLink_SetCallBackFun(nullptr, nullptr, nullptr), ScanLink_StartScan(nullptr),
        ScanLink_ReadScanData(nullptr, buffer, 4, &a), ScanLink_CancelScan(nullptr), ScanLink_AbortScan(nullptr),
        ScanLink_GetNextPushStatus(nullptr), ScanLink_GetADFStatus(nullptr), ScanLink_IsDocumentInFeeder(nullptr),
        ScanLink_GetCurScanLineNum(nullptr, &a, &b), ScanLink_GetCurTransferSize(nullptr, &a, &b),
        ScanLink_GetCancelCause(nullptr), ScanLink_GetADFStatus_N(nullptr, 1), ScanLink_IsDocumentInFeeder_N(nullptr, 1),
    };
    for (int32_t result : results) EXPECT_EQ(result, 0);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(u, 13u);
    EXPECT_EQ(v, 14u);
}

TEST(Exports, ProbesAndSearchWithoutADevice)
{
    StagedRoot root;
    // A name and a null pointer get the same answer, 12, when there is no device to find.
    EXPECT_EQ(ScanLink_LocateMFP("anything"), 12);
    EXPECT_EQ(ScanLink_LocateMFP(nullptr), 12);
    EXPECT_EQ(ScanLink_CheckConnect(0), 0);
    EXPECT_EQ(ScanLink_CheckConnect(1), 12);
    // The count pointer is required and its absence gives 4. The second argument may be null, as
    // the later call with a valid count shows.
    EXPECT_EQ(ScanLink_BroadcastMFP(nullptr, nullptr), 4);
    // The search's sends to the default broadcast and multicast destinations are refused (they are not
    // loopback); its listening costs only virtual time.
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    // Starts at 5 so that the search must write the 0 itself; finding no device is still a
    // successful search.
    int32_t count = 5;
    EXPECT_EQ(ScanLink_BroadcastMFP(&count, nullptr), 0);
    EXPECT_EQ(count, 0);
    ps::clock::useReal();
    // The call returns the value it was given and also keeps it in the process-wide g_nScanCustom.
    EXPECT_EQ(ScanLink_IsScanCustom(7), 7u);
    EXPECT_EQ(g_nScanCustom, 7u);
}

TEST(Exports, SetOnlySwitchesStayOn)
{
    // Runs in a child because these switches cannot be turned off again: the parent's copies stay
    // as they were for the other tests.
    pid_t child = ps::fs::spawnChild([] {
        ScanLink_SetBackRotation(1);
        ScanLink_SetBackRotation(0);
        ScanLink_SetExtraParam(1);
        ScanLink_SetExtraParam(0);
        ScanLink_SetHorizontal(1);
        ScanLink_SetHorizontal(0);
        ScanLink_SetFillHole(1, 2, 3, 4, 5);
        // Back rotation and the extra parameter survive the later 0, whereas g_bHorizontal follows
        // its last argument back to 0. Of the five hole values 1 to 5, the fourth lands in right.
        return g_bBackRotation && g_bExtraParam && g_bHorizontal == 0 && g_FillHole.right == 4 ? 0 : 1;
    });
    EXPECT_EQ(ps::fs::childExitCode(child), 0);
}

// Runs ScanLink_Open in a child of its own (the switches are process-wide and set only) and reports
// what the child saw as an exit code.
int inChild(const std::function<int()>& body) { return ps::fs::childExitCode(ps::fs::spawnChild(body)); }

TEST(Exports, ImageDefaultsComeFromTheConfiguration)
{
    StagedRoot root;
    // This child never calls ScanLink_Open, so it sees the built-in values: gamma -1 and threshold
    // 72.
    EXPECT_EQ(inChild([] {
        int32_t gamma = 0, threshold = 0;
        ScanLink_GetImagePara(&gamma, &threshold);
        return gamma == -1 && threshold == 72 ? 0 : 1;
    }), 0);
    root.set(u"TWAIN", u"DefaultGamma", u"17");
    root.set(u"TWAIN", u"DefaultThreshold", u"99");
    EXPECT_EQ(inChild([] {
        // The open fails with 12, yet the configured 17 and 99 must be in force afterwards, so the
        // settings have to be read before the failure is returned. Exit code 2 marks an unexpected
        // open result, 1 wrong values.
        IScanner* h = nullptr;
        // No scanner class is built yet: the open reads its settings and finds nothing.
        if (ScanLink_Open(nullptr, &h) != 12 || h) return 2;
        int32_t gamma = 0, threshold = 0;
        ScanLink_GetImagePara(&gamma, &threshold);
        return gamma == 17 && threshold == 99 ? 0 : 1;
    }), 0);
}

TEST(Exports, PlatformChoiceTakesLFirstAndOnlyExactTRUE)
{
    // The first row shows that L wins over K and N. In the next two, "true" and "True" are not
    // accepted, so the choice passes on to the platform whose value is exactly "TRUE"; with no
    // value set, no platform is chosen.
    struct Case {
        std::u16string l, k, n;
        bool expectL, expectK, expectN;
    } cases[] = {
        {u"TRUE", u"TRUE", u"TRUE", true, false, false},
        {u"true", u"TRUE", u"", false, true, false},
        {u"", u"True", u"TRUE", false, false, true},
        {u"", u"", u"", false, false, false},
    };
    for (const auto& c : cases) {
        StagedRoot root;
        root.set(u"TWAIN", u"IsPlatformL(model1)", c.l);
        root.set(u"TWAIN", u"IsPlatformK(model1)", c.k);
        root.set(u"TWAIN", u"IsPlatformN(model1)", c.n);
        int code = inChild([&] {
            // Empties the log inherited from the parent, so a line found below was written by this
            // open.
            ps::debug::clear();
            IScanner* h = nullptr;
            ScanLink_Open(nullptr, &h);
            std::string log = ps::debug::contents();
            bool logL = log.find("ScanLink_Open: g_bIsPlatformL = TRUE") != std::string::npos;
            bool logK = log.find("ScanLink_Open: g_bIsPlatformK = TRUE") != std::string::npos;
            // Packs the outcome into the exit code: 1 for L, 2 for K, 4 for N, and 8 if the log
            // disagrees with the L or K switch. The second row must give exactly 2; since no
            // expected value contains 8, a log mismatch fails the test.
            return (g_bIsPlatformL ? 1 : 0) | (g_bIsPlatformK ? 2 : 0) | (g_bIsPlatformN ? 4 : 0) |
                   (logL != g_bIsPlatformL || logK != g_bIsPlatformK ? 8 : 0);
        });
        EXPECT_EQ(code, (c.expectL ? 1 : 0) | (c.expectK ? 2 : 0) | (c.expectN ? 4 : 0))
            << std::string(c.l.begin(), c.l.end()) << "/" << std::string(c.k.begin(), c.k.end());
    }
}

TEST(Exports, SaveImagesInTheRegistryKeepsPageFiles)
{
    // An absent value and "0" leave page files off; a value that is present but empty turns them
    // on just as "1" does.
    struct Case {
        const char16_t* value;  // nullptr: absent
        bool keep;
    } cases[] = {{nullptr, false}, {u"0", false}, {u"1", true}, {u"", true}};
    for (const auto& c : cases) {
        StagedRoot root;
        // The configuration names the registry key, and the value is then looked up under that key
        // in HKEY_LOCAL_MACHINE.
        root.set(u"TWAIN", u"Registry", u"SOFTWARE\\Maker\\Scan");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker\\Scan", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The key exists even in the absent case, which isolates the missing value. The size
        // counts bytes including the terminator: "1" takes (1 + 1) * 2 = 4 and the empty text 2.
        if (c.value)
            RegSetValueExW(key, u"Save Images", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                           static_cast<DWORD>((std::char_traits<char16_t>::length(c.value) + 1) * 2));
        RegCloseKey(key);
        // The result of the open is ignored, because the switch has to be set whether or not a
        // scanner is found.
        EXPECT_EQ(inChild([] {
            IScanner* h = nullptr;
            ScanLink_Open(nullptr, &h);
            return g_bKeepImageFiles ? 1 : 0;
        }), c.keep ? 1 : 0);
    }
}

}  // namespace

namespace {

TEST(Exports, OpenNSetsPlatformNAndReadsItsKeys)
{
    StagedRoot root;
    // These keys carry no model name, unlike the IsPlatform ones.
    root.set(u"TWAIN", u"HasOutputSourceData", u"TRUE");
    root.set(u"TWAIN", u"OutputTmpPath", u"C:\\dump");
    root.set(u"TWAIN", u"IsQuillo", u"TRUE");
    EXPECT_EQ(inChild([] {
        IScanner* h = nullptr;
        // Nothing listens on this loopback address's port 9200: the connection is refused (9).
        if (ScanLink_Open_N("127.0.0.251", &h) != 9 || h) return 2;
        // The connection has failed by now, so this also shows that platform N and its settings
        // stay set after an unsuccessful open.
        return g_bIsPlatformN && g_bOutputSourceData && g_bQuillo && std::u16string(g_strTmpPath) == u"C:\\dump" ? 0 : 1;
    }), 0);
}

}  // namespace
