// ScanBench end to end: twainjob stages it with the TWAIN manager and the test data source, and each flow is
// one source script. The files are checked with outside tools (djpeg, qpdf, pdfinfo, pdfimages, tiffinfo,
// unzip, pngcheck).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fs/test_child.h"

namespace fs = std::filesystem;

namespace {

// Goes through a shell, so callers can pass pipes of words and quotes but must quote paths that
// hold blanks themselves. Only standard output comes back; the error output is dropped. The text
// is read to its end before pclose, so the call returns when the command has finished writing.
std::string run(const std::string& command, int* code = nullptr)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    int status = ::pclose(pipe);
    // A normal exit gives the status from 0 to 255. An end by a signal gives -1, which no caller
    // expects as a success.
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

// Each test gets a folder of its own, with the emulated Windows root one level below it. Scripts,
// logs and page images lie beside the root, so a test can wipe the root between two jobs and keep
// its pages.
class TwainJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "twainjob-test-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        // Only the path is set here; the folder is not created. A test that needs files or helper
        // processes in the root before its first job has to create it.
        root = dir / "root";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A P6 page whose pixels tell its number: red = n × 40, green across, blue down.
    std::string page(int number, int width, int height, const char* kind = "P6")
    {
        // The name is built from number, width and kind, not from the height. Two calls with the
        // same number, width and kind write the same file, which is harmless as long as the
        // heights agree too.
        fs::path path = dir / ("page" + std::to_string(number) + "-" + std::to_string(width) + "." + kind);
        std::ofstream out(path, std::ios::binary);
        out << kind << "\n" << width << " " << height << "\n255\n";
        // Rows run from the top without padding, as binary PNM wants. The red byte wraps above
        // page 6: page 7 gives 280 - 256 = 24, which still differs from the 40 to 240 of pages 1
        // to 6. A P5 page has only the ramp across, so its number does not show.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (std::string(kind) == "P5") out << static_cast<char>((x * 255) / width);
                else out << static_cast<char>(number * 40) << static_cast<char>((x * 255) / width)
                         << static_cast<char>((y * 255) / height);
            }
        return path.string();
    }

    // Runs twainjob on a script; its output.
    std::string job(const std::string& script, const std::string& options = "")
    {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before twainjob reads it.
        std::ofstream(dir / "script.txt") << script;
        // The options come last on the command line, which lets a caller end them with "--" and
        // words for ScanBench itself. The log path is the same for each job of a test, so blocks
        // that compare exact log lines delete the log first.
        return run("PRINTSUITE_ROOT=" + root.string() + " " + TWAINJOB_PATH + " --script " + (dir / "script.txt").string() +
                   " --log " + (dir / "source.log").string() + " " + options);
    }
    std::string sourceLog() const
    {
        // A log that does not exist yet reads as an empty string, so the log can be polled while a
        // job is still starting.
        std::ifstream in(dir / "source.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<std::string> files(const std::string& out)
    {
        std::vector<std::string> found;
        // The dot stops at a line end, so a path with blanks is captured whole. The paths keep the
        // order of the output, and tests index them by page number.
        std::regex line("file (.*)");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
            found.push_back((*it)[1]);
        return found;
    }
    std::vector<fs::path> leftPageFiles() const
    {
        std::vector<fs::path> left;
        // The iterator throws when the root does not exist, so this is called only after a job has
        // run there.
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename().string().starts_with("Img") && e.path().extension() == ".tmp") left.push_back(e.path());
        return left;
    }

    fs::path dir, root;
};

std::string settings(const std::string& extension, const std::string& folder = "C:\\Scans")
{
    // The lines set defaults that a script can override by a later "set" of the same name; several
    // tests change szFileName that way before a page. The doubled backslashes are C++ escapes, so
    // the script reads C:\Scans.
    return "set szSaveFolder " + folder + "\nset szFileName scan\nset szExtension " + extension + "\n";
}

TEST_F(TwainJob, JpegPagesEachToTheirOwnFile)
{
    std::string script = "maxbuf 16777216\n" + settings("jpg");
    // The widths 121, 122 and 123 tell the pages apart in the JPEG header, so pages that were
    // swapped between files would be noticed even without looking at colours.
    for (int n = 1; n <= 3; ++n)
        script += "set szFileName page" + std::to_string(n) + "\npage " + page(n, 120 + n, 90) + " 200\n";
    std::string out = job(script + "end\nclose\n");
    auto written = files(out);
    ASSERT_EQ(written.size(), 3u) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos);
    for (int n = 1; n <= 3; ++n) {
        std::string pnm = run("djpeg -pnm " + written[n - 1]);
        ASSERT_TRUE(pnm.starts_with("P6\n" + std::to_string(120 + n) + " 90\n255\n")) << written[n - 1];
        // The last three bytes of the PNM are the bottom right pixel. Its blue is 89 × 255 / 90 =
        // 252 in whole numbers, and the margin of 6 leaves room for the JPEG loss.
        const uint8_t* pixel = reinterpret_cast<const uint8_t*>(pnm.data()) + pnm.size() - 3;   // bottom right
        EXPECT_NEAR(pixel[0], n * 40, 6);   // red stays red: the page's number
        EXPECT_NEAR(pixel[2], 252, 6);      // blue grows downwards
    }
    std::string log = sourceLog();
    std::regex block("memxfer (\\d+) ");
    int blocks = 0;
    // The loop counts the transfers as it checks them. One block of 10 × 1,024 × 1,024 bytes is
    // expected per page, below the 16,777,216 the script gives as maxbuf; a page of about 121 × 90
    // × 3 = 32,670 bytes fits easily.
    for (auto it = std::sregex_iterator(log.begin(), log.end(), block); it != std::sregex_iterator(); ++it, ++blocks)
        EXPECT_EQ((*it)[1], "10485760");
    EXPECT_EQ(blocks, 3);
    EXPECT_NE(log.find("triplet 1 0x0009 0x0501 0"), std::string::npos);   // disabled before closing
    EXPECT_TRUE(leftPageFiles().empty());
}

