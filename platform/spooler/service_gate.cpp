// The spooler answers only while its service runs.
#include "machine/services.h"
#include "spool_store.h"

namespace ps::spool {

bool spoolerStopped() { return !ps::machine::serviceRunning(u"spooler"); }

}  // namespace ps::spool
