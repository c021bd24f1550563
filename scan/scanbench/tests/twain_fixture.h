// A sandbox root with the TWAIN manager beside a stand-in program path and the test data source installed,
// for driving the session in process.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fs/paths.h"
#include "fs/test_root.h"
#include "process/process.h"
#include "profile/profile.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace scanbench::testing {

// Builds a small Windows folder tree under a temporary root, installs the manager and the source
// in it and points the process at them. A test creates one before its session, writes a script
// that steers the source, and afterwards reads the source's log. Callbacks reach the test only
// when it calls pump. Program path and environment are set for the whole process, so two of these
// must not live at the same time.
class TwainRoot {
public:
    TwainRoot()
    {
        namespace fs = std::filesystem;
        const fs::path program = *ps::fs::toHostPath(u"C:\\Prog");
        const fs::path sources = *ps::fs::toHostPath(u"C:\\Windows\\twain_32\\TwainSim");
        fs::create_directories(program);
        fs::create_directories(sources);
        // copy_file throws when the target exists, so this relies on an empty root.
        fs::copy_file(TWAINDSM_PATH, program / "TWAINDSM.dll.so");
        fs::copy_file(TWAINSIM_PATH, sources / "TwainSim.ds.so");
        ps::process::setOwnProgramPath(u"C:\\Prog\\TSTAPP.exe");
        // The ini name follows from the program path: "TSTAPP.exe" less its last 7 characters is
        // "TST".
        WritePrivateProfileStringW(u"TWAIN", u"File Prefix", u"TST", u"C:\\Windows\\TST.ini");
        WritePrivateProfileStringW(u"TWAIN", u"Setting Path", u"\\TST\\Scan\\", u"C:\\Windows\\TST.ini");
        script_ = root_.host() / "script.txt";
        log_ = root_.host() / "source.log";
        ::setenv("PRINTSUITE_TWAINSIM_SCRIPT", script_.c_str(), 1);
        ::setenv("PRINTSUITE_TWAINSIM_LOG", log_.c_str(), 1);
        writeScript("");
        // A class name can be registered only once per process, while tests create many roots,
        // hence the static.
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"TwainTestParent";
            return RegisterClassW(&wc);
        }();
        (void)atom;
        parent_ = CreateWindowExW(0, u"TwainTestParent", u"parent", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ~TwainRoot()
    {
        if (parent_) DestroyWindow(parent_);
        ps::process::setOwnProgramPath(std::nullopt);
        ::unsetenv("PRINTSUITE_TWAINSIM_SCRIPT");
        ::unsetenv("PRINTSUITE_TWAINSIM_LOG");
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // source can read it. Each call replaces the whole script.
    void writeScript(const std::string& text) { std::ofstream(script_, std::ios::trunc) << text; }
    std::string log() const
    {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    HWND parent() const { return parent_; }
    const std::filesystem::path& host() const { return root_.host(); }

    // Delivers what is queued for this thread (the manager's callbacks among it).
    static void pump()
    {
        // Takes messages for any window of the calling thread and returns as soon as the queue is
        // empty; it does not wait for later ones.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

private:
    // Constructed before the constructor body runs, which needs it for mapping the C: paths, and
    // destroyed after the destructor body.
    ps::fs::ScopedTestRoot root_;
    std::filesystem::path script_;
    std::filesystem::path log_;
    HWND parent_ = nullptr;
};

}  // namespace scanbench::testing
