// The service table: one key per service under HKLM\SYSTEM\CurrentControlSet\Services, with its start
// type and, as the table's own values, its state and a pending change's end on the platform clock.
#include "machine/services.h"

#include <memory>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "registry/registry.h"

namespace {

constexpr char16_t kServices[] = u"SYSTEM\\CurrentControlSet\\Services";
constexpr char16_t kTableMark[] = u"PrintsuiteServiceTable";
constexpr DWORD kStartDemand = 3, kStartDisabled = 4;
constexpr DWORD kWaitHint = 100;  // milliseconds a start or a stop takes

struct Record {
    DWORD start = kStartDemand;
    DWORD state = SERVICE_STOPPED;
    DWORD pending = 0;            // SERVICE_START_PENDING or SERVICE_STOP_PENDING while changing
    ULONGLONG pendingUntil = 0;   // tick count at which the change is done
};

std::u16string keyOf(std::u16string_view name) { return std::u16string(kServices) + u"\\" + std::u16string(name); }

DWORD readDword(HKEY key, const char16_t* name, DWORD fallback)
{
    DWORD value = 0, size = sizeof value, type = 0;
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                   type == REG_DWORD
               ? value
               : fallback;
}

void write(std::u16string_view name, const Record& r)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyOf(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, u"Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&r.start), sizeof r.start);
    RegSetValueExW(key, u"State", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&r.state), sizeof r.state);
    RegSetValueExW(key, u"Pending", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&r.pending), sizeof r.pending);
    RegSetValueExW(key, u"PendingUntil", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&r.pendingUntil), sizeof r.pendingUntil);
    RegCloseKey(key);
}

// The table starts with the spooler and the still-image service running, once per root.
void ensureTable()
{
    HKEY services = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServices, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &services, nullptr) !=
        ERROR_SUCCESS)
        return;
    bool made = readDword(services, kTableMark, 0) != 0;
    if (!made) {
        DWORD one = 1;
        RegSetValueExW(services, kTableMark, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    }
    RegCloseKey(services);
    if (made) return;
    for (const char16_t* name : {u"spooler", u"stisvc"}) write(name, Record{kStartDemand, SERVICE_RUNNING, 0, 0});
}

// The service's record with a finished change settled; nullopt when the table lacks it.
std::optional<Record> read(std::u16string_view name)
{
    ensureTable();
    HKEY key = nullptr;
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyOf(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    Record r;
    r.start = readDword(key, u"Start", kStartDemand);
    r.state = readDword(key, u"State", SERVICE_STOPPED);
    r.pending = readDword(key, u"Pending", 0);
    DWORD size = sizeof r.pendingUntil;
    RegQueryValueExW(key, u"PendingUntil", nullptr, nullptr, reinterpret_cast<BYTE*>(&r.pendingUntil), &size);
    RegCloseKey(key);
    if (r.pending && GetTickCount64() >= r.pendingUntil) {
        r.state = r.pending == SERVICE_START_PENDING ? SERVICE_RUNNING : SERVICE_STOPPED;
        r.pending = 0;
    }
    return r;
}

struct ManagerObject : ps::KernelObject {};
struct ServiceObject : ps::KernelObject {
    std::u16string name;
};

SC_HANDLE toSc(HANDLE h) { return reinterpret_cast<SC_HANDLE>(h); }
HANDLE fromSc(SC_HANDLE h) { return reinterpret_cast<HANDLE>(h); }

std::shared_ptr<ServiceObject> serviceOf(SC_HANDLE handle) { return ps::lookupHandleAs<ServiceObject>(fromSc(handle)); }

}  // namespace

namespace ps::machine {

void setService(std::u16string_view name, ServiceSetting setting)
{
    ensureTable();
    if (setting == ServiceSetting::missing) {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyOf(name).c_str());
        return;
    }
    Record r;
    r.start = setting == ServiceSetting::disabled ? kStartDisabled : kStartDemand;
    r.state = setting == ServiceSetting::running ? SERVICE_RUNNING : SERVICE_STOPPED;
    write(name, r);
}

