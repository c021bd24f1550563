// The OCR library that twainjob stages as "Glyphor.dll" beside ScanBench. ScanBench only binds its export
// (the OCR program does the work), so a call is a fault: it says so and fails.
#include <cstdio>

#include "base/errors.h"
#include "base/types.h"

extern "C" __attribute__((visibility("default"))) int SaveAsOCRFormat(void*, void*)
{
    std::fputs("Glyphor.dll: SaveAsOCRFormat is not for callers\n", stderr);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}
