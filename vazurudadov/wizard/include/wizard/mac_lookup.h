// The MAC address of a printer found on the network, from the PC's neighbour table through the IP
// Helper functions bound by name (any of which a system may lack).
#pragma once

#include "iphlp/iphlpapi.h"
#include "setup/net_printer_info.h"

namespace ps::setup {

struct NeighbourFunctions {
    decltype(&::GetIpNetTable2) getIpNetTable2 = nullptr;
    decltype(&::GetIpNetTable) getIpNetTable = nullptr;
    decltype(&::FreeMibTable) freeMibTable = nullptr;
};

// The functions as "iphlpapi.dll" exports them by name; a missing one (or module) stays null.
NeighbourFunctions BindNeighbourFunctions();

// Looks up the record's address (the reply's sender, as text) in the neighbour table of its family:
// a MAC found there, written as upper-case hexadecimal pairs, replaces the one the reply gave unless
// it is all zeros; a record left without a MAC gets "none". GetIpNetTable serves IPv4 when
// GetIpNetTable2 is missing.
void LookUpMacAddress(bool ipv6, NetPrinterInfo& record, const NeighbourFunctions& functions);

}  // namespace ps::setup
