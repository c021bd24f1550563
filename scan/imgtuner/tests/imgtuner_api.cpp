// Binding ImgTuner the way its callers do: LoadLibraryW by Windows file name, GetProcAddress by name.
#include "imgtuner_api.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "module/library.h"

namespace {

// Where the scanner library's folder would be; the tests get a private sandbox for the process.
constexpr std::u16string_view kFolder = u"C:\\Program Files\\Scan";

// Created on first use and kept until the process ends, so every staged copy lands in the same
// private root.
ps::fs::ScopedTestRoot& sandbox()
{
    static ps::fs::ScopedTestRoot root;
    return root;
}

// The module is never freed, because the bound function pointers lead into it. Failure aborts,
// since no test could run without the library.
HMODULE loadModule()
{
    const std::u16string path = stageImgTuner(u"imgTunerx64.dll");
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        std::fprintf(stderr, "cannot load %s: error %u\n", ps::to_utf8(path).c_str(), GetLastError());
        std::abort();
    }
    return module;
}

// F is deduced from the slot, so the cast always matches the field's type. The name is a separate
// string, and nothing but the call itself ties it to the right field.
template <class F>
void bind(HMODULE module, F& slot, const char* name)
{
    slot = reinterpret_cast<F>(GetProcAddress(module, name));
    if (!slot) {
        std::fprintf(stderr, "imgTunerx64.dll has no export %s\n", name);
        std::abort();
    }
}

ImgTunerApi bindAll()
{
    HMODULE m = loadModule();
    ImgTunerApi api{};
    bind(m, api.ChangeGamma, "ChangeGamma");
    bind(m, api.Change_BrightAndConsent, "Change_BrightAndConsent");
    bind(m, api.ColorCurse_Ajust, "ColorCurse_Ajust");
    bind(m, api.Curve_BrightAndConsent, "Curve_BrightAndConsent");
    bind(m, api.ChangeThreshold, "ChangeThreshold");
    bind(m, api.ChangeHalftone, "ChangeHalftone");
    bind(m, api.ChangeToGray_Preview, "ChangeToGray_Preview");
    bind(m, api.Theashold_Preview, "Theashold_Preview");
    bind(m, api.Halftone_Preview, "Halftone_Preview");
    bind(m, api.Descreen, "Descreen");
    bind(m, api.CorrectFading, "CorrectFading");
    bind(m, api.GetHistogramData, "GetHistogramData");
    bind(m, api.RotationImg, "RotationImg");
    bind(m, api.ChangeSize, "ChangeSize");
    bind(m, api.SetRGBorder, "SetRGBorder");
    bind(m, api.SetGrayPreviewFlag, "SetGrayPreviewFlag");
    return api;
}

}  // namespace

const char* imgTunerFolder() { return IMGTUNER_FOLDER; }

std::u16string stageImgTuner(std::u16string_view fileName)
{
    // The sandbox must exist before the path is translated, or the Windows folder would not map
    // into it.
    sandbox();
    const auto host = ps::fs::toHostPath(kFolder);
    if (!host) std::abort();
    std::filesystem::create_directories(*host);
    const std::string onDisk = ps::to_utf8(fileName) + ".so";
    // Overwriting lets the same name be staged again without an error.
    std::filesystem::copy_file(std::string(IMGTUNER_FOLDER) + "/imgTunerx64.dll.so", *host / onDisk,
                               std::filesystem::copy_options::overwrite_existing);
    return std::u16string(kFolder) + u"\\" + std::u16string(fileName);
}

// The static runs bindAll on the first call only. All tests share this one module, including the
// state of its switches.
const ImgTunerApi& imgTuner()
{
    static const ImgTunerApi api = bindAll();
    return api;
}
