// Platform N end to end: scanctl drives the library against `fakescanner --platform n` over a
// usbscan port and over loopback TCP; the wire bytes come from the fake's log, the pages from the
// files scanctl writes, checked against the source pages and against djpeg and bmptopnm.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fs/test_child.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "scanlink/platform_n_wire.h"
#include "tools_test_support.h"

// Runs the command-line scanner tool against a fake device process and compares what crossed the
// wire and what was written to disk with known source pages. A test makes pattern pages, starts
// the fake with a script of faults or waits, runs one scan and stops the fake. It then reads three
// results: the tool's text output, the pages in the `out` folder and the fake's log, from which
// whole requests are rebuilt. The files live under a test root, so the fake is stopped before its
// log is examined. The last test uses no scan and checks only the fake's exit code for bad
// arguments.
extern char** environ;

namespace fs = std::filesystem;
namespace wire = scanlink::wire_n;

namespace {

using scanlink::test::Image;
using scanlink::test::pattern;
using scanlink::test::readFile;
using scanlink::test::readPnm;
using scanlink::test::run;
using scanlink::test::writePnm;

// The source cut or padded (white) to w × h, with the edge margins whitened.
Image expected(const Image& source, uint32_t w, uint32_t h, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom)
{
    // Starts as white, so the pixels skipped below, in a margin or outside the source, need no
    // write of their own.
    Image out{w, h, source.channels, std::vector<uint8_t>(size_t(w) * h * source.channels, 0xFF)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The additions on the right and bottom avoid unsigned underflow when a margin exceeds
            // the size. With w 600 and margins 17 and 17, columns 0–16 and 583–599 stay white;
            // with h 750, top 29 and bottom 17, rows 0–28 and 733–749 do.
            bool margin = x < left || x + right >= w || y < top || y + bottom >= h;
            if (margin || x >= source.width || y >= source.height) continue;
            for (uint32_t c = 0; c < source.channels; ++c)
                out.pixels[(size_t(y) * w + x) * source.channels + c] =
                    source.pixels[(size_t(y) * source.width + x) * source.channels + c];
        }
    return out;
}

// Gives each test its own root folder and at most one running fake. A test that scans several
// times must stop the fake before it starts the next one, because the runs share the script and
// log paths and often the port.
class PlatformNTools : public ::testing::Test {
protected:
    // Also covers a test that an ASSERT ended early. After a normal test this is a second stop, so
    // stopping a stopped fake has to stay harmless.
    void TearDown() override { stopFake(); }

    fs::path host(const char* name) const { return root.host() / name; }

    // The ASSERT inside ends only this helper, not the calling test; a caller that must not go on
    // without a fake wraps the call in ASSERT_NO_FATAL_FAILURE.
    void startFake(std::vector<std::string> args, const std::string& script = "")
    {
        // Written even when the script is empty, which truncates the rules left by an earlier
        // start in the same test. The temporary stream closes at the end of the statement, so the
        // text is on disk before the fake starts.
        std::ofstream(host("script.txt")) << script;
        args.insert(args.begin(), {FAKESCANNER_PATH, "--platform", "n"});
        args.insert(args.end(), {"--log", host("n.log").string(), "--script", host("script.txt").string()});
        ASSERT_TRUE(fake.start(std::move(args)));
    }
    void stopFake() { fake.stop(); }

    // scanctl with the model's configuration; its output.
    std::string scan(const std::string& name, const std::string& options, const std::string& settings = "")
    {
        // The ids are decimal here: 61664 is 0xF0E0 and 3585 is 0x0E01, the pair the first USB
        // test gives the fake. The single quotes keep the shell from eating the backslashes of a
        // port name, and 2>&1 puts error text into the string the tests search.
        return run(std::string(SCANCTL_PATH) + " --ini 'TWAIN/IsPlatformN(model1)=TRUE' --ini LLD/vid=61664 " +
                   "--ini 'LLD/pid1(model1)=3585' " + settings + " scan '" + name + "' " + options + " --out " +
                   host("out").string() + " 2>&1");
    }

