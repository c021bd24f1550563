// The one-key page's threads: the USB search, the network search passes that keep the wired and
// wireless lists current, the monitor of the PC's addresses, and the PC's network state they share.
// They never touch a control: they file printers under the list mutex and post 1541 and 1542.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/format.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/files.h"
#include "iphlp/iphlpapi.h"
#include "iphlp/sensapi.h"
#include "net/winsock.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/discovery.h"
#include "setup/net_address.h"
#include "setup/setup_cfg.h"
#include "setup/tcpip_ports.h"
#include "setup/usb_search.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "wizard/main_manage.h"
#include "wizard/list_lock.h"
#include "wizard/one_key_page.h"
#include "wizard/wifi.h"
#include "wizard/wifi_usb_printers.h"

using namespace ps::setup;

namespace {

constexpr DWORD kReplyWaitMs = 5000;
// Paces the search loop when a pass returns at once because it could not run, instead of waiting
// out its reply time.
constexpr DWORD kIdlePassMs = 2000;
constexpr DWORD kBetweenPassesMs = 100;
constexpr DWORD kBetweenSendsMs = 500;
constexpr int kReceiveBuffer = 1024;
constexpr size_t kMinSlpReply4 = 100;
constexpr size_t kMinSlpReply6 = 70;
// Replies past this number are still read off the socket but not recorded, which bounds the
// one-by-one questioning that follows.
constexpr size_t kMaxResponders = 128;
constexpr size_t kSysNameWindow = 63;
constexpr size_t kSysDescrValue = 40;  // where the value of a reply with one-byte length forms begins

// A datagram socket that closes itself.
class Datagram {
public:
    // Opening can fail without any exception, so callers test the object as a bool before they use
    // it.
    explicit Datagram(int family) : m_socket(ps::net::socketOf(family, SOCK_DGRAM, IPPROTO_UDP)) {}
    ~Datagram()
    {
        if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    }
    Datagram(const Datagram&) = delete;
    Datagram& operator=(const Datagram&) = delete;
    explicit operator bool() const { return m_socket != INVALID_SOCKET; }
    SOCKET get() const { return m_socket; }

    bool send(const std::vector<BYTE>& bytes, const sockaddr_storage& to) const
    {
        // The length passed must fit the address family, since sockaddr_storage is larger than
        // either real address. A partly sent datagram counts as a failure.
        const socklen_t size = to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        return ps::net::sendTo(m_socket, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to), size) ==
               static_cast<int>(bytes.size());
    }
    // One datagram of up to 1,024 bytes and its sender; false on time-out or error.
    bool receive(std::vector<BYTE>& bytes, sockaddr_storage& from) const
    {
        // Restores the full buffer size each time, because callers reuse one vector and the
        // previous reply shrank it. After a failed receive it holds 1,024 zero bytes, so its
        // contents mean something only when the result is true.
        bytes.assign(kReceiveBuffer, 0);
        socklen_t size = sizeof from;
        const int n = ps::net::recvFrom(m_socket, bytes.data(), kReceiveBuffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n < 0) return false;
        bytes.resize(static_cast<size_t>(n));
        return true;
    }

private:
    SOCKET m_socket;
};

std::optional<sockaddr_storage> ipv4Address(const std::string& text, uint16_t port)
{
    sockaddr_storage storage{};
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    // inet_pton returns 1 only for a well-formed dotted address, so a host name or an empty
    // setting yields nullopt instead of a zero address.
    if (inet_pton(AF_INET, text.c_str(), &in->sin_addr) != 1) return std::nullopt;
    return storage;
}

std::string dottedSender(const sockaddr_storage& from)
{
    char text[INET_ADDRSTRLEN] = {};
    // Any other family leaves the buffer zeroed and gives an empty string.
    if (from.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&from)->sin_addr, text, sizeof text);
    return text;
}

std::string ipv6Sender(const sockaddr_storage& from)
{
    if (from.ss_family != AF_INET6) return dottedSender(from);
    std::array<BYTE, 16> bytes{};
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(&from)->sin6_addr, 16);
    return FormatIPv6Address(bytes);
}

