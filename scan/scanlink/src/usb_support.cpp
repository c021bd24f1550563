// The support test, the device claim, the per-port lock and the presence check of usbscan devices.
#include "usb_support.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "debug_print.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "scanlink/scanlink.h"
#include "settings.h"
#include "stream.h"
#include "switches.h"
#include "sync/mutex.h"

namespace {

// Decides which usbscan devices are supported and keeps a port to one holder through named
// mutexes. isSupportScanner tries the id ranges of the platform switches, then the lists in the
// configuration file, and may set g_bIsPlatformL_RGB or g_bQuillo on the way. FindUsbScanner picks
// a port, claims it and gives the claim to the stream; LockScanner builds its claim from
// m_szPortName, so the stream must be open first. Nobody waits on these mutexes: the claim is the
// existence of the name, and it ends when its last handle is closed.
std::u16string number(int n) { return ps::to_utf16(std::to_string(n)); }

// The product ids of one model folder: "pid1(folder)", "pid2(folder)", ... up to the first 0.
bool listedIn(const scanlink::Config& config, std::u16string_view folder, unsigned pid)
{
    // The first absent or zero entry ends the list. With pid1(ABC)=100 and no pid2(ABC), product
    // 200 reads two keys and is refused.
    for (int n = 1;; ++n) {
        int32_t value = config.integer(u"LLD", u"pid" + number(n) + u"(" + std::u16string(folder) + u")", 0);
        if (value == 0) return false;
        if (static_cast<unsigned>(value) == pid) return true;
    }
}

// Named objects are tested by opening them first: any process may open them (the descriptor's access
// list is absent).
bool mutexExists(const char* name)
{
    HANDLE existing = OpenMutexA(READ_CONTROL, FALSE, name);
    if (!existing) return false;
    // Must be closed at once: an open handle would itself keep the name alive after its holder
    // lets go.
    CloseHandle(existing);
    return true;
}

std::atomic<void (*)(const char*)> claimRaceHook{nullptr};

// Creates the claim; a create that finds the name taken means another holder got there first (both
// may have found the name free), so it counts as busy: nullptr with ERROR_ALREADY_EXISTS.
HANDLE createClaim(const char* name)
{
    // The name was found free; another process may create it first from here on.
    if (auto hook = claimRaceHook.load()) hook(name);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    // A list marked present but null grants access to everyone, so processes of other accounts can
    // open the mutex in mutexExists. An empty list would deny everyone.
    SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    // The final FALSE keeps the handle from being inherited, so a child process cannot prolong the
    // claim.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    HANDLE mutex = CreateMutexA(&attributes, FALSE, name);
    // For a name that exists the call still succeeds and returns a handle to the other holder's
    // mutex; only the last error tells the two cases apart.
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        // Set again because closing the handle may change the last error, which callers use to
        // recognise a busy port.
        SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    return mutex;
}

// The fixed part is 11 characters and an unsigned number at most 10, so the path fits in 32 with
// its terminator.
void portPath(char (&path)[32], unsigned port) { std::snprintf(path, sizeof path, "\\\\.\\Usbscan%u", port); }

}  // namespace

namespace scanlink {

void setClaimRaceHook(void (*hook)(const char* name)) { claimRaceHook = hook; }

// A device that opens but does not answer gives ids of 0; one that does not open leaves the
// outputs untouched, so callers set them beforehand.
bool readDeviceIds(const char* path, unsigned* vid, unsigned* pid)
{
    HANDLE device = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return false;
    DEVICE_DESCRIPTOR descriptor{};
    DWORD returned = 0;
    bool ok = DeviceIoControl(device, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor, sizeof descriptor, &returned,
                              nullptr);
    CloseHandle(device);
    *vid = descriptor.usVendorId;
    *pid = descriptor.usProductId;
    return ok;
}

// The result points into path and lives only as long as it does. Without a match it is the empty
// string at the end, never null, so it can be appended directly.
const char* usbscanTail(const char* path)
{
    // The port's part of the path: "\\.\Usbscan5" gives "Usbscan5" (found without regard to case).
    for (const char* p = path; *p; ++p)
        if (strncasecmp(p, "Usbscan", 7) == 0) return p;
    return path + std::strlen(path);
}

}  // namespace scanlink

bool isSupportScanner(unsigned vid, unsigned pid)
{
    namespace ids = scanlink::ids;
    DebugPrintA("isSupportScanner: vid = 0x%0X, pid = 0x%0X", vid, pid);
    // With this switch set the answer is final and the configuration is not read. The L and K
    // tests below only accept; a device they do not match goes on to the lists.
    if (g_bIsPlatformC) return vid == ids::kVendor && pid == ids::kPlatformC;
    if (g_bIsPlatformL && vid == ids::kVendor && pid >= ids::kPlatformLFirst && pid <= ids::kPlatformLLast) {
        if (pid >= ids::kPlatformLRgbFirst) {
            // Set here and not cleared for other devices, so it records that such a device has
            // been seen.
            g_bIsPlatformL_RGB = true;
            DebugPrintA("g_bIsPlatformL_RGB = TRUE");
        }
        return true;
    }
    if (g_bIsPlatformK && vid == ids::kVendor) {
        if (pid == ids::kPlatformK) return true;
        if (pid >= ids::kQuilloFirst && pid <= ids::kQuilloLast) {
            g_bQuillo = true;
            DebugPrintA("g_bQuillo = TRUE");
            return true;
        }
    }
    // Besides giving the path, find() refreshes g_twainFolder, which the last test uses as the
    // list's folder name.
    scanlink::Config config = scanlink::Config::find();
    // The push folders' lists accept a product id whatever the vendor.
    for (int n = 1; n <= 128; ++n) {
        // Profile key names ignore case, so these are the same entries that GetIniPath reads as
        // "Push1", "Push2" and so on.
        std::u16string folder = config.text(u"ScanRelay", u"push" + number(n), 50);
        if (folder.empty()) break;
        if (listedIn(config, folder, pid)) return true;
    }
    // Unlike the push lists, the model folder's own list counts only when the vendor id equals the
    // configured one.
    if (vid == static_cast<unsigned>(config.integer(u"LLD", u"vid", 0)) && listedIn(config, g_twainFolder, pid)) {
        DebugPrintA("isSupportScanner: bSupport = true vid = 0x%0X, pid = 0x%0X", vid, pid);
        return true;
    }
    return false;
}

