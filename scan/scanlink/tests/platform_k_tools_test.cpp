// Platform K end to end: scanctl drives the library against `fakescanner --platform k` on a usbscan port
// with two pipe pairs; the tasks and messages come from the fake's log (the tasks checked with xmllint),
// the pages from the files scanctl writes (checked against djpeg).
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
using scanlink::test::pattern;
using scanlink::test::readFile;
using scanlink::test::readPnm;
using scanlink::test::run;
using scanlink::test::whitened;
using scanlink::test::writePnm;

struct Transfer {
    std::string pipe;
    std::vector<uint8_t> bytes;
};

// Where two pages first differ, for the failure message.
std::string firstDifference(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) return "sizes differ";
    // Samples are interleaved, so the flat index gives the place: 1805 in a colour page 600 wide
    // is pixel 601, that is x=1, y=1, channel 2. The size check above keeps the index valid in
    // both pages.
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i]) {
            const size_t pixel = i / a.channels;
            return "x=" + std::to_string(pixel % a.width) + " y=" + std::to_string(pixel / a.width) + " channel " +
                   std::to_string(i % a.channels) + ": " + std::to_string(a.pixels[i]) + " vs " + std::to_string(b.pixels[i]);
        }
    // Tests compare against this word, so a mismatch prints its position instead of two whole
    // images.
    return "equal";
}

// startFake() launches the fake, scan() runs one job, and after fake.stop() the log is read.
// transfers() splits it into single writes, messages() groups those of pipe 02 into headers with
// payloads, and opcodes() reduces them to a list that is easy to compare. makeJpeg() supplies both
// the page the device serves and the pixels expected back.
class PlatformKTools : public ::testing::Test {
protected:
    void TearDown() override { fake.stop(); }

    fs::path host(const char* name) const { return root.host() / name; }

    // A JPEG of the pattern, through cjpeg; its decoded pixels through djpeg.
    Image makeJpeg(const char* name, uint32_t w, uint32_t h, uint32_t seed, size_t padTo = 0)
    {
        writePnm(host("src.ppm"), pattern(w, h, 3, seed));
        run("cjpeg -quality 90 " + host("src.ppm").string() + " > " + host(name).string());
        if (padTo) {
            // Bytes after the image's end marker, which decoders leave alone: a file of a chosen size.
            size_t size = fs::file_size(host(name));
            // The padding is an unsigned difference, so padTo must be at least the JPEG's own
            // size.
            std::ofstream(host(name), std::ios::app | std::ios::binary) << std::string(padTo - size, '\0');
        }
        // JPEG is lossy, so the expected pixels are the decoded ones and not the pattern.
        return readPnm(run("djpeg -pnm " + host(name).string()));
    }

    void startFake(std::vector<std::string> args, const std::string& script = "")
    {
        std::ofstream(host("script.txt")) << script;
        args.insert(args.begin(), {FAKESCANNER_PATH, "--platform", "k", "--usb", "7"});
        args.insert(args.end(), {"--log", host("k.log").string(), "--script", host("script.txt").string()});
        // The old log goes first, since a test may start the fake once per case.
        fs::remove(host("k.log"));
        ASSERT_TRUE(fake.start(std::move(args)));
    }

    std::string scan(const std::string& options)
    {
        return run(std::string(SCANCTL_PATH) + " scan '\\\\.\\Usbscan7' --open k " + options + " --out " +
                   host("out").string() + " 2>&1");
    }

