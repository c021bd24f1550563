// The status monitor hand-off before the window system is linked in: no monitor window can be found, so
// the document start always starts the monitor program.
#include "document_events.h"

namespace driverui {

bool HandOffToStatusMonitor(const std::u16string&) { return false; }

void ShowTraceNotice(HANDLE) {}

}  // namespace driverui
