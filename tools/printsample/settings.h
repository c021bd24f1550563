// The print settings an application gets for a queue: the driver's own record, asked of its UI module.
#pragma once

#include <string>

#include "driverui/settings_record.h"

namespace printsample {

// What DocumentPropertiesW with DM_OUT_BUFFER gives: the queue's UI module fills the whole settings
// record (public and private part). False with the last error set when the queue or its UI module
// cannot give one.
bool documentProperties(const std::u16string& queue, XPSDEVMODE* dm);

}  // namespace printsample
