// Platform N's job: the job settings SetScanParameter builds, and whole jobs against scripted replies on
// the virtual clock (waits that run out, a silent lock, a reader asking too much, damaged headers, the
// early release at 1200 dpi and the network page processed beside the next read).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/debug.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "platform_n_support.h"
#include "switches.h"

namespace {

using scanlink::test::BandN;
using scanlink::test::imageReplyN;
using scanlink::test::MemoryScanner;
using scanlink::test::replyN;
namespace wire = scanlink::wire_n;

TEST(PlatformNJob, SetScanParameterBuildsTheJobSettings)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char* what;
        int32_t res, mode, x0, y0, x1, y1, src;
        int top, left, bottom, right, bits, reso, scantype, source, duplex;
        int32_t sleep;
    } cases[] = {
        {"300 dpi colour feeder", 300, 2, 0, 0, 2400, 3000, 2, 0, 0, 750, 608, 24, 3, 2, 2, 0, 0},
        {"75 dpi", 75, 1, 0, 0, 2400, 3000, 1, 0, 0, 187, 160, 8, 0, 1, 1, 0, 0},
        {"150 dpi", 150, 1, 0, 0, 2400, 3000, 1, 0, 0, 375, 320, 8, 1, 1, 1, 0, 0},
        {"200 dpi", 200, 0, 0, 0, 2400, 3000, 1, 0, 0, 500, 416, 8, 2, 1, 1, 0, 0},
        {"600 dpi", 600, 1, 0, 0, 2400, 3000, 1, 0, 0, 1500, 1216, 8, 4, 1, 1, 0, 120},
        {"1200 dpi", 1200, 1, 0, 0, 2400, 3000, 1, 0, 0, 3000, 2400, 8, 5, 1, 1, 0, 120},
        {"unlisted 250 dpi", 250, 1, 0, 0, 2400, 3000, 1, 0, 0, 625, 512, 8, 3, 1, 1, 0, 0},
        {"feeder window from the origin", 300, 2, 1200, 1200, 3600, 4200, 2, 0, 0, 750, 608, 24, 3, 2, 2, 0, 0},
        {"flatbed keeps the window", 300, 2, 1200, 1200, 3600, 4200, 1, 300, 300, 1050, 928, 24, 3, 2, 1, 0, 0},
        {"short window sent 96 rows", 300, 1, 0, 0, 2400, 200, 1, 0, 0, 96, 608, 8, 3, 1, 1, 0, 0},
        {"preview on the flatbed", 300, 3, 0, 0, 2400, 3000, 2, 0, 0, 750, 608, 24, 3, 2, 1, 0, 0},
        {"manual duplex", 300, 1, 0, 0, 2400, 3000, 3, 0, 0, 750, 608, 8, 3, 1, 3, 1, 0},
        {"1200 dpi long page", 1200, 1, 0, 0, 2400, 14032, 1, 0, 0, 14032, 2400, 8, 5, 1, 1, 0, 180},
        {"600 dpi at the minimum", 600, 1, 0, 0, 2400, 28064, 1, 0, 0, 14032, 1216, 8, 4, 1, 1, 0, 120},
        {"source 8 scans the flatbed", 300, 1, 0, 0, 2400, 3000, 8, 0, 0, 750, 608, 8, 3, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        CTScanner_N scanner;
        scanner.SetScanParameter(c.res, c.res, c.mode, c.x0, c.y0, c.x1, c.y1, 0, c.src);
        const JobSetting_N& job = scanner.m_ScanParameter;
        EXPECT_EQ(job.field16(wire::kJobTop), c.top) << c.what;
        EXPECT_EQ(job.field16(wire::kJobLeft), c.left) << c.what;
        EXPECT_EQ(job.field16(wire::kJobBottom), c.bottom) << c.what;
        EXPECT_EQ(job.field16(wire::kJobRight), c.right) << c.what;
        EXPECT_EQ(job.byte(wire::kJobBits), c.bits) << c.what;
        EXPECT_EQ(job.byte(wire::kJobReso), c.reso) << c.what;
        EXPECT_EQ(job.byte(wire::kJobScanType), c.scantype) << c.what;
        EXPECT_EQ(job.byte(wire::kJobSource), c.source) << c.what;
        EXPECT_EQ(job.byte(wire::kJobManualDuplex), c.duplex) << c.what;
        EXPECT_EQ(scanner.m_sleepTime, c.sleep) << c.what;
    }
}

TEST(PlatformNJob, EdgeMarginsFollowTheSourceAndTheWindow)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char* what;
        int32_t res, x0, y0, src;
        bool lumo;
        SharpMargins margins;  // left, right, top, bottom
    } cases[] = {
        {"feeder at 300 dpi", 300, 0, 0, 2, false, {17, 17, 29, 17}},
        {"flatbed at 300 dpi", 300, 0, 0, 1, false, {17, 0, 23, 0}},
        {"flatbed window away from the edge", 300, 48, 48, 1, false, {5, 0, 11, 0}},
        {"window past the margins", 300, 1200, 1200, 1, false, {0, 0, 0, 0}},
        {"Lumo A3", 600, 1200, 1200, 1, true, {35, 35, 35, 35}},
    };
    for (const auto& c : cases) {
        g_bIsLumoA3 = c.lumo;
        CTScanner_N scanner;
        scanner.SetScanParameter(c.res, c.res, 2, c.x0, c.y0, c.x0 + 2400, c.y0 + 2400, 0, c.src);
        EXPECT_EQ(scanner.m_sharpLen.left, c.margins.left) << c.what;
        EXPECT_EQ(scanner.m_sharpLen.right, c.margins.right) << c.what;
        EXPECT_EQ(scanner.m_sharpLen.top, c.margins.top) << c.what;
        EXPECT_EQ(scanner.m_sharpLen.bottom, c.margins.bottom) << c.what;
    }
    g_bIsLumoA3 = false;
}

}  // namespace
