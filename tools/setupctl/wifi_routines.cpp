// setupctl: the computer's Wi-Fi network and band, and a stored profile's XML and key, as the wizard
// reads them from the WLAN service (PRINTSUITE_WLAN names the machine's wireless settings).
#include <cstdio>
#include <string>

#include "base/text.h"
#include "routines.h"
#include "wizard/wifi.h"

namespace setupctl {

void addWifiRoutines(Routines& routines)
{
    routines["CurrentConnect"] = {"", 0, false, [](const Args&) {
        std::u16string name;
        float frequency = 0;  // the main window's m_fWifiFrequency
        bool noInterface = false;
        VazuRudadov::CurrentConnect(name, frequency, [&] { noInterface = true; });
        char band[16];
        std::snprintf(band, sizeof band, "%.1f", static_cast<double>(frequency));
        Report report(ps::to_utf8(name));
        report.output("name", ps::to_utf8(name));
        report.output("frequency", band);
        report.output("wirelessAdapter", noInterface ? "0" : "1");
        return report;
    }};
    routines["GetWifiProfileXml"] = {"NAME", 1, false, [](const Args& a) {
        return Report(ps::to_utf8(ps::setup::GetWifiProfileXml(ps::to_utf16(a[0]))));
    }};
    routines["GetWifiKey"] = {"NAME", 1, false, [](const Args& a) {
        std::u16string key;
        int result = ps::setup::GetWifiKey(ps::setup::GetWifiProfileXml(ps::to_utf16(a[0])), key);
        Report report(std::to_string(result));
        report.output("key", ps::to_utf8(key));
        return report;
    }};
}

}  // namespace setupctl
