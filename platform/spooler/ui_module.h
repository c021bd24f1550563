// The spooler's side of the printer events a queue's UI module hears.
#pragma once

#include <string_view>

#include "base/types.h"

namespace ps::spool {

// Calls the queue's UI module's DrvPrinterEvent, when it has one.
void raisePrinterEvent(std::u16string_view printerName, INT event);

}  // namespace ps::spool