std::vector<ServiceState> listServices()
{
    ensureTable();
    std::vector<ServiceState> list;
    HKEY services = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServices, 0, KEY_READ, &services) != ERROR_SUCCESS) return list;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = 256;
        if (RegEnumKeyExW(services, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (auto r = read(std::u16string_view(name, size)))
            list.push_back({std::u16string(name, size), r->pending ? r->pending : r->state, r->start == kStartDisabled});
    }
    RegCloseKey(services);
    return list;
}

bool serviceRunning(std::u16string_view name)
{
    auto r = read(name);
    return r && r->state == SERVICE_RUNNING && r->pending == 0;
}

}  // namespace ps::machine

extern "C" SC_HANDLE OpenSCManagerW(LPCWSTR, LPCWSTR, DWORD)
{
    ensureTable();
    return toSc(ps::insertHandle(std::make_shared<ManagerObject>()));
}

extern "C" SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD)
{
    if (!ps::lookupHandleAs<ManagerObject>(fromSc(manager))) return ps::fail(nullptr, ERROR_INVALID_HANDLE);
    std::u16string_view name = ps::wview(serviceName);
    if (!read(name)) return ps::fail(nullptr, ERROR_SERVICE_DOES_NOT_EXIST);
    auto service = std::make_shared<ServiceObject>();
    service->name = name;
    return toSc(ps::insertHandle(service));
}

extern "C" BOOL QueryServiceStatus(SC_HANDLE handle, LPSERVICE_STATUS status)
{
    auto service = serviceOf(handle);
    if (!service) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!status) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto r = read(service->name);
    if (!r) return ps::fail(FALSE, ERROR_SERVICE_DOES_NOT_EXIST);
    *status = SERVICE_STATUS{};
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = r->pending ? r->pending : r->state;
    status->dwControlsAccepted = r->state == SERVICE_RUNNING && !r->pending ? SERVICE_ACCEPT_STOP : 0;
    status->dwWaitHint = r->pending ? kWaitHint : 0;
    return TRUE;
}

extern "C" BOOL StartServiceW(SC_HANDLE handle, DWORD, LPCWSTR*)
{
    auto service = serviceOf(handle);
    if (!service) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    auto r = read(service->name);
    if (!r) return ps::fail(FALSE, ERROR_SERVICE_DOES_NOT_EXIST);
    if (r->start == kStartDisabled) return ps::fail(FALSE, ERROR_SERVICE_DISABLED);
    if (r->state != SERVICE_STOPPED || r->pending) return ps::fail(FALSE, ERROR_SERVICE_ALREADY_RUNNING);
    r->pending = SERVICE_START_PENDING;
    r->pendingUntil = GetTickCount64() + kWaitHint;
    write(service->name, *r);
    return TRUE;
}

extern "C" BOOL ControlService(SC_HANDLE handle, DWORD control, LPSERVICE_STATUS status)
{
    auto service = serviceOf(handle);
    if (!service) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (control != SERVICE_CONTROL_STOP) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto r = read(service->name);
    if (!r) return ps::fail(FALSE, ERROR_SERVICE_DOES_NOT_EXIST);
    if (r->state != SERVICE_RUNNING || r->pending) return ps::fail(FALSE, ERROR_SERVICE_NOT_ACTIVE);
    r->pending = SERVICE_STOP_PENDING;
    r->pendingUntil = GetTickCount64() + kWaitHint;
    write(service->name, *r);
    if (status) QueryServiceStatus(handle, status);
    return TRUE;
}

extern "C" BOOL CloseServiceHandle(SC_HANDLE handle)
{
    HANDLE h = fromSc(handle);
    if (!ps::lookupHandleAs<ManagerObject>(h) && !ps::lookupHandleAs<ServiceObject>(h))
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    ps::removeHandle(h);
    return TRUE;
}
