// Platform L end to end: scanctl drives the library against `fakescanner --platform l` on a usbscan
// port; the wire bytes come from the fake's log, the pages from the files scanctl writes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fs/test_child.h"
#include "fs/test_root.h"
#include "scanlink/platform_l_wire.h"
#include "tools_test_support.h"

// Runs the command-line program against a fake device process and checks both ends of the
// exchange. A test writes its source pages under a temporary root, starts the fake with a script
// of faults, runs a scan through the shell, then compares the printed status and events, the page
// files, and the host's messages rebuilt from the fake's log. Log, script and output folder have
// fixed names under that root, so a test with several jobs removes the log between them.
extern char** environ;

namespace fs = std::filesystem;
namespace wire = scanlink::wire_l;

namespace {

using scanlink::test::Image;
using scanlink::test::cut;
using scanlink::test::eventsOf;
using scanlink::test::pattern;
using scanlink::test::readFile;
using scanlink::test::readPnm;
using scanlink::test::run;
using scanlink::test::writePnm;

class PlatformLTools : public ::testing::Test {
protected:
    void TearDown() override { stopFake(); }

    fs::path host(const char* name) const { return root.host() / name; }

    void startFake(std::vector<std::string> args, const std::string& script = "")
    {
        // The script file is rewritten on each start, even when empty, so a fault scripted for one
        // job can't carry over into the next.
        std::ofstream(host("script.txt")) << script;
        args.insert(args.begin(), {FAKESCANNER_PATH, "--platform", "l", "--usb", "6"});
        args.insert(args.end(), {"--log", host("l.log").string(), "--script", host("script.txt").string()});
        // A failed ASSERT leaves only this helper; the calling test runs on and fails at its later
        // checks.
        ASSERT_TRUE(fake.start(std::move(args)));
    }
    void stopFake() { fake.stop(); }

    std::string scan(const std::string& options)
    {
        // The single quotes keep the shell away from the parentheses and backslashes, so the port
        // arrives as \\.\Usbscan6, whose 6 matches the fake's --usb 6. The options go in unquoted
        // because the shell has to split them into words.
        std::string command = std::string(SCANCTL_PATH) + " --ini 'TWAIN/IsPlatformL(model1)=TRUE' scan '\\\\.\\Usbscan6' " +
                              options + " --out " + host("out").string() + " 2>&1";
        return run(command);
    }

    // The requests the fake received, as whole messages (a header and the payload it announces).
    std::vector<std::vector<uint8_t>> requests()
    {
        std::vector<std::vector<uint8_t>> out;
        std::istringstream log(readFile(host("l.log")));
        // Bytes carry over from one log line to the next, because a message needn't begin or end
        // where a transfer does.
        std::vector<uint8_t> pending;
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("H2D ", 0) != 0) continue;
            std::string hex = line.substr(line.rfind(' ') + 1);
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                pending.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            // The payload length is the little-endian word at offset 4: 02 00 there makes a
            // message of 8 + 2 = 10 bytes. The loop can take several messages out of one line; an
            // incomplete tail stays pending and is left out of the result.
            while (pending.size() >= 8 && pending.size() >= 8u + ps::le16(&pending[4])) {
                size_t size = 8u + ps::le16(&pending[4]);
                out.emplace_back(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(size));
                pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(size));
            }
        }
        return out;
    }
    std::vector<int> messages()
    {
        std::vector<int> out;
        for (const auto& r : requests()) out.push_back(ps::le16(&r[2]));
        return out;
    }
    Image page(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.pnm", n);
        return readPnm(readFile(root.host() / "out" / name));
    }
    // The log's lines from the device, as hex.
    size_t deviceSent(const std::string& hex)
    {
        std::istringstream log(readFile(host("l.log")));
        size_t n = 0;
        // The whole line has to match, so a transfer that merely contains these bytes isn't
        // counted.
        for (std::string line; std::getline(log, line);) n += line == "D2H 81 " + hex;
        return n;
    }

    ps::fs::ScopedTestRoot root;
    ps::fs::ReadyProgram fake;
};