TEST_F(TwainJob, DocumentsOfThreePages)
{
    struct Case {
        // The value of szExtension, which need not be the extension of the file: the last case
        // holds more than the letters PDF and still has to give scan.pdf.
        const char* extension;
        const char* file;   // the file's name
        const char* check;  // a command over the file, and what its output holds
        const char* expect;
    } cases[] = {
        {"pdf", "scan.pdf", "pdfinfo", "Pages:           3"},
        {"tif", "scan.tif", "tiffinfo", "TIFF Directory at offset"},
        {"ofd", "scan.ofd", "unzip -t", "No errors detected"},
        {"PDF(公文)", "scan.pdf", "pdfimages -list", "image"},
    };
    for (const auto& c : cases) {
        // Two of the cases write scan.pdf, so a file left by an earlier case could pass for the
        // result of a later one.
        fs::remove_all(root / "c" / "Scans");
        std::string script = "maxbuf 65536\n" + settings(c.extension);
        for (int n = 1; n <= 3; ++n) script += "page " + page(n, 100, 80) + " 150\n";
        std::string out = job(script + "end\nclose\n");
        auto written = files(out);
        // Three pages must end in one file. The assertion also protects the use of written[0]
        // below.
        ASSERT_EQ(written.size(), 1u) << c.extension << "\n" << out;
        EXPECT_EQ(fs::path(written[0]).filename(), c.file);
        std::string checked = run(std::string(c.check) + " '" + written[0] + "'");
        EXPECT_NE(checked.find(c.expect), std::string::npos) << c.extension << "\n" << checked;
        if (std::string(c.extension) == "pdf") {
            int code = 0;
            run("qpdf --check '" + written[0] + "'", &code);
            EXPECT_EQ(code, 0);
        }
        if (std::string(c.extension) == "tif") {
            // The page number tag counts from 1, so the last page reads 3-3, while tiffinfo counts
            // directories from 0. Three pages are directories 0 to 2, and a directory 3 would be a
            // fourth page.
            EXPECT_NE(checked.find("Page Number: 3-3"), std::string::npos) << checked;
            EXPECT_EQ(checked.find("TIFF directory 3"), std::string::npos) << checked;
        }
    }
}

// The page widths of a PDF, in page order.
std::vector<int> pageWidths(const std::string& pdf)
{
    std::string list = run("pdfimages -list '" + pdf + "'");
    std::vector<int> widths;
    // A row starts with the page and the image number, then the type, then the width that is
    // captured. The heading has no digits there and does not match. The match stops at the width,
    // which leaves the next line end for the next row.
    std::regex row("\\n\\s+\\d+\\s+\\d+\\s+image\\s+(\\d+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), row); it != std::sregex_iterator(); ++it)
        widths.push_back(std::stoi((*it)[1]));
    return widths;
}

// The cases stand in pairs on both sides of each limit: a dot of 8 against 9 pixels, and stripes
// of 225 against 224. Each verdict is compared with two sources, the files ScanBench saved and a
// Python replica of the rule.
TEST_F(TwainJob, BlankPagesAreDroppedAndCounted)
{
    // Pages of 270 × 200: inside the 3 mm margin of 300 dpi (35 pixels) a 200 × 130 region, large enough that
    // a 9 × 9 black dot leaves the deviation below 15, so that the blob's box decides.
    struct Case {
        const char* name;
        const char* kind;
        int dpi;
        std::function<int(int, int)> paint;
        bool dropped;
    };
    // The square covers at to at + size - 1 in both directions: dot(9, 100) is black from 100 to
    // 108. In the 200 × 130 region its 81 pixels give a deviation of about 14.2, under 15, so the
    // deviation alone would call the page blank.
    auto dot = [](int size, int at) { return [=](int x, int y) { return x >= at && x < at + size && y >= at && y < at + size ? 0 : 255; }; };
    // Half the columns are 255 and half are dark, so the deviation is half their difference: 15
    // for 225, which still counts as blank, and 15.5 for 224, which does not.
    auto stripes = [](int dark) { return [=](int x, int) { return x % 2 ? dark : 255; }; };
    auto white = [](int, int) { return 255; };
    const std::vector<Case> cases = {
        {"white", "P5", 300, white, true},
        {"dot8", "P6", 300, dot(8, 100), true},
        {"stripes225", "P5", 300, stripes(225), true},
        {"dot9", "P5", 300, dot(9, 100), false},
        {"dot9rgb", "P6", 300, dot(9, 100), false},
        {"stripes224", "P6", 300, stripes(224), false},
        {"bilevel", "P4", 300, white, false},
        {"dot2at400", "P5", 400, dot(2, 100), false},
    };
    std::string script = "maxbuf 16777216\n" + settings("jpg") + "set bSkipBlankPage 1\n";
    // The replica gets the same files and resolutions in one command, built up in the loop below,
    // and prints one verdict per file.
    std::string replica = "/usr/bin/python3 " SCANBENCH_TESTS_DIR "/blank_replica.py";
    int dropped = 0;
    for (const Case& c : cases) {
        const fs::path path = dir / (std::string(c.name) + ".pnm");
        std::ofstream out(path, std::ios::binary);
        // A P4 header has no maximum line. Writing 255 there would shift the pixels, since the
        // reader would take it as image data.
        out << c.kind << "\n270 200\n" << (std::string(c.kind) == "P4" ? "" : "255\n");
        for (int y = 0; y < 200; ++y) {
            if (std::string(c.kind) == "P4") {
                // A row of 270 one-bit pixels is padded to whole bytes: 270 / 8 = 33.75, so 34
                // bytes.
                out << std::string(34, '\0');   // PBM 0 is white
                continue;
            }
            for (int x = 0; x < 270; ++x)
                for (int n = std::string(c.kind) == "P6" ? 3 : 1; n > 0; --n) out << static_cast<char>(c.paint(x, y));
        }
        out.close();
        script += "set szFileName " + std::string(c.name) + "\npage " + path.string() + " " + std::to_string(c.dpi) + "\n";
        replica += " " + path.string() + " " + std::to_string(c.dpi);
        // The flag adds 0 or 1. With the cases above the sum is 3 (white, dot8 and stripes225),
        // the number the message box has to show.
        dropped += c.dropped;
    }
    std::string out = job(script + "end\nclose\n");
    const std::vector<std::string> written = files(out);
    const std::string verdicts = run(replica);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool saved = std::any_of(written.begin(), written.end(), [&](const std::string& f) {
            return fs::path(f).filename() == std::string(c.name) + ".jpg";
        });
        EXPECT_EQ(saved, !c.dropped) << out;
        // The name is searched together with ".pnm", so that "dot9" cannot be satisfied by the
        // line of "dot9rgb".
        EXPECT_NE(verdicts.find(std::string(c.name) + ".pnm " + (c.dropped ? "blank" : "kept")), std::string::npos)
            << verdicts;
    }
    // One box after the batch, with the number of dropped pages.
    std::regex box("box 0x[0-9a-f]+ [^\n]*\\b" + std::to_string(dropped) + "\\b[^\n]*\n");
    EXPECT_TRUE(std::regex_search(out, box)) << out;
    // The second search starts one character after the first box, so it finds only another one.
    // The check above has already shown that there is a first.
    EXPECT_EQ(out.find("box", out.find("box") + 1), std::string::npos);
    // Stays false when no log file is found, so the test asks for the file as well as for the form
    // of its first line: date, two blanks, time and arrow.
    bool stamped = false;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename() == "scanlld_debug.log") {
            std::ifstream in(e.path());
            std::string line;
            std::getline(in, line);
            stamped = std::regex_search(line, std::regex(R"(^\d{4}-\d{2}-\d{2}  \d{2}:\d{2}:\d{2} ---->)"));
        }
    EXPECT_TRUE(stamped);
}