    // The requests the fake received, in order, as whole messages.
    std::vector<std::vector<uint8_t>> requests()
    {
        // Rebuilds messages from a byte stream, since a log line need not match a message: one may
        // be split over several lines or share a line with another.
        std::vector<std::vector<uint8_t>> out;
        std::istringstream log(readFile(host("n.log")));
        std::vector<uint8_t> pending;
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("H2D ", 0) != 0) continue;
            // The hex digits are the last field of the line, so whatever stands between the
            // direction and the data is skipped.
            std::string hex = line.substr(line.rfind(' ') + 1);
            for (size_t i = 0; i + 1 < hex.size(); i += 2) pending.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            // A message is a 12-byte header plus the payload length held at offset 8. The size
            // test comes first so that the length is read only once its four bytes are there. A
            // job request with length 128 is cut off at 140 bytes.
            while (pending.size() >= 12 && pending.size() >= 12 + ps::le32(&pending[8])) {
                size_t size = 12 + ps::le32(&pending[8]);
                out.emplace_back(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(size));
                pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(size));
            }
        }
        // Bytes of a message still incomplete at the end of the log are left out of the result.
        return out;
    }
    // The opcode is the 16-bit little-endian word at offset 6, after the four magic bytes and
    // another 16-bit word.
    std::vector<int> opcodes()
    {
        std::vector<int> out;
        for (const auto& r : requests()) out.push_back(ps::le16(&r[6]));
        return out;
    }

    Image page(int n) const
    {
        // Numbers are padded to three digits, so page 1 is read from page-001.pnm.
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.pnm", n);
        return readPnm(readFile(root.host() / "out" / name));
    }

    // Declared before the fake: members are destroyed in reverse order, so the process object goes
    // before the folder it works in.
    ps::fs::ScopedTestRoot root;
    ps::fs::ReadyProgram fake;
};

// The events in order, data events (5) left out.
std::string events(const std::string& output)
{
    // Keeps just the number after "event ", each followed by a comma: "event 11 0" adds "11,". The
    // space in "event 5 " matters, as without it events 50 to 59 would be dropped too.
    std::string out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("event ", 0) == 0 && line.rfind("event 5 ", 0) != 0) out += line.substr(6, line.find(' ', 6) - 6) + ",";
    return out;
}

// Follows one three-page job from the request bytes to the finished files.
TEST_F(PlatformNTools, AUsbFeederJobOnTheWire)
{
    // One source is larger than the 600 × 750 page and one smaller, so both cutting and padding
    // are exercised. The different seeds make a swapped page visible.
    Image p = pattern(640, 800, 3, 1), q = pattern(560, 700, 3, 2);
    writePnm(host("p.ppm"), p);
    writePnm(host("q.ppm"), q);
    startFake({"--usb", "4", "--vid", "0xF0E0", "--pid", "0x0E01", "--page", host("p.ppm").string(), "--page",
               host("q.ppm").string(), "--page", host("p.ppm").string()});
    std::string out = scan("\\\\.\\Usbscan4", "--res 300 --mode 2 --window 0,0,2400,3000 --source 2");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    // Events 3 and 6 come once for each of the three pages, between a single 2 and a single 9.
    EXPECT_EQ(events(out), "2,3,6,3,6,3,6,9,") << out;
    stopFake();
    // Opcode 5, the image request, appears once although three pages arrive: one request covers
    // the whole job.
    EXPECT_EQ(opcodes(), (std::vector<int>{0, 6, 7, 11, 2, 5, 4, 1}));
    auto all = requests();
    for (const auto& r : all) {
        EXPECT_EQ(ps::le32(&r[0]), wire::kMagic);
        EXPECT_EQ(ps::le16(&r[4]), 0);
    }
    // An ASSERT, because the lines below index the third message, opcode 7, which carries the job
    // settings.
    ASSERT_EQ(all.size(), 8u);
    ASSERT_EQ(all[2].size(), 140u);
    // Skips the 12-byte header; the kJob offsets count from the start of the payload.
    const uint8_t* job = &all[2][12];
    EXPECT_EQ(int16_t(ps::le16(job + wire::kJobTop)), 0);
    EXPECT_EQ(int16_t(ps::le16(job + wire::kJobLeft)), 0);
    // The window is 2400 × 3000 and a quarter of it is 600 × 750 at 300 dpi. The right edge asked
    // for is 608, eight pixels more than the saved page keeps.
    EXPECT_EQ(int16_t(ps::le16(job + wire::kJobBottom)), 750);
    EXPECT_EQ(int16_t(ps::le16(job + wire::kJobRight)), 608);
    EXPECT_EQ(job[wire::kJobBits], 24);
    EXPECT_EQ(job[wire::kJobReso], 3);
    EXPECT_EQ(job[wire::kJobScanType], 2);
    EXPECT_EQ(job[wire::kJobSource], 2);
    EXPECT_EQ(job[wire::kJobManualDuplex], 0);
    // Cut or padded to 600 × 750, the feeder's margins at 300 dpi white.
    EXPECT_EQ(page(1), expected(p, 600, 750, 17, 17, 29, 17));
    EXPECT_EQ(page(2), expected(q, 600, 750, 17, 17, 29, 17));
    EXPECT_EQ(page(3), expected(p, 600, 750, 17, 17, 29, 17));
}

