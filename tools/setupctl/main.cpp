// setupctl: runs one routine of setup's library in the sandbox, as the setup program at --program
// would, and prints what it returned; "setupctl package" lays out the sample package to try it on.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "afx/app.h"
#include "base/text.h"
#include "fs/paths.h"
#include "module/library.h"
#include "routines.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "uicontrols/heading_text.h"

namespace {

namespace stdfs = std::filesystem;

int usage(const setupctl::Routines& routines)
{
    std::fprintf(stderr,
                 "usage: setupctl [--program WINPATH] [--language NAME] ROUTINE ARGS...\n"
                 "       setupctl package [--kind mf|printer] WINPATH\n"
                 "       setupctl install --method 1|2|4 --model KEY [--port USBnnn] [--usb MODEL,PORT]...\n"
                 "                [--target QUEUE,ADDRESS,PORT,KEY]... [--without-printer] [--language NAME] [--suffix TEXT]\n"
                 "       setupctl state\n"
                 "       setupctl [--program WINPATH] onekey [--passes N] [--language NAME] [--step]\n"
                 "       setupctl [--program WINPATH] uninstall --all | --one QUEUE\n"
                 "The program path (default D:\\pkg\\Setup\\setup.exe) stands in for the running setup program;\n"
                 "--language makes that language's library (DLL_SETUP) the current resource module.\n"
                 "Routines:\n");
    for (const auto& [name, routine] : routines) std::fprintf(stderr, "  %s %s\n", name.c_str(), routine.usage.c_str());
    return 2;
}

// Copies the sample package's sources, the language libraries and the built setup program (as
// Setup\setup.exe, with its bitmap library beside it) into the sandbox folder WINPATH, and the pnputil stand-in into System32.
int package(const setupctl::Args& args)
{
    std::string kind = "mf";
    std::string target;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--kind" && i + 1 < args.size()) kind = args[++i];
        else target = args[i];
    }
    if (target.empty() || (kind != "mf" && kind != "printer")) {
        std::fprintf(stderr, "usage: setupctl package [--kind mf|printer] WINPATH\n");
        return 2;
    }
    DWORD error = 0;
    auto host = ps::fs::toHostPath(ps::to_utf16(target), &error);
    if (!host) {
        std::fprintf(stderr, "setupctl: %s is no sandbox path (error %lu)\n", target.c_str(), static_cast<unsigned long>(error));
        return 1;
    }
    std::error_code ec;
    stdfs::create_directories(*host, ec);
    stdfs::copy(stdfs::path(SETUPCTL_PKG_DIR) / kind, *host,
                stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing, ec);
    if (!ec) stdfs::create_directories(*host / "Setup" / "Res" / "x64", ec);
    if (!ec)
        stdfs::copy(SETUPCTL_RES_DIR, *host / "Setup" / "Res" / "x64",
                    stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing, ec);
    if (!ec) stdfs::copy_file(SETUPCTL_SETUP_EXE, *host / "Setup" / "setup.exe", stdfs::copy_options::overwrite_existing, ec);
    if (!ec) stdfs::copy_file(SETUPCTL_BITMAPS, *host / "Setup" / "Bmprcx32.dll.so", stdfs::copy_options::overwrite_existing, ec);
    // The built deliverables in place of the package's placeholders: the driver, its UI with the UI's
    // resource libraries built beside it, the renderer and the colour module; and the DIFx stand-in.
    if (!ec) {
        const stdfs::path drivers = *host / "Driver" / "x64";
        const stdfs::path ui(SETUPCTL_DRIVER_UI);
        stdfs::copy_file(SETUPCTL_DRIVER, drivers / "KRM7300drv.dll.so", stdfs::copy_options::overwrite_existing, ec);
        for (const auto& entry : stdfs::directory_iterator(ui.parent_path(), ec))
            if (std::string name = entry.path().filename().string(); !ec && name.rfind("krm7300gdiui", 0) == 0 && name.ends_with(".dll.so"))
                stdfs::copy_file(entry.path(), drivers / name, stdfs::copy_options::overwrite_existing, ec);
        if (!ec) stdfs::copy_file(SETUPCTL_RENDER, drivers / "KRM7300RDR.DLL.so", stdfs::copy_options::overwrite_existing, ec);
        if (!ec) stdfs::copy_file(SETUPCTL_CMS, drivers / "KRM7300CMS.dll.so", stdfs::copy_options::overwrite_existing, ec);
        if (!ec) stdfs::create_directories(*host / "Setup" / "x64", ec);
        if (!ec) stdfs::copy_file(SETUPCTL_DIFX, *host / "Setup" / "x64" / "DIFxAPI.dll.so", stdfs::copy_options::overwrite_existing, ec);
        // The outside Wi-Fi configuration tool, as the package's wifiexe names it.
        if (!ec && kind == "mf")
            stdfs::copy_file(SETUPCTL_FAKEWIFITOOL, *host / "Setup" / "x64" / "WifiTool.exe", stdfs::copy_options::overwrite_existing, ec);
        // The push-scan parts of the multi-function package: the registration library, and a
        // RelayWatch that writes its command line and show command to the debug output.
        if (!ec && kind == "mf") {
            const stdfs::path programs = *host / "Program" / "x64";
            stdfs::copy_file(SETUPCTL_VINDLE, programs / "Vindle.dll.so", stdfs::copy_options::overwrite_existing, ec);
            if (!ec) stdfs::copy_file(SETUPCTL_ECHOARGS, programs / "RelayWatch.exe", stdfs::copy_options::overwrite_existing, ec);
            // The browser control, version 10, with its version resource and registration.
            if (!ec) stdfs::copy_file(SETUPCTL_FLASH, *host / "Setup" / "Flash" / "flash.ocx.so", stdfs::copy_options::overwrite_existing, ec);
        }
    }
    // The system's device tool that setup starts, in the system folder.
    if (auto system32 = ps::fs::toHostPath(u"C:\\Windows\\System32"); !ec && system32) {
        stdfs::create_directories(*system32, ec);
        if (!ec) stdfs::copy_file(SETUPCTL_PNPUTIL_EXE, *system32 / "pnputil.exe", stdfs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        std::fprintf(stderr, "setupctl: package: %s\n", ec.message().c_str());
        return 1;
    }
    std::printf("package=%s\n", target.c_str());
    return 0;
}

void print(const setupctl::Report& report)
{
    std::printf("result=%s\n", report.result.c_str());
    for (const auto& [name, value] : report.outputs) std::printf("%s=%s\n", name.c_str(), value.c_str());
    for (const auto& record : report.records) {
        for (size_t i = 0; i < record.size(); ++i) std::printf("%s%s", i ? "\t" : "", record[i].c_str());
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    setupctl::Routines routines;
    setupctl::addConfigRoutines(routines);
    setupctl::addSystemRoutines(routines);
    setupctl::addNetRoutines(routines);
    setupctl::addWizardRoutines(routines);
    setupctl::addWifiRoutines(routines);
    setupctl::addUninstallRoutines(routines);

    setupctl::Args args(argv + 1, argv + argc);
    std::string program = "D:\\pkg\\Setup\\setup.exe";
    std::string language;
    size_t at = 0;
    for (; at + 1 < args.size() && args[at].starts_with("--"); at += 2) {
        if (args[at] == "--program") program = args[at + 1];
        else if (args[at] == "--language") language = args[at + 1];
        else break;
    }
    if (at < args.size() && args[at] == "package") return package(setupctl::Args(args.begin() + at + 1, args.end()));
    if (at < args.size() && args[at] == "install") return setupctl::install(setupctl::Args(args.begin() + at + 1, args.end()), program);
    if (at < args.size() && args[at] == "state") return setupctl::state();
    if (at < args.size() && args[at] == "onekey") return setupctl::onekey(setupctl::Args(args.begin() + at + 1, args.end()), program);
    if (at < args.size() && args[at] == "uninstall") return setupctl::uninstall(setupctl::Args(args.begin() + at + 1, args.end()), program);
    if (at >= args.size() || !routines.count(args[at])) return usage(routines);
    const setupctl::Routine& routine = routines[args[at]];
    setupctl::Args routineArgs(args.begin() + at + 1, args.end());
    if (routineArgs.size() < routine.arguments) return usage(routines);

    // What the main window does at start: the package folder, then the configuration and the values
    // read from it (a missing or malformed configuration ends the process with 1).
    ps::setup::setProgramPath(ps::to_utf16(program));
    ps::setup::InitModuleDir();
    if (routine.needsConfig || !language.empty()) {
        ps::setup::LoadSetupCFG();
        ::ReadHeadingText();
        ps::setup::ReadMultiFuncType();
    }
    if (!language.empty()) {
        HMODULE library = LoadLibraryW(ps::setup::GetSetupDllPath(ps::to_utf16(language)).c_str());
        if (!library) {
            std::fprintf(stderr, "setupctl: the language library of %s does not load\n", language.c_str());
            return 1;
        }
        AfxSetResourceHandle(library);
    }
    try {
        print(routine.run(routineArgs));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setupctl: %s: bad argument (%s)\n", args[at].c_str(), e.what());
        return 2;
    }
    return 0;
}