    std::vector<Transfer> transfers(const char* direction)
    {
        std::vector<Transfer> out;
        std::istringstream log(readFile(host("k.log")));
        for (std::string line; std::getline(log, line);) {
            if (line.rfind(direction, 0) != 0) continue;
            std::istringstream words(line);
            std::string dir, pipe, hex;
            words >> dir >> pipe >> hex;
            Transfer t{pipe, {}};
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                t.bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            out.push_back(std::move(t));
        }
        return out;
    }
    // The messages on pipe 0x02: each header's opcode with the payload that followed it, if any.
    struct Message {
        std::vector<uint8_t> header, payload;
    };
    std::vector<Message> messages()
    {
        std::vector<Message> out;
        for (const auto& t : transfers("H2D")) {
            if (t.pipe != "02") continue;
            // A write is a header when it has 20 bytes and starts with CMD and a zero byte. Any
            // other write on this pipe joins the last header's payload, so a payload sent in
            // pieces comes back whole; writes before the first header are dropped.
            if (t.bytes.size() == 20 && t.bytes[0] == 'C' && t.bytes[1] == 'M' && t.bytes[2] == 'D' && t.bytes[3] == 0)
                out.push_back({t.bytes, {}});
            else if (!out.empty())
                out.back().payload.insert(out.back().payload.end(), t.bytes.begin(), t.bytes.end());
        }
        return out;
    }
    std::string opcodes()
    {
        std::string out;
        // The opcode is byte 13 of the header, printed in decimal: 0x32 shows as 50.
        for (const auto& m : messages()) out += std::to_string(m.header[13]) + ",";
        return out;
    }
    Image page(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.pnm", n);
        return readPnm(readFile(root.host() / "out" / name));
    }

    // Outlives the fake, which is declared after it and so destroyed first.
    ps::fs::ScopedTestRoot root;
    ps::fs::ReadyProgram fake;
};

