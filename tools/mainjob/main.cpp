// mainjob: the main job. Installs the sandbox printer, prints the built-in documents through the whole
// road into a printer stream, draws the reference pages on the printer's pixel grid, decodes the stream
// into PNG pages and compares them with the references; one summary line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "fs/paths.h"
#include "jobsetup/options.h"
#include "jobsetup/run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr char kQueue[] = "Printsuite Colour Laser";
constexpr char kStream[] = "C:\\mainjob\\job.prn";

struct Options {
    std::string out = "main-job";
    std::string doc = "all";
};

// The suite's programs lie beside this one.
fs::path programDir()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// Runs a program of the suite, from our own folder.
int run(const std::string& program, std::vector<std::string> args, std::string* output = nullptr)
{
    return jobsetup::runProgram((programDir() / program).string(), std::move(args), output);
}

struct Worst {
    double mean = 0, square = 0;
};

// The worst figures of prndecode's comparison lines ("page-001.png: mean R G B, worst square S at ...").
Worst worstOf(const std::string& report)
{
    Worst w;
    size_t at = 0;
    while ((at = report.find(": mean ", at)) != std::string::npos) {
        double r, g, b, s;
        if (std::sscanf(report.c_str() + at, ": mean %lf %lf %lf, worst square %lf", &r, &g, &b, &s) == 4) {
            w.mean = std::max({w.mean, r, g, b});
            w.square = std::max(w.square, s);
        }
        ++at;
    }
    return w;
}

size_t lineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    jobsetup::OptionParser parser("mainjob");
    parser.text("--out", &o.out, "DIR", "where the stream, the pages and the references go (main-job)");
    parser.text("--doc", &o.doc, "NAME", "the document to print (all)");
    if (!parser.parse(argc, argv))
        return parser.usage();

    const fs::path out = fs::absolute(o.out);
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out / "ref", ec);
    const auto stream = ps::fs::toHostPath(ps::to_utf16(kStream));
    if (ec || !ps::fs::initRoot() || !stream) {
        std::fprintf(stderr, "mainjob: cannot prepare %s and the sandbox root\n", out.c_str());
        return 1;
    }
    fs::create_directories(stream->parent_path(), ec);
    fs::remove(*stream, ec);

    // 1. The document printed on the sandbox printer, installed anew.
    const auto start = std::chrono::steady_clock::now();
    if (run("printsample", {"--printer", kQueue, "--install", "--doc", o.doc, "--output", kStream}) != 0) {
        std::fprintf(stderr, "mainjob: printing failed\n");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!fs::copy_file(*stream, out / "job.prn", fs::copy_options::overwrite_existing, ec)) {
        std::fprintf(stderr, "mainjob: the printer wrote no stream\n");
        return 1;
    }

    // 2. The references, on the printer page's pixel grid.
    std::string references;
    if (run("printsample", {"--printer", kQueue, "--doc", o.doc, "--png", (out / "ref").string()}, &references) != 0) {
        std::fprintf(stderr, "mainjob: drawing the references failed\n");
        return 1;
    }

    // 3. The stream checked, decoded and compared.
    std::string report;
    const int compared = run("prndecode", {"--check", "--png", out.string(), "--compare", (out / "ref").string(),
                                           (out / "job.prn").string()},
                             &report);
    std::fputs(report.c_str(), stdout);
    const size_t pages = lineCount(references);
    const Worst worst = worstOf(report);
    const int documents = o.doc == "all" ? 8 : 1;
    std::printf("mainjob: %d document(s), %zu page(s), %ju stream bytes, %.0f pages per minute, worst difference: "
                "mean %.1f, square %.1f%s\n",
                documents, pages, static_cast<uintmax_t>(fs::file_size(out / "job.prn", ec)),
                seconds > 0 ? pages * 60.0 / seconds : 0.0, worst.mean, worst.square,
                compared == 0 ? "" : " (beyond the tolerance)");
    std::printf("mainjob: stream %s, pages %s/page-NNN.png, references %s/ref/page-NNN.png\n",
                (out / "job.prn").c_str(), out.c_str(), out.c_str());
    // 3: printed and decoded, but pages differ from their references beyond the tolerance.
    return compared == 0 ? 0 : compared == 3 ? 3 : 1;
}
