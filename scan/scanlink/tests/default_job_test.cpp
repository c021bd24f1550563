// Whole jobs of the default platform through the exports against the fake scanner: the wire bytes of
// a USB job, pages of every data layout over TCP, JPEG and two-sided pages, resolution reduction, the
// status table, cancellation and the confirmation.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fs/test_child.h"
#include "base/text.h"
#include "exports.h"
#include "scan_device.h"
#include "switches.h"
#include "test_support.h"

// Runs complete scan jobs through the exported ScanLink functions against a fake scanner process
// and checks what the caller gets back and what went over the wire. A test writes its source pages
// as image files, starts the fake with them and lets scan() open, configure, read and close one
// job, whose outcome lands in the fixture's job record. Expected pages are computed independently
// from the same sources, so the comparison is byte for byte. The wire side comes from the fake's
// log, which is read after the fake has been stopped. The switches are process-wide globals, so
// the fixture puts back those it touches.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Samples are interleaved row by row with no padding, so the vector holds width × height ×
// channels bytes.
struct Image {
    uint32_t width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
};

// Gives each channel its own slope over x and y, so shifted rows, columns or exchanged channels
// change the bytes. Sums wrap modulo 256. Pixel (1, 2) is 5, 13, 21: channel 1 is 1·4 + 2·3 +
// (1^2)·1 = 13. The value does not depend on the image size, so a smaller pattern equals the
// top-left part of a larger one.
Image pattern(uint32_t w, uint32_t h, uint32_t channels)
{
    Image image{w, h, channels, std::vector<uint8_t>(size_t(w) * h * channels)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                image.pixels[(size_t(y) * w + x) * channels + c] = static_cast<uint8_t>(x * (c + 3) + y * (2 * c + 1) + (x ^ y) * c);
    return image;
}

void writePnm(const fs::path& file, const Image& image)
{
    std::ofstream out(file, std::ios::binary);
    // Three channels become a binary colour map, anything else a grey one. The newline after 255
    // is the single separator before the raw samples.
    out << (image.channels == 3 ? "P6" : "P5") << "\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
}

Image readPnm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    unsigned w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Takes exactly the one separator after the maximum value. Skipping whitespace here instead
    // would swallow leading samples that happen to equal a space or newline.
    in.get();
    Image image{w, h, magic == "P6" ? 3u : 1u, {}};
    image.pixels.resize(size_t(w) * h * image.channels);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

// The top-left w × h of a source, padded with white where the source ends.
std::vector<uint8_t> cut(const Image& source, uint32_t w, uint32_t h, uint32_t channels)
{
    // Starting from 0xFF means that columns and rows beyond the source need no further handling.
    std::vector<uint8_t> out(size_t(w) * h * channels, 0xFF);
    for (uint32_t y = 0; y < std::min(h, source.height); ++y)
        for (uint32_t x = 0; x < std::min(w, source.width); ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                // Colour to grey uses integer weights and truncates: (200, 100, 50) gives 124200 /
                // 1000 = 124. That branch reads three samples per pixel, so a differing channel
                // count is valid just for a colour source and a grey result.
                const uint8_t* px = &source.pixels[(size_t(y) * source.width + x) * source.channels];
                out[(size_t(y) * w + x) * channels + c] =
                    channels == source.channels ? px[c]
                                                : static_cast<uint8_t>((px[0] * 299 + px[1] * 587 + px[2] * 114) / 1000);
            }
    return out;
}

struct Job {
    // Stays -1 until ScanLink_Open has returned, so a job that was not tried differs from one that
    // opened with 0.
    int32_t open = -1;
    std::vector<std::vector<uint8_t>> pages;
    std::vector<std::pair<int32_t, int32_t>> events;  // event, value (data events left out)
    int32_t read = 0;  // the failing read's status, 0 when every page was read
    // The library's last error after the reading loop, which can differ from the value carried by
    // the final event.
    int32_t status = 0;
    uint32_t width = 0, lines = 0;
};

// The defaults describe a 300 dpi colour job; tests override just the fields they care about.
struct Scan {
    std::string name;
    int32_t res = 300, mode = 2, source = 0;
    // Left, top, right, bottom in 1/1200 inch. The default spans 2400 × 3000 units, which is 2 ×
    // 2.5 inches, or 600 × 750 pixels at 300 dpi.
    int32_t window[4] = {600, 600, 3000, 3600};
    // Number of bytes read after which scan() cancels the job; a negative value means no
    // cancellation.
    int64_t cancelAfter = -1;
};

class DefaultJob : public ::testing::Test {
protected:
    DefaultJob()
    {
        // These decimal strings are the USB ids 0xF0E0 and 0x0D01, the same ones the USB test
        // passes to the fake scanner.
        staged.set(u"LLD", u"vid", u"61664");
        staged.set(u"LLD", u"pid1(model1)", u"3329");
        // PRINTSUITE_ROOT has to be set by now, because a path cannot be built from a null
        // pointer.
        folder = fs::path(std::getenv("PRINTSUITE_ROOT")) / "pages";
        fs::create_directories(folder);
        g_FillHole = {1, 0, 0, 0, 0};  // no whitened margins: pages compare byte for byte
    }
    ~DefaultJob() override
    {
        // Ends the fake first, then resets the globals, which would otherwise carry over into the
        // next test of this process.
        stop();
        g_FillHole = {};
        g_bAutofeed = 0;
        g_bSafe20 = false;
    }

    std::string address(int n) const
    {
        // Loopback addresses with the process id folded into 1 to 200, so that test processes
        // running side by side rarely collide: id 4321 gives 4321 % 200 + 1 = 122. The tests pass
        // different n for their fakes.
        return "127.38." + std::to_string(::getpid() % 200 + 1) + "." + std::to_string(n);
    }

    void start(std::vector<std::string> args, const std::string& script = "")
    {
        stop();
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the fake starts. An empty script is written too, which replaces that
        // of an earlier start.
        std::ofstream(folder / "script.txt") << script;
        // Without this, blocks of a previous run could be counted as blocks of this one.
        fs::remove(folder / "log.txt");
        args.insert(args.begin(), {FAKESCANNER_PATH, "--platform", "default"});
        args.insert(args.end(), {"--script", (folder / "script.txt").string(), "--log", (folder / "log.txt").string()});
        // A failed assertion returns from start() alone; the calling test carries on and fails at
        // its own checks.
        ASSERT_TRUE(fake.start(std::move(args)));
    }
    void stop() { fake.stop(); }
    // The host's blocks in the log, as their command words (on USB: the transfers to endpoint 01).
    std::vector<std::string> hostTransfers()
    {
        std::ifstream in(folder / "log.txt");
        std::vector<std::string> lines;
        // Drops the "H2D" tag and the word after it and keeps the rest, the hex digits of the
        // transfer. Callers stop the fake before they come here, so the log is no longer growing.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("H2D", 0) == 0) lines.push_back(line.substr(line.find(' ', 4) + 1));
        return lines;
    }

    static int onEvent(void* self, int32_t event, int32_t value, unsigned char*)
    {
        // Events 4 and 5 announce and carry page data and depend on how the data is split into
        // blocks; leaving them out keeps the expected event lists short and stable.
        if (event != 4 && event != 5) static_cast<DefaultJob*>(self)->job.events.push_back({event, value});
        return 0;
    }

    // Runs one job from open to close and returns the fixture's own record, which the next call
    // overwrites. Pages are read until a read fails or the feeder status is no longer 0. When the
    // open fails, the record holds the open status and no pages.
    Job& scan(const Scan& s)
    {
        job = Job{};
        IScanner* h = nullptr;
        job.open = ScanLink_Open(s.name.c_str(), &h);
        if (job.open != 0) return job;
        // The fixture itself is the callback context; onEvent casts it back and appends to
        // job.events.
        ScanLink_SetCallBackFun(h, onEvent, this);
        ScanLink_SetScanParameter(h, s.res, s.res, s.mode, s.window[0], s.window[1], s.window[2], s.window[3], 0, s.source);
        // The library reports the size it derived from window and resolution, and the page buffers
        // are sized from that answer.
        ScanLink_GetScanParameter(h, &job.width, &job.lines);
        // Mode 0 packs eight pixels into a byte and rounds up, so 601 pixels take 76 bytes; mode 1
        // uses one byte per pixel, the other modes three.
        size_t lineBytes = s.mode == 0 ? (job.width + 7) / 8 : s.mode == 1 ? job.width : 3 * job.width;
        ScanLink_StartScan(h);
        std::atomic<bool> cancelled{false};
        int64_t readSoFar = 0;
        for (;;) {
            std::vector<uint8_t> page(lineBytes * job.lines);
            size_t at = 0;
            while (at < page.size() && job.read == 0) {
                // Asks for no more than what is left of the page, since a read past the page's end
                // is an error. A page of 1350000 bytes takes at least 21 reads: 20 of 65536 and
                // one of 39280.
                int32_t want = static_cast<int32_t>(std::min<size_t>(65536, page.size() - at)), got = 0;
                job.read = ScanLink_ReadScanData(h, page.data() + at, want, &got);
                at += static_cast<size_t>(got);
                readSoFar += got;
                // The exchange lets the cancel through once, although the byte count stays above
                // the limit. The loop then keeps reading until a read reports a status.
                if (s.cancelAfter >= 0 && readSoFar >= s.cancelAfter && !cancelled.exchange(true)) ScanLink_CancelScan(h);
            }
            // Leaves before the page is stored, so job.pages holds complete pages and a partly
            // read one is dropped.
            if (job.read != 0) break;
            job.pages.push_back(std::move(page));
            // Status 0 means another page is to be read; other values end the job normally.
            if (ScanLink_GetADFStatus(h) != 0) break;
        }
        // Has to be asked before the close, while the handle is still valid.
        job.status = ScanLink_GetLastError(h);
        ScanLink_Close(h);
        return job;
    }

    // Declared before the other members, so it is set up first and torn down after the fake
    // scanner is gone.
    scanlink::test::StagedRoot staged;
    fs::path folder;
    ps::fs::ReadyProgram fake;
    Job job;
};

TEST_F(DefaultJob, UsbJobSendsItsBlocksInOrder)
{
    writePnm(folder / "p.ppm", pattern(640, 800, 3));
    start({"--usb", "3", "--vid", "0xF0E0", "--pid", "0x0D01", "--page", (folder / "p.ppm").string()});
    // The digit at the end of the device name matches the number given to --usb.
    scan({"\\\\.\\Usbscan3"});
    ASSERT_EQ(job.open, 0);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.status, 0);
    EXPECT_EQ(job.pages[0], cut(pattern(640, 800, 3), 600, 750, 3));
    stop();
    auto sent = hostTransfers();
    ASSERT_EQ(sent.size(), 8u);
    // Command 0 takes the lock and 1 at the end gives it back; 7 is the block that carries the
    // settings.
    const char* commands[] = {"00000000", "00000008", "00000006", "00000007", "00000006", "00000015", "00000002", "00000001"};
    for (size_t i = 0; i < 8; ++i) {
        // Eight hex digits are one 32-bit word: the first word is the magic, the second the
        // command.
        EXPECT_EQ(sent[i].substr(0, 16), std::string("41535001") + commands[i]) << i;
        // A bare block is 32 bytes, or 64 digits. The settings block adds 100 bytes, so 132 bytes
        // give 264 digits.
        EXPECT_EQ(sent[i].size(), i == 3 ? 264u : 64u) << i;
    }
    EXPECT_EQ(sent[0].substr(16, 8), "00000003");
    // The sixth word is the payload length: 0x64 is 100 bytes, or 25 settings words.
    EXPECT_EQ(sent[3].substr(40, 8), "00000064");
    // Settings: ScanType 1, Resolution 300, window 50, 50, 300, 250, SourceFlags 0x100.
    auto word = [&](int i) { return std::stoul(sent[3].substr(64 + 8 * i, 8), nullptr, 16); };
    EXPECT_EQ(word(24), 1u);
    EXPECT_EQ(word(3), 300u);
    // The window travels in 1/100 inch, so the 1/1200 values are divided by 12, and bottom comes
    // before right: 600, 600, 3600, 3000 become 50, 50, 300, 250.
    EXPECT_EQ(word(16), 50u);
    EXPECT_EQ(word(17), 50u);
    EXPECT_EQ(word(18), 300u);
    EXPECT_EQ(word(19), 250u);
    EXPECT_EQ(word(14), 0x100u);
}

