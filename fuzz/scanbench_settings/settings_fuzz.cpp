// The save-settings record from any bytes, and the output path from it: texts stay inside their fields and
// the path inside its 259 characters.
#include <cstdint>
#include <cstdlib>

#include "scanbench/save_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImgSaveSettings settings = scanbench::readSaveSettings({data, size});
    std::u16string path = scanbench::outputPath(settings);
    if (path.size() > 259) std::abort();
    for (const auto* text : {settings.szSaveFolder, settings.szFileName, settings.szExtension, settings.szMailProgram})
        if (text[259] != u'\0') std::abort();
    return 0;
}
