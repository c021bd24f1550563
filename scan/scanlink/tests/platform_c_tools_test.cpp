// Platform C end to end: scanctl drives the library against `fakescanner --platform c` over TCP on
// loopback and as a usbscan port; the wire bytes come from the fake's log, the pages from the files
// scanctl writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/endian.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "tools_test_support.h"

namespace fs = std::filesystem;

namespace {

using scanlink::test::Image;
using scanlink::test::cut;
using scanlink::test::ownLoopback;
using scanlink::test::pattern;
using scanlink::test::readFile;
using scanlink::test::readPnm;
using scanlink::test::run;
using scanlink::test::writePnm;

// Each test starts the fake with startFake(), runs a scanctl job with scan(), stops the fake, then
// reads its log through commands(). usb_ carries the transport chosen at the start over to scan(),
// so one test body can check that TCP and USB put the same bytes on the wire.
class PlatformCTools : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so the fake does not outlive a test that returned early.
    void TearDown() override { fake.stop(); }

    fs::path host(const char* name) const { return root.host() / name; }

    // usb: the fake on usbscan port 7, else on port 23010 of this process's own loopback address.
    void startFake(bool usb, std::vector<std::string> args, const std::string& script = "")
    {
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before the fake starts. An empty script still replaces the one of the previous
        // case.
        std::ofstream(host("script.txt")) << script;
        args.insert(args.begin(), {FAKESCANNER_PATH, "--platform", "c"});
        if (usb) args.insert(args.end(), {"--usb", "7"});
        else args.insert(args.end(), {"--tcp", host_});
        args.insert(args.end(), {"--log", host("c.log").string(), "--script", host("script.txt").string()});
        // A test may start the fake more than once; without this a run could be judged by the log
        // of the one before.
        fs::remove(host("c.log"));
        usb_ = usb;
        // A fatal failure here ends only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(fake.start(std::move(args)));
    }

    std::string scan(const std::string& options)
    {
        // The single quotes keep the shell from eating the backslashes of the port name.
        std::string name = usb_ ? "'\\\\.\\Usbscan7'" : host_;
        return run(std::string(SCANCTL_PATH) + " scan " + name + " --open c " + options + " --out " +
                   host("out").string() + " 2>&1");
    }

    // Everything the host wrote, in order.
    std::vector<uint8_t> hostBytes()
    {
        std::vector<uint8_t> out;
        std::istringstream log(readFile(host("c.log")));
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("H2D ", 0) != 0) continue;
            std::string hex = line.substr(line.rfind(' ') + 1);
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        return out;
    }
    // The commands in what the host wrote, the scan-info blocks taken out.
    std::string commands(std::vector<std::vector<uint8_t>>* infos = nullptr)
    {
        std::vector<uint8_t> all = hostBytes();
        std::string out;
        // Works on the joined bytes, so how the host split its writes does not matter. A tail
        // shorter than four bytes is ignored.
        for (size_t at = 0; at + 4 <= all.size();) {
            char id[16];
            std::snprintf(id, sizeof id, "%02x%02x%02x%02x,", all[at], all[at + 1], all[at + 2], all[at + 3]);
            out += id;
            at += 4;
            // at has already moved past the command, hence at - 4. With a 0x21 command at offset
            // 4, its block takes bytes 8 to 167 and the next command is read at 168. The min()
            // keeps a block cut short by the end of the log within the vector.
            if (all[at - 4] == 0x21) {
                if (infos) infos->emplace_back(all.begin() + static_cast<ptrdiff_t>(at),
                                               all.begin() + static_cast<ptrdiff_t>(std::min(at + 160, all.size())));
                at += 160;
            }
        }
        return out;
    }
    Image page(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.pnm", n);
        return readPnm(readFile(root.host() / "out" / name));
    }

    // Declared before the fake and so destroyed after it: the directory is still there while the
    // fake is shut down.
    ps::fs::ScopedTestRoot root;
    ps::fs::ReadyProgram fake;
    bool usb_ = false;
    const std::string host_ = ownLoopback();
};

TEST_F(PlatformCTools, AColourJobOnTheWireOverTcpAndUsb)
{
    Image big = pattern(700, 800, 3, 1);
    writePnm(host("big.ppm"), big);
    for (bool usb : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(startFake(usb, {"--page", host("big.ppm").string()}));
        // Window edges are in 1/1200 inch: (3000 - 600) * 300 / 1200 = 600 pixels across and (3600
        // - 600) * 300 / 1200 = 750 down.
        std::string out = scan("--res 300 --mode 2 --window 600,600,3000,3600 --source 0");
        EXPECT_NE(out.find("status=0"), std::string::npos) << out;
        EXPECT_NE(out.find("page 1 600 750 "), std::string::npos) << out;
        fake.stop();
        std::vector<std::vector<uint8_t>> infos;
        EXPECT_EQ(commands(&infos), "20000000,21000000,30000000,") << (usb ? "usb" : "tcp");
        ASSERT_EQ(infos.size(), 1u);
        std::vector<uint8_t> expected(160, 0);
        // Pairs of offset and value, stored little-endian; a byte not covered by them has to be
        // zero. Negative values pass through uint32_t, so -127 is 81 ff ff ff on the wire.
        const int32_t fields[][2] = {{20, 8500}, {24, 11690}, {28, -127}, {32, 127}, {36, 1}, {40, -127}, {44, 127},
                                     {48, 1}, {56, 7}, {60, 5100}, {64, -945}, {68, 1000}, {72, 4}, {76, 24},
                                     {88, 300}, {92, 300}, {96, 152}, {100, 150}, {104, 608}, {108, 768},
                                     {140, 1}, {148, 1}};
        for (const auto& f : fields) ps::put_le32(&expected[size_t(f[0])], static_cast<uint32_t>(f[1]));
        EXPECT_EQ(infos[0], expected);
        // The device sends B, G, R lines of 608 pixels; the caller gets R, G, B cut to 600.
        EXPECT_EQ(page(1), cut(big, 0, 0, 600, 750)) << (usb ? "usb" : "tcp");
    }
}

