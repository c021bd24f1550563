// scanctl: ScanLink's caller for people, tests and the platform work: stages the library into the
// sandbox, loads it by name and drives its exports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "library.h"
#include "scan_job.h"
#include "staging.h"
#include "clock/time.h"
#include "sync/thread.h"

namespace {

// Drives the scan library from the command line. Global options are read up to the first word
// without a leading "--", which is the command; the library is then staged and loaded before the
// command is even looked at, and the command runs on the bound exports. "call" goes through
// CallRun, which turns words into typed arguments and carries an opened handle from one call to
// the next, while "scan" is handed to runScan. Bad usage ends with 2, a failed staging or load
// with 1.
int usage()
{
    std::fprintf(stderr,
                 "usage: scanctl [--prefix P] [--model M] [--system32] [--ini SECTION/KEY=VALUE]... [--reg VALUE=DATA]...\n"
                 "               [--lib DIR] COMMAND ...\n"
                 "  exports | call NAME ARG... [-- NAME ARG...]... | checkconnect [FLAG] | open NAME [--hold SECONDS]\n"
                 "  scan NAME [options] --out DIR | broadcast\n");
    return 2;
}

// Base 0 lets strtoll take 0x10 as 16 and 010 as 8. The whole text must be used up, so "12x" is
// refused; `out` is written even then.
bool integer(const std::string& text, int64_t& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 0);
    return *end == 0;
}

// "scanctl call": each argument's storage lives for the whole run.
struct CallRun {
    const scanctl::Library& library;
    void* handle = nullptr;  // the last successful open's handle
    // Held through unique_ptr so that each buffer keeps its address while this list grows; exports
    // are given raw pointers into them, and a later call may still use one.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> storage;

    // Splits the words at "--" and makes one call per group: in "A 1 -- B 2" the first call takes
    // words 0 and 1 and the next starts at word 3. A malformed call stops the run with 2, but an
    // export's own error result does not, since it is only printed.
    int run(const std::vector<std::string>& words)
    {
        size_t at = 0;
        while (at < words.size()) {
            size_t end = at;
            while (end < words.size() && words[end] != "--") ++end;
            if (!one(std::vector<std::string>(words.begin() + at, words.begin() + end))) return 2;
            at = end + 1;
        }
        return 0;
    }

