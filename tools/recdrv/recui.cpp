// RECui.dll: the recording package's user-interface module; it logs every document event and answers 1.
#include <string>

#include "base/types.h"
#include "ddi/docevent.h"
#include "rec_log.h"

extern "C" __attribute__((visibility("default"))) int DrvDocumentEvent(HANDLE, HDC, int iEsc, ULONG, PVOID, ULONG, PVOID)
{
    rec::append("DrvDocumentEvent " + std::to_string(iEsc) + "\n");
    return 1;
}