TEST_F(PlatformLTools, AColourFlatbedJobOnTheWire)
{
    Image big = pattern(1000, 1100, 3, 1);
    writePnm(host("big.ppm"), big);
    startFake({"--page", host("big.ppm").string(), "--chunk", "16384"});
    // Window coordinates are in 1/1200 inch. At 300 dpi they are divided by 4, so the window runs
    // from (300, 300) to (900, 1050) and the page is 600 × 750.
    std::string out = scan("--res 300 --mode 2 --window 1200,1200,3600,4200 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find("page 1 600 750 "), std::string::npos) << out;
    EXPECT_EQ(eventsOf(out), "2,3,6,9,") << out;
    stopFake();
    EXPECT_EQ(messages(), (std::vector<int>{6, 4, 5, 1, 6}));
    for (const auto& r : requests()) {
        EXPECT_EQ(ps::le16(&r[0]), 0x531B);
        EXPECT_EQ(ps::le16(&r[6]), 0x80);
    }
    // The release after the device's job end.
    EXPECT_EQ(deviceSent("1b53020002000000" "0100"), 1u);
    auto all = requests();
    // The size checks are ASSERTs because the lines below index into messages 5 and 1, the third
    // and fourth requests.
    ASSERT_EQ(all.size(), 5u);
    ASSERT_EQ(all[3].size(), 44u);
    EXPECT_EQ(std::vector<uint8_t>(all[2].begin() + 8, all[2].end()), std::vector<uint8_t>(all[3].begin() + 8, all[3].end()))
        << "the same block for messages 5 and 1";
    // The job block starts after the 8-byte header and is 44 - 8 = 36 bytes long.
    const uint8_t* job = &all[3][8];
    EXPECT_EQ(job[0], 3);
    EXPECT_EQ(job[3], 3);
    // The device is asked for everything from the origin to the window's far corner, 900 × 1050,
    // and not for the 600 × 750 window itself; the rest is cut off on the host.
    EXPECT_EQ(ps::le32(job + 4), 900u);
    EXPECT_EQ(ps::le32(job + 8), 1050u);
    EXPECT_EQ(ps::le16(job + 20), 300);
    EXPECT_EQ(ps::le16(job + 22), 300);
    EXPECT_EQ(job[24], 1);
    EXPECT_EQ(job[25], 0);
    EXPECT_EQ(job[32], 0x80);
    EXPECT_EQ(job[33], 1);
    EXPECT_EQ(job[35], 1);
    // The window from the bottom right of the 900 × 1050 device page.
    EXPECT_EQ(page(1), cut(big, 300, 300, 600, 750));
}

TEST_F(PlatformLTools, FeederJobsTwoSidedAndAboveTheDevicesResolution)
{
    Image p = pattern(400, 500, 1, 2), q = pattern(400, 500, 1, 3);
    writePnm(host("p.pgm"), p);
    writePnm(host("q.pgm"), q);
    startFake({"--page", host("p.pgm").string(), "--page", host("q.pgm").string(), "--chunk", "1000"});
    // Two-sided at 100 dpi, 300 × 400 from the origin: the back page comes back upright.
    std::string out = scan("--res 100 --mode 1 --window 0,0,3600,4800 --source 3");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    // The pair 3, 6 comes once per page, so two sides give it twice between the opening 2 and the
    // closing 9.
    EXPECT_EQ(eventsOf(out), "2,3,6,3,6,9,") << out;
    EXPECT_EQ(page(1), cut(p, 0, 0, 300, 400));
    EXPECT_EQ(page(2), cut(q, 0, 0, 300, 400));
    // This byte was 0 in the flatbed job above; two-sided scanning makes it 2.
    EXPECT_EQ(requests()[3][8 + 25], 2);
    stopFake();

    // 600 dpi is scanned and reported at 400.
    fs::remove(host("l.log"));
    // With the old log gone, index 3 below counts from this job's first request.
    startFake({"--page", host("p.pgm").string()});
    out = scan("--res 600 --mode 1 --window 0,0,1200,900 --source 0");
    // The size follows the lowered resolution: 1200 × 400 / 1200 = 400 and 900 × 400 / 1200 = 300.
    // At 600 dpi it would have been 600 × 450.
    EXPECT_NE(out.find("page 1 400 300 "), std::string::npos) << out;
    EXPECT_EQ(page(1), cut(p, 0, 0, 400, 300));
    stopFake();
    EXPECT_EQ(ps::le16(&requests()[3][8 + 20]), 400);
}

TEST_F(PlatformLTools, FailuresEachAJob)
{
    Image p = pattern(200, 200, 1, 4);
    writePnm(host("p.pgm"), p);
    struct Case {
        const char* what;
        std::string script, options;
        int status;
        std::string events;
        // Tells whether message 1, the one that starts the scan, is expected in the log.
        bool startSent;
    } cases[] = {
        {"a reply to the wrong message", "wrong-reply 4 5\n", "--source 0", 4, "9,", false},
        {"no paper in the feeder", "status 4 0x0180\n", "--source 1", 7, "9,", false},
        {"cover open on the flatbed", "status 4 0x0480\n", "--source 0", 8, "9,", false},
        {"an abort right after the start", "", "--source 0 --abort-after 0", 2, "9,", false},
        {"a jam on the first page", "jam 1\n", "--source 1", 6, "2,3,9,", true},
    };
    // Each case gets a fresh fake and a fresh log, so the message count below covers one job only.
    // The first four end before the start message and report just event 9; the jam comes after it,
    // so event 3 appears without its 6.
    for (const auto& c : cases) {
        fs::remove(host("l.log"));
        startFake({"--page", host("p.pgm").string()}, c.script);
        std::string out = scan("--res 100 --mode 1 --window 0,0,1200,1200 " + c.options);
        EXPECT_NE(out.find("status=" + std::to_string(c.status)), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(eventsOf(out), c.events) << c.what << "\n" << out;
        stopFake();
        auto sent = messages();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 1) == 1, c.startSent) << c.what;
    }
}

}  // namespace