TEST_F(TwainJob, IdentityCardSidesAreMergedOnOnePage)
{
    // Draws a card sheet at 300 dpi with the given turn and returns its path. A failed drawing is
    // reported here, before the merge is blamed for a bad picture.
    auto card = [&](const std::string& name, const std::string& options) {
        const fs::path path = dir / (name + ".pnm");
        EXPECT_EQ(std::system((std::string(IDCARDMARK_PATH) + " card --dpi 300 " + options + " --out " + path.string()).c_str()), 0);
        return path.string();
    };
    const std::string front = card("front", "--angle 7"), back = card("back", "--angle -5 --upside-down");
    const std::string portrait = card("portrait", "--angle 3 --portrait"), upright = card("upright", "");
    struct Case {
        const char* extension;
        int layout;
        const char* size;   // the merged page, as ImageMagick identifies it
        std::string first, second;
    };
    // Layout 3 goes through the PDF: a 2,480 × 1,748 page at 300 dpi is 595 × 419 points as ImgWriter rounds them.
    for (const Case& c : {Case{"bmp", 0, "2480x3508", front, back}, Case{"bmp", 0, "2480x3508", portrait, upright},
                          Case{"pdf", 3, nullptr, front, back}}) {
        SCOPED_TRACE(std::string(c.extension) + " layout " + std::to_string(c.layout) + " " + c.first);
        fs::remove_all(root);
        // Each side is a batch of its own. The first ends with 0x8126=1 and the second with
        // 0x8126=0, and the two together must give a single file.
        std::string script = settings(c.extension) + "set szFileName card\nset bIDCardScan 1\nset nIDCardLayout " +
                             std::to_string(c.layout) + "\npage " + c.first + " 300\nend 0x8126=1\npage " + c.second +
                             " 300\nend 0x8126=0\nclose\n";
        std::string out = job(script);
        const auto written = files(out);
        ASSERT_EQ(written.size(), 1u) << out;
        EXPECT_EQ(fs::path(written[0]).filename(), std::string("card.") + c.extension);
        // The size is null for the PDF case, which is checked with qpdf and pdfinfo instead of
        // being measured as a picture.
        if (c.size) {
            EXPECT_EQ(run("identify -format %wx%h " + written[0]), c.size);
            // Each half holds one card, measured by OpenCV's Python binding: its size, its skew, and the
            // mark and the digit bars in its lower half.
            const std::string halves = run("/usr/bin/python3 " SCANBENCH_TESTS_DIR "/merged_cards.py " + written[0] + " 300");
            std::regex half(R"(half (\d) ([\d.]+) ([\d.]+) ([\d.]+) (\d+) (\d+) ([-\d.]+))");
            int measured = 0;
            for (auto it = std::sregex_iterator(halves.begin(), halves.end(), half); it != std::sregex_iterator(); ++it, ++measured) {
                const auto& m = *it;
                SCOPED_TRACE(m.str());
                // The measures are in millimetres, those of a standard identity card. At 300 dpi
                // the long side is 85.6 / 25.4 × 300 = 1,011 pixels, and the margin of 1 mm is
                // about 12 pixels.
                EXPECT_NEAR(std::stod(m[2]), 85.6, 1.0);
                EXPECT_NEAR(std::stod(m[3]), 54.0, 1.0);
                // The sheets went in turned by 7, -5 and 3, so a skew this small shows that the
                // merge straightened the cards.
                EXPECT_LE(std::stod(m[4]), 0.5);
                EXPECT_EQ(m[5], "0");
                EXPECT_EQ(m[6], "18");
                EXPECT_GT(std::stod(m[7]), 0.5);
            }
            // Without this count, a script that printed nothing would pass, because the loop above
            // would not run once.
            EXPECT_EQ(measured, 2) << halves;
        } else {
            int code = -1;
            run("qpdf --check " + written[0], &code);
            EXPECT_EQ(code, 0);
            const std::string info = run("pdfinfo " + written[0]);
            EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
            // At 72 points to the inch, 2,480 × 72 / 300 = 595.2 and 1,748 × 72 / 300 = 419.52;
            // both lose their fraction.
            EXPECT_NE(info.find("595 x 419 pts"), std::string::npos) << info;
        }
        EXPECT_TRUE(leftPageFiles().empty());
    }
}