TEST_F(DefaultJob, EveryDataLayoutGivesTheSamePage)
{
    // Pages smaller than A4 keep the table quick: a 320 × 400 source cut to 300 × 375, and a 250 × 350
    // one that comes back padded with white.
    const Image colour = pattern(320, 400, 3), small = pattern(250, 350, 3);
    writePnm(folder / "c.ppm", colour);
    writePnm(folder / "s.ppm", small);
    // Different wire layouts have to end in the same pixels. Types 6 and 13 are requested in mode
    // 1 and therefore compared with a grey version of the colour source.
    struct Case {
        int datatype, mode;
        const char* page;
    } cases[] = {{0, 2, "c.ppm"}, {1, 2, "c.ppm"}, {2, 2, "c.ppm"}, {10, 2, "c.ppm"},
                 {12, 2, "c.ppm"}, {6, 1, "c.ppm"}, {13, 1, "c.ppm"}, {0, 2, "s.ppm"}};
    int n = 1;
    for (const auto& c : cases) {
        std::string at = address(n++);
        start({"--tcp", at, "--datatype", std::to_string(c.datatype), "--page", (folder / c.page).string()});
        Scan s{at};
        s.mode = c.mode;
        // 1200 × 1500 units are 1 × 1.25 inches, so 300 × 375 pixels. The small page then lacks 50
        // columns and 25 rows, which come back white.
        s.window[0] = 0, s.window[1] = 0, s.window[2] = 1200, s.window[3] = 1500;
        scan(s);
        ASSERT_EQ(job.pages.size(), 1u) << c.datatype;
        const Image& source = std::string(c.page) == "c.ppm" ? colour : small;
        EXPECT_EQ(job.pages[0], cut(source, 300, 375, c.mode == 1 ? 1 : 3)) << "datatype " << c.datatype << " " << c.page;
        EXPECT_EQ(job.status, 0);
    }
}

