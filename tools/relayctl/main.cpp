// relayctl: stages the push-scan programs into the sandbox as a model's installation places them, beside
// the scanner library scanctl stages, so they can be run with "winroot run".
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/handle.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "profile/profile.h"
#include "staging.h"
#include "../imgwrite/staging.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: relayctl [--prefix P] [--model M] [--lib DIR] [--ini SECTION/KEY=VALUE]... [--reg VALUE=DATA]...\n"
                 "                stage [--recorder] [--lld real|sim]\n"
                 "       relayctl sti --device NAME --event HEX --path DEVICEPATH\n");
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

// What the Still Image stand-in reports to the program the service starts: the launch device, the
// "EventData" bytes (hexadecimal) and the "DevicePath".
int writeStillImageLaunch(int argc, char** argv)
{
    std::string device, event, path;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--device") device = argv[i + 1];
        else if (arg == "--event") event = argv[i + 1];
        else if (arg == "--path") path = argv[i + 1];
        else return usage();
    }
    if (argc % 2 != 0 || device.empty()) return usage();
    if (!ps::fs::initRoot()) return 1;
    const WCHAR* file = u"C:\\Windows\\sti_launch.ini";
    bool ok = WritePrivateProfileStringW(u"Launch", u"Device", ps::to_utf16(device).c_str(), file) &&
              WritePrivateProfileStringW(u"Launch", u"EventData", ps::to_utf16(event).c_str(), file) &&
              WritePrivateProfileStringW(u"Launch", u"DevicePath", ps::to_utf16(path).c_str(), file);
    if (!ok) {
        std::fprintf(stderr, "relayctl: cannot write the launch record\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "sti") return writeStillImageLaunch(argc, argv);
    scanctl::Staging staging;
    staging.lib = RELAYCTL_DEFAULT_LIB;
    bool recorder = false;
    bool simulated = false;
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
        else if (arg == "--lld" && staged && hasValue) {
            std::string which = argv[++i];
            if (which != "real" && which != "sim") return usage();
            simulated = which == "sim";
        }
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
    // The double of the scanner library under the library's own name.
    if (ok && simulated) ok = copyInto(RELAYCTL_LLDSIM, folder + u"lldx64.dll.so");
    if (ok && managerBuilt && !recorder) {
        // The manager's resource libraries, its help file and ImgWriter (BmpToJpg) with its zip library.
        for (const char* suffix : {"enus", "de"})
            ok = ok && copyInto(bin / (std::string("uipak") + suffix + ".dll.so"),
                                folder + u"uipak" + ps::to_utf16(suffix) + u".dll.so");
        if (ok) {
            HANDLE help = CreateFileW((folder + u"qvhelpenus.chm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (help != INVALID_HANDLE_VALUE) CloseHandle(help);
        }
        std::string why;
        const std::u16string programFolder = folder.substr(0, folder.rfind(u'\\'));
        if (ok && !imgwrite::stageImgWriter(RELAYCTL_IMGWRITER_LIB, programFolder, staging.prefix, why)) {
            std::fprintf(stderr, "relayctl: %s\n", why.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
