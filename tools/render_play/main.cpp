// render_play: plays a job through the renderer's four exports exactly as the graphics driver's job
// pipeline does, and writes the printer stream (with the driver's job end) to a file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "common/band_drain.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "memory/global_memory.h"
#include "module/library.h"
#include "page_builder.h"
#include "render/meta_records.h"
#include "render/stream_records.h"
#include "spool/winspool.h"

namespace {

// The command line with its defaults. The model is both the prefix of the staged file names and
// the name passed to the renderer when the job is opened.
struct Options {
    int pages = 1;
    int pieces = 0;  // 0: each page whole
    std::string replay;
    pagebuilder::JobOptions job;
    std::string model = "KRM7300";
    std::string config;
    std::string output;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: render_play [--pages N | --replay DUMP] [--pieces K] [--copies N] [--collate]\n"
                 "                   [--duplex MODE] [--mono] [--doc-name TEXT] [--model PREFIX]\n"
                 "                   [--config FILE] -o OUT.prn\n");
    return 2;
}

// Gives no value for an unknown option, an option without its argument, a negative count or a
// missing output file; main then prints the usage. Zero pages is allowed and plays a job of only
// its record and its end.
std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves past it. At the end of the line it returns null,
        // which makes the option's condition false, so the chain falls through to the last else
        // and parsing fails.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--collate") o.job.collate = true;
        else if (a == "--mono") o.job.monochrome = true;
        else if ((a == "--pages") && (v = next())) o.pages = std::atoi(v);
        else if ((a == "--pieces") && (v = next())) o.pieces = std::atoi(v);
        else if ((a == "--replay") && (v = next())) o.replay = v;
        else if ((a == "--copies") && (v = next())) o.job.copies = static_cast<uint16_t>(std::atoi(v));
        else if ((a == "--duplex") && (v = next())) o.job.duplexStyle = static_cast<uint16_t>(std::atoi(v));
        else if ((a == "--doc-name") && (v = next())) o.job.docName = v;
        else if ((a == "--model") && (v = next())) o.model = v;
        else if ((a == "--config") && (v = next())) o.config = v;
        else if ((a == "-o") && (v = next())) o.output = v;
        else return std::nullopt;
    }
    if (o.output.empty() || o.pages < 0 || o.pieces < 0) return std::nullopt;
    // Done after the loop so that it holds whatever the position of --model among the options.
    o.job.driverName = o.model;
    return o;
}

std::string driverFolder()
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    // Level 1 returns the bare path as a string, and the size is given in bytes, not characters.
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed);
    return ps::to_utf8(folder) + "\\3";
}

// Puts the renderer (and the configuration) into the driver folder under the model's names.
bool stage(const Options& o, const std::string& rendererHost)
{
    std::string folder = driverFolder();
    auto target = ps::fs::toHostPath(ps::to_utf16(folder + "\\" + o.model + "RDR.DLL.so"));
    if (!target) return false;
    std::error_code ec;
    std::filesystem::create_directories(target->parent_path(), ec);
    // This call sets ec anew, so a folder that could not be created shows up here as a failed
    // copy.
    std::filesystem::copy_file(rendererHost, *target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "render_play: cannot stage the renderer: %s\n", ec.message().c_str());
        return false;
    }
    auto cfg = ps::fs::toHostPath(ps::to_utf16(folder + "\\" + o.model + "CFG.ini"));
    if (!o.config.empty()) {
        std::filesystem::copy_file(o.config, *cfg, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
    } else {
        // Without --config, a configuration left by an earlier run is deleted so that it cannot
        // influence this one. The error code is ignored, and a file that is not there is no error
        // anyway.
        std::filesystem::remove(*cfg, ec);
    }
    return true;
}