TEST_F(DefaultJob, JpegPageEqualsTheReferenceDecoder)
{
    writePnm(folder / "j.ppm", pattern(640, 800, 3));
    // JPEG loses detail, so the page is compared with what djpeg makes of the same file, not with
    // the original pattern.
    std::string cjpeg = "cjpeg -quality 85 " + (folder / "j.ppm").string() + " > " + (folder / "j.jpg").string();
    std::string djpeg = "djpeg -pnm " + (folder / "j.jpg").string() + " > " + (folder / "ref.ppm").string();
    if (std::system(cjpeg.c_str()) != 0 || std::system(djpeg.c_str()) != 0) GTEST_SKIP() << "cjpeg/djpeg missing";
    std::string at = address(20);
    start({"--tcp", at, "--page", (folder / "j.jpg").string()});
    scan({at});
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.pages[0], cut(readPnm(folder / "ref.ppm"), 600, 750, 3));
}

TEST_F(DefaultJob, TwoSidedSheetsComeFrontThenBack)
{
    std::vector<Image> pages;
    std::vector<std::string> args = {"--tcp", address(21), "--rows", "100"};
    for (int i = 0; i < 4; ++i) {
        // The sources are at least 300 × 375, so no page needs white padding.
        pages.push_back(pattern(300 + 10 * i, 380, 3));
        std::string file = (folder / ("d" + std::to_string(i) + ".ppm")).string();
        writePnm(file, pages.back());
        args.insert(args.end(), {"--page", file});
    }
    start(args);
    Scan s{address(21)};
    s.source = 3;
    s.window[0] = 0, s.window[1] = 0, s.window[2] = 1200, s.window[3] = 1500;
    scan(s);
    ASSERT_EQ(job.pages.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(job.pages[size_t(i)], cut(pages[size_t(i)], 300, 375, 3)) << i;
    std::vector<int32_t> kinds;
    for (auto [e, v] : job.events) kinds.push_back(e);
    // Job start, then a 3 and a 6 around each of the four pages, then the job end. Sheet
    // boundaries raise no event of their own.
    EXPECT_EQ(kinds, (std::vector<int32_t>{2, 3, 6, 3, 6, 3, 6, 3, 6, 9}));
    stop();
    auto sent = hostTransfers();
    ASSERT_GE(sent.size(), 4u);
    // Settings word 14 holds the source flags: source 3 sends 0x400 where the USB job with source
    // 0 sends 0x100.
    EXPECT_EQ(std::stoul(sent[3].substr(64 + 8 * 14, 8), nullptr, 16), 0x400u);
}

// The Ambit and Lumo A3 models: each page travels as a JPEG file, decoded and fitted to the window.
TEST_F(DefaultJob, PageFileModelsFitDecodedPages)
{
    writePnm(folder / "j.ppm", pattern(640, 800, 3));
    std::string cjpeg = "cjpeg -quality 85 " + (folder / "j.ppm").string() + " > " + (folder / "j.jpg").string();
    std::string djpeg = "djpeg -pnm " + (folder / "j.jpg").string() + " > " + (folder / "ref.ppm").string();
    if (std::system(cjpeg.c_str()) != 0 || std::system(djpeg.c_str()) != 0) GTEST_SKIP() << "cjpeg/djpeg missing";
    const Image ref = readPnm(folder / "ref.ppm");
    Image turned = ref;
    // Turns the page by 180 degrees by writing pixel i to place N - 1 - i. With 640 × 800 pixels,
    // pixel 0 goes to 511999. The three samples of a pixel keep their order.
    for (size_t i = 0; i < size_t(ref.width) * ref.height; ++i)
        std::copy_n(&ref.pixels[i * 3], 3, &turned.pixels[(size_t(ref.width) * ref.height - 1 - i) * 3]);
    Image lowered = ref;  // the Lumo A3 page loses the rows above the window's top (50/100 inch at 300 dpi)
    lowered.height -= 150;
    lowered.pixels.erase(lowered.pixels.begin(), lowered.pixels.begin() + 150 * 640 * 3);
    // With source 3 the second page is a back side and arrives turned; the other model is checked
    // on its first page.
    struct Case {
        const char16_t* model;
        int32_t source;
        std::vector<Image> pages;
    } cases[] = {{u"IsAmbit", 3, {ref, turned}}, {u"IsLumoA3", 0, {lowered}}};
    int n = 60;
    for (const auto& c : cases) {
        staged.set(u"TWAIN", c.model, u"TRUE");
        std::string at = address(n++);
        start({"--tcp", at, "--page", (folder / "j.jpg").string(), "--page", (folder / "j.jpg").string()});
        Scan s{at};
        s.source = c.source;
        scan(s);
        staged.set(u"TWAIN", c.model, u"FALSE");
        // The job leaves these switches on, so they are cleared along with the staged setting
        // before the next model runs.
        g_bIsAmbit = g_bIsLumoA3 = g_bAmbitMode = g_bLumoA3Mode = false;
        // The fake is given two pages in both cases, so more pages may arrive than the case
        // compares.
        ASSERT_GE(job.pages.size(), c.pages.size());
        for (size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(job.pages[i], cut(c.pages[i], 600, 750, 3)) << ps::to_utf8(c.model) << " page " << i;
        EXPECT_EQ(job.status, 0);
        EXPECT_EQ(job.events.back(), (std::pair<int32_t, int32_t>{9, 0}));
        // The page files are gone once the job has ended.
        for (const auto& file : fs::recursive_directory_iterator(std::getenv("PRINTSUITE_ROOT"))) {
            std::string name = file.path().filename().string();
            EXPECT_TRUE(name.rfind("Ambit_", 0) != 0 && name.rfind("LumoA3AutoDuplex-", 0) != 0) << file.path();
        }
    }
    // A device that sends a grey page into a colour job: the page comes spread over the three channels,
    // and the back page after it is still a page of its own.
    {
        std::string grey = "cjpeg -grayscale -quality 85 " + (folder / "j.ppm").string() + " > " + (folder / "g.jpg").string() +
                           " && djpeg -pnm " + (folder / "g.jpg").string() + " > " + (folder / "gref.pgm").string();
        ASSERT_EQ(std::system(grey.c_str()), 0);
        const Image greyRef = readPnm(folder / "gref.pgm");
        Image spread{greyRef.width, greyRef.height, 3, {}};
        // Writes each grey sample three times, so 7 becomes 7, 7, 7, the form a colour job has to
        // deliver.
        for (uint8_t v : greyRef.pixels) spread.pixels.insert(spread.pixels.end(), 3, v);
        staged.set(u"TWAIN", u"IsAmbit", u"TRUE");
        std::string at = address(n++);
        start({"--tcp", at, "--page", (folder / "g.jpg").string(), "--page", (folder / "j.jpg").string()});
        Scan s{at};
        s.source = 3;
        scan(s);
        staged.set(u"TWAIN", u"IsAmbit", u"FALSE");
        g_bIsAmbit = g_bAmbitMode = false;
        ASSERT_GE(job.pages.size(), 2u);
        EXPECT_EQ(job.pages[0], cut(spread, 600, 750, 3));
        EXPECT_EQ(job.pages[1], cut(turned, 600, 750, 3));
        EXPECT_EQ(job.status, 0);
    }
    // A page file that cannot be decoded ends the job with 27.
    std::vector<char> bytes;
    {
        std::ifstream in(folder / "j.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Looks for the baseline frame header, marker FF C0. Two marker bytes and two length bytes
    // precede the sample precision, hence i + 4, and the loop bound keeps that index inside the
    // file. The casts matter because plain char may be signed and would not equal 0xFF.
    for (size_t i = 0; i + 4 < bytes.size(); ++i)
        if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == 0xC0) {
            bytes[i + 4] = 12;  // a sample precision the decoder does not take
            break;
        }
    std::ofstream(folder / "bad.jpg", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    staged.set(u"TWAIN", u"IsAmbit", u"TRUE");
    std::string at = address(n++);
    start({"--tcp", at, "--page", (folder / "bad.jpg").string()});
    scan({at});
    g_bIsAmbit = g_bAmbitMode = false;
    EXPECT_EQ(job.status, 27);
    // The closing event carries 23 while the last error reads 27: the two report the same failure
    // with different numbers.
    EXPECT_EQ(job.events.back(), (std::pair<int32_t, int32_t>{9, 23}));
}

TEST_F(DefaultJob, TwoHundredDotsComeFromThreeHundred)
{
    const Image source = pattern(640, 800, 3);
    writePnm(folder / "r.ppm", source);
    std::string at = address(22);
    start({"--tcp", at, "--rows", "60", "--page", (folder / "r.ppm").string()});
    Scan s{at};
    s.res = 200;
    scan(s);
    ASSERT_EQ(job.pages.size(), 1u);
    // 2 × 2.5 inches at the requested 200 dpi give 400 × 500, although the device is asked for 300
    // dpi.
    EXPECT_EQ(job.width, 400u);
    EXPECT_EQ(job.lines, 500u);
    // Each output pixel takes the source pixel at 1.5 times its position, truncated: outputs 0, 1,
    // 2, 3 come from 0, 1, 3, 4. The last row, 499, comes from 748, which is still inside the
    // 800-row source.
    std::vector<uint8_t> expect(400 * 500 * 3);
    for (int i = 0; i < 500; ++i)
        for (int j = 0; j < 400; ++j)
            for (int c = 0; c < 3; ++c)
                expect[(size_t(i) * 400 + j) * 3 + c] =
                    source.pixels[(size_t(static_cast<int>(1.5f * i)) * 640 + static_cast<int>(1.5f * j)) * 3 + c];
    EXPECT_EQ(job.pages[0], expect);
    stop();
    auto sent = hostTransfers();
    // Settings word 3 is the resolution sent to the device, so the reduction happens on the host.
    EXPECT_EQ(std::stoul(sent[3].substr(64 + 8 * 3, 8), nullptr, 16), 300u);
}

TEST_F(DefaultJob, DeviceOutcomesBecomeStatuses)
{
    writePnm(folder / "p.ppm", pattern(64, 80, 3));
    // Pairs a scripted device answer with the status the caller sees and the events that close the
    // job. An empty tail makes no statement about events. The case whose lock is refused has to
    // stay last, because the check after the loop reads its log.
    struct Case {
        const char* script;
        int32_t status;
        std::vector<std::pair<int32_t, int32_t>> tail;  // the last events
    } cases[] = {
        {"abort 0 3\n", 9, {{11, 0}, {11, 20}, {9, 20}}},
        {"abort 0 5\n", 7, {{11, 0}, {11, 19}, {9, 19}}},
        {"badmagic\n", 9, {{9, 5}}},
        {"reply 2 9\n", 21, {{9, 21}}},
        {"reply 0 10\n", 28, {}},
    };
    int n = 30;
    for (const auto& c : cases) {
        std::string at = address(n++);
        start({"--tcp", at, "--page", (folder / "p.ppm").string()}, c.script);
        Scan s{at};
        s.window[2] = 1200, s.window[3] = 1200;
        scan(s);
        EXPECT_EQ(job.status, c.status) << c.script;
        EXPECT_NE(job.read, 0) << c.script;
        // Guards the iterator arithmetic below, which would step before the beginning if fewer
        // events had arrived.
        ASSERT_GE(job.events.size(), c.tail.size());
        // Parentheses build a vector from the iterator range; braces would build a vector of two
        // iterators.
        EXPECT_EQ(std::vector(job.events.end() - static_cast<long>(c.tail.size()), job.events.end()), c.tail) << c.script;
    }
    // A lock answered "locked elsewhere" is tried once.
    stop();
    // start() deletes the old log, so this sees the blocks of the last case alone: one lock and no
    // second attempt.
    auto sent = hostTransfers();
    EXPECT_EQ(sent.size(), 1u);
}

// Low disk space stops every read with 26; a read past the page's end gives 5.
TEST_F(DefaultJob, ReadsStopOnLowDiskAndPastThePageEnd)
{
    writePnm(folder / "p.ppm", pattern(64, 80, 3));
    std::string at = address(40);
    start({"--tcp", at, "--page", (folder / "p.ppm").string()});
    IScanner* h = nullptr;
    ASSERT_EQ(ScanLink_Open(at.c_str(), &h), 0);
    // 240 units are 0.2 inch, so the page is 60 × 60 pixels, or 10800 bytes.
    ScanLink_SetScanParameter(h, 300, 300, 2, 0, 0, 240, 240, 0, 0);
    ScanLink_StartScan(h);
    // One byte more than the page holds, which is enough for the whole read to be refused with
    // nothing delivered.
    std::vector<uint8_t> page(60 * 60 * 3 + 1);
    int32_t got = 0;
    EXPECT_EQ(ScanLink_ReadScanData(h, page.data(), static_cast<int32_t>(page.size()), &got), 5);
    EXPECT_EQ(got, 0);
    ::setenv("PRINTSUITE_DISKFREE", "314572800", 1);
    // 100 bytes would fit the page, so the status comes from the reported free space of 300 MiB.
    // The second call shows that the condition lasts.
    EXPECT_EQ(ScanLink_ReadScanData(h, page.data(), 100, &got), 26);
    EXPECT_EQ(ScanLink_ReadScanData(h, page.data(), 100, &got), 26);
    ::unsetenv("PRINTSUITE_DISKFREE");
    ScanLink_Close(h);
}

TEST_F(DefaultJob, FeederQueryUnlocksAnEmptyFeeder)
{
    std::string at = address(41);
    start({"--tcp", at}, "feeder 0\n");
    IScanner* h = nullptr;
    ASSERT_EQ(ScanLink_Open(at.c_str(), &h), 0);
    // The same empty feeder gives 7 without automatic feeding and 23 with it; in the second case
    // the lock is kept until the handle is closed.
    EXPECT_EQ(ScanLink_GetADFStatus(h), 7);
    g_bAutofeed = 1;
    EXPECT_EQ(ScanLink_GetADFStatus(h), 23);
    g_bAutofeed = 0;
    ScanLink_Close(h);
    stop();
    auto sent = hostTransfers();
    std::vector<std::string> commands;
    for (const auto& s : sent) commands.push_back(s.substr(8, 8));
    // lock, feeder, unlock; lock, feeder (the lock stays); the close unlocks.
    EXPECT_EQ(commands, (std::vector<std::string>{"00000000", "0000000f", "00000001", "00000000", "0000000f", "00000001"}));
}

TEST_F(DefaultJob, CancelWritesOneCancelBlock)
{
    writePnm(folder / "p.ppm", pattern(640, 800, 3));
    std::string at = address(42);
    std::vector<std::string> args = {"--tcp", at, "--rows", "16"};
    for (int i = 0; i < 3; ++i) args.insert(args.end(), {"--page", (folder / "p.ppm").string()});
    start(args);
    Scan s{at};
    // With full reads of 65536 bytes the limit is passed at the second one, well inside the first
    // page of 1350000 bytes.
    s.cancelAfter = 100000;
    scan(s);
    EXPECT_EQ(job.read, 2);
    stop();
    int cancels = 0;
    // Matches the magic followed by command 3 and adds 1 for a transfer that contains it.
    for (const auto& t : hostTransfers()) cancels += t.find("4153500100000003") != std::string::npos;
    EXPECT_EQ(cancels, 1);
}

TEST_F(DefaultJob, ConfirmationRunsBeforeTheLock)
{
    // Switches the confirmation step on; the fixture's destructor switches it off again.
    g_bSafe20 = true;
    writePnm(folder / "p.ppm", pattern(64, 80, 3));
    std::string at = address(43);
    start({"--tcp", at, "--page", (folder / "p.ppm").string()});
    Scan s{at};
    s.window[2] = 1200, s.window[3] = 1200;
    scan(s);
    EXPECT_EQ(job.status, 0);
    EXPECT_EQ(job.pages.size(), 1u);
    stop();
    auto sent = hostTransfers();
    ASSERT_GE(sent.size(), 2u);
    // 52 bytes: the 32-byte block and a payload of 0x14 = 20 bytes, made of a 4-byte nonce and a
    // 16-byte digest.
    EXPECT_EQ(sent[0].size(), 104u);
    EXPECT_EQ(sent[0].substr(8, 8), "0000001d");
    EXPECT_EQ(sent[0].substr(40, 8), "00000014");
    EXPECT_EQ(sent[1].substr(8, 8), "00000000");
    // The digest is MD5 over nonce, host word and GUID, as openssl computes it.
    std::string input;
    // Turns the nonce's eight hex digits back into four raw bytes, since the digest is taken over
    // bytes and not over their text.
    for (size_t i = 64; i < 72; i += 2) input += static_cast<char>(std::stoi(sent[0].substr(i, 2), nullptr, 16));
    for (char c : input) EXPECT_NE(c, 0);
    input += "HostWord{5C7A1E2B-9D44-4F0A-8B3E-2A61C0D9F7B4}";
    std::ofstream(folder / "digest-input", std::ios::binary) << input;
    // With -r the digest is printed ahead of the file name, so reading a single word gets it.
    std::string command = "openssl dgst -md5 -r " + (folder / "digest-input").string() + " > " + (folder / "digest").string();
    // When openssl cannot be run, the digest comparison is left out and the other checks still
    // count.
    if (std::system(command.c_str()) == 0) {
        std::string digest;
        std::ifstream(folder / "digest") >> digest;
        EXPECT_EQ(sent[0].substr(72, 32), digest);
    }

    start({"--tcp", address(44), "--page", (folder / "p.ppm").string()}, "digest bad\n");
    scan(Scan{address(44)});
    // A device that answers with a wrong digest ends the job with 22 before any lock is requested.
    EXPECT_EQ(job.status, 22);
    stop();
    sent = hostTransfers();
    ASSERT_EQ(sent.size(), 1u);  // no lock block follows
}

TEST_F(DefaultJob, DamagedMessagesAreDroppedAndTheJobEnds)
{
    writePnm(folder / "p.ppm", pattern(64, 80, 3));
    std::string at = address(45);
    std::string wide = "000000000000000000000001000000010000000000000000";  // padded width 0
    // The header announces a width of 0xF4240 = 1000000 pixels, but just 1000 bytes of data follow
    // it.
    std::string million = "00000000000000000000000100000001000f4240000f4240" + std::string(2000, 'a');
    start({"--tcp", at, "--page", (folder / "p.ppm").string()},
          "packet 5 0 0 " + wide + "\npacket 5 0 0 00112233445566778899\npacket 5 0 0 " + million + "\n");
    Scan s{at};
    s.window[0] = 0, s.window[1] = 0, s.window[2] = 240, s.window[3] = 240;
    scan(s);
    EXPECT_EQ(job.status, 0);
    ASSERT_EQ(job.pages.size(), 1u);
    // The good page still arrives unchanged: 240 units at 300 dpi are 60 pixels, which the 64 × 80
    // source covers without padding.
    EXPECT_EQ(job.pages[0], cut(pattern(64, 80, 3), 60, 60, 3));
}

}  // namespace