// A datagram socket allowed to broadcast and bound to the local address.
bool bindForBroadcast(const Datagram& socket, const std::string& local)
{
    int on = 1;
    setsockopt(static_cast<int>(socket.get()), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Port 0 lets the system choose a free port. Binding to one local address gives the request
    // that source address, so replies come back to this socket.
    auto bindTo = ipv4Address(local, 0);
    return bindTo && ::bind(static_cast<int>(socket.get()), reinterpret_cast<const sockaddr*>(&*bindTo), sizeof(sockaddr_in)) == 0;
}

std::u16string fromAnsi(const BYTE* bytes, size_t length)
{
    std::string text(reinterpret_cast<const char*>(bytes), length);
    // Cuts at the first NUL, since a fixed slice of a reply can run past the end of its text: the
    // bytes "AB", NUL, "CD" become "AB".
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return ps::to_utf16(text);
}

}  // namespace

// Posting only queues the message, so a search thread never waits for the page to handle it.
void CDlg_InstallOneKey::postToPage(UINT message, WPARAM wParam) { ::PostMessageW(m_hWnd, message, wParam, 0); }

void CDlg_InstallOneKey::CreateSearchUSBThread()
{
    DWORD id = 0;
    // Closing the handle gives up this reference to the earlier search thread and does not end it.
    if (m_hUsbThread) CloseHandle(m_hUsbThread);
    m_hUsbThread = CreateThread(nullptr, 0, SearchUSBThread, this, 0, &id);
    OutputDebugStringA(ps::format("%s: Search USB Thread ID is %d.\n", "CDlg_InstallOneKey::CreateSearchUSBThread", static_cast<int>(id)).c_str());
}

void CDlg_InstallOneKey::CreateSearchNetThread()
{
    DWORD id = 0;
    m_hNetThread = CreateThread(nullptr, 0, SearchNetThread, this, 0, &id);
    OutputDebugStringA(ps::format("%s: Search Net Thread ID is %d.\n", "CDlg_InstallOneKey::CreateSearchNetThread", static_cast<int>(id)).c_str());
    // The monitor runs beside the search thread, and both get this page as their parameter, so the
    // page must outlive them.
    m_hMonitorThread = CreateThread(nullptr, 0, LocalNetMonitorThread, this, 0, &id);
    OutputDebugStringA(ps::format("%s: LocalNet Monitor THREAD ID is %d.\n", "CDlg_InstallOneKey::CreateSearchNetThread", static_cast<int>(id)).c_str());
}

DWORD CDlg_InstallOneKey::SearchUSBThread(LPVOID parameter)
{
    auto* page = static_cast<CDlg_InstallOneKey*>(parameter);
    page->SearchUSBDevice();
    // A hidden page does not handle the result itself: the next start must not wait for it.
    if (!::IsWindowVisible(page->m_hWnd)) page->m_pMain->m_bUsbRechecked = 0;
    page->postToPage(WM_USB_SEARCH_DONE, 0);
    return 0;
}

void CDlg_InstallOneKey::SearchUSBDevice()
{
    OutputDebugStringA("---Start Search USB Device----");
    if (IsSupportIPPOverUSB()) {
        JudgeCurrentPrinterCode();
        if (packageKind() == u"1" && cfgText(cfg::kFaxRestart) == u"1") RestartFaxDevice();
    }
    // The search fills a local vector and the lock is taken only to move it in, so readers of the
    // list are not held up while devices are queried and see either the old list or the complete
    // new one.
    std::vector<UsbPrinterInfo> found;
    SearchUSBPrint(found, true);
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::SearchUSBDevice");
        m_pMain->m_usbPrinters = std::move(found);
    }
    CheckUsbPrinterConfigWifi();
    OutputDebugStringA("---Finish Search USB Device----");
}

