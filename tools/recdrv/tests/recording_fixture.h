// A printer DC on the recording driver with its log parsed into calls, for tests of what the engine
// hands a driver.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ddi/objects.h"
#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "gdi/printer_seam.h"

namespace rectest {

// One logged call: its line and the indented lines below it.
struct Call {
    std::string head;
    std::vector<std::string> lines;
    // Without a blank in the line, find gives npos and the whole line is the name.
    std::string name() const { return head.substr(0, head.find(' ')); }
    // A plain substring search over the head and the lines below it. "accel=0x1" would also match
    // "accel=0x10", so include the following blank where a value could be the start of a longer
    // one.
    bool has(const std::string& text) const
    {
        if (head.find(text) != std::string::npos)
            return true;
        for (auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> linesStarting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
};

// One subpath as logged; the coordinates are kept as printed, without scaling.
struct PathRecord {
    unsigned flags;
    std::vector<POINTFIX> points;
};

inline std::vector<Call> parse(const std::string& log)
{
    std::vector<Call> calls;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // Two leading blanks attach a line to the call before it and are cut off. If no call has
        // been read yet, the line becomes a call of its own, because back() needs a non-empty
        // vector.
        if (line.rfind("  ", 0) == 0 && !calls.empty())
            calls.back().lines.push_back(line.substr(2));
        else
            calls.push_back(Call{line, {}});
    }
    return calls;
}

// Reads lines of the form "path FLAGS x,y x,y ...": "path 3 160,320 176,320" gives flags 3 and two
// points. The point loop ends with the line, so a record may have no points.
inline std::vector<PathRecord> paths(const Call& c)
{
    std::vector<PathRecord> out;
    for (auto& l : c.linesStarting("path ")) {
        std::istringstream in(l.substr(5));
        PathRecord r;
        in >> r.flags;
        std::string pt;
        while (in >> pt) {
            POINTFIX p;
            std::sscanf(pt.c_str(), "%d,%d", &p.x, &p.y);
            r.points.push_back(p);
        }
        out.push_back(r);
    }
    return out;
}

// Gives each test its own log, sandbox root and default engine settings. A test calls page() or
// open(), draws, and then reads calls().
class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Names of parameterised tests contain slashes, which would otherwise be taken for
        // folders. The process id in the file name keeps test programs running at the same time
        // apart.
        std::replace(name.begin(), name.end(), '/', '_');
        log_ = std::filesystem::temp_directory_path() / ("recdrv-" + std::to_string(::getpid()) + "-" + name + ".log");
        std::filesystem::remove(log_);
        setenv("RECDRV_LOG", log_.c_str(), 1);
        // The modules are loaded by their Windows names from a sandbox root of the test's own.
        root_ = std::make_unique<ps::fs::ScopedTestRoot>();
        auto folder = ps::fs::toHostPath(u"C:\\drivers");
        ASSERT_TRUE(folder);
        std::filesystem::create_directories(*folder);
        for (const char* built : {RECDRV_FILE, RECUI_FILE})
            std::filesystem::copy_file(built, *folder / std::filesystem::path(built).filename());
        // Environment and engine settings outlive a test within the process, so they are reset
        // both here and in TearDown.
        unsetenv("RECDRV_REFUSE");
        ps::gdi::engineSettings() = ps::gdi::EngineSettings{};
    }
    void TearDown() override
    {
        // The DC goes before the root, because its driver modules were loaded from files in that
        // root.
        if (dc_)
            DeleteDC(dc_);
        root_.reset();
        std::filesystem::remove(log_);
        unsetenv("RECDRV_REFUSE");
        ps::gdi::engineSettings() = ps::gdi::EngineSettings{};
    }

    // The caller owns this DC; TearDown deletes only the one that page() keeps in dc_.
    HDC open()
    {
        ps::gdi::PrinterBinding b{u"C:\\drivers\\RECdrv.dll", u"C:\\drivers\\RECui.dll", u"Recorder", nullptr};
        return ps::gdi::createPrinterDc(b, nullptr);
    }

    // A printer DC inside a started document and page, with the log emptied.
    HDC page()
    {
        dc_ = open();
        EXPECT_NE(dc_, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"Test", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc_, &di), 0);
        EXPECT_GT(StartPage(dc_), 0);
        clearLog();
        return dc_;
    }

    std::string log() const
    {
        // A log that does not exist reads as an empty string, and so as no calls.
        std::ifstream in(log_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<Call> calls() const { return parse(log()); }
    // Reads the file anew each time, so the result is a snapshot that later drawing does not
    // change.
    std::vector<Call> calls(const std::string& name) const
    {
        std::vector<Call> out;
        for (auto& c : calls())
            if (c.name() == name)
                out.push_back(c);
        return out;
    }
    // Removing a file that is not there is no error, so this also works before anything was
    // logged.
    void clearLog() { std::filesystem::remove(log_); }

    std::filesystem::path log_;
    std::unique_ptr<ps::fs::ScopedTestRoot> root_;
    HDC dc_ = nullptr;
};

}  // namespace rectest
