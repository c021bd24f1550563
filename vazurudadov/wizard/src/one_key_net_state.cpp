// The one-key page's view of the PC's network: its network and Wi-Fi state, and from it the USB printers
// that can be given the PC's Wi-Fi.
#include <string>

#include "iphlp/sensapi.h"
#include "wizard/list_lock.h"
#include "wizard/main_manage.h"
#include "wizard/one_key_page.h"
#include "wizard/wifi.h"
#include "wizard/wifi_usb_printers.h"

using wizard::ListLock;

// Refreshes the three network flags under the list lock and returns whether the PC has a live
// network. The flags start at zero and are then filled from one evaluated state.
bool CDlg_InstallOneKey::CheckPcNetState()
{
    ListLock lock(m_hListMutex, "CDlg_InstallOneKey::CheckPcNetState");
    CDlg_MainManage& main = *m_pMain;
    m_bPcNetAlive = m_bPcOnWifi = m_bPcOnPrinterAp = 0;
    DWORD flags = 0;
    const bool alive = IsNetworkAlive(&flags) != FALSE;

    ps::setup::PcWifiConnection connection;
    VazuRudadov::CurrentConnect(connection.ssid, main.m_fWifiFrequency, [this] { m_bHasWlanAdapter = 0; });
    main.m_strWifiSsid = connection.ssid;
    if (!connection.ssid.empty()) {
        connection.profileXml = ps::setup::GetWifiProfileXml(connection.ssid);
        std::u16string key;
        // The connection counts as key-protected when a profile was found and GetWifiKey returns
        // 1; the key text itself is dropped when this block ends.
        connection.keyProtected = !connection.profileXml.empty() && ps::setup::GetWifiKey(connection.profileXml, key) == 1;
    }
    const ps::setup::PcNetState state = ps::setup::EvaluatePcNetState(alive, connection, main.m_bPcWifiReady);
    m_bPcNetAlive = state.netAlive;
    m_bPcOnWifi = state.onWifi;
    m_bPcOnPrinterAp = state.onPrinterAp;
    return m_bPcNetAlive != 0;
}

void CDlg_InstallOneKey::CheckUsbPrinterConfigWifi()
{
    // Runs first because the state passed on below is built from the flags it sets. It releases
    // its own lock before this method takes one.
    CheckPcNetState();
    ListLock lock(m_hListMutex, "CDlg_InstallOneKey::CheckUsbPrinterConfigWifi");
    CDlg_MainManage& main = *m_pMain;
    const ps::setup::PcNetState state{m_bPcNetAlive, m_bPcOnWifi, m_bPcOnPrinterAp};
    main.usbPrintWifi_Vec = ps::setup::WifiConfigurableUsbPrinters(main.m_usbPrinters, main.m_modelTypes, state, m_bUsbWifiModel);
}