// Splits a meta-data dump back into messages: job record, pages (by their heads), job end.
std::vector<std::vector<uint8_t>> splitDump(const std::vector<uint8_t>& dump, std::string& error)
{
    // Messages are cut off one after another from the front. On a fault the ones already found are
    // discarded and error is filled; the caller has to test error, because an empty dump also
    // gives no messages.
    std::vector<std::vector<uint8_t>> messages;
    size_t pos = 0;
    while (pos < dump.size()) {
        size_t left = dump.size() - pos;
        if (left >= 4 && std::memcmp(&dump[pos], "GDIC", 4) == 0 && left >= meta::kJobHeadSize) {
            messages.emplace_back(dump.begin() + pos, dump.begin() + pos + meta::kJobHeadSize);
            pos += meta::kJobHeadSize;
        } else if (left >= 4 && std::memcmp(&dump[pos], "GDIJ", 4) == 0) {
            messages.emplace_back(dump.begin() + pos, dump.begin() + pos + 4);
            pos += 4;
        } else if (left >= meta::kPageHeadSize) {
            // Pages carry no tag that is checked: whatever is not a job record or job end is read
            // as a page, whose length is its head plus dwDataSize. The sum is made in 64 bits, so
            // a data size near 4 GiB cannot wrap to a small number and pass the check below.
            uint64_t size = uint64_t(meta::kPageHeadSize) + meta::PageHead::dwDataSize::read(&dump[pos]);
            if (size > left) {
                error = "page at offset " + std::to_string(pos) + " runs past the dump";
                return {};
            }
            messages.emplace_back(dump.begin() + pos, dump.begin() + pos + size);
            pos += size;
        } else {
            error = "stray bytes at offset " + std::to_string(pos);
            return {};
        }
    }
    return messages;
}

// Returns null for a missing export, which main checks for all four before using any.
template <class Function>
Function bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string hostOfSelf(const char* argv0)
{
    std::error_code ec;
    // The link leads to the running program whatever the working folder or the search path;
    // argv[0] serves only if it cannot be resolved.
    auto self = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0);
    return self.string();
}

}  // namespace