DWORD CDlg_InstallOneKey::SearchNetThread(LPVOID parameter)
{
    auto* page = static_cast<CDlg_InstallOneKey*>(parameter);
    // The flag is read between passes only: a stop lets the pass end and still announce it.
    while (page->m_pMain->m_bMonitorRunning) {
        OutputDebugStringA("Start IPV4 Search.....");
        page->m_pMain->m_bSearchPassRunning = 1;
        page->SearchNetPass();
        // Must follow the search: it drops the records this pass did not mark and lowers the marks
        // for the next one. Run before the search, it would judge printers by the previous pass.
        page->CleanNetPrinterInfo();
        page->CheckUsbPrinterConfigWifi();
        // Cleared before the posts, so the flag is already down when the end of the pass is
        // announced. It rises again after the short sleep if the loop goes on.
        page->m_pMain->m_bSearchPassRunning = 0;
        // Both lists are announced even if no printer was added, because the cleaning step may
        // have removed some. The end-of-pass message is queued last, after the two list updates.
        page->postToPage(WM_NET_SEARCH_DONE, kWiredListChanged);
        page->postToPage(WM_NET_SEARCH_DONE, kWirelessListChanged);
        page->postToPage(WM_NET_SEARCH_DONE, kSearchPassEnded);
        Sleep(kBetweenPassesMs);
    }
    return 0;
}

void CDlg_InstallOneKey::SearchNetPass()
{
    // The value "1" selects SNMP alone, and anything else runs the two SLP searches one after the
    // other. A result of 0 means that a search could not be carried out, not that it found no
    // printer: a silent network still gives 1.
    if (cfgText(cfg::kNetType) == u"1") {
        if (SearchSnmp() == 0) Sleep(kIdlePassMs);
        return;
    }
    const int ipv4 = SearchSlpIPv4();
    const int ipv6 = SearchSlpIPv6();
    // An unconnected PC does not spin.
    if (ipv4 == 0 && ipv6 == 0) Sleep(kIdlePassMs);
}

int CDlg_InstallOneKey::SearchSlpIPv4()
{
    std::vector<std::string> locals;
    if (GetLocalIPv4Addresses(locals) == 0) return 0;
    const NetSettings settings = netSettings();
    const auto to = ipv4Address(settings.bcast4, settings.slpPort);
    if (!to) return 0;
    // Each local address gets its own socket and its own round of requests and replies. With two
    // addresses the sends take 1 second each and the final silence 5 seconds each, so the pass
    // lasts at least 12 seconds.
    for (const auto& local : locals) {
        Datagram socket(AF_INET);
        if (!socket || !bindForBroadcast(socket, local)) return 0;
        // Datagrams can be lost, so the request goes out twice, half a second apart. Answers that
        // arrive during the pauses wait in the socket's queue until the loop below reads them.
        for (int i = 0; i < 2; ++i) {
            if (!socket.send(slpAttributeRequest(), *to)) return 0;
            Sleep(kBetweenSendsMs);
        }
        if (!ps::net::setTimeouts(socket.get(), kReplyWaitMs, kReplyWaitMs)) return 0;
        std::vector<BYTE> reply;
        sockaddr_storage from{};
        // The time-out applies to each receive, not to the whole loop, so every datagram restarts
        // the 5 seconds and the loop ends at the first silence of that length.
        while (socket.receive(reply, from)) {
            // A reply of 99 bytes is dropped before parsing, and one of 100 goes on.
            if (reply.size() < kMinSlpReply4) continue;
            NetPrinterInfo record;
            record.address = ps::to_utf16(dottedSender(from));
            ParseDiscoveryReply(record, reply.data(), reply.size());
            // Comes after parsing, which supplies the reported model, and before the MAC lookup,
            // so devices outside the package's model list cost no lookup.
            if (!MatchNetModel(record)) continue;
            // The MAC address must be filled in before the record is handed on, because it decides
            // between the wired and the wireless list.
            lookUpMac(false, record);
            OutputDebugStringW(record.mac.c_str());
            HandleNetPrinterInfo(record);
        }
    }
    return 1;
}