TEST_F(TwainJob, AfterTheScanTheFileOrFolderOpensOrTheMailGoes)
{
    // Callers pass the start with its blank, so that "mail " does not pick up the "mailshow"
    // lines. Comparing the whole list also checks that the line occurs just once.
    auto lines = [](const std::string& text, const std::string& start) {
        std::vector<std::string> found;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(start)) found.push_back(line);
        return found;
    };
    const std::string twoPages = "set szFileName a\npage " + page(1, 64, 48) + " 100\nset szFileName b\npage " +
                                 page(2, 64, 48) + " 100\nend\nclose\n";
    {
        SCOPED_TRACE("open the PDF");
        std::string out = job(settings("pdf") + "set bOpenFile 1\npage " + page(1, 64, 48) + " 100\nend\nclose\n");
        EXPECT_EQ(lines(out, "open "), std::vector<std::string>{"open open C:\\Scans\\scan.pdf"}) << out;
        EXPECT_TRUE(lines(out, "select ").empty());
    }
    {
        SCOPED_TRACE("open the folder");
        fs::remove_all(root);
        std::string out = job(settings("jpg") + "set bOpenFolder 1\n" + twoPages);
        // Both files have to be selected by one call on their folder, not by a call for each file.
        EXPECT_EQ(lines(out, "select "),
                  std::vector<std::string>{"select C:\\Scans | C:\\Scans\\a.jpg C:\\Scans\\b.jpg"}) << out;
        EXPECT_TRUE(lines(out, "open ").empty());
    }
    {
        SCOPED_TRACE("mail through the helper, not the open");
        fs::remove_all(root);
        fs::remove(dir / "source.log");
        std::string out = job(settings("jpg") + "set bSendMail 1\nset bOpenFile 1\n" + twoPages, "--mail");
        // bOpenFile is set too, but the mail takes its place: no open may appear in the output.
        EXPECT_TRUE(lines(out, "open ").empty()) << out;
        const std::string log = sourceLog();
        // The command line is compared to the character: two blanks follow the label, each path
        // has its own quotes, and a blank stands after the last one.
        EXPECT_EQ(lines(log, "mail "), std::vector<std::string>{"mail  \"C:\\Scans\\a.jpg\" \"C:\\Scans\\b.jpg\" "}) << log;
        EXPECT_EQ(lines(log, "mailshow "), std::vector<std::string>{"mailshow 1 0"});   // STARTF_USESHOWWINDOW, SW_HIDE
    }
    {
        SCOPED_TRACE("a mail program of the user's");
        fs::remove_all(root);
        fs::remove(dir / "source.log");
        std::string out = job(settings("pdf") + "set bSendMail 1\nset szMailProgram C:\\Mail\\mail.exe\npage " +
                              page(1, 64, 48) + " 100\nend\nclose\n", "--mail");
        const std::string log = sourceLog();
        EXPECT_EQ(lines(log, "mail "), std::vector<std::string>{"mail \"C:\\Mail\\mail.exe\" \"C:\\Scans\\scan.pdf\""}) << log;
        std::vector<std::string> mailFolder;
        // The folder of the mail program may hold nothing but the program after the job, so no
        // copy or temporary file was left beside it.
        for (const auto& e : fs::directory_iterator(root / "c" / "Mail")) mailFolder.push_back(e.path().filename());
        EXPECT_EQ(mailFolder, std::vector<std::string>{"mail.exe"});
    }
}

