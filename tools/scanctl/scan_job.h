// "scanctl scan": one job in the exports' calling order, pages written as PNM files.
#pragma once

#include <string>
#include <vector>

#include "library.h"

namespace scanctl {

// The exit status: 0 when the open, the handle's last status and the close are 0.
int runScan(const Library& library, const std::vector<std::string>& args);

}  // namespace scanctl
