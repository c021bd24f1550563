// One scan job through the exports.
#include "scan_job.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "clock/time.h"
#include "sync/thread.h"

namespace scanctl {
namespace {

// Runs a whole scan: parse() turns the words into job options, and runScan() opens the device,
// sets it up, reads page after page into PNM files and closes it. The calls have a fixed order:
// settings come before the start, the page size is asked for after the scan parameters are set,
// and the last status is read before the close. An optional second thread cancels or aborts the
// job; it shares the handle, a byte counter and an end flag with the reading loop and is joined
// before the handle is closed. Progress goes to stdout, one event per line.
struct JobOptions {
    std::string name;
    std::string open = "default";
    // -1 marks "not given": resy then copies res, while a missing mode fails the final check in
    // parse().
    int32_t res = 0, resy = -1, mode = -1, source = 0;
    int32_t window[4] = {0, 0, 0, 0};
    bool windowGiven = false;
    bool adjust = true;
    ScanAdjustChannels bright{}, contrast{}, curve{};
    uint32_t gamma = 10, descreen = 0, fade = 0;
    int32_t threshold = 128;
    bool fillHole = false;
    int32_t hole[5] = {};
    // Applied in the order given, after the adjustments and before the scan parameters.
    std::vector<std::pair<std::string, int32_t>> sets;
    bool push = false;
    // -1 means no page limit and no stop; the two stop values count bytes read over the whole job,
    // not per page.
    int64_t chunk = 65536, pages = -1, cancelAfter = -1, abortAfter = -1;
    std::filesystem::path out;
};

// "a,b,c" into `count` integers.
bool numbers(const std::string& text, int32_t* out, size_t count)
{
    std::istringstream in(text);
    std::string item;
    size_t n = 0;
    while (std::getline(in, item, ',')) {
        // Tested before the store, so a longer list cannot write past `out`. An empty item, as in
        // "1,,3", is refused too.
        if (n == count || item.empty()) return false;
        char* end = nullptr;
        long value = std::strtol(item.c_str(), &end, 0);
        if (*end) return false;
        out[n++] = static_cast<int32_t>(value);
    }
    return n == count;
}

bool parse(const std::vector<std::string>& args, JobOptions& o)
{
    if (args.empty()) return false;
    o.name = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool v = i + 1 < args.size();
        auto next = [&] { return args[++i]; };
        // Moves past the value even when it is bad. No later branch matches the same option, so a
        // bad number ends in the final return false.
        auto integer = [&](int64_t& out) {
            char* end = nullptr;
            out = std::strtoll(args[i + 1].c_str(), &end, 0);
            ++i;
            return *end == 0;
        };
        int64_t n = 0;
        if (a == "--open" && v) o.open = next();
        else if (a == "--res" && v && integer(n)) o.res = static_cast<int32_t>(n);
        else if (a == "--resy" && v && integer(n)) o.resy = static_cast<int32_t>(n);
        else if (a == "--mode" && v && integer(n)) o.mode = static_cast<int32_t>(n);
        else if (a == "--source" && v && integer(n)) o.source = static_cast<int32_t>(n);
        else if (a == "--window" && v && numbers(next(), o.window, 4)) o.windowGiven = true;
        else if (a == "--adj" && v) {
            int32_t all[16] = {};
            std::string text = next();
            // Commas plus one: "10,128,0,0" counts 4, sets gamma, threshold, descreen and fade,
            // and leaves the three channel groups at zero. Sixteen values fill those groups too,
            // four each, in the order brightness, contrast, curve.
            size_t count = std::count(text.begin(), text.end(), ',') + 1;
            if ((count != 4 && count != 16) || !numbers(text, all, count)) return false;
            o.gamma = static_cast<uint32_t>(all[0]);
            o.threshold = all[1];
            o.descreen = static_cast<uint32_t>(all[2]);
            o.fade = static_cast<uint32_t>(all[3]);
            o.bright = {all[4], all[5], all[6], all[7]};
            o.contrast = {all[8], all[9], all[10], all[11]};
            o.curve = {all[12], all[13], all[14], all[15]};
        } else if (a == "--no-adj") o.adjust = false;
        else if (a == "--fillhole" && v && numbers(next(), o.hole, 5)) o.fillHole = true;
        else if (a == "--set" && v) {
            std::string item = next();
            // "autofeed=1" becomes the pair autofeed and 1; the name is not checked until
            // runScan() applies it.
            size_t eq = item.find('=');
            if (eq == std::string::npos) return false;
            o.sets.emplace_back(item.substr(0, eq), static_cast<int32_t>(std::strtol(item.c_str() + eq + 1, nullptr, 0)));
        } else if (a == "--push") o.push = true;
        else if (a == "--chunk" && v && integer(o.chunk) && o.chunk > 0) {}
        else if (a == "--pages" && v && integer(o.pages)) {}
        else if (a == "--cancel-after" && v && integer(o.cancelAfter)) {}
        else if (a == "--abort-after" && v && integer(o.abortAfter)) {}
        else if (a == "--out" && v) o.out = next();
        else return false;
    }
    // Done after the loop because --res may come later than the other options.
    if (o.resy < 0) o.resy = o.res;
    return o.res > 0 && o.mode >= 0 && o.mode <= 3 && o.windowGiven && !o.out.empty();
}

// Keeps each line whole when the library calls onEvent on another thread while the reading loop
// prints.
std::mutex printLock;

void print(const std::string& line)
{
    std::lock_guard lock(printLock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Returns 0 each time, and stopping is left to the second thread. The context is unused, as
// runScan() registers null.
int onEvent(void*, int32_t event, int32_t value, unsigned char*)
{
    print("event " + std::to_string(event) + " " + std::to_string(value));
    return 0;
}

// The page as PNM: mode 0 as PBM (the library's 1 is white, PBM's 1 black), 1 as PGM, 2 and 3 as PPM.
void writePage(const std::filesystem::path& file, int32_t mode, uint32_t w, uint32_t h, std::vector<uint8_t> bytes)
{
    std::ofstream out(file, std::ios::binary);
    const char* magic = mode == 0 ? "P4" : mode == 1 ? "P5" : "P6";
    out << magic << "\n" << w << " " << h << "\n";
    // The line with the highest sample value belongs to PGM and PPM; PBM has none.
    if (mode != 0) out << "255\n";
    // Flips each byte, so eight white pixels go from 0xFF to 0x00. The unused bits at a row's end
    // flip as well, which PBM readers ignore. `bytes` is the function's own copy, so this changes
    // no caller's data.
    if (mode == 0)
        for (auto& b : bytes) b = static_cast<uint8_t>(~b);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int runScan(const Library& library, const std::vector<std::string>& args)
{
    JobOptions o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "scanctl scan: NAME --res R --mode M --window X0,Y0,X1,Y1 --out DIR [options]\n");
        return 2;
    }
    // Made before the device is opened, so a directory that cannot be created throws while no
    // handle is held.
    std::filesystem::create_directories(o.out);
    const char* openName = o.open == "default" ? "ScanLink_Open" : o.open == "c" ? "ScanLink_Open_C"
                           : o.open == "k" ? "ScanLink_Open_K" : o.open == "l" ? "ScanLink_Open_L"
                           : o.open == "n" ? "ScanLink_Open_N" : nullptr;
    if (!openName) return 2;
    ScanLink_HANDLE h = nullptr;
    // Each variant is called through the plain open's type, so they must all take a name and a
    // handle pointer.
    int32_t open = library.get<PFN_ScanLink_Open>(openName)(o.name == "-" ? nullptr : o.name.c_str(), &h);
    print("open=" + std::to_string(open));
    if (open != 0) return 1;

    // Registered before the start so that events from the first moment are printed.
    library.get<PFN_ScanLink_SetCallBackFun>("ScanLink_SetCallBackFun")(h, onEvent, nullptr);
    if (o.adjust)
        library.get<PFN_ScanLink_SetScanParameterAdj>("ScanLink_SetScanParameterAdj")(
            h, &o.bright, &o.contrast, &o.curve, o.gamma, o.threshold, o.descreen, o.fade);
    if (o.fillHole)
        library.get<PFN_ScanLink_SetFillHole>("ScanLink_SetFillHole")(o.hole[0], o.hole[1], o.hole[2], o.hole[3], o.hole[4]);
    for (const auto& [name, value] : o.sets) {
        using Setter = int32_t (*)(int32_t);
        // These switches share one signature and take no handle. The names handled further down
        // have types of their own, and an unknown name is reported without ending the job.
        const char* exportName = name == "horizontal" ? "ScanLink_SetHorizontal" : name == "autofeed" ? "ScanLink_SetAutofeed"
                                 : name == "extraparam" ? "ScanLink_SetExtraParam" : name == "backrotation" ? "ScanLink_SetBackRotation"
                                 : name == "idscan" ? "ScanLink_SetIDScan" : name == "scanrelay" ? "ScanLink_SetScanRelay"
                                 : name == "resolution1200" ? "ScanLink_SetResolution1200" : nullptr;
        if (exportName) library.get<Setter>(exportName)(value);
        else if (name == "scancustom") library.get<PFN_ScanLink_IsScanCustom>("ScanLink_IsScanCustom")(static_cast<uint32_t>(value));
        else if (name == "continue") library.get<PFN_ScanLink_SetContinueFlag>("ScanLink_SetContinueFlag")(h, value);
        else std::fprintf(stderr, "scanctl scan: unknown switch \"%s\"\n", name.c_str());
    }
    library.get<PFN_ScanLink_SetScanParameter>("ScanLink_SetScanParameter")(
        h, o.res, o.resy, o.mode, o.window[0], o.window[1], o.window[2], o.window[3], 0, o.source);
    uint32_t width = 0, lines = 0;
    // The library says how many pixels and lines the window gives at this resolution; the buffers
    // are sized from that answer, not from the options.
    library.get<PFN_ScanLink_GetScanParameter>("ScanLink_GetScanParameter")(h, &width, &lines);
    // Mode 0 packs eight pixels to a byte, rounded up: a width of 2479 needs 310 bytes, against
    // 2479 in mode 1 and 7437 in modes 2 and 3. The arithmetic is done in 64 bits so that large
    // pages do not overflow.
    uint64_t lineBytes = o.mode == 0 ? (uint64_t(width) + 7) / 8 : o.mode == 1 ? width : 3ull * width;
    uint64_t pageBytes = lineBytes * lines;
    library.get<PFN_ScanLink_StartScan>("ScanLink_StartScan")(h);

    // Cancel or abort from a second thread once enough has been read.
    std::atomic<int64_t> readSoFar{0};
    std::atomic<bool> jobOver{false};
    std::thread stopper;
    // With both options given, the cancel wins.
    int64_t stopAt = o.cancelAfter >= 0 ? o.cancelAfter : o.abortAfter;
    if (stopAt >= 0) {
        const char* stopName = o.cancelAfter >= 0 ? "ScanLink_CancelScan" : "ScanLink_AbortScan";
        auto stop = library.get<PFN_ScanLink_CancelScan>(stopName);
        // All but `stop` is captured by reference, so the thread has to end before this function's
        // locals do. It looks every 5 ms and stays silent if the job ends before the mark; once
        // the mark is reached it makes the call even if the job has just finished.
        stopper = std::thread([&, stop] {
            while (readSoFar < stopAt && !jobOver) Sleep(5);
            if (!jobOver || readSoFar >= stopAt) stop(h);
        });
    }
    auto read = library.get<PFN_ScanLink_ReadScanData>("ScanLink_ReadScanData");
    // Both status exports are called through one type; --push only changes which of them is asked.
    auto next = library.get<PFN_ScanLink_GetADFStatus>(o.push ? "ScanLink_GetNextPushStatus" : "ScanLink_GetADFStatus");
    for (int64_t page = 1; o.pages < 0 || page <= o.pages; ++page) {
        std::vector<uint8_t> bytes(pageBytes);
        uint64_t at = 0;
        bool failed = false;
        while (at < pageBytes) {
            // The last request is trimmed to the page: 100000 bytes in chunks of 65536 are asked
            // for as 65536 and then 34464.
            int32_t want = static_cast<int32_t>(std::min<uint64_t>(uint64_t(o.chunk), pageBytes - at));
            int32_t got = 0;
            int32_t result = read(h, bytes.data() + at, want, &got);
            if (result != 0) {
                print("read=" + std::to_string(result));
                failed = true;
                break;
            }
            // A negative count is taken as zero, so the position never moves back; a zero count
            // simply asks again.
            at += uint64_t(std::max(got, 0));
            readSoFar += std::max(got, 0);
        }
        // A page cut short is not written, but the closing steps still run, so the cause and
        // status are printed after a cancel too.
        if (failed) break;
        char file[32];
        // Numbered from page-001.pnm; past 999 the number just grows longer.
        std::snprintf(file, sizeof file, "page-%03d.pnm", static_cast<int>(page));
        writePage(o.out / file, o.mode, width, lines, std::move(bytes));
        print("page " + std::to_string(page) + " " + std::to_string(width) + " " + std::to_string(lines) + " " +
              std::to_string(pageBytes));
        // Leaves before asking for the next page, so a job limited to two pages makes no status
        // call after the second.
        if (o.pages >= 0 && page == o.pages) break;
        int32_t status;
        // 13 is platform C's "still waiting", 24 the manual-duplex turn: ask again.
        while ((status = next(h)) == 13 || status == 24) {
            print("adf=" + std::to_string(status));
            Sleep(500);
        }
        print("adf=" + std::to_string(status));
        // Zero means another page follows. Other values end the loop, though not as a failure: the
        // exit code comes from the last error and the close.
        if (status != 0) break;
    }
    // Releases a stopper whose mark was never reached. The join must come before the calls below:
    // the handle has to stay open while a stop may be using it, and destroying an unjoined
    // std::thread ends the program.
    jobOver = true;
    if (stopper.joinable()) stopper.join();
    int32_t cause = library.get<PFN_ScanLink_GetCancelCause>("ScanLink_GetCancelCause")(h);
    print("cancelcause=" + std::to_string(cause));
    // Needs the open handle, so it is read before the close.
    int32_t status = library.get<PFN_ScanLink_GetLastError>("ScanLink_GetLastError")(h);
    print("status=" + std::to_string(status));
    int32_t close = library.get<PFN_ScanLink_Close>("ScanLink_Close")(h);
    print("close=" + std::to_string(close));
    return open == 0 && status == 0 && close == 0 ? 0 : 1;
}

}  // namespace scanctl