// The md5 of a binary PNM's pixels, as md5sum prints it.
std::string pixelsMd5(const std::string& pnm, const fs::path& scratch)
{
    std::ifstream in(pnm, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Skips four fields and then exactly one whitespace byte, since a pixel byte can itself look
    // like whitespace. For "P6", "41 30" and "255" on three lines, at ends on 12 and the pixels
    // begin at 13. The header must not hold comment lines; page() writes none.
    size_t at = 0;
    for (int fields = 0; fields < 4; ++fields) {   // magic, width, height, maximum
        while (std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        while (!std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    std::ofstream(scratch, std::ios::binary) << text.substr(at + 1);
    // Reading from standard input keeps the file name out of the output, and the first 32
    // characters are the digest.
    return run("md5sum < '" + scratch.string() + "'").substr(0, 32);
}

// The "page <n> <size> <md5>" lines of the OCR program's listing.
std::vector<std::string> listedPages(const std::string& listing)
{
    std::vector<std::string> pages;
    // The lines are found anywhere in the text and joined again with single blanks, so one
    // comparison serves the zip, the plain text and the text taken out of a PDF.
    std::regex line("page (\\d+) (\\d+x\\d+) ([0-9a-f]{32})");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line); it != std::sregex_iterator(); ++it)
        pages.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    return pages;
}

TEST_F(TwainJob, OfficeDocumentsComeFromTheOcrProgram)
{
    // The digests are taken from the source pages, so equal digests in a document show that the
    // pixels reached the OCR program unchanged. The widths 41 to 47 tell the pages apart as well.
    std::vector<std::string> pages, md5s;
    for (int n = 1; n <= 7; ++n) {
        pages.push_back(page(n, 40 + n, 30));
        md5s.push_back(pixelsMd5(pages.back(), dir / "pixels"));
    }
    // Counts a TIFF anywhere under the root as left over, also one that the test put there itself.
    auto leftOcrFiles = [&] {
        std::vector<fs::path> left;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().extension() == ".tif" || e.path().filename().string().starts_with("Ocr")) left.push_back(e.path());
        return left;
    };
    {
        SCOPED_TRACE("docx with blanks in both paths, beside a TIFF of the user's");
        const fs::path scans = root / "c" / "Scans";
        fs::create_directories(scans);
        std::ofstream(scans / "my report.tif") << "the user's own TIFF";
        std::string script = settings("docx") + "set szFileName my report\n";
        for (int n = 0; n < 3; ++n) script += "page " + pages[n] + " 150\n";
        const std::string out = job(script + "end\nclose\n", "--ocr --model 'model 1'");
        const std::string log = sourceLog();
        std::smatch ocr;
        // The quoted program path keeps its blank, while the library and the TIFF are passed
        // unquoted with a * for each blank: "model 1" becomes model*1 and "my report" becomes
        // my*report. The \S+ makes sure that no blank is left in the TIFF's path.
        ASSERT_TRUE(std::regex_search(log, ocr, std::regex(
            R"(ocr "C:\\Windows\\twain_32\\VEXO\\model 1\\GlyphorRun\.exe" C:\\Windows\\twain_32\\VEXO\\model\*1\\Glyphor\.dll  (C:\\\S+\\my\*report\.tif)  7\n)")))
            << log;
        EXPECT_EQ(ocr[1].str().find("C:\\Scans"), std::string::npos) << ocr[1];   // the TIFF is made elsewhere
        // The listing covers what lies in the save folder, so the user's TIFF appears beside the
        // new document.
        EXPECT_EQ(files(out), (std::vector<std::string>{(scans / "my report.docx").string(), (scans / "my report.tif").string()}));
        std::ifstream userTiff(scans / "my report.tif");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(userTiff), {}), "the user's own TIFF");
        int code = -1;
        // testzip returns None when the checksums of the members hold. A failed assert ends Python
        // with a status other than 0, which the code below catches.
        const std::string listing = run("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                        "assert z.testzip() is None; sys.stdout.write(z.read(\"pages.txt\").decode())' '" +
                                        (scans / "my report.docx").string() + "'", &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(listedPages(listing), (std::vector<std::string>{"1 41x30 " + md5s[0], "2 42x30 " + md5s[1],
                                                                  "3 43x30 " + md5s[2]}));
        // The user's TIFF has to go first, since the check for leftovers would count it.
        fs::remove(scans / "my report.tif");
        EXPECT_EQ(leftOcrFiles(), std::vector<fs::path>{});
    }
    {
        SCOPED_TRACE("seven pages interleaved, and the document opened");
        fs::remove_all(root);
        fs::remove(dir / "source.log");
        std::string script = settings("txt") + "set bInterleavePages 1\nset bInterleaveEnable 1\nset bOpenFile 1\n";
        for (const auto& p : pages) script += "page " + p + " 150\n";
        const std::string out = job(script + "end\nclose\n", "--ocr");
        ASSERT_EQ(files(out), std::vector<std::string>{(root / "c" / "Scans" / "scan.txt").string()}) << out;
        std::ifstream in(root / "c" / "Scans" / "scan.txt");
        std::vector<std::string> order;
        // The number in a listed line is the position in the document, not the source page, so
        // only the digest in the last 32 characters tells which page stands there.
        for (const auto& listed : listedPages({std::istreambuf_iterator<char>(in), {}})) order.push_back(listed.substr(listed.size() - 32));
        // The pages come alternately from the front and the back of the batch: 1, 7, 2, 6, 3, 5
        // and 4. With an odd count the middle page is the last.
        EXPECT_EQ(order, (std::vector<std::string>{md5s[0], md5s[6], md5s[1], md5s[5], md5s[2], md5s[4], md5s[3]}));
        EXPECT_NE(out.find("open open C:\\Scans\\scan.txt\n"), std::string::npos) << out;
        EXPECT_EQ(leftOcrFiles(), std::vector<fs::path>{});
        EXPECT_TRUE(leftPageFiles().empty());
    }
    {
        SCOPED_TRACE("any other extension gives a PDF");
        fs::remove_all(root);
        const std::string out = job(settings("rtf") + "page " + pages[0] + " 150\nend\nclose\n", "--ocr");
        // The fallback extension is written in capitals, and the root is on a case-sensitive file
        // system, so scan.pdf would not match.
        ASSERT_EQ(files(out), std::vector<std::string>{(root / "c" / "Scans" / "scan.PDF").string()}) << out;
        int code = -1;
        EXPECT_NE(run("pdfinfo '" + files(out)[0] + "'", &code).find("Pages:           1"), std::string::npos);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(listedPages(run("pdftotext '" + files(out)[0] + "' -")), std::vector<std::string>{"1 41x30 " + md5s[0]});
    }
    {
        SCOPED_TRACE("a cancelled batch");
        fs::remove_all(root);
        fs::remove(dir / "source.log");
        // The cancel comes after two good pages. Unlike single-page files, which stay when a later
        // page fails, an unfinished document is given up whole, and the OCR program is not
        // started.
        const std::string out = job(settings("docx") + "page " + pages[0] + " 150\npage " + pages[1] + " 150\ncancel\npage " +
                                    pages[2] + " 150\nend\nclose\n", "--ocr");
        EXPECT_TRUE(files(out).empty()) << out;
        EXPECT_EQ(sourceLog().find("ocr "), std::string::npos);
        EXPECT_EQ(leftOcrFiles(), std::vector<fs::path>{});
    }
    {
        SCOPED_TRACE("no OCR program beside ScanBench: no document, nothing opened, nothing left");
        fs::remove_all(root);
        // Without --ocr the program is missing from the staged folder. The job must still end
        // normally.
        const std::string out = job(settings("docx") + "set bOpenFile 1\npage " + pages[0] + " 150\nend\nclose\n");
        EXPECT_TRUE(files(out).empty()) << out;
        EXPECT_EQ(out.find("open "), std::string::npos) << out;
        EXPECT_EQ(leftOcrFiles(), std::vector<fs::path>{});
        EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    }
}

TEST_F(TwainJob, ProgressWindowShowsWhileTheOcrProgramWorks)
{
    // The OCR program holds for 3 s of clock time; the window is looked for from outside meanwhile.
    const std::string rootSetting = "PRINTSUITE_ROOT=" + root.string();
    // The script is written and started by hand because job() returns only when ScanBench has
    // ended, and here the window has to be looked for while it runs.
    std::ofstream(dir / "script.txt") << settings("docx") + "page " + page(1, 64, 48) + " 100\nend\nclose\n";
    FILE* ocrJob = ::popen((rootSetting + " " + TWAINJOB_PATH + " --ocr=3000 --script " + (dir / "script.txt").string() +
                            " 2>/dev/null").c_str(), "r");
    ASSERT_NE(ocrJob, nullptr);
    const std::string uisnap = rootSetting + " " + UISNAP_PATH;
    std::string listed;
    // Looks up to 300 times with 20 ms between tries, so at least 6 s before giving up, and stops
    // at the first sight of the title to leave most of the hold for the picture.
    for (int i = 0; i < 300 && listed.find("Img txt recog") == std::string::npos; ++i) {
        listed = run(uisnap + " --list");
        if (listed.find("Img txt recog") == std::string::npos) ::usleep(20000);
    }
    int code = -1;
    run(uisnap + " --window '#32770' 'Img txt recog' --out " + (dir / "progress.png").string(), &code);
    std::string out;
    char buffer[4096];
    // Reading to the end waits for the job, so pclose has a finished process to collect. The
    // picture has to be taken before this point, as the window is gone afterwards.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, ocrJob)) > 0;) out.append(buffer, n);
    ::pclose(ocrJob);
    EXPECT_TRUE(std::regex_search(listed, std::regex(R"(class="#32770" title="Img txt recog" visible=1)"))) << listed;
    EXPECT_EQ(code, 0);
    int checked = -1;
    run("pngcheck '" + (dir / "progress.png").string() + "'", &checked);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(files(out).size(), 1u) << out;
}

TEST_F(TwainJob, MergeBatchesMakeOneDocument)
{
    // The first batch ends with 0x8125=1 and the second with 0x8125=0, and the three widths show
    // that the pages of both follow each other in one PDF.
    std::string script = settings("pdf") + "set bMergeScan 1\npage " + page(1, 100, 40) + " 100\npage " +
                         page(2, 110, 40) + " 100\nend 0x8125=1\npage " + page(3, 120, 40) + " 100\nend 0x8125=0\nclose\n";
    auto written = files(job(script));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(pageWidths(written[0]), (std::vector<int>{100, 110, 120}));
}

TEST_F(TwainJob, ManualDuplexInterleavesTheBacks)
{
    // The backs are matched from the end, as when the stack is turned over: the first back belongs
    // to the last front. With three fronts and two backs, R1 follows F3, R2 follows F2, and F1
    // stays without a back.
    std::string script = settings("pdf");
    for (int n = 1; n <= 3; ++n) script += "page " + page(n, 100 + n, 40) + " 100\n";   // fronts F1 F2 F3
    script += "duplex\n";
    for (int n = 1; n <= 2; ++n) script += "page " + page(n + 3, 200 + n, 40) + " 100\n";   // backs R1 R2
    auto written = files(job(script + "end\nclose\n"));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(pageWidths(written[0]), (std::vector<int>{101, 102, 202, 103, 201}));   // F1 F2 R2 F3 R1
}

// The pixels of a binary PPM, after its header.
std::string ppmPixels(const std::string& ppm)
{
    // Input that is empty or ends inside the header gives an empty string, so a decoder that
    // failed shows up as a difference in size.
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < ppm.size(); ++fields) {   // magic, width, height, maximum
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
        while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    }
    return at < ppm.size() ? ppm.substr(at + 1) : std::string();
}

TEST_F(TwainJob, PngCarriesItsResolution)
{
    // A 1,200 dpi colour page goes through JPEG 90 before the PNG encoder; other pages through BMP.
    struct Case {
        // PNG stores pixels per metre, so the expected value is the dpi divided by 0.0254: 300
        // gives 11,811.02, 600 gives 23,622.05 and 1,200 gives 47,244.09, each cut to a whole
        // number.
        int dpi;
        const char* phys;
        bool exact;
    } cases[] = {{300, "11811x11811 pixels/meter", true},
                 {600, "23622x23622 pixels/meter", true},
                 {1200, "47244x47244 pixels/meter", false}};
    for (const auto& c : cases) {
        fs::remove_all(root / "c" / "Scans");
        const std::string source = page(1, 64, 48);
        std::string script = settings("png") + "page " + source + " " + std::to_string(c.dpi) + "\nclose\n";
        auto written = files(job(script));
        ASSERT_EQ(written.size(), 1u);
        int code = 0;
        std::string check = run("pngcheck -v '" + written[0] + "'", &code);
        EXPECT_EQ(code, 0) << check;
        EXPECT_NE(check.find(c.phys), std::string::npos) << check;

        std::string decoded = ppmPixels(run("pngtopnm '" + written[0] + "'"));
        std::ifstream in(source, std::ios::binary);
        std::string expected = ppmPixels({std::istreambuf_iterator<char>(in), {}});
        // Both should be 64 × 48 × 3 = 9,216 bytes. This must stop the test on a mismatch, because
        // the loop below indexes both strings by the length of the first.
        ASSERT_EQ(decoded.size(), expected.size()) << c.dpi;
        int largest = 0;
        // The bytes go through uint8_t first, since a plain char may be signed and would turn 200
        // into -56.
        for (size_t i = 0; i < decoded.size(); ++i)
            largest = std::max(largest, std::abs(int(uint8_t(decoded[i])) - int(uint8_t(expected[i]))));
        if (c.exact) EXPECT_EQ(largest, 0) << c.dpi;
        else {
            EXPECT_GT(largest, 0) << c.dpi;    // the JPEG step leaves its mark
            EXPECT_LE(largest, 24) << c.dpi;   // and stays close to the page
        }
    }
}

TEST_F(TwainJob, FailuresKeepThePagesSavedBefore)
{
    struct Case {
        const char* trouble;
        size_t files;
    } cases[] = {{"fail", 1}, {"cancel", 1}, {"oversize", 1}};
    for (const auto& c : cases) {
        fs::remove_all(root / "c" / "Scans");
        // The trouble line stands between the pages, after the second file name is set, so the
        // first page is already saved when it strikes. A page has 9,216 bytes, more than the 4,096
        // given as maxbuf.
        std::string script = "maxbuf 4096\n" + settings("jpg") + "page " + page(1, 64, 48) + " 100\n" +
                             "set szFileName second\n" + c.trouble + "\npage " + page(2, 64, 48) + " 100\nend\nclose\n";
        std::string out = job(script);
        EXPECT_EQ(files(out).size(), c.files) << c.trouble << "\n" << out;
        EXPECT_NE(out.find("exit 0"), std::string::npos) << c.trouble;
        EXPECT_NE(sourceLog().find("triplet 1 0x0005 0x0007 0"), std::string::npos) << c.trouble;   // MSG_RESET
        EXPECT_TRUE(leftPageFiles().empty());
    }
}

TEST_F(TwainJob, MissingSaveFolderIsReportedToTheSource)
{
    // The folder is named but never created. The page is lost, yet the source is told and
    // ScanBench ends normally.
    std::string out = job(settings("jpg", "C:\\NoSuchFolder") + "page " + page(1, 64, 48) + " 100\nend\nclose\n");
    EXPECT_TRUE(files(out).empty());
    EXPECT_NE(sourceLog().find("msg 2625 10"), std::string::npos);
    EXPECT_NE(out.find("exit 0"), std::string::npos);
}

TEST_F(TwainJob, RefusedCallbackEndsWithTheSourceMessage)
{
    std::string out = job("refuse-callback\n" + settings("jpg") + "page " + page(1, 64, 48) + " 100\nclose\n");
    EXPECT_NE(out.find("box 0x0 TSTAPP: Unable to open the TWAIN source!"), std::string::npos) << out;
}

TEST_F(TwainJob, BusyScannerShowsOneLocalisedBox)
{
    for (const char* reg : {"", "--reg Language=Arabic"}) {
        ps::fs::ReadyProgram holder;
        // The holder has to run in the same root as the job, or the two would not meet on the
        // mutex. The string must outlive the env array, which only points into it.
        std::string rootSetting = "PRINTSUITE_ROOT=" + root.string();
        char* env[] = {rootSetting.data(), nullptr};
        fs::create_directories(root);
        holder.start({WINROOT_PATH, "mutex", "hold", "Global\\TST_sign", "30"}, env);   // says "held", not "ready"
        std::string out = job(settings("jpg") + "close\n", reg);
        holder.stop();
        // The value 0x100000 is MB_RTLREADING, expected only for Arabic; the text of the box is
        // the same in both runs.
        std::string flags = *reg ? "0x100000" : "0x0";
        EXPECT_NE(out.find("box " + flags + " Error: Unable to open the TWAIN source!\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("box", out.find("box") + 1), std::string::npos);   // one box only
    }
}

TEST_F(TwainJob, ConnectedScannerNamesTheSourceBeforeTheCommandLine)
{
    // Two scanners of the family's vendor on ports 2 and 4; only port 4's product has a [Data Source] entry,
    // and the command line's key names a source that does not exist.
    fs::create_directories(root);
    std::string rootSetting = "PRINTSUITE_ROOT=" + root.string();
    char* env[] = {rootSetting.data(), nullptr};
    ps::fs::ReadyProgram first, second;
    // Both scanners have to be ready before the job starts, as ScanBench looks for them while
    // choosing its source.
    ASSERT_TRUE(first.start({FAKESCANNER_PATH, "--platform", "raw", "--usb", "2", "--vid", "0x1111", "--pid", "0x2221"}, env));
    ASSERT_TRUE(second.start({FAKESCANNER_PATH, "--platform", "raw", "--usb", "4", "--vid", "0x1111", "--pid", "0x2222"}, env));
    // The vendor is given in decimal: 4369 is 0x1111. The product on port 2, 0x2221, has no entry
    // and has to be passed over. If the key Other after the "--" won, the source would not be
    // found and a box would appear.
    std::string out = job(settings("jpg") + "page " + page(1, 64, 48) + " 100\nend\nclose\n",
                          "--ini LLD/vid=4369 --ini 'Data Source/0x2222=TwainSim Scanner' "
                          "--ini 'Data Source/Other=No Such Source' -- Other");
    EXPECT_EQ(files(out).size(), 1u) << out;
    EXPECT_EQ(out.find("box"), std::string::npos) << out;
}

TEST_F(TwainJob, WithoutTheManagerScanBenchShowsTheSourceMessage)
{
    // The build's libraries without TWAINDSM.dll.so.
    const fs::path lib = dir / "lib";
    // Links to the built libraries make a folder that differs from the real one by a single file,
    // so the missing manager is the only cause the box can have.
    fs::create_directories(lib);
    for (const auto& entry : fs::directory_iterator(IMGWRITER_DIR))
        if (entry.path().extension() == ".so" && entry.path().filename() != "TWAINDSM.dll.so")
            fs::create_symlink(entry.path(), lib / entry.path().filename());
    std::string out = job(settings("jpg") + "page " + page(1, 64, 48) + " 100\nclose\n", "--lib " + lib.string());
    EXPECT_NE(out.find("box 0x0 TSTAPP: Unable to open the TWAIN source!\n"), std::string::npos) << out;
    EXPECT_TRUE(files(out).empty()) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
}

TEST_F(TwainJob, CrashLeavesOneDumpInTheTemporaryFolder)
{
    std::string out = job(settings("jpg") + "page " + page(1, 64, 48) + " 100\ncrash\nclose\n");
    // A shell reports an end by a signal as 128 plus its number, and SIGSEGV is 11.
    EXPECT_NE(out.find("exit 139"), std::string::npos) << out;   // ended by its SIGSEGV
    std::vector<fs::path> dumps;
    // The whole name has to match, with eight digits and six digits for the time stamp. The search
    // covers the full root, so a second dump in another folder would be counted too.
    const std::regex name("VEXOXXXXScanApp_\\d{8}-\\d{6}\\.dmp");
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (std::regex_match(e.path().filename().string(), name)) dumps.push_back(e.path());
    ASSERT_EQ(dumps.size(), 1u) << out;
    EXPECT_EQ(dumps[0].parent_path().filename(), "Temp");
    std::ifstream in(dumps[0]);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    // The dump uses the Windows code for an access violation, not the signal number, and names the
    // address and the kind of access.
    EXPECT_NE(text.find("code 0xc0000005\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fault address 0x0 write\n"), std::string::npos) << text;
}

TEST_F(TwainJob, SecondInstanceRestoresTheSourceWindow)
{
    // The first ScanBench's source minimises its window and holds the batch while a second ScanBench starts.
    // The hold is clock time: a second ScanBench that took longer than it to run (a loaded machine) shows
    // nothing, and the job is tried again with a longer hold.
    const std::string rootSetting = "PRINTSUITE_ROOT=" + root.string();
    // Three tries at most, with holds of 4, 8 and 16 seconds.
    for (int holdMs = 4000; holdMs <= 16000; holdMs *= 2) {
        // The wait below looks for a line in this log, and one left by the try before would end
        // the wait too early.
        fs::remove(dir / "source.log");
        fs::remove_all(root / "c" / "Scans");
        const std::string script = settings("jpg") + "minimize\nhold " + std::to_string(holdMs) + "\npage " +
                                   page(1, 64, 48) + " 100\nend\nclose\n";
        std::ofstream(dir / "script.txt") << script;
        FILE* first = ::popen((rootSetting + " " + TWAINJOB_PATH + " --script " + (dir / "script.txt").string() +
                               " --log " + (dir / "source.log").string() + " 2>/dev/null").c_str(), "r");
        ASSERT_NE(first, nullptr);
        // The window is minimised once it has had its WM_SIZE with SIZE_MINIMIZED.
        for (int i = 0; i < 3000 && sourceLog().find("msg 5 1\n") == std::string::npos; ++i) ::usleep(10000);
        // The clock starts when the minimised window is seen. The wait before it lasts up to 3,000
        // × 10 ms, about 30 s.
        const auto minimised = std::chrono::steady_clock::now();
        ASSERT_NE(sourceLog().find("msg 5 1\n"), std::string::npos) << sourceLog();

        const std::string debug = (dir / "second.debug").string();
        fs::remove(debug);
        int code = -1;
        run(rootSetting + " PRINTSUITE_DEBUG_OUT=" + debug + " " + WINROOT_PATH +
                " run 'C:\\Windows\\twain_32\\VEXO\\model1\\TSTAPP.exe' TwainSim",
            &code);
        // Taken before the first job's output is read, because that read lasts until its batch is
        // over and would add the rest of the hold to the second's time.
        const auto secondMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - minimised).count();
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, first)) > 0) out.append(buffer, n);
        ::pclose(first);

        EXPECT_EQ(code, 0);
        std::ifstream in(debug);
        std::string secondDebug{std::istreambuf_iterator<char>(in), {}};
        // The second instance has to leave quietly, so its debug output may not hold a message
        // box.
        EXPECT_EQ(secondDebug.find("MessageBox("), std::string::npos) << secondDebug;
        EXPECT_EQ(files(out).size(), 1u) << out;   // the first goes on with its batch
        // The 500 ms keep a distance from the end of the hold. The checks above do not depend on
        // this timing and apply to each try; only the one for the restored window does.
        if (secondMs > holdMs - 500) continue;     // the second ended too late to be seen
        EXPECT_NE(sourceLog().find("window iconic=0 foreground=1"), std::string::npos) << sourceLog();
        return;
    }
    // Reached only when the three tries were too slow. The test fails then, so a run that never
    // saw the case does not pass as a success.
    ADD_FAILURE() << "the second ScanBench never ran inside the first one's hold";
}

}  // namespace
