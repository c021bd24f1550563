// Test hook: a fresh, private sandbox root for the lifetime of one test (header only).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "fs/paths.h"

namespace ps::fs {

// Points PRINTSUITE_ROOT at a new temporary folder, makes its Windows places and sets the current
// folder to "C:\"; on destruction removes the folder and restores the previous setting. Programs
// started from the test inherit the root through the environment.
class ScopedTestRoot {
public:
    ScopedTestRoot()
    {
        if (const char* old = std::getenv("PRINTSUITE_ROOT")) previous_ = old;
        std::string pattern = (std::filesystem::temp_directory_path() / "printsuite-root-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) host_ = std::filesystem::canonical(made);
        ::setenv("PRINTSUITE_ROOT", host_.c_str(), 1);
        initRoot();
        setCurrentDirectory(u"C:\\");
    }
    ~ScopedTestRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(host_, ec);
        if (previous_.empty()) ::unsetenv("PRINTSUITE_ROOT");
        else ::setenv("PRINTSUITE_ROOT", previous_.c_str(), 1);
    }
    ScopedTestRoot(const ScopedTestRoot&) = delete;
    ScopedTestRoot& operator=(const ScopedTestRoot&) = delete;

    const std::filesystem::path& host() const { return host_; }

private:
    std::filesystem::path host_;
    std::string previous_;
};

}  // namespace ps::fs