// Puts a JPEG page between two raw ones, so the change of data type is checked in both directions
// within a job.
TEST_F(PlatformNTools, ATcpJobWithAJpegPage)
{
    Image p = pattern(600, 760, 3, 3);
    writePnm(host("p.ppm"), p);
    run("cjpeg -quality 90 " + host("p.ppm").string() + " > " + host("j.jpg").string());
    // JPEG loses detail, so the reference is djpeg's decoding and not the pattern itself. The page
    // comparison below is exact and therefore needs the library to decode to the same pixels.
    Image decoded = readPnm(run("djpeg -pnm " + host("j.jpg").string()));
    // Stops here if cjpeg or djpeg gave no usable picture, before that could look like a scan
    // failure.
    ASSERT_EQ(decoded.width, 600u);
    const std::string address = scanlink::test::ownLoopback();
    ASSERT_NO_FATAL_FAILURE(startFake({"--tcp", address, "--page", host("p.ppm").string(), "--page",
                                       host("j.jpg").string(), "--page", host("p.ppm").string()}));
    std::string out = scan(address, "--res 300 --mode 2 --window 0,0,2400,3000 --source 2");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_EQ(events(out), "2,3,6,3,6,3,6,9,") << out;
    stopFake();
    // The same sequence as over USB: the transport does not change the requests.
    EXPECT_EQ(opcodes(), (std::vector<int>{0, 6, 7, 11, 2, 5, 4, 1}));
    EXPECT_EQ(page(1), expected(p, 600, 750, 17, 17, 29, 17));
    EXPECT_EQ(page(2), expected(decoded, 600, 750, 17, 17, 29, 17));
    EXPECT_EQ(page(3), expected(p, 600, 750, 17, 17, 29, 17));
}

// Checks the optional copies of the received data, which are separate from the finished pages.
TEST_F(PlatformNTools, SourceDataIsDumpedAsBmpAndJpegCopies)
{
    Image c = pattern(300, 380, 3, 5);
    writePnm(host("c.ppm"), c);
    run("cjpeg " + host("c.ppm").string() + " > " + host("j.jpg").string());
    // The folder is made before the scan, at the host path that the Windows-style name in the
    // setting maps to.
    fs::create_directories(*ps::fs::toHostPath(u"C:\\dump"));
    startFake({"--usb", "5", "--page", host("c.ppm").string(), "--page", host("j.jpg").string()});
    std::string out = scan("\\\\.\\Usbscan5", "--res 150 --mode 2 --window 0,0,2400,2400 --source 2",
                           "--ini TWAIN/HasOutputSourceData=TRUE --ini 'TWAIN/OutputTmpPath=C:\\dump'");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    stopFake();
    std::vector<fs::path> bmps, jpgs;
    // Whatever is not a .bmp is counted as a JPEG, so a stray file of another kind breaks the
    // count below.
    for (const auto& entry : fs::directory_iterator(*ps::fs::toHostPath(u"C:\\dump")))
        (entry.path().extension() == ".bmp" ? bmps : jpgs).push_back(entry.path());
    std::sort(bmps.begin(), bmps.end());
    // Two bitmaps and one JPEG come from two pages: the JPEG page is dumped both as received and
    // decoded.
    ASSERT_EQ(bmps.size(), 2u);
    ASSERT_EQ(jpgs.size(), 1u);
    // The JPEG page is the job's second: its copy carries page index 2.
    EXPECT_EQ(jpgs[0].filename().string().substr(23), "_002.jpg") << jpgs[0];
    // The copy must equal the sent file byte for byte, so it cannot be a re-encoded picture.
    EXPECT_EQ(readFile(jpgs[0]), readFile(host("j.jpg")));
    // The received pages at the device's resolution, whichever order the dump numbers give.
    Image first = readPnm(run("bmptopnm " + bmps[0].string() + " 2>/dev/null"));
    // Both bitmaps hold the full 380 rows, although the window of 2400 at 150 dpi asks for 300:
    // the dump is taken before the page is cut.
    Image second = readPnm(run("bmptopnm " + bmps[1].string() + " 2>/dev/null"));
    Image decoded = readPnm(run("djpeg -pnm " + host("j.jpg").string()));
    EXPECT_TRUE((first == c && second == decoded) || (first == decoded && second == c));
}

