// Staging ImgWriter into the sandbox root.
#include "staging.h"

#include "base/text.h"
#include "fs/paths.h"

namespace imgwrite {

std::optional<std::u16string> stageImgWriter(const std::filesystem::path& libDir, const std::u16string& programFolder,
                                             const std::string& prefix, std::string& why)
{
    namespace fs = std::filesystem;
    if (!ps::fs::initRoot()) {
        why = "cannot lay out the sandbox root";
        return std::nullopt;
    }
    const auto folder = ps::fs::toHostPath(programFolder);
    if (!folder) {
        why = "the program folder lies outside the root";
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(*folder, ec);
    const fs::path library = libDir / "ImgWriter.dll.so";
    const fs::path zipLink = libDir / "zlibwapi.dll.so";
    if (!fs::exists(library)) {
        why = "no ImgWriter.dll.so in " + libDir.string();
        return std::nullopt;
    }
    const fs::path staged = *folder / (prefix + "ImgWriter.dll.so");
    fs::copy_file(library, staged, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        why = "cannot copy the library: " + ec.message();
        return std::nullopt;
    }
    // The build's link names Debian's minizip. The path layer never follows a link out of the root, so the
    // root gets the file it leads to, under the loader's name.
    const fs::path stagedZip = *folder / "zlibwapi.dll.so";
    fs::remove(stagedZip, ec);
    if (fs::exists(zipLink)) {
        fs::copy_file(fs::canonical(zipLink), stagedZip, ec);
        if (ec) {
            why = "cannot stage the zip library: " + ec.message();
            return std::nullopt;
        }
    }
    std::u16string windows = programFolder;
    if (!windows.empty() && windows.back() != u'\\') windows += u'\\';
    return windows + ps::to_utf16(prefix) + u"ImgWriter.dll";
}

}  // namespace imgwrite