int CDlg_InstallOneKey::SearchSlpIPv6()
{
    const NetSettings settings = netSettings();
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    // Accepts only a literal address, so a wrong setting fails at once instead of starting a name
    // lookup.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* group = nullptr;
    const std::string port = std::to_string(settings.slpPort);
    if (getaddrinfo(settings.group6.c_str(), port.c_str(), &hints, &group) != 0 || !group) return 0;
    sockaddr_storage to{};
    // Copied out because the result list is freed on the next line. The size is capped at the
    // storage, so a longer address cannot overrun it.
    std::memcpy(&to, group->ai_addr, std::min<size_t>(group->ai_addrlen, sizeof to));
    freeaddrinfo(group);
    // One unbound socket serves the whole search, and the system picks the source address. Unlike
    // the IPv4 search, this one does not loop over local addresses and sends a single request.
    Datagram socket(AF_INET6);
    if (!socket || !socket.send(slpAttributeRequest(), to)) return 0;
    if (!ps::net::setTimeouts(socket.get(), kReplyWaitMs, kReplyWaitMs)) return 0;
    std::vector<BYTE> reply;
    sockaddr_storage from{};
    while (socket.receive(reply, from)) {
        if (reply.size() < kMinSlpReply6) continue;
        NetPrinterInfo record;
        record.address = ps::to_utf16(ipv6Sender(from));
        ParseDiscoveryReply(record, reply.data(), reply.size());
        if (!MatchNetModel(record)) continue;
        lookUpMac(true, record);
        HandleNetPrinterInfo(record);
    }
    return 1;
}

void CDlg_InstallOneKey::lookUpMac(bool ipv6, NetPrinterInfo& record) { LookUpMacAddress(ipv6, record, m_neighbours); }

namespace {

// The queue name and model key of the package model `id`, the queue name made unique among the
// installed printers and those already listed.
void takeModel(NetPrinterInfo& record, const std::u16string& id, int listed)
{
    const std::u16string queue = MakeUniquePrinterName(cfgTextByKey(cfg::kPrinterQueue, id), listed);
    // Replaces the model text the printer reported with the queue name, so any comparison with the
    // package's models has to come first. Each string keeps at most 256 UTF-16 units: a 300-unit
    // name is cut to its first 256, a shorter one stays whole.
    record.model = queue.substr(0, 256);
    record.modelKey = id.substr(0, 256);
}

}  // namespace

bool CDlg_InstallOneKey::MatchNetModel(NetPrinterInfo& record)
{
    for (const auto& [id, text] : m_pMain->m_netModels) {
        // The whole text must be equal apart from case, and the first matching entry wins.
        if (!ps::equalNoCase(text, record.model)) continue;
        int listed = 0;
        {
            wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::MatchNetModel");
            // Counts both lists, so 2 wired and 3 wireless printers give 5. The lock covers only
            // the counting and is released before the queue name is worked out.
            listed = static_cast<int>(m_pMain->m_NetIPInfo.size() + m_pMain->m_WifiIPInfo.size());
        }
        takeModel(record, id, listed);
        return true;
    }
    return false;
}

void CDlg_InstallOneKey::HandleNetPrinterInfo(NetPrinterInfo& record)
{
    // Doubles as the message parameter and as the sign that something was added, so 0 means there
    // is nothing to post.
    WPARAM changed = 0;
    {
        wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::HandleNetPrinterInfo");
        // The MAC address alone picks the list: a maker's address goes to the wired one, any other
        // to the wireless one. A record is added only if CheckIPReachable returns true for that
        // list.
        if (IsMakerMacAddress(record.mac)) {
            if (CheckIPReachable(record, m_pMain->m_NetIPInfo)) {
                OutputDebugStringA("***Find Net Printer***");
                m_pMain->m_NetIPInfo.push_back(record);
                changed = kWiredListChanged;
            }
        } else if (CheckIPReachable(record, m_pMain->m_WifiIPInfo)) {
            OutputDebugStringA("***Find WIFI Printer***");
            m_pMain->m_WifiIPInfo.push_back(record);
            changed = kWirelessListChanged;
        }
    }
    if (changed) postToPage(WM_NET_SEARCH_DONE, changed);
}

