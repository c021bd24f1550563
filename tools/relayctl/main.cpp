// relayctl: stages the push-scan programs into the sandbox as a model's installation places them, beside
// the scanner library scanctl stages, so they can be run with "winroot run".
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/text.h"
#include "fs/paths.h"
#include "profile/profile.h"
#include "staging.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: relayctl [--prefix P] [--model M] [--lib DIR] [--ini SECTION/KEY=VALUE]... [--reg VALUE=DATA]...\n"
                 "                stage [--recorder]\n");
    return 2;
}

bool copyInto(const std::filesystem::path& from, const std::u16string& to)
{
    auto host = ps::fs::toHostPath(to);
    std::error_code ec;
    if (!host || !std::filesystem::copy_file(from, *host, std::filesystem::copy_options::overwrite_existing, ec)) {
        std::fprintf(stderr, "relayctl: cannot copy %s%s\n", from.c_str(), ec ? (": " + ec.message()).c_str() : "");
        return false;
    }
    std::printf("%s\n", ps::to_utf8(to).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    scanctl::Staging staging;
    staging.lib = RELAYCTL_DEFAULT_LIB;
    bool recorder = false;
    bool staged = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--prefix" && hasValue) staging.prefix = argv[++i];
        else if (arg == "--model" && hasValue) staging.model = argv[++i];
        else if (arg == "--ini" && hasValue) staging.ini.push_back(argv[++i]);
        else if (arg == "--reg" && hasValue) staging.reg.push_back(argv[++i]);
        else if (arg == "--lib" && hasValue) staging.lib = argv[++i];
        else if (arg == "stage" && !staged) staged = true;
        else if (arg == "--recorder" && staged) recorder = true;
        else return usage();
    }
    if (!staged || staging.prefix.empty() || staging.model.empty()) return usage();
    // A model folder of its own beside the prefix folder: the sibling finders reach it through "Push1".
    if (staging.model != staging.prefix) staging.ini.insert(staging.ini.begin(), "ScanRelay/Push1=" + staging.model);
    std::string why;
    if (!scanctl::stage(staging, why)) {
        std::fprintf(stderr, "relayctl: %s\n", why.c_str());
        return 1;
    }
    const std::u16string folder = u"C:\\Windows\\twain_32\\VEXO\\" + ps::to_utf16(staging.model) + u"\\" + ps::to_utf16(staging.prefix);
    const std::filesystem::path bin = RELAYCTL_PROGRAMS;
    // The manager is the recorder when asked for, and as long as the real one is not built.
    const bool managerBuilt = RELAYCTL_SCANRELAY_BUILT;
    const std::filesystem::path manager = recorder || !managerBuilt ? bin / "ScanRelayRecorder.exe" : bin / "ScanRelay.exe";
    bool ok = copyInto(bin / "RelayWatch.exe", folder + u"RelayWatch.exe") && copyInto(bin / "Reg64.exe", folder + u"Reg64.exe") &&
              copyInto(manager, folder + u"ScanRelay.exe");
    return ok ? 0 : 1;
}