TEST_F(PlatformNTools, A1200DpiJobSetsTheLongTimeOutBeforeTheImageRequest)
{
    writePnm(host("g.pgm"), pattern(200, 300, 1, 6));
    startFake({"--usb", "6", "--page", host("g.pgm").string()});
    std::string out = scan("\\\\.\\Usbscan6", "--res 1200 --mode 1 --window 0,0,200,14032 --source 2");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    stopFake();
    // Searches the raw log, because requests() keeps only H2D lines and would drop the IOCTL line.
    std::string log = readFile(host("n.log"));
    size_t timeout = log.find("IOCTL SET_TIMEOUT 180 180 180");
    // The last field is a bare 12-byte header: the magic, a zero word, opcode 5 and length 0,
    // which is the image request.
    size_t request = log.find("H2D 01 015053410000050000000000");
    ASSERT_NE(timeout, std::string::npos);
    // Without this check a missing request would pass: npos is the largest size_t, so the position
    // of the time-out would still be smaller.
    ASSERT_NE(request, std::string::npos);
    EXPECT_LT(timeout, request);
}

// Runs the same three pages with a pause after the second: as a plain job, as a push scan, and as
// a push scan whose job ends during the pause.
TEST_F(PlatformNTools, ManualDuplexAndPushScanWaits)
{
    writePnm(host("g.pgm"), pattern(300, 380, 1, 7));
    const std::string pages = host("g.pgm").string();
    {
        startFake({"--usb", "7", "--page", pages, "--page", pages, "--page", pages}, "manual-duplex 2 20\n");
        std::string out = scan("\\\\.\\Usbscan7", "--res 150 --mode 1 --window 0,0,2400,2400 --source 3");
        EXPECT_NE(out.find("status=0"), std::string::npos) << out;
        // Events 7 and 8 surround the end of page 2, and page 3 starts only after 8.
        EXPECT_EQ(events(out), "2,3,6,3,7,6,8,3,6,9,") << out;
        stopFake();
    }
    {
        startFake({"--usb", "7", "--page", pages, "--page", pages, "--page", pages}, "manual-duplex 2 20\n");
        std::string out = scan("\\\\.\\Usbscan7", "--res 150 --mode 1 --window 0,0,2400,2400 --source 3 --push");
        EXPECT_NE(out.find("adf=24"), std::string::npos) << out;
        EXPECT_NE(out.find("page 3 "), std::string::npos) << out;
        // 24 is answered only once the two pages before the turn have been read.
        EXPECT_LT(out.find("page 2 "), out.find("adf=24")) << out;
        stopFake();
    }
    {
        startFake({"--usb", "7", "--page", pages, "--page", pages, "--page", pages}, "manual-duplex 2 5\nend-in-wait\n");
        std::string out = scan("\\\\.\\Usbscan7", "--res 150 --mode 1 --window 0,0,2400,2400 --source 3 --push");
        EXPECT_NE(out.find("status=30"), std::string::npos) << out;
        stopFake();
    }
}

