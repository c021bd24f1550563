// The main window's services to its pages: the network printer search, the checks before the install
// page, the free disk space and the user guide; and the manual-install entry and device changes.
#include <algorithm>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "nls/locale.h"
#include "process/process.h"
#include "process/shell.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/discovery.h"
#include "setup/net_address.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "setup/tcpip_ports.h"
#include "wizard/main_manage.h"
#include "wizard/services.h"
#include "wizard/strings.h"
#include "wizard/wifi.h"

using namespace ps::setup;

namespace {

// 200 x 1024 x 1024 bytes, that is 200 MiB. Exactly this amount still counts as enough.
constexpr ULONGLONG kEnoughFreeBytes = 209'715'200;

std::u16string beforeSecondDot(std::u16string_view address)
{
    const size_t first = address.find(u'.');
    if (first == std::u16string_view::npos) return std::u16string(address);
    const size_t second = address.find(u'.', first + 1);
    return std::u16string(address.substr(0, second));
}

// Keeps the first printer at each address and the order of the rest: A, B, A becomes A, B. Only
// the address is compared, not the model. The logged flag changes the debug output, not the
// result.
void removeLaterDuplicates(std::vector<NetPrinterInfo>& list, bool logged)
{
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size();) {
            if (logged)
                ps::debug::write(ps::to_utf8(list[i].address) + "======ip1===== 分隔线 =====ip2=====" + ps::to_utf8(list[j].address) + "\n");
            if (list[j].address == list[i].address) {
                if (logged) ps::debug::write("是的，相同ip\n");
                // j stays where it is after an erase, because the next entry has moved into its
                // place; advancing would skip it.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
}

}  // namespace

namespace wizard {

// While a function is stored here, PreInstallChecks returns its answer and skips its own checks.
// Empty by default.
std::function<bool()>& preInstallCheckSeam()
{
    static std::function<bool()> check;
    return check;
}

// Removes printers with self-assigned 169.254 addresses that do not answer. At most one of the two
// loops runs, as they need opposite local prefixes.
void DropUnreachableLinkLocal(std::vector<NetPrinterInfo>& found, ReachabilityProbe& probe)
{
    const std::u16string localPrefix = beforeSecondDot(ps::to_utf16(probe.localAddress()));
    if (!probe.firstAdapterFlags() && !found.empty() && localPrefix != u"169.254") {
        for (size_t i = 0; i < found.size();) {
            if (beforeSecondDot(found[i].address) == u"169.254" && !probe.ping(found[i].address))
                found.erase(found.begin() + static_cast<std::ptrdiff_t>(i));
            else ++i;
        }
    }
    // The PC itself has a 169.254 address, so no printer is taken on trust: each one must answer a
    // ping to stay.
    if (!found.empty() && localPrefix == u"169.254") {
        for (size_t i = 0; i < found.size();) {
            if (probe.ping(found[i].address)) {
                ps::debug::write("ping sucess\n");
                ++i;
            } else {
                ps::debug::write("ping error\n");
                found.erase(found.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

// Holds a borrowed pointer that is never deleted here. Null means that SearchNetworkPrinters uses
// its own probe.
ReachabilityProbe*& networkProbeSeam()
{
    static ReachabilityProbe* probe = nullptr;
    return probe;
}

// Returns 0 to go on and 3 for an empty path or too little space. For "C:\Windows" the drive
// becomes "C:" and the root "C:\"; a path without a colon leaves the drive empty and is queried as
// it stands.
int CheckDiskSpace(std::u16string_view path, std::u16string& drive)
{
    if (path.empty()) return 3;
    const size_t colon = path.find(u':');
    drive = std::u16string(path.substr(0, colon == std::u16string_view::npos ? 0 : colon + 1));
    ULARGE_INTEGER callerFree{}, total{}, totalFree{};
    const std::u16string root = drive.empty() ? std::u16string(path) : drive + u"\\";
    // If the space cannot be determined the result is 0, so a failed query does not hold up the
    // installation.
    if (!GetDiskFreeSpaceExW(root.c_str(), &callerFree, &total, &totalFree)) return 0;
    return totalFree.QuadPart >= kEnoughFreeBytes ? 0 : 3;
}

}  // namespace wizard

void CDlg_MainManage::SearchNetworkPrinters()
{
    std::u16string mode = cfgText(cfg::kNetType);
    ps::debug::write("Nettype " + ps::to_utf8(mode) + "\n");
    // An entry for the chosen model overrides the general mode; an empty one leaves the general
    // mode in force.
    const std::u16string perModel = cfgTextByKey(cfg::kNetPrinter, m_szModel);
    if (!perModel.empty()) mode = perModel;
    ps::debug::write("NetPrinter " + ps::to_utf8(perModel) + "\n");

    std::vector<NetPrinterInfo> found;
    SearchNetPrinterIPv4(m_szModel, found, mode);
    if (found.size() >= 2) removeLaterDuplicates(found, false);

    ReachabilityProbe system;
    wizard::DropUnreachableLinkLocal(found, wizard::networkProbeSeam() ? *wizard::networkProbeSeam() : system);
    // IPv6 is tried only if no IPv4 printer is left after the filtering, and not at all in mode
    // "1".
    if (found.empty() && mode != u"1") {
        SearchNetPrinterIPv6(found, m_szModel);
        if (found.size() >= 2) removeLaterDuplicates(found, true);
    }
    for (size_t i = 0; i < found.size(); ++i) {
        // The queue name is looked up by the model, so this must come before the model is
        // overwritten. modelKey keeps the original name for later lookups, while model becomes the
        // unique printer name built from the queue name and the index.
        const std::u16string base = cfgTextByKey(cfg::kPrinterQueue, found[i].model);
        found[i].modelKey = found[i].model;
        found[i].model = MakeUniquePrinterName(base, static_cast<int>(i));
    }
    m_netPrinters = std::move(found);
}

bool CDlg_MainManage::PcOnWirelessNetwork()
{
    std::u16string network;
    // Besides the answer, this call refreshes m_fWifiFrequency. An empty network name is what
    // counts as not connected.
    VazuRudadov::CurrentConnect(network, m_fWifiFrequency);
    return !network.empty();
}

// Checks the driver files first and the disk space last. A missing file ends the program with exit
// code 1, whereas a full disk only returns false and leaves the wizard open.
bool CDlg_MainManage::PreInstallChecks()
{
    if (const auto& seam = wizard::preInstallCheckSeam()) return seam();
    const std::u16string caption = loadResText(IDS_CAPTION);
    auto refuse = [&](std::u16string_view inf) {
        const std::u16string text = std::u16string(fileNamePart(inf)) + loadResText(IDS_DOES_NOT_EXIST);
        ShowMessageBox(MB_ICONWARNING, m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
        EndProgram(1);
        return false;
    };
    if (!IsPrinterInfPresent()) return refuse(cfgTextByKey(cfg::kInfInPackage, u"PRINTER"));
    // The scanner file is required only in packages of kind "1"; others go on without it.
    if (packageKind() == u"1" && !IsScannerInfPresent(m_szModel)) return refuse(cfgTextByKey(cfg::kScannerInf, m_szModel));
    return CheckWindowsDiskSpace();
}

bool CDlg_MainManage::CheckWindowsDiskSpace()
{
    std::u16string drive;
    if (wizard::CheckDiskSpace(windowsFolder(), drive) == 0) return true;
    const std::u16string caption = loadResText(IDS_CAPTION);
    const std::u16string text = drive + loadResText(IDS_DISK_SPACE);
    ShowMessageBox(MB_OK, m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
    return false;
}

// The buffer must hold 1024 characters: the path is cut to 1023 and a zero is added. True means
// that something exists at the path, which may be a file or a folder.
bool CDlg_MainManage::FindManualFile(LPWSTR path)
{
    std::u16string language = m_szLanguage;
    // English may only be standing in for a language the setup does not offer. For four such
    // Windows languages the guide is looked up under their own name, so with 1043 the Dutch entry
    // is used.
    if (language == u"English") {
        switch (GetUserDefaultUILanguage()) {
        case 1043: language = u"Dutch"; break;
        case 1061: language = u"Estonian"; break;
        case 1063: language = u"Lithuanian"; break;
        case 1062: language = u"Latvian"; break;
        default: break;
        }
    }
    const std::u16string found = joinPath(packageFolder(), cfgTextByKey(u"/SERTUP_INFO/MANUAL/source_doc", language)).substr(0, 1023);
    std::copy(found.begin(), found.end(), path);
    path[found.size()] = 0;
    ps::debug::write("用户指南文件路径:" + ps::to_utf8(found) + "\n");
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void CDlg_MainManage::OpenUserGuide()
{
    WCHAR path[1024] = {};
    if (!FindManualFile(path)) {
        const std::u16string text = loadResText(IDS_GUIDE_MISSING);
        ShowMessageBox(MB_ICONEXCLAMATION, m_szLanguage, m_hWnd, text.c_str(), u"");
        return;
    }
    const DWORD attributes = GetFileAttributesW(path);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        OpenGuideFile(path, u"");
        return;
    }
    if (cfgText(u"/SERTUP_INFO/MANUAL/TYPE") != u"Directory") {
        // The folder itself is opened when the guide is not chosen by file.
        OpenGuideFile(path, u"");
        return;
    }
    WIN32_FIND_DATAW data{};
    const std::u16string pattern = std::u16string(path) + u"\\*.*";
    std::u16string chosen;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Inside a do-while, continue goes to the FindNextFileW condition, so skipping a
            // folder still moves on to the next entry.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::u16string name = data.cFileName;
            const std::u16string upper = ps::upperCase(name);
            // The first match in the order of the search wins. "PDF" may stand anywhere in the
            // name and in any case, so "Guide.pdf" matches as well.
            if (ps::equalNoCase(name, u"introduction.html") || upper.find(u"PDF") != std::u16string::npos) {
                chosen = name;
                break;
            }
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    // If nothing matched, or the search could not start, the name is empty and OpenGuideFile opens
    // the folder itself.
    OpenGuideFile(path, chosen.c_str());
}

void CDlg_MainManage::OpenGuideFile(LPCWSTR folder, LPCWSTR name)
{
    std::u16string path = folder;
    if (name && *name) path += u"\\" + std::u16string(name);
    ps::debug::write("-----GuideFile-----" + ps::to_utf8(path) + "\n");
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED));
    ps::debug::write("ShellExecute() return value = " + std::to_string(result) + "\n");
    // ShellExecuteW reports success by a value above 32; smaller values are error codes.
    if (result <= 32) {
        const std::u16string text = loadResText(IDS_GUIDE_FAILED);
        ShowMessageBox(MB_OK, m_szLanguage, m_hWnd, text.c_str(), u"");
    }
}