int CDlg_InstallOneKey::SearchSnmp()
{
    std::vector<std::string> locals;
    if (GetLocalIPv4Addresses(locals) == 0) return 0;
    const NetSettings settings = netSettings();
    const auto to = ipv4Address(settings.bcast4, settings.snmpPort);
    if (!to) return 0;
    // Works in two stages for each local address. A broadcast first collects the addresses that
    // answer, then each of them is asked directly for its sysName and, if that names no known
    // model, for its sysDescr. Collecting first keeps the broadcast replies from mixing with the
    // direct answers.
    for (const auto& local : locals) {
        Datagram socket(AF_INET);
        if (!socket || !bindForBroadcast(socket, local)) return 0;
        if (!socket.send(snmpGetRequest(kSysObjectId, settings.community), *to)) return 0;
        // Set once, these time-outs govern the collecting loop and also each direct question
        // below.
        if (!ps::net::setTimeouts(socket.get(), kReplyWaitMs, kReplyWaitMs)) return 0;
        std::vector<std::string> responders;
        std::vector<BYTE> reply;
        sockaddr_storage from{};
        while (socket.receive(reply, from)) {
            if ((IsMakerSnmpReply(reply.data(), reply.size()) || IsSnmpSysObjectIdReply(reply.data(), reply.size())) &&
                responders.size() < kMaxResponders)
                responders.push_back(dottedSender(from));
        }
        // The loop normally ends by timing out, so this line appears in the log after an ordinary
        // pass too.
        OutputDebugStringA(ps::format("Socket recvfrom error:%d.", WSAGetLastError()).c_str());
        for (const auto& responder : responders) {
            const auto printer = ipv4Address(responder, settings.snmpPort);
            if (!printer || !socket.send(snmpGetRequest(kSysName, settings.community), *printer)) return 0;
            // A printer that stays silent for the whole time-out is skipped, and the next one is
            // asked.
            if (!socket.receive(reply, from)) continue;
            NetPrinterInfo record;
            record.address = ps::to_utf16(responder);
            // True means that a model matched, even if the printer was not added to the list, so
            // the second question is needed only when the name said nothing.
            if (HandleSNMPPrinterInfo(record, reply.data(), reply.size(), false)) continue;
            if (!socket.send(snmpGetRequest(kSysDescr, settings.community), *printer)) return 0;
            if (socket.receive(reply, from)) HandleSNMPPrinterInfo(record, reply.data(), reply.size(), true);
        }
    }
    return 1;
}

bool CDlg_InstallOneKey::HandleSNMPPrinterInfo(NetPrinterInfo& record, const BYTE* reply, size_t length, bool sysDescr)
{
    std::u16string candidate;
    // The description is the same for every model, so it is cut out once before the loop. A reply
    // of 40 bytes or fewer has no value part and leaves an empty candidate, which matches nothing.
    if (sysDescr) candidate = length > kSysDescrValue ? fromAnsi(reply + kSysDescrValue, length - kSysDescrValue) : u"";
    for (const auto& [id, text] : m_pMain->m_netModels) {
        if (!sysDescr) {
            // The sysName's last bytes, as many as the model text has (cut to the comparison
            // window and to the reply).
            const size_t n = std::min({ps::to_utf8(text).size(), kSysNameWindow, length});
            // For a 12-byte model text and a 90-byte reply, this takes the 12 bytes from offset
            // 78. As n never exceeds the reply's length, the unsigned subtraction cannot wrap.
            candidate = fromAnsi(reply + (length - n), n);
        }
        // An empty model text would be found in every candidate, so it is passed over. Unlike the
        // SLP match, this one is case-sensitive and accepts the text anywhere in the candidate.
        if (text.empty() || candidate.find(text) == std::u16string::npos) continue;
        // Marks the record as found in this pass. Without the mark, the cleaning at the end of the
        // pass would erase it straight away.
        record.seen = 1;
        WPARAM changed = 0;
        {
            wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::HandleSNMPPrinterInfo");
            // Counting, naming and adding share one lock, so no other holder of it can change the
            // lists between the count and the insertion.
            takeModel(record, id, static_cast<int>(m_pMain->m_NetIPInfo.size() + m_pMain->m_WifiIPInfo.size()));
            // SNMP finds go to the wired list only; no MAC address is looked up on this path.
            if (CheckIPReachable(record, m_pMain->m_NetIPInfo)) {
                OutputDebugStringA("***Find Net Printer***");
                m_pMain->m_NetIPInfo.push_back(record);
                changed = kWiredListChanged;
            }
        }
        if (changed) postToPage(WM_NET_SEARCH_DONE, changed);
        return true;
    }
    return false;
}

