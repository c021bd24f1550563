// Which USB printers the one-key page offers to put on the PC's Wi-Fi: those of a Wi-Fi-capable model
// while the PC has a network and is not on the printer's own access point, less those that already
// answer on the wireless network. The page holds its list mutex around both.
#pragma once

#include <string>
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

// What the PC's current Wi-Fi connection shows, as the WLAN library reads it.
struct PcWifiConnection {
    std::u16string ssid;        // empty when the PC is on no Wi-Fi network
    std::u16string profileXml;  // the connection's profile; empty when none could be read
    bool keyProtected = false;  // the profile's key material is stored protected
};

// The printer's soft access point's SSID prefix: "Tavrin-AP-" when the package names no Publisher,
// else "VEXO-AP-".
std::u16string PrinterApPrefix();

// CheckPcNetState's decision from IsNetworkAlive's answer and the connection: the PC is on Wi-Fi (and
// `pcWifiReady` 1) only with an SSID, a profile and a key that is not protected; on the printer's access
// point when that SSID holds the prefix (letter case counts). Writes the Part's debug texts.
PcNetState EvaluatePcNetState(bool networkAlive, const PcWifiConnection& connection, int& pcWifiReady);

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
