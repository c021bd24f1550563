// The one-key page's list of USB printers that can be given the PC's Wi-Fi, and its pruning.
#include "wizard/wifi_usb_printers.h"

#include "base/debug.h"
#include "setup/cfg_paths.h"
#include "setup/setup_cfg.h"

namespace ps::setup {

// Decides which USB printers can be given the PC's Wi-Fi. EvaluatePcNetState turns the connection
// into flags, WifiConfigurableUsbPrinters filters the USB list by those flags and the model type,
// and ClearRepeatPrinterUsb drops the entries that the network search has found too. The
// access-point prefix depends on the configured publisher, so the configuration has to be loaded
// first.
std::u16string PrinterApPrefix() { return cfgText(cfg::kPublisher).empty() ? u"Tavrin-AP-" : u"VEXO-AP-"; }

PcNetState EvaluatePcNetState(bool networkAlive, const PcWifiConnection& connection, int& pcWifiReady)
{
    PcNetState state;
    state.netAlive = networkAlive ? 1 : 0;
    OutputDebugStringA(networkAlive ? "PC connect to Net." : "PC does not connect to Net.");
    pcWifiReady = 0;
    if (connection.ssid.empty()) {
        OutputDebugStringA("PC does not connect to wifi");
    } else if (connection.profileXml.empty()) {
        OutputDebugStringA("PC current wifi not have profileXML");
    } else if (connection.keyProtected) {
        OutputDebugStringA("PC current wifi password has been protected");
    } else {
        state.onWifi = 1;
        pcWifiReady = 1;
        OutputDebugStringA("PC connect to wifi.");
        // The prefix counts anywhere in the SSID, and onWifi stays 1 beside onPrinterAp.
        if (connection.ssid.find(PrinterApPrefix()) != std::u16string::npos) {
            state.onPrinterAp = 1;
            OutputDebugStringA("PC connect to Printer's wifi.");
        }
    }
    return state;
}

std::vector<UsbPrinterInfo> WifiConfigurableUsbPrinters(const std::vector<UsbPrinterInfo>& usbPrinters,
                                                        const std::vector<ModelType>& modelTypes,
                                                        const PcNetState& state, BYTE& usbWifiModel)
{
    std::vector<UsbPrinterInfo> out;
    usbWifiModel = 0;
    if (state.onPrinterAp) return out;  // the PC's Wi-Fi is the printer's own: nothing to hand over
    for (const UsbPrinterInfo& printer : usbPrinters)
        for (const ModelType& model : modelTypes) {
            if (model.model != printer.model || (model.type != u"3" && model.type != u"4")) continue;
            // Without any network the printer is not offered, yet usbWifiModel below still becomes
            // 1, so the caller can tell "no capable model" from "capable, but nothing to hand
            // over".
            if (state.onWifi || state.netAlive) out.push_back(printer);
            usbWifiModel = 1;
            // A model listed twice in modelTypes must not add the same printer twice.
            break;
        }
    return out;
}

void ClearRepeatPrinterUsb(std::vector<UsbPrinterInfo>& usbPrintWifi, const std::vector<NetPrinterInfo>& wifiPrinters)
{
    // Empty texts never match; otherwise a USB printer without a host name would be dropped for
    // any network printer without a name.
    auto same = [](const std::u16string& a, const std::u16string& b) { return !a.empty() && a == b; };
    for (auto u = usbPrintWifi.begin(); u != usbPrintWifi.end();) {
        const char* reason = nullptr;
        for (const NetPrinterInfo& w : wifiPrinters) {
            if (same(u->hostName, w.printerName))
                reason = "the usb printer(hostName) and the net printer is same one.";
            else if (same(u->ipv4, w.address))
                reason = "the usb printer(ipv4) and the net printer is same one.";
            else if (same(u->ipv6, w.address))
                reason = "the usb printer(ipv6) and the net printer is same one.";
            if (reason) break;
        }
        if (reason) {
            OutputDebugStringA(reason);
            // erase returns the following element, so the iterator advances only in the other
            // branch.
            u = usbPrintWifi.erase(u);
        } else {
            ++u;
        }
    }
}

}  // namespace ps::setup