int main(int argc, char** argv)
{
    auto options = parse(argc, argv);
    if (!options) return usage();
    Options& o = *options;

    // The renderer is found beside this tool's build output (lib/), as the build lays it out.
    const char* rendererEnv = std::getenv("RENDER_PLAY_RENDERER");
    // The environment variable wins. Otherwise the first parent_path drops the program's name and
    // the second its folder, so a tool at build/bin/render_play looks in build/lib.
    std::filesystem::path renderer = rendererEnv ? std::filesystem::path(rendererEnv)
                                                 : std::filesystem::path(hostOfSelf(argv[0])).parent_path().parent_path() /
                                                       "lib" / "KRM7300RDR.DLL.so";
    if (!stage(o, renderer.string())) return 1;

    // The module is loaded by its Windows name, without the ".so" that the staged host file
    // carries.
    std::string rendererPath = driverFolder() + "\\" + o.model + "RDR.DLL";
    HMODULE module = LoadLibraryW(ps::to_utf16(rendererPath).c_str());
    if (!module) {
        std::fprintf(stderr, "render_play: cannot load %s (error %u)\n", rendererPath.c_str(), GetLastError());
        return 1;
    }
    pipeline::RendererBinding r;
    r.openJob = bind<render::OpenJobFn>(module, "Sorter_OpenJob");
    r.receiveMetaData = bind<render::ReceiveMetaDataFn>(module, "Sorter_ReceiveMetaData");
    r.freeMemBlock = bind<render::FreeMemBlockFn>(module, "Sorter_FreeMemBlock");
    r.closeJob = bind<render::CloseJobFn>(module, "Sorter_CloseJob");
    if (!r.openJob || !r.receiveMetaData || !r.freeMemBlock || !r.closeJob) {
        std::fprintf(stderr, "render_play: the renderer lacks an export\n");
        return 1;
    }

    std::vector<std::vector<uint8_t>> messages;
    if (!o.replay.empty()) {
        std::ifstream in(o.replay, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "render_play: cannot read %s\n", o.replay.c_str());
            return 1;
        }
        std::vector<uint8_t> dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        messages = splitDump(dump, error);
        // The error text decides, not the number of messages.
        if (!error.empty()) {
            std::fprintf(stderr, "render_play: %s\n", error.c_str());
            return 1;
        }
    } else {
        // The job record goes first, followed by sample pages numbered from 1. The job end is not
        // put in the list, since it is sent separately after the loop.
        messages.push_back(pagebuilder::buildJobRecord(o.job));
        for (int p = 1; p <= o.pages; ++p) messages.push_back(pagebuilder::buildPage(pagebuilder::samplePage(p)));
    }

    std::ofstream out(o.output, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "render_play: cannot write %s\n", o.output.c_str());
        return 1;
    }
    // The band table is shared: the renderer gets it when the job is opened and the drain works on
    // the same memory. It therefore has to stay allocated until the job is closed.
    HGLOBAL tableMemory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(meta::BANDBlockData));
    auto* table = static_cast<meta::BANDBlockData*>(GlobalLock(tableMemory));
    // The function reports how many bytes it took: the full length, or 0 once the output stream
    // has failed. It refers to out, which must outlive the drain.
    pipeline::BandDrain drain(*table, [&](const uint8_t* bytes, uint32_t length) {
        out.write(reinterpret_cast<const char*>(bytes), length);
        return out ? length : 0u;
    });
    HANDLE job = r.openJob(table, o.model.c_str(), 0);
    if (!job) {
        std::fprintf(stderr, "render_play: the renderer could not open a job\n");
        return 1;
    }
    int pages = 0, refusals = 0;
    bool failed = false;
    for (const auto& message : messages) {
        if (message.size() >= 4 && std::memcmp(message.data(), "GDIJ", 4) == 0) continue;  // sent below
        // A refused job record is only reported; the pages are still offered and the exit status
        // does not change.
        if (message.size() >= 4 && std::memcmp(message.data(), "GDIC", 4) == 0) {
            if (!r.receiveMetaData(job, message.data(), static_cast<uint32_t>(message.size())))
                std::printf("job record refused\n");
            continue;
        }
        ++pages;
        pipeline::OfferResult result;
        // Values 0 and 1 both send the page whole.
        if (o.pieces > 1) {
            std::vector<std::span<const uint8_t>> pieces;
            // Rounded up, so that the last piece is the short one: 1000 bytes in 3 pieces give
            // 334, 334 and 332. A very small message can give fewer pieces than asked, as 5 bytes
            // in 4 pieces become 2, 2 and 1. The pieces are views into the message, not copies.
            size_t step = (message.size() + o.pieces - 1) / o.pieces;
            for (size_t at = 0; at < message.size(); at += step)
                pieces.emplace_back(message.data() + at, std::min(step, message.size() - at));
            result = pipeline::offerPagePieces(r, job, drain, pieces);
        } else {
            result = pipeline::offerWholePage(r, job, drain, message);
        }
        refusals += result.refusals;
        if (result.refusals) std::printf("page %d refused %d times\n", pages, result.refusals);
        // A dropped page makes the exit status 1, but the remaining pages are still played. It
        // also stays in the page count, and so in the limit below.
        if (!result.accepted) {
            std::printf("page %d dropped\n", pages);
            failed = true;
        }
    }
    // Two copies of three pages give a limit of 60. The copies are read as a signed 16-bit number,
    // so 65535 counts as -1 and the limit turns negative. In a replay they still come from the
    // command line, not from the job record in the dump.
    int64_t limit = int64_t(static_cast<int16_t>(o.job.copies)) * pages * 10;
    auto end = pipeline::offerJobEnd(r, job, drain, limit);
    refusals += end.refusals;
    std::printf("job end answered after %d refusals\n", end.refusals);
    // The job end is added only if there was at least one page. It goes straight to the file and
    // not through the drain, so the byte count printed at the end does not include it.
    if (pages) {
        out.write(reinterpret_cast<const char*>(pl::kRecord23), sizeof pl::kRecord23);
        out << pl::kPjlHello << pl::kPjlEoj << pl::kUel;
    }
    // The order matters: the job is closed while the band table still exists, and the library is
    // unloaded last because closeJob is code inside it.
    r.closeJob(job);
    GlobalUnlock(tableMemory);
    GlobalFree(tableMemory);
    FreeLibrary(module);
    std::printf("pages %d, blocks %d, bytes %llu, refusals %d\n", pages, drain.blocksWritten(),
                static_cast<unsigned long long>(drain.bytesWritten()), refusals);
    return failed || !out ? 1 : 0;
}