TEST_F(PlatformKTools, AFlatbedColourJobOnTheWire)
{
    Image decoded = makeJpeg("p.jpg", 1000, 1100, 1);
    startFake({"--page", host("p.jpg").string()});
    // The page is larger than the window, so the cut is tested as well: at 300 dpi, 1200 units are
    // 300 pixels, and the window covers 600 by 750 pixels from (300, 300).
    std::string out = scan("--res 300 --mode 2 --window 1200,1200,3600,4200 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find("page 1 600 750 "), std::string::npos) << out;
    fake.stop();

    // Pipe pair 1: lock, unlock, lock, and the final unlock, each a well-formed task.
    std::vector<std::string> tasks;
    for (const auto& t : transfers("H2D"))
        if (t.pipe == "01") tasks.emplace_back(t.bytes.begin(), t.bytes.end());
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[0].size(), 130u);
    // The task ids do not count up: the second lock and unlock repeat the first ones byte for
    // byte.
    EXPECT_EQ(tasks[0], tasks[2]);
    EXPECT_EQ(tasks[1].size(), 163u);
    EXPECT_EQ(tasks[1], tasks[3]);
    EXPECT_NE(tasks[1].find("bytes='00000000000000000170'"), std::string::npos);
    EXPECT_NE(tasks[1].find("<lockid>LOCKID0001</lockid>"), std::string::npos);
    std::ofstream(host("lock.xml")) << tasks[0];
    std::ofstream(host("unlock.xml")) << tasks[1];
    // Any complaint from xmllint would stand before rc=, so the exact match demands silence as
    // well as success.
    EXPECT_EQ(run("xmllint --noout " + host("lock.xml").string() + " " + host("unlock.xml").string() + " 2>&1; echo rc=$?"),
              "rc=0\n");

    // Pipe pair 2: version, inquiry, configuration, paper, camera, window, order, scan begin, then the
    // page's header and pieces, the end of output and the scan end.
    auto all = messages();
    std::string ops = opcodes();
    // Only the two ends of the list are fixed, because the number of 50 messages between them
    // depends on the size of the file. The last 49 meets the end of output, and 52 closes the
    // scan.
    EXPECT_EQ(ops.rfind("1,16,32,32,23,33,34,35,48,49,50,", 0), 0u) << ops;
    EXPECT_EQ(ops.substr(ops.size() - 6), "49,52,") << ops;
    // The explicit length 4 is needed because the tag ends in a zero byte.
    for (const auto& m : all) EXPECT_EQ(std::string(m.header.begin(), m.header.begin() + 4), std::string("CMD\0", 4));
    EXPECT_EQ(all[0].header[15], 0x0E);
    EXPECT_EQ(ps::be32(&all[0].header[4]), 1u);
    EXPECT_EQ(ps::be32(&all[1].header[8]), 236u);
    EXPECT_EQ(all[8].header[15], 0x40);

    std::vector<uint8_t> camera(36, 0);
    camera[0] = 18, camera[3] = 1, camera[4] = 20;
    ps::put_be16(&camera[30], 1200);
    ps::put_be16(&camera[34], 1200);
    EXPECT_EQ(all[5].payload, camera);

    std::vector<uint8_t> window(87, 0);
    window[1] = 1, window[2] = 18, window[3] = 2;
    ps::put_be16(&window[4], 300);
    ps::put_be16(&window[6], 300);
    // The record holds the window's far corner, 3600 and 4200, and not its own size of 2400 by
    // 3000; the page is cut out at (300, 300) afterwards.
    ps::put_be32(&window[16], 3600);
    ps::put_be32(&window[20], 4200);
    window[24] = 2, window[26] = 100;
    for (int i = 31; i < 36; ++i) window[size_t(i)] = 100;
    window[36] = 2, window[38] = 2, window[39] = 255, window[40] = 1, window[41] = 100, window[63] = 1, window[65] = 3;
    ps::put_be32(&window[69], 3600000);
    window[74] = 100, window[75] = 1, window[77] = 2, window[79] = 100, window[81] = 100, window[82] = 100, window[86] = 255;
    EXPECT_EQ(all[6].payload, window);
    EXPECT_EQ(all[7].payload, (std::vector<uint8_t>{0, 255, 255, 255}));

    // The configuration goes back as the device's block with the flatbed overrides.
    std::vector<uint8_t> config(757);
    // The base is a counting pattern, so byte 300 is 300 % 251 = 49. The lines below must come
    // after the fill, as they replace the bytes the job changes; the rest has to return as the
    // device sent it.
    for (size_t i = 0; i < config.size(); ++i) config[i] = static_cast<uint8_t>(i % 251);
    config[0] = 1, config[1] = 0, config[2] = 1;
    ps::put_be16(&config[3], 2);
    ps::put_be16(&config[5], 2);
    config[7] = 0, config[85] = 0;
    ps::put_be16(&config[86], 0);
    config[88] = 0;
    ps::put_be16(&config[89], 2400);
    ps::put_be16(&config[91], 0);
    config[93] = 2, config[94] = 2, config[101] = 1, config[104] = 5;
    ps::put_be32(&config[532], 20400);
    config[755] = 1, config[756] = 0;
    // Two messages with opcode 32 follow the inquiry; the second one carries the block.
    EXPECT_EQ(all[3].payload, config);

    // The window cut at (300, 300) with the device's edge strips whitened.
    const Image expected = whitened(cut(decoded, 300, 300, 600, 750), 17, 23, 17, 17);
    // The comparison has no tolerance, so the library's decoding has to agree with djpeg on each
    // sample.
    EXPECT_EQ(firstDifference(page(1), expected), "equal");
}

