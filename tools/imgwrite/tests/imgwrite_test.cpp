// The imgwrite tool as a person runs it: host paths in and out, exit codes, nothing left in the root.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the built imgwrite program as a child process and checks its exit code, its printed text
// and the files it leaves. Each test gets a fresh temporary folder holding two sample pages, with
// the sandbox root as a subfolder, and the folder is removed afterwards. Commands run inside that
// folder, so the tests name files relatively and look for results under the same path. After the
// runs, the tests count the files in the root's drive folders to show that working copies were
// cleaned up.
class Imgwrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so it needs a writable string rather than
        // a temporary path's buffer.
        std::string pattern = (fs::temp_directory_path() / "imgwrite-test-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        // Only the path is set here; the folder is not created by the fixture, so the first run
        // starts without a root.
        root = dir / "root";
        // A bilevel page of odd width (PBM: 1 is black) and a small colour page.
        std::ofstream(dir / "page.pbm", std::ios::binary) << "P4\n13 4\n" << std::string("\xF0\x08\x0F\x00\xAA\x50\x55\xA8", 8);
        std::ofstream ppm(dir / "page.ppm", std::ios::binary);
        ppm << "P6\n5 3\n255\n";
        // 5 x 3 pixels make 15 rounds of three bytes, the 45 bytes the P6 header calls for. The
        // stream is flushed when it goes out of scope at the end of SetUp.
        for (int i = 0; i < 15; ++i) ppm << static_cast<char>(200) << static_cast<char>(i * 10) << static_cast<char>(30);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The shell sets PRINTSUITE_ROOT for this one command, and 2>&1 merges error text into the
    // captured output. Returns the exit code, or -1 when the child did not exit normally.
    int imgwrite(const std::string& args, std::string* out = nullptr)
    {
        const std::string command = "cd " + dir.string() + " && PRINTSUITE_ROOT=" + root.string() + " " + IMGWRITE_PATH +
                                    " " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        // Closed only after reading to the end, so a child with much output cannot block on a full
        // pipe while we wait for it.
        const int status = ::pclose(pipe);
        if (out) *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Files the tool left in the root's drive folders (their layout is folders only); the platform's own
    // bookkeeping lives beside them.
    size_t filesInRoot()
    {
        size_t n = 0;
        for (const auto& drive : fs::directory_iterator(root)) {
            // Drive folders have one-character names; anything longer is skipped as bookkeeping.
            if (drive.path().filename().string().size() != 1) continue;
            for (const auto& e : fs::recursive_directory_iterator(drive.path()))
                if (!e.is_directory()) ++n;
        }
        return n;
    }

    fs::path dir, root;
};

}  // namespace

TEST_F(Imgwrite, WritesEveryFormatToHostPathsAndLeavesNothingInTheRoot)
{
    std::string out;
    ASSERT_EQ(imgwrite("save --dpi 200 page.ppm o.bmp o.JPG o.tif o.pdf", &out), 0) << out;
    EXPECT_NE(out.find("SaveFile(o.JPG) = 1"), std::string::npos) << out;
    for (const char* name : {"o.bmp", "o.JPG", "o.tif", "o.pdf"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
    ASSERT_EQ(imgwrite("pdf doc.pdf page.pbm page.ppm", &out), 0) << out;
    ASSERT_EQ(imgwrite("ofd doc.ofd page.pbm page.ppm", &out), 0) << out;
    ASSERT_EQ(imgwrite("docpdf off.pdf page.ppm page.pbm", &out), 0) << out;
    EXPECT_NE(out.find("PDF_DOC_Finish(off.pdf) = 1"), std::string::npos) << out;
    // By now o.tif already exists from the first save, so this run meets an existing output file.
    ASSERT_EQ(imgwrite("--page 2 tiff page.pbm o.tif", &out), 0) << out;
    // A model's prefix: the library is staged and loaded under the prefixed name.
    ASSERT_EQ(imgwrite("--prefix Lumo --quality 70 jpg page.ppm p.jpg", &out), 0) << out;
    EXPECT_EQ(filesInRoot(), 0u);
}

TEST_F(Imgwrite, Bmp2jpgDeletesTheBmpOnSuccess)
{
    std::string out;
    ASSERT_EQ(imgwrite("bmp page.pbm in.bmp", &out), 0) << out;
    ASSERT_EQ(imgwrite("--quality 80 bmp2jpg in.bmp out.jpg", &out), 0) << out;
    EXPECT_FALSE(fs::exists(dir / "in.bmp"));
    EXPECT_TRUE(fs::exists(dir / "out.jpg"));
    EXPECT_EQ(filesInRoot(), 0u);
}

TEST_F(Imgwrite, ExitCodesTellFailedCallsFromUsageErrors)
{
    std::string out;
    EXPECT_EQ(imgwrite("save", &out), 2);
    EXPECT_EQ(imgwrite("--dpi x save page.ppm o.bmp", &out), 2);
    EXPECT_EQ(imgwrite("save missing.ppm o.bmp", &out), 2);
    // The header is well formed but maxval is 65535, which parsePnm refuses before it looks for
    // pixel bytes, so their absence does not matter.
    std::ofstream(dir / "bad.pgm") << "P5\n2 2\n65535\n";
    EXPECT_EQ(imgwrite("save bad.pgm o.bmp", &out), 2);
    // Here the arguments and the input are good and the library call itself reports 0, which gives
    // exit code 1 instead of 2.
    EXPECT_EQ(imgwrite("save page.ppm o.png", &out), 1) << out;
    EXPECT_NE(out.find("SaveFile(o.png) = 0"), std::string::npos);
    EXPECT_EQ(filesInRoot(), 0u);
}