    bool one(const std::vector<std::string>& call)
    {
        // Reached by a leading "--" or two in a row.
        if (call.empty()) return false;
        const auto* entry = library.find(call[0]);
        if (!entry) {
            std::fprintf(stderr, "scanctl: no export \"%s\"\n", call[0].c_str());
            return false;
        }
        // The typed caller indexes the values by parameter position without a bounds check, so the
        // count must match exactly before it is used.
        if (call.size() - 1 != entry->arity) {
            std::fprintf(stderr, "scanctl: %s takes %zu arguments\n", call[0].c_str(), entry->arity);
            return false;
        }
        std::vector<scanctl::Value> values;
        // Arguments to print after the call; `bytes` borrows from `storage`, which outlives this
        // list.
        struct Out {
            bool isInt;
            std::vector<uint8_t>* bytes;
        };
        std::vector<Out> outs;
        for (size_t i = 1; i < call.size(); ++i) {
            const std::string& arg = call[i];
            scanctl::Value v;
            int64_t n = 0;
            // Nothing to do: a fresh Value already has a null pointer and a zero number.
            if (arg == "null") {
            } else if (arg == "h") {
                // Null until an open has succeeded in this run.
                v.pointer = handle;
            } else if (arg.rfind("p:", 0) == 0 && integer(arg.substr(2), n)) {
                // Eight bytes, so an open's handle fits; the export sees an int32 holding V.
                auto bytes = std::make_unique<std::vector<uint8_t>>(8, 0);
                // Values wider than 32 bits are cut to their low half here.
                int32_t value = static_cast<int32_t>(n);
                std::memcpy(bytes->data(), &value, 4);
                v.pointer = bytes->data();
                outs.push_back({true, bytes.get()});
                storage.push_back(std::move(bytes));
            } else if (arg.rfind("buf:", 0) == 0 && integer(arg.substr(4), n) && n >= 0 && n <= (64 << 20)) {
                // Eight spare bytes give even buf:0 a real address. Shrinking a vector does not
                // reallocate, so the pointer taken before the resize stays good, and just the n
                // bytes asked for are printed.
                auto bytes = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(n) + 8, 0);
                v.pointer = bytes->data();
                bytes->resize(static_cast<size_t>(n));
                outs.push_back({false, bytes.get()});
                storage.push_back(std::move(bytes));
            } else if (arg.rfind("str:", 0) == 0) {
                std::string text = arg.substr(4);
                auto bytes = std::make_unique<std::vector<uint8_t>>(text.begin(), text.end());
                bytes->push_back(0);
                // Taken after the terminator is added, since push_back may move the data.
                v.pointer = bytes->data();
                storage.push_back(std::move(bytes));
            } else if (integer(arg, n)) {
                // Sets only the number. The conversion picks its field by parameter type, so a
                // plain number given for a pointer parameter arrives as null.
                v.number = n;
            } else {
                std::fprintf(stderr, "scanctl: bad argument \"%s\"\n", arg.c_str());
                return false;
            }
            values.push_back(v);
        }
        auto result = entry->call(entry->address, values);
        // An open that succeeded leaves its handle in its second argument.
        if (call[0].rfind("ScanLink_Open", 0) == 0 && result && *result == 0 && values.size() == 2 && values[1].pointer)
            std::memcpy(&handle, values[1].pointer, sizeof handle);
        // A void export has no result and shows "-".
        std::string line = call[0] + " result=" + (result ? std::to_string(*result) : std::string("-"));
        // Outputs are numbered among themselves, not by argument position: with "h p:0 buf:4",
        // out1 is the p: value and out2 the buffer.
        for (size_t i = 0; i < outs.size(); ++i) {
            std::string text;
            if (outs[i].isInt) {
                int32_t value = 0;
                std::memcpy(&value, outs[i].bytes->data(), 4);
                text = std::to_string(value);
            } else {
                static const char digits[] = "0123456789abcdef";
                // Two hex digits per byte, high half first: 0xA5 becomes "a5".
                for (uint8_t b : *outs[i].bytes) text += {digits[b >> 4], digits[b & 15]};
            }
            line += " out" + std::to_string(i + 1) + "=" + text;
        }
        std::printf("%s\n", line.c_str());
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    scanctl::Staging staging;
    staging.lib = SCANCTL_DEFAULT_LIB;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        // A value option that comes last fails this test and falls through to the "--" branch,
        // which prints the usage.
        bool hasValue = i + 1 < argc;
        if (arg == "--prefix" && hasValue) staging.prefix = argv[++i];
        else if (arg == "--model" && hasValue) staging.model = argv[++i];
        else if (arg == "--system32") staging.system32 = true;
        else if (arg == "--ini" && hasValue) staging.ini.push_back(argv[++i]);
        else if (arg == "--reg" && hasValue) staging.reg.push_back(argv[++i]);
        else if (arg == "--lib" && hasValue) staging.lib = argv[++i];
        else if (arg.rfind("--", 0) == 0) return usage();
        else break;
    }
    if (i >= argc) return usage();
    std::string command = argv[i++];
    std::vector<std::string> rest(argv + i, argv + argc);

    std::string why;
    auto path = scanctl::stage(staging, why);
    scanctl::Library library;
    // load() runs only with a staged path; whichever step failed has left its reason in `why`.
    if (!path || !library.load(*path, why)) {
        std::fprintf(stderr, "scanctl: %s\n", why.c_str());
        return 1;
    }
    if (command == "exports") {
        // Walks the header's list rather than the map, so the names come out in declared order,
        // not sorted.
        for (const char* name : kScanLinkExportNames)
            if (library.find(name)) std::printf("%s\n", name);
        return 0;
    }
    if (command == "call") {
        CallRun run{library};
        return run.run(rest);
    }
    if (command == "checkconnect") {
        int64_t flag = 1;
        if (rest.size() > 1 || (rest.size() == 1 && !integer(rest[0], flag))) return usage();
        // Called without a null check, as a successful load has bound this name.
        std::printf("result=%d\n", library.get<PFN_ScanLink_CheckConnect>("ScanLink_CheckConnect")(static_cast<int32_t>(flag)));
        return 0;
    }
    if (command == "open") {
        if (rest.empty()) return usage();
        int64_t hold = 0;
        // The condition itself has filled `hold`, so the body is empty. A --hold with a bad number
        // has three words and ends in the usage below.
        if (rest.size() == 3 && rest[1] == "--hold" && integer(rest[2], hold)) {
        } else if (rest.size() != 1) {
            return usage();
        }
        ScanLink_HANDLE h = nullptr;
        // "-" stands for no name and passes null.
        int32_t open = library.get<PFN_ScanLink_Open>("ScanLink_Open")(rest[0] == "-" ? nullptr : rest[0].c_str(), &h);
        std::printf("open=%d\n", open);
        // Flushed before the wait so that a program reading the pipe learns of the open while the
        // handle is still held.
        std::fflush(stdout);
        if (hold > 0) Sleep(static_cast<DWORD>(hold * 1000));
        std::printf("close=%d\n", library.get<PFN_ScanLink_Close>("ScanLink_Close")(h));
        return open == 0 ? 0 : 1;
    }
    if (command == "broadcast") {
        auto broadcast = library.get<PFN_ScanLink_BroadcastMFP>("ScanLink_BroadcastMFP");
        int32_t count = 0;
        // The first call passes no buffer and only fetches the count. Each name then gets a
        // 256-byte slot, so three devices need 768 bytes and start at 0, 256 and 512.
        int32_t result = broadcast(&count, nullptr);
        std::printf("count=%d\n", count);
        // Finding no device is a success, exit code 0; only a failed call gives 1.
        if (result != 0 || count <= 0) return result == 0 ? 0 : 1;
        std::vector<char> names(size_t(count) * 256, 0);
        broadcast(&count, names.data());
        for (int32_t n = 0; n < count; ++n) std::printf("device=%s\n", names.data() + 256 * size_t(n));
        return 0;
    }
    if (command == "scan") return scanctl::runScan(library, rest);
    return usage();
}
