// Finding the package's printers on USB: the hardware-id tables, the two interface classes and the
// ports the USB print stack gave the devices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ps::setup {

struct UsbPrinterInfo {
    std::u16string model;     // the matching USB_Info entry's text (259 characters at most)
    std::u16string port;      // "USB001" (511 at most)
    std::u16string ipv4;      // 15 at most
    std::u16string ipv6;      // 63 at most
    std::u16string hostName;  // 31 at most
};

// The model of the first "/SERTUP_INFO/USB/USB_Info" entry the instance id begins with (letter case
// ignored); an entry holding "PID_" and "MI_" matches an id that begins with its text before "&MI_"
// and holds its "MI_xx".
bool CheckPrintHardIdGetName(std::u16string_view instanceId, std::u16string& model);
// The same on "/SERTUP_INFO/Fax/Fax_Info".
bool CheckFaxHardIdGetName(std::u16string_view instanceId, std::u16string& name);

// The IPP-over-USB pass, then the classic pass only when it found nothing; with `queryAddresses`
// each available printer is asked for its addresses and host name. True when a printer was found.
bool SearchUSBPrint(std::vector<UsbPrinterInfo>& found, bool queryAddresses);
// The fax functions of the package's devices (the function part from "Fax_Info", "MI_03" by
// default): the IPP-over-USB class, then the USB printer class when it found nothing.
bool SearchUSBFaxPrint(std::vector<UsbPrinterInfo>& found);
// Switches the package's IPP-over-USB printers to the bidirectional protocol (2) and asks each for its
// child device.
void JudgeCurrentPrinterCode();
// Restarts every present device of the fax table (pnputil), half a second apart.
void RestartFaxDevice();
// The port of the package's printer through the USB printer class only; empty when none.
void SearchUSB28dPort(std::u16string& port);
bool IsSupportIPPOverUSB();

// 1 when the list of {type, name} records holds the name with type "1".
int IsTypeOneModel(const std::vector<std::pair<std::u16string, std::u16string>>& models, std::u16string_view name);
// "_" + the name without the brand prefix "Tavrin " and without everything from its first blank on.
std::u16string GetModelShortName(std::u16string_view printerName);

}  // namespace ps::setup
