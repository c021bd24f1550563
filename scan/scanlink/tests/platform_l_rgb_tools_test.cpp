// L_RGB end to end: scanctl drives the library against `fakescanner --platform lrgb` on a usbscan port;
// the requests and the job ticket come from the fake's log (the ticket checked with jq), the pages from
// the files scanctl writes.
#include <gtest/gtest.h>

#include <algorithm>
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
using scanlink::test::eventsOf;
using scanlink::test::pattern;
using scanlink::test::readFile;
using scanlink::test::readPnm;
using scanlink::test::run;
using scanlink::test::whitened;
using scanlink::test::writePnm;

// Every second pixel of every second row: the 200-dpi page at 100 dpi.
Image halved(const Image& source)
{
    // Takes the top-left pixel of each 2 × 2 block without averaging, so output pixel (1,1) is
    // source pixel (2,2). A 240 × 300 page gives 120 × 150, and an odd last column or row is
    // dropped by the integer division.
    Image out{source.width / 2, source.height / 2, source.channels, {}};
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x)
            for (uint32_t c = 0; c < source.channels; ++c)
                out.pixels.push_back(source.pixels[(size_t(2 * y) * source.width + 2 * x) * source.channels + c]);
    return out;
}

// Each test calls startFake(), then scan(), and then reads the results back: requests(),
// messages() and ticket() parse the fake's log again on every call, while page() reads what
// scanctl wrote under "out".
class PlatformLRgbTools : public ::testing::Test {
protected:
    // Runs even when a test ends early on a fatal failure, so a fake left running does not hold on
    // to its files in the test root.
    void TearDown() override { fake.stop(); }

    fs::path host(const char* name) const { return root.host() / name; }

    void startFake(std::vector<std::string> args, const std::string& script = "")
    {
        // The old log has to go first, or requests() would also return those of the fake started
        // before in the same test.
        fs::remove(host("lrgb.log"));
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before the fake starts. An empty script still gives the fake a file to open.
        std::ofstream(host("script.txt")) << script;
        args.insert(args.begin(), {FAKESCANNER_PATH, "--platform", "lrgb", "--usb", "11"});
        args.insert(args.end(), {"--log", host("lrgb.log").string(), "--script", host("script.txt").string()});
        ASSERT_TRUE(fake.start(std::move(args)));
    }

    std::string scan(const std::string& options)
    {
        // Pages of an earlier job are removed so that page() cannot pass on a stale file.
        fs::remove_all(host("out"));
        // The port number must match the `--usb 11` given to the fake. Single quotes keep the
        // shell from eating the backslashes, while `options` goes in unquoted so that the shell
        // splits it into separate arguments.
        std::string command = std::string(SCANCTL_PATH) +
                              " --ini 'TWAIN/IsPlatformL(model1)=TRUE' --ini 'TWAIN/IsPlatformL_RGB(model1)=TRUE' scan "
                              "'\\\\.\\Usbscan11' " +
                              options + " --out " + host("out").string() + " 2>&1";
        return run(command);
    }

    // The requests the fake received: whole messages, a 10-byte header and the payload it announces.
    std::vector<std::string> requests()
    {
        std::vector<std::string> out;
        std::istringstream log(readFile(host("lrgb.log")));
        // Bytes are gathered across log lines, because message limits need not fall on line
        // limits. What is left at the end without its full payload is not returned.
        std::string pending;
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("H2D ", 0) != 0) continue;
            std::string hex = line.substr(line.rfind(' ') + 1);
            for (size_t i = 0; i + 1 < hex.size(); i += 2) pending.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            // The size test comes first, as the payload length at offset 4 can be read only once
            // the header is in. A length of 5 makes the loop wait for 15 bytes.
            while (pending.size() >= 10 && pending.size() >= 10u + ps::le32(reinterpret_cast<const uint8_t*>(&pending[4]))) {
                size_t size = 10u + ps::le32(reinterpret_cast<const uint8_t*>(&pending[4]));
                out.push_back(pending.substr(0, size));
                pending.erase(0, size);
            }
        }
        return out;
    }
    std::vector<int> messages()
    {
        std::vector<int> out;
        for (const auto& r : requests()) out.push_back(ps::le16(reinterpret_cast<const uint8_t*>(&r[2])));
        return out;
    }
    std::string ticket()
    {
        // The first request with anything after its 10-byte header is taken as the ticket; without
        // one the result is an empty string.
        for (const auto& r : requests())
            if (r.size() > 10) return r.substr(10);
        return {};
    }
    Image page(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.pnm", n);
        return readPnm(readFile(root.host() / "out" / name));
    }

    ps::fs::ScopedTestRoot root;
    ps::fs::ReadyProgram fake;
};

