// The main window's services that stand on their own: the free-space test and the network search's seam.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/net_address.h"

namespace wizard {

// 0 when at least 209,715,200 bytes are free on the path's drive or the query fails; 3 when fewer are
// free or the path is empty. `drive` receives the drive part ("C:").
int CheckDiskSpace(std::u16string_view path, std::u16string& drive);

// The local address and the ping that the network search asks; null: the machine's own.
ps::setup::ReachabilityProbe*& networkProbeSeam();

// Tests answer the main window's pre-install check here instead of the package and the disk; empty:
// the real checks.
std::function<bool()>& preInstallCheckSeam();

// The network search's link-local rules: on a PC with a 169.254 address only the printers that answer
// a ping stay; elsewhere (unless the first adapter's flags say otherwise) only the 169.254 printers
// are pinged, and those that do not answer go.
void DropUnreachableLinkLocal(std::vector<ps::setup::NetPrinterInfo>& found, ps::setup::ReachabilityProbe& probe);

}  // namespace wizard

// The suffix of the language's resource libraries: the package's SUFFIX entry, else the built-in table.
std::u16string ChooseSuffixFor(std::u16string_view language);
