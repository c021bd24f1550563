// The named fields of the print settings record as "name = value" lines.
#pragma once

#include <ostream>

#include "driverui/settings_record.h"

void dumpRecord(std::ostream& out, const XPSDEVMODE& record);