TEST_F(PlatformKTools, AnImageIsAskedForInChunks)
{
    // The decoded image is not needed: the test is about lengths, with the file padded to 10000
    // bytes.
    makeJpeg("p.jpg", 64, 64, 2, 10000);
    startFake({"--page", host("p.jpg").string(), "--chunk", "4096"});
    std::string out = scan("--res 100 --mode 1 --window 0,0,600,600 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    fake.stop();
    std::vector<uint32_t> pieces;
    // Bytes 8 to 11 of a 50 message hold the length asked for. Two full chunks of 4096 leave 10000
    // - 8192 = 1808 for the last.
    for (const auto& m : messages())
        if (m.header[13] == 50) pieces.push_back(ps::be32(&m.header[8]));
    EXPECT_EQ(pieces, (std::vector<uint32_t>{4096, 4096, 1808}));
}

TEST_F(PlatformKTools, ALandscapeImageFromAKindOneDeviceIsTurned)
{
    Image decoded = makeJpeg("p.jpg", 400, 300, 3);
    startFake({"--page", host("p.jpg").string(), "--kind", "1"});
    // 100 dpi, a portrait window of 300 × 400 from the origin: left and top strips of 5 and 7 pixels.
    std::string out = scan("--res 100 --mode 2 --window 0,0,3600,4800 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    Image turned{300, 400, 3, {}};
    // A quarter turn to the left: row r, column c comes from source row c, column 399 - r, so the
    // top row of the result is the right column of the source.
    for (uint32_t r = 0; r < 400; ++r)
        for (uint32_t c = 0; c < 300; ++c)
            for (uint32_t k = 0; k < 3; ++k)
                turned.pixels.push_back(decoded.pixels[(size_t(c) * 400 + (399 - r)) * 3 + k]);
    // Whitened after the turn, so the strips lie along the edges of the turned page. The 17 and 23
    // pixels of the 300 dpi job are 5 and 7 here, a third rounded down.
    EXPECT_EQ(firstDifference(page(1), whitened(turned, 5, 7, 5, 5)), "equal");
}

TEST_F(PlatformKTools, StatusesOfTheDevice)
{
    makeJpeg("p.jpg", 300, 300, 4);
    // In the script, "status 20 3 1" answers the image header with code 3, a jam, and "status 20 4
    // 1" with code 4, a multi-feed. scanEnd is false for the refused lock only.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string script, options, status;
        bool scanEnd;  // the job ended through the scan-end message
    } cases[] = {
        {"a flatbed job on a device without one", {"--kind", "0"}, "", "--source 0", "status=16", true},
        {"a multi-feed at the image header", {}, "status 20 4 1\n", "--source 1", "status=15", true},
        {"the lock refused", {}, "busy\n", "--source 0", "status=3", false},
        {"an empty feeder", {}, "empty\n", "--source 1", "status=7", true},
        {"the device jams", {}, "status 20 3 1\n", "--source 1", "status=6", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--page", host("p.jpg").string()});
        startFake(args, c.script);
        std::string out = scan("--res 100 --mode 1 --window 0,0,2400,2400 " + c.options);
        EXPECT_NE(out.find(c.status + "\n"), std::string::npos) << c.what << "\n" << out;
        fake.stop();
        std::string ops = opcodes();
        // Compared as booleans, so 52 must be missing where scanEnd is false.
        EXPECT_EQ(ops.find("52,") != std::string::npos, c.scanEnd) << c.what << ": " << ops;
        // Every job that took the lock gives it back: the last task is an unlock.
        std::string last;
        for (const auto& t : transfers("H2D"))
            if (t.pipe == "01") last.assign(t.bytes.begin(), t.bytes.end());
        // Holds for the refused lock too: the job that ends with status 3 still sends an unlock.
        EXPECT_NE(last.find("<resourceunlock>"), std::string::npos) << c.what;
    }
}

// With this variant the inquiry asks for 257 bytes instead of 236, and the camera message has 37
// instead of 36.
TEST_F(PlatformKTools, TheQuilloVariantsLengths)
{
    makeJpeg("p.jpg", 300, 300, 5);
    startFake({"--page", host("p.jpg").string(), "--quillo"});
    std::string out = scan("--res 100 --mode 1 --window 0,0,2400,2400 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    fake.stop();
    auto all = messages();
    // Fatal, since the messages are indexed below.
    ASSERT_GT(all.size(), 6u);
    EXPECT_EQ(ps::be32(&all[1].header[8]), 257u);
    EXPECT_EQ(ps::be32(&all[5].header[8]), 37u);
    // The length announced in the header and the payload really sent must agree.
    EXPECT_EQ(all[5].payload.size(), 37u);
}

}  // namespace
