// Polygons printed whole through drvjob at 600 dpi and read back from the spool with pmdump's reader,
// against cairo filling the same polygons without antialiasing, by both fill rules.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cairo_coverage.h"
#include "meta_dump.h"

// Draws one list of polygons twice, once through the spawned drvjob program and once through
// cairo, and compares the two page bitmaps pixel by pixel. The test body turns the list into
// command line arguments, waits for the child to exit, then rebuilds a byte map from the spans in
// the spool. Pixels that differ are excused near an outline, where the two may round an edge
// differently. The test parameter picks the fill rule for both sides. The child is given this
// process's environment, so variables must be set before it is spawned.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Point {
    int x, y;
};
using Polygon = std::vector<Point>;

// The driver's default band height; drvjob's configuration leaves it alone.
constexpr int kBandHeight = 256;

// A large star, then simple polygons (vertices at increasing angles around a centre) over the page.
std::vector<Polygon> polygons()
{
    std::vector<Polygon> out{{{2400, 300}, {3620, 4060}, {450, 1740}, {4350, 1740}, {1180, 4060}}};
    // The fixed seed gives both fill rules the same figures.
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        // Centres run from 500 to 4199 across and 500 to 6199 down, and a radius is at most 449,
        // so no coordinate falls below 51.
        const int cx = 500 + static_cast<int>(rng() % 3700), cy = 500 + static_cast<int>(rng() % 5700);
        const int n = 3 + static_cast<int>(rng() % 20);
        std::vector<double> angles;
        for (int k = 0; k < n; ++k)
            angles.push_back(2 * M_PI * (rng() % 10000) / 10000.0);
        std::sort(angles.begin(), angles.end());
        Polygon p;
        for (double a : angles) {
            const double r = 30 + rng() % 420;
            p.push_back({cx + static_cast<int>(std::lround(r * std::cos(a))), cy + static_cast<int>(std::lround(r * std::sin(a)))});
        }
        out.push_back(p);
    }
    return out;
}

// Runs drvjob with `args`; its exit status.
int run(const std::vector<std::string>& args)
{
    // These pointers borrow the strings in args. The first entry is used as the program's path, so
    // args must not be empty.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and becomes -1, which the test's comparison
    // with 0 rejects too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Searches direct children and returns the first of that name, or null. The pointer reaches into
// item and is valid as long as the dump is.
const pmdump::Item* child(const pmdump::Item& item, const std::string& name)
{
    for (const pmdump::Item& c : item.children)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Pixel (x, y) is at y * width + x. A width of 0 marks a page that was not read, which the test
// checks before comparing.
struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> covered;   // one byte per pixel
};

// The first page of a format-1 spool: its size and every pixel its span commands cover.
Page readPage(const fs::path& spool)
{
    std::ifstream in(spool, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const pmdump::Dump dump = pmdump::readMetaFile(bytes);
    Page page;
    EXPECT_TRUE(dump.ok) << dump.fault << " at " << dump.faultOffset;
    const pmdump::Item* pages = child(dump.root, "pages");
    if (!pages || pages->children.empty())
        return page;
    const pmdump::Item& first = pages->children[0];
    const pmdump::Item* info = child(first, "info");
    page.width = std::stoi(child(*info, "wPageWidth")->value);
    page.height = std::stoi(child(*info, "wPageHeight")->value);
    page.covered.assign(static_cast<size_t>(page.width) * page.height, 0);
    for (const pmdump::Item& band : child(first, "bands")->children) {
        const int top = std::stoi(child(band, "band")->value) * kBandHeight;
        for (const pmdump::Item& command : child(band, "commands")->children) {
            const std::string op = child(command, "op")->value;
            // The map is built from spans alone. Another drawing command could print pixels it
            // would miss, so one fails the test by name.
            EXPECT_TRUE(op == "COLOR_ROP" || op == "SCANLINE0" || op == "SCANLINE1" || op == "BANDEND") << op;
            const pmdump::Item* spans = child(command, "spans");
            if (!spans)
                continue;
            for (const pmdump::Item& s : spans->children) {
                int line = 0, left = 0, right = 0;   // "line:left..right"
                if (std::sscanf(s.value.c_str(), "%d:%d..%d", &line, &left, &right) != 3) {
                    ADD_FAILURE() << "span " << s.value;
                    continue;
                }
                const int y = top + line;
                if (y < 0 || y >= page.height)
                    continue;
                // right is exclusive, so 10:5..8 marks columns 5, 6 and 7. Clipping to the page
                // keeps the index in range.
                for (int x = std::max(left, 0); x < std::min(right, page.width); ++x)
                    page.covered[static_cast<size_t>(y) * page.width + x] = 1;
            }
        }
    }
    return page;
}

// True when the pixel's centre lies within a pixel of some polygon's outline.
bool nearAnOutline(const std::vector<Polygon>& all, int x, int y)
{
    const double px = x + 0.5, py = y + 0.5;
    for (const Polygon& p : all)
        for (size_t i = 0; i < p.size(); ++i) {
            const Point a = p[i], b = p[(i + 1) % p.size()];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // t is where the pixel's centre projects onto the edge, held to 0..1 so the distance
            // is to the segment, not its endless line. For the edge (0,0) to (10,0), pixel (3,0)
            // has t = 0.35 and squared distance 0.25, so it is near; pixel (3,1) has 2.25 and is
            // not. Equal vertices take t = 0, which avoids dividing by zero.
            const double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
            if (ex * ex + ey * ey <= 1.0)
                return true;
        }
    return false;
}

class PolygonJob : public ::testing::TestWithParam<bool> {};

TEST_P(PolygonJob, CoversWhatCairoFillsAwayFromTheOutlines)
{
    const bool winding = GetParam();
    const fs::path work = fs::path(POLYGON_JOB_WORKDIR) / (winding ? "winding" : "alternate");
    // A job.spl left by an earlier run must not be read as this run's output.
    fs::remove_all(work);
    fs::create_directories(work);
    setenv("PRINTSUITE_ROOT", (work / "root").c_str(), 1);

    const std::vector<Polygon> all = polygons();
    std::vector<std::string> args{DRVJOB, "--format", "1", "--out", (work / "job.spl").string()};
    if (winding)
        args.push_back("--winding");
    for (const Polygon& p : all) {
        std::string points;
        for (const Point& v : p)
            points += (points.empty() ? "" : " ") + std::to_string(v.x) + "," + std::to_string(v.y);
        args.insert(args.end(), {"--polygon", points});
    }
    ASSERT_EQ(run(args), 0);
    const Page page = readPage(work / "job.spl");
    ASSERT_GT(page.width, 0);
    const std::vector<unsigned char> want = drawtest::cairoCoverage(all, page.width, page.height, winding, true);

    long missing = 0, outside = 0, filled = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const size_t at = static_cast<size_t>(y) * page.width + x;
            filled += want[at];
            // Equality is tested first because nearAnOutline may walk the edges of all 201
            // polygons.
            if (page.covered[at] == want[at] || nearAnOutline(all, x, y))
                continue;
            if (page.covered[at]) {
                // Counting goes on past five, so the log stays short while the totals checked
                // below are complete.
                if (++outside <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << ") printed, outside the figures";
            } else if (++missing <= 5) {
                ADD_FAILURE() << "(" << x << ", " << y << ") inside a figure, not printed";
            }
        }
    EXPECT_GT(filled, 1000000);   // the page is well covered, so the check means something
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(outside, 0);
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Rules, PolygonJob, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Winding" : "Alternate"); });

}  // namespace
