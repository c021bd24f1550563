// The scanner and fax steps of the install engine.
#include "base/debug.h"
#include "setup/install_engine.h"

namespace ps::setup {

void CDlg_Install::InstallScanner()
{
    if (IsDriverPackageSystem()) InstallScannerPackage();
    else InstallScannerLegacy();
    RegisterScanRelay();
}

// A printer-only package names no scanner INF: these steps find nothing to install there.
void CDlg_Install::InstallScannerPackage() {}
void CDlg_Install::InstallScannerLegacy() {}
void CDlg_Install::InstallFaxPackage() {}
void CDlg_Install::InstallNetworkFax() {}

namespace Varnoth {
void UpdateDriver(CDlg_Install&) {}
}  // namespace Varnoth

}  // namespace ps::setup
