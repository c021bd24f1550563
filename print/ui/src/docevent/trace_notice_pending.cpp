// The start-of-job notice before dialogs from resource templates are available: nothing is shown.
#include "base/debug.h"
#include "document_events.h"

namespace driverui {

void ShowTraceNotice(HANDLE)
{
    OutputDebugStringA("TraceNoticeDlgProc: the start-of-job notice needs the dialog templates; not shown\n");
}

}  // namespace driverui