TEST_F(PlatformCTools, StatusesOfTheDevice)
{
    Image p = pattern(300, 300, 1, 2);
    writePnm(host("p.pgm"), p);
    // The command list shows how each job unwinds: a refused lock is followed by nothing, a
    // refused next page by 30000000 alone, an oversized block by 22000000 first. The 7 scripted
    // for the next page surfaces as 263, which is 256 + 7, while the lock's 2 becomes 3.
    struct Case {
        const char* what;
        std::string script, options;
        std::string status;
        std::string commands;
    } cases[] = {
        {"the lock refused as busy", "error 0x20 2\n", "--source 0", "status=3", "20000000,"},
        {"the next page refused", "error 0x12 7\n", "--source 4 --push", "status=263",
         "20000000,21000000,12000000,30000000,"},
        {"a data block over 5 MiB", "oversize\n", "--source 0", "status=9", "20000000,21000000,22000000,30000000,"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(
            startFake(false, {"--page", host("p.pgm").string(), "--page", host("p.pgm").string()}, c.script));
        std::string out = scan("--res 100 --mode 1 --window 0,0,1200,1200 " + c.options);
        // The newline ends the number, so status=3 cannot match a longer one such as status=30.
        EXPECT_NE(out.find(c.status + "\n"), std::string::npos) << c.what << "\n" << out;
        fake.stop();
        EXPECT_EQ(commands(), c.commands) << c.what;
    }
}

TEST_F(PlatformCTools, ASecondSheetInNextPageMode)
{
    Image p = pattern(300, 300, 1, 3), q = pattern(300, 300, 1, 4);
    writePnm(host("p.pgm"), p);
    writePnm(host("q.pgm"), q);
    ASSERT_NO_FATAL_FAILURE(
        startFake(false, {"--page", host("p.pgm").string(), "--page", host("q.pgm").string()}, "nextpage 1 0\n"));
    std::string out = scan("--res 100 --mode 1 --window 120,120,1080,1080 --source 4 --push");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find("page 2 80 80 "), std::string::npos) << out;
    EXPECT_NE(out.find("adf=2\n"), std::string::npos) << out;
    fake.stop();
    // The window starts 12 pixels in: the device sends from there; the edge strips lie outside it.
    Image expectedP{80, 80, 1, {}}, expectedQ{80, 80, 1, {}};
    for (uint32_t r = 0; r < 80; ++r)
        for (uint32_t k = 0; k < 80; ++k) {
            // The source is 300 pixels wide with one channel, so row 1, column 0 is at index 300.
            // Its top left 80 by 80 pixels are what the page must hold.
            expectedP.pixels.push_back(p.pixels[size_t(r) * 300 + k]);
            expectedQ.pixels.push_back(q.pixels[size_t(r) * 300 + k]);
        }
    EXPECT_EQ(page(1), expectedP);
    EXPECT_EQ(page(2), expectedQ);
    // The second page gets a scan-info block of its own. Of the three next-page commands, two come
    // before that block and one after it.
    EXPECT_EQ(commands(), "20000000,21000000,12000000,12000000,21000000,12000000,30000000,");
}

TEST_F(PlatformCTools, ACancelDuringAPageIsSentOnce)
{
    // Six data blocks of about 1 MiB: the cancel goes out while the device still sends.
    Image big = pattern(1200, 1500, 3, 5);
    writePnm(host("big.ppm"), big);
    ASSERT_NO_FATAL_FAILURE(startFake(false, {"--page", host("big.ppm").string()}));
    std::string out = scan("--res 300 --mode 2 --window 0,0,4800,6000 --source 0 --cancel-after 1");
    EXPECT_NE(out.find("status=2"), std::string::npos) << out;
    fake.stop();
    std::string sent = commands();
    EXPECT_EQ(sent.rfind("20000000,21000000,", 0), 0u) << sent;
    size_t cancels = 0;
    // An entry is eight digits and a comma, so adding 9 steps over the one just found.
    for (size_t at = 0; (at = sent.find("22000000,", at)) != std::string::npos; at += 9) ++cancels;
    EXPECT_EQ(cancels, 1u) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 9), "30000000,");
}

}  // namespace