void CDlg_InstallOneKey::CleanNetPrinterInfo()
{
    wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::CleanNetPrinterInfo");
    for (auto* list : {&m_pMain->m_NetIPInfo, &m_pMain->m_WifiIPInfo}) {
        // Erasing comes before the reset, as the other order would empty both lists. A printer
        // marked in this pass stays with its mark lowered, and is dropped at the end of the next
        // pass unless something has raised the mark again.
        std::erase_if(*list, [](const NetPrinterInfo& record) { return record.seen == 0; });
        for (auto& record : *list) record.seen = 0;
    }
}

void CDlg_InstallOneKey::ClearRepeatPrinterUsb()
{
    wizard::ListLock lock(m_hListMutex, "CDlg_InstallOneKey::ClearRepeatPrinterUsb");
    // The qualified name is needed: unqualified, it would find this member function instead of the
    // library's.
    ps::setup::ClearRepeatPrinterUsb(m_pMain->usbPrintWifi_Vec, m_pMain->m_WifiIPInfo);
}

DWORD CDlg_InstallOneKey::LocalNetMonitorThread(LPVOID parameter)
{
    auto* page = static_cast<CDlg_InstallOneKey*>(parameter);
    // An auto-reset event, so a successful wait clears it and one address change wakes the loop
    // once.
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, u"IPChange.data");
    OVERLAPPED overlapped{};
    overlapped.hEvent = changed;
    HANDLE notification = nullptr;
    OutputDebugStringA("Set Notify Addr Change");
    // A request reports a single change, so it is made again at the end of every turn. The
    // OVERLAPPED lives outside the loop because the system uses it while the request is pending.
    NotifyAddrChange(&notification, &overlapped);
    for (;;) {
        // Rebuilt on every turn because the event handle is replaced below. If both events are
        // set, the lower index wins: the address change is handled first and the stop is seen on
        // the next wait.
        const HANDLE waits[] = {changed, page->m_pMain->m_hStopEvent};
        // Any result other than an address change ends the thread, whether it is the stop event, a
        // failed wait or an interruption of this alertable wait.
        if (WaitForMultipleObjectsEx(2, waits, FALSE, INFINITE, TRUE) != WAIT_OBJECT_0) break;
        OutputDebugStringA("PC Network Has Changed.\n");
        // The lists are emptied only when the network is gone. After a change that leaves it
        // alive, the search passes bring them up to date.
        if (!page->CheckPcNetState()) {
            OutputDebugStringA("PC Network is not alive.\n");
            {
                wizard::ListLock lock(page->m_hListMutex, "LocalNetMonitor_THREAD");
                OutputDebugStringA("Clear Printer List.\n");
                // Clears what was learned over the network, while the list of USB printers is left
                // alone.
                page->m_pMain->m_NetIPInfo.clear();
                page->m_pMain->m_WifiIPInfo.clear();
                page->m_pMain->usbPrintWifi_Vec.clear();
            }
            // Posted after the lock is released, so the page can take it as soon as it handles the
            // message.
            page->postToPage(WM_NET_SEARCH_DONE, kWiredListChanged);
            page->postToPage(WM_NET_SEARCH_DONE, kWirelessListChanged);
        }
        CloseHandle(changed);
        changed = CreateEventW(nullptr, FALSE, FALSE, u"IPChange.data");
        // The structure still holds the finished request's state, so it is zeroed and given the
        // new event before it is used again.
        overlapped = {};
        overlapped.hEvent = changed;
        NotifyAddrChange(&notification, &overlapped);
    }
    CloseHandle(changed);
    return 0;
}
