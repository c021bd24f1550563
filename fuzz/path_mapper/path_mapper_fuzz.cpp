// Fuzzes the path layer: whatever the name, a mapped path stays in a drive folder of the root and the
// normal form has no "." or ".." left. The root holds a link that points outside.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fs/paths.h"

namespace stdfs = std::filesystem;

namespace {

const stdfs::path& fuzzRoot()
{
    static const stdfs::path root = [] {
        std::string pattern = (stdfs::temp_directory_path() / "printsuite-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        ::setenv("PRINTSUITE_ROOT", pattern.c_str(), 1);
        stdfs::path r = stdfs::canonical(pattern);
        static const stdfs::path removeAtExit = r;
        std::atexit([] {
            std::error_code ec;
            stdfs::remove_all(removeAtExit, ec);
        });
        ps::fs::initRoot();
        stdfs::create_directories(r / "c/links");
        stdfs::create_directory_symlink("/etc", r / "c/links/etc");
        stdfs::create_directory_symlink(r / "d", r / "c/links/d");
        stdfs::create_symlink("../../..", r / "c/links/up");
        return r;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Windows names end at 32,767 units; past a few thousand nothing new is reached.
    if (size > 8192) return 0;
    const stdfs::path& root = fuzzRoot();
    std::u16string name(size / 2, u'\0');
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    if (auto full = ps::fs::fullWindowsPath(name)) {
        if (full->size() < 3 || (*full)[1] != u':' || (*full)[2] != u'\\') std::abort();
        for (std::u16string_view dots : {u"\\.\\", u"\\..\\"})
            if (full->find(dots) != std::u16string::npos) std::abort();
    }
    if (auto host = ps::fs::toHostPath(name)) {
        stdfs::path inside = host->lexically_relative(root);
        auto first = inside.begin();
        if (inside.empty() || first == inside.end() || first->string().size() != 1 || *first == "." || *first == "..")
            std::abort();
        for (const auto& part : inside)
            if (part == "..") std::abort();
        ps::fs::toWindowsPath(*host);
    }
    return 0;
}