bool IsUsbscanPortName(const char* name, unsigned* index)
{
    if (!name) return false;
    auto parsed = ps::device::usbscan::parseName(ps::to_utf16(name));
    // A name that addresses a single pipe of a port is refused; only whole ports pass. index may
    // be null and is written only on success.
    if (!parsed || parsed->pipe) return false;
    if (index) *index = parsed->port;
    return true;
}

int32_t FindUsbScanner(ITStream* stream, WCHAR* devicePath, const char* name)
{
    char path[32] = {};
    unsigned port = 0;
    bool found = false;
    // A valid port name is taken as given, without opening the device or reading its ids.
    if (IsUsbscanPortName(name, &port)) {
        portPath(path, port);
        found = true;
    } else {
        // The increment runs before found is tested, so a match on port 2 leaves port at 3. Later
        // steps use path, which still names the match.
        for (port = 0; port < ps::device::usbscan::kPortCount && !found; ++port) {
            portPath(path, port);
            unsigned vid = 0, pid = 0;
            found = scanlink::readDeviceIds(path, &vid, &pid) && isSupportScanner(vid, pid);
        }
    }
    if (!found) {
        DebugPrintA("unconnected!");
        return ScanLink_STATUS_UNCONNECT;
    }
    std::u16string prefix = scanlink::Config::find().text(u"TWAIN", u"File Prefix");
    // Prefix "AB" and port 5 give "Global\AB_signUsbscan5"; "Global\" makes the name visible to
    // all login sessions.
    std::string claim = "Global\\" + scanlink::utf8(prefix) + "_sign" + scanlink::usbscanTail(path);
    if (mutexExists(claim.c_str())) {
        DebugPrintA("====CloseMutex");
        return ScanLink_STATUS_DEVICE_BUSY;
    }
    HANDLE mutex = createClaim(claim.c_str());
    // The earlier check can pass for two processes at once, so a name found taken at the create is
    // reported as busy too.
    if (!mutex) {
        DebugPrintA("CreateMutexA error  :%d", static_cast<int>(GetLastError()));
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            DebugPrintA("====CloseMutex");
            return ScanLink_STATUS_DEVICE_BUSY;
        }
    }
    // The stream now owns the claim and releases it in UnlockScanner or its destructor.
    if (stream) stream->m_hMutex = mutex;
    std::u16string wide = ps::to_utf16(path);
    // At most 31 characters and a terminator are written, well within the 260 the caller provides.
    std::copy(wide.begin(), wide.end(), devicePath);
    devicePath[wide.size()] = 0;
    return ScanLink_STATUS_OK;
}

int32_t ITStream::LockScanner()
{
    // "\\.\Usbscan5" gives "zvqUsbscan5". Mutex names are case-sensitive, so holders must spell
    // the port alike; CUSBStream does, as it builds the path itself.
    std::string name = std::string("zvq") + scanlink::usbscanTail(m_szPortName);
    DebugPrintA("LockScanner: %s", name.c_str());
    if (mutexExists(name.c_str())) {
        DebugPrintA("=====OpenMutex  :true   ||| busy : %s", name.c_str());
        return ScanLink_STATUS_DEVICE_BUSY;
    }
    DebugPrintA("====CreateMutex : %s", name.c_str());
    HANDLE mutex = createClaim(name.c_str());
    if (!mutex) {
        DebugPrintA("CreateMutexA error  :%d", static_cast<int>(GetLastError()));
        if (GetLastError() == ERROR_ALREADY_EXISTS) return ScanLink_STATUS_DEVICE_BUSY;
        return ScanLink_STATUS_OK;
    }
    m_hMutex = mutex;
    DebugPrintA("CreateMutexA :%s ---", name.c_str());
    return ScanLink_STATUS_OK;
}

int32_t ITStream::UnlockScanner()
{
    // Closing the handle is enough to release the claim, as the mutex was never owned. Clearing it
    // lets Close and the destructor both call this.
    if (m_hMutex) CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return 0;
}

ITStream::~ITStream()
{
    UnlockScanner();
}

bool CheckUsbScannerPresent()
{
    char path[32] = {};
    bool found = false;
    for (unsigned port = 0; port < ps::device::usbscan::kPortCount && !found; ++port) {
        portPath(path, port);
        unsigned vid = 0, pid = 0;
        // Ports that do not open or answer are skipped, so gaps in the numbering do not end the
        // search.
        if (!scanlink::readDeviceIds(path, &vid, &pid)) continue;
        DebugPrintA("port(%d) -void(%x) pid(%x)not support \r\n", static_cast<int>(port), vid, pid);
        // Takes no claim, so a scanner in use elsewhere still counts as present if it opens. The
        // platform flags may be set here as a side effect.
        found = isSupportScanner(vid, pid);
    }
    DebugPrintA("%s", path);
    DebugPrintA(found ? " find  MFP !" : "cannot find MFP");
    return found;
}
