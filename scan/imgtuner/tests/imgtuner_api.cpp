// Binding ImgTuner the way its callers do: Windows file name + ".so", symbols by name.
#include "imgtuner_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Until the platform loader (LoadLibraryW/GetProcAddress) is available to tests, dlopen applies the
// same file-name rule by hand.
void* loadModule()
{
    const std::string path = std::string(imgTunerFolder()) + "/imgTunerx64.dll.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::abort();
    }
    return module;
}

template <class F>
void bind(void* module, F& slot, const char* name)
{
    slot = reinterpret_cast<F>(dlsym(module, name));
    if (!slot) {
        std::fprintf(stderr, "imgTunerx64.dll has no export %s\n", name);
        std::abort();
    }
}

ImgTunerApi bindAll()
{
    void* m = loadModule();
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

const ImgTunerApi& imgTuner()
{
    static const ImgTunerApi api = bindAll();
    return api;
}