// Goes from a refused image request to aborts between and within pages, checking the final status
// and, for aborts and a closed device, the separate cancel cause.
TEST_F(PlatformNTools, DeviceFailuresEndTheJobWithTheirStatus)
{
    writePnm(host("g.pgm"), pattern(300, 380, 1, 8));
    const std::string pages = host("g.pgm").string();
    struct Case {
        const char* script;
        const char* status;
    } cases[] = {
        {"status 5 1\n", "status=9"},
        {"status 5 3\n", "status=9"},
        {"status 5 8\n", "status=15"},
        {"status 5 11\n", "status=9"},
    };
    // Each case gets a fresh fake. Words 1, 3 and 11 end in the same status 9, while 8 has its
    // own, 15.
    for (const auto& c : cases) {
        startFake({"--usb", "8", "--page", pages}, c.script);
        std::string out = scan("\\\\.\\Usbscan8", "--res 150 --mode 1 --window 0,0,2400,2400 --source 2");
        EXPECT_NE(out.find(c.status), std::string::npos) << c.script << out;
        EXPECT_NE(out.find("read="), std::string::npos) << c.script << out;
        stopFake();
    }
    // An abort instead of the second page; a device that goes away at the image request.
    struct Ending {
        const char* script;
        const char* expect[3];
    } endings[] = {
        {"abort-reply 2 8\n", {"event 11 0", "status=30", "cancelcause=3"}},
        {"close\n", {"status=12", "cancelcause=0", "read=12"}},
    };
    // All three texts must be in the output. The abort with cause 8 gives status 30 and cancel
    // cause 3; the closed device gives status 12 and cancel cause 0.
    for (const auto& e : endings) {
        startFake({"--usb", "8", "--page", pages, "--page", pages}, e.script);
        std::string out = scan("\\\\.\\Usbscan8", "--res 150 --mode 1 --window 0,0,2400,2400 --source 2");
        for (const char* expect : e.expect) EXPECT_NE(out.find(expect), std::string::npos) << e.script << out;
        stopFake();
    }
    // An abort among the first page's bytes: event 11, the abort status and the cause's status.
    writePnm(host("c.ppm"), pattern(600, 400, 3, 9));
    startFake({"--usb", "8", "--page", host("c.ppm").string()}, "abort-band 1 3\n");
    std::string out = scan("\\\\.\\Usbscan8", "--res 300 --mode 2 --window 0,0,2400,1600 --source 2");
    // The status is 30 as for the abort between pages, but cause 3 turns into cancel cause 6.
    EXPECT_NE(out.find("event 11 0"), std::string::npos) << out;
    EXPECT_NE(out.find("status=30"), std::string::npos) << out;
    EXPECT_NE(out.find("cancelcause=6"), std::string::npos) << out;
    stopFake();
}

// Cancels from outside while an exchange is under way, where a second stop request or one mixed
// into another message could slip in.
TEST_F(PlatformNTools, ACancelDuringTheJobSendsOneWholeStopRequest)
{
    writePnm(host("c.ppm"), pattern(600, 750, 3, 10));
    const std::string page = host("c.ppm").string();
    // The device is busy before each page, so the cancel after the first page meets a running exchange.
    startFake({"--usb", "9", "--rows", "8", "--page", page, "--page", page, "--page", page}, "notready 10\n");
    std::string out = scan("\\\\.\\Usbscan9", "--res 300 --mode 2 --window 0,0,2400,3000 --source 2 --cancel-after 1");
    stopFake();
    auto codes = opcodes();
    // Counted among the rebuilt messages, so the stop has to start on a message boundary to be
    // found under its opcode.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), int(wire::kOpStop)), 1) << out;
    for (const auto& r : requests()) EXPECT_EQ(r.size(), 12u + ps::le32(&r[8]));
}

}  // namespace

namespace {

// Each case has a single fault: the first five pair a bad script with a good page, the last an
// empty script with a bad page.
TEST(PlatformNFake, RefusesBadScriptsAndPages)
{
    ps::fs::ScopedTestRoot root;
    std::ofstream(root.host() / "bad.ppm") << "P3\n1 1\n255\n0 0 0\n";
    // The smallest binary grey page: one pixel, whose single byte is 7.
    std::ofstream(root.host() / "good.pgm") << "P5\n1 1\n255\n" << char(7);
    struct Case {
        const char* script;
        const char* page;
    } cases[] = {
        {"status 5\n", "good.pgm"},         // no word
        {"notready many\n", "good.pgm"},    // not a number
        {"abort-band 0 3\n", "good.pgm"},   // pages count from 1
        {"end-in-wait now\n", "good.pgm"},  // takes no argument
        {"shout\n", "good.pgm"},            // no such rule
        {"", "bad.ppm"},                    // plain PNM is no page
    };
    for (const auto& c : cases) {
        std::ofstream(root.host() / "s.txt") << c.script;
        std::string command = std::string(FAKESCANNER_PATH) + " --platform n --tcp 127.0.0.9 --script " +
                              (root.host() / "s.txt").string() + " --page " + (root.host() / c.page).string() +
                              " 2>/dev/null";
        // std::system returns a wait status, from which WEXITSTATUS takes the exit code. Expecting
        // exactly 2 tells a refusal from the shell's 127 for a program that was not found.
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2) << c.script << c.page;
    }
}

}  // namespace
