// Which USB printers the one-key page offers to put on the PC's Wi-Fi: those of a Wi-Fi-capable model
// while the PC has a network and is not on the printer's own access point, less those that already
// answer on the wireless network. The page holds its list mutex around both.
#pragma once

#include <vector>

#include "base/types.h"
#include "setup/install_engine.h"
#include "setup/net_printer_info.h"
#include "setup/usb_search.h"

namespace ps::setup {

// The PC's network state as the one-key page keeps it.
struct PcNetState {
    BYTE netAlive = 0;     // the PC has a network
    BYTE onWifi = 0;       // on a Wi-Fi network whose key can be used
    BYTE onPrinterAp = 0;  // on the printer's own soft access point
};

// The USB printers whose model (exact name) is of type "3" or "4" in `modelTypes`, listed only while
// the PC has a network or Wi-Fi; none at all on the printer's access point. `usbWifiModel` is set when
// such a model is connected at all (also without a network).
std::vector<UsbPrinterInfo> WifiConfigurableUsbPrinters(const std::vector<UsbPrinterInfo>& usbPrinters,
                                                        const std::vector<ModelType>& modelTypes,
                                                        const PcNetState& state, BYTE& usbWifiModel);

// ClearRepeatPrinterUsb: drops each USB printer that a wireless network printer already is (the same
// host name as its printer name, or the same IPv4 or IPv6 address). Only non-empty values match: a
// host name or printer name nobody could read says nothing.
void ClearRepeatPrinterUsb(std::vector<UsbPrinterInfo>& usbPrintWifi, const std::vector<NetPrinterInfo>& wifiPrinters);

}  // namespace ps::setup