TEST_F(PlatformLRgbTools, AGreyA4FlatbedJobAndItsTicket)
{
    // The A4 page at 300 dpi: 2481 × 3508 for the window 0,0,9925,14035.
    Image a4 = pattern(2481, 3508, 1, 1);
    // Window units are 1/1200 inch: 9925 × 300 / 1200 = 2481.25 and 14035 × 300 / 1200 = 3508.75,
    // both cut down to whole pixels.
    writePnm(host("a4.pgm"), a4);
    startFake({"--page", host("a4.pgm").string()});
    std::string out = scan("--res 300 --mode 1 --window 0,0,9925,14035 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find("page 1 2481 3508 "), std::string::npos) << out;
    EXPECT_EQ(eventsOf(out), "2,3,6,9,") << out;
    fake.stop();
    EXPECT_EQ(messages(), (std::vector<int>{3, 4, 1}));
    for (const auto& r : requests()) {
        EXPECT_EQ(r.substr(0, 2), "\x1b\x4e");
        // The explicit length 2 is needed because the second byte is zero and would otherwise end
        // the string.
        EXPECT_EQ(r.substr(8, 2), std::string("\x80\0", 2));
    }
    std::ofstream(host("ticket.json")) << ticket();
    // With -e, jq's exit code follows the filter's result, so "accepted" is echoed only if every
    // condition holds. A flatbed ticket must not carry ScanDuplex at all.
    EXPECT_EQ(run("jq -e '.imageComposition==\"GRAY8BIT\" and .resolution.value.xres==300 and .scanSource==7 and "
                  ".mediaSize==\"A4\" and (has(\"ScanDuplex\")|not)' " +
                  host("ticket.json").string() + " >/dev/null && echo accepted"),
              "accepted\n")
        << ticket();
    // 1.5 mm left and 2 mm top at 300 dpi are whitened.
    EXPECT_EQ(page(1), whitened(a4, 17, 23, 0, 0));
}

TEST_F(PlatformLRgbTools, FeederPagesAt100DpiAndAbove600)
{
    // At 200 dpi the window 1440 × 1800 is 240 × 300 pixels. The two seeds differ so that swapped
    // or repeated pages would show.
    Image p = pattern(240, 300, 3, 2), q = pattern(240, 300, 3, 3);
    writePnm(host("p.ppm"), p);
    writePnm(host("q.ppm"), q);
    startFake({"--page", host("p.ppm").string(), "--page", host("q.ppm").string()});
    // 100 dpi from the feeder: scanned at 200 and resampled; "NEWFILE" splits the pages.
    std::string out = scan("--res 100 --mode 2 --window 0,0,1440,1800 --source 1");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_EQ(eventsOf(out), "2,3,6,3,6,9,") << out;
    // The ticket is compared as text here, so spacing counts; the closing comma keeps a longer
    // number such as 2000 from matching.
    EXPECT_NE(ticket().find("\"xres\": 200,"), std::string::npos) << ticket();
    EXPECT_NE(ticket().find("\"ScanDuplex\": \"simplex\","), std::string::npos) << ticket();
    // The feeder's margins at 100 dpi: 5 pixels left and right, 9 rows at the top, 5 at the bottom.
    EXPECT_EQ(page(1), whitened(halved(p), 5, 9, 5, 5));
    EXPECT_EQ(page(2), whitened(halved(q), 5, 9, 5, 5));
    fake.stop();

    // 700 dpi is asked for and reported at 600.
    startFake({"--page", host("p.ppm").string()});
    // At 600 dpi the window 400 × 600 is 200 × 300 pixels, the size expected below; 700 dpi would
    // give 233 × 350.
    out = scan("--res 700 --mode 1 --window 0,0,400,600 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find("page 1 200 300 "), std::string::npos) << out;
    fake.stop();
    EXPECT_NE(ticket().find("\"xres\": 600,"), std::string::npos) << ticket();
}

TEST_F(PlatformLRgbTools, FailuresEachAJob)
{
    Image p = pattern(100, 100, 1, 4);
    writePnm(host("p.pgm"), p);
    struct Case {
        const char* what;
        std::string script, options;
        int status;
        std::string events;
        std::vector<int> messages;
    } cases[] = {
        {"no paper in the feeder", "status adfPaperLoaded false\n", "--source 1", 7, "9,", {3, 4}},
        {"cancelled at the panel", "cancel 1\n", "--source 0", 2, "2,3,9,", {3, 4, 1, 4}},
        {"an abort right after the start", "", "--source 0 --abort-after 0", 2, "9,", {}},
    };
    // Every case gets a fresh fake and log. An empty feeder ends the job before message 1, a
    // cancel at the panel leaves page 1 without its event 6, and the early abort sends no request
    // at all.
    for (const auto& c : cases) {
        startFake({"--page", host("p.pgm").string()}, c.script);
        std::string out = scan("--res 100 --mode 1 --window 0,0,600,600 " + c.options);
        EXPECT_NE(out.find("status=" + std::to_string(c.status)), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(eventsOf(out), c.events) << c.what << "\n" << out;
        fake.stop();
        EXPECT_EQ(messages(), c.messages) << c.what;
    }
}

}  // namespace
