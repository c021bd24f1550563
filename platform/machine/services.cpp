// The service table: one key per service under HKLM\SYSTEM\CurrentControlSet\Services, with its start
// type and, as the table's own values, its state and a pending change's end on the platform clock.
#include "machine/services.h"

#include <cstring>
#include <memory>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "registry/registry.h"

namespace {

constexpr char16_t kServices[] = u"SYSTEM\\CurrentControlSet\\Services";
// This mark is a value on the Services key itself, apart from the services' own keys, so deleting
// a service leaves it in place.
constexpr char16_t kTableMark[] = u"PrintsuiteServiceTable";
constexpr DWORD kStartDemand = 3, kStartDisabled = 4;
constexpr DWORD kDefaultMs = 100;    // how long a start or a stop takes, and the wait hint, unless set
constexpr DWORD kCheckPointStep = 100;  // milliseconds per check point while a change is pending

// A service's key held in memory. While pending is set, state still holds the state from before
// the change, so code that asks whether a service is running or stopped must look at both. No
// timer ends a change: read() compares the clock with pendingUntil.
struct Record {
    DWORD start = kStartDemand;
    DWORD state = SERVICE_STOPPED;
    DWORD pending = 0;            // SERVICE_START_PENDING or SERVICE_STOP_PENDING while changing
    ULONGLONG pendingSince = 0;   // tick count at which the change began
    ULONGLONG pendingUntil = 0;   // tick count at which the change is done
    DWORD stopMs = kDefaultMs;
    DWORD startMs = kDefaultMs;
    DWORD waitHint = kDefaultMs;
    // Nonzero holds the reported check point at 1; the end of the change still follows
    // pendingUntil.
    DWORD stuck = 0;
    // Nonzero makes OpenServiceW fail with ERROR_ACCESS_DENIED.
    DWORD denyOpen = 0;
    std::vector<std::u16string> dependsOn;
};

std::u16string keyOf(std::u16string_view name) { return std::u16string(kServices) + u"\\" + std::u16string(name); }

// The fallback covers a missing value, one of another type and one too long for a DWORD.
DWORD readDword(HKEY key, const char16_t* name, DWORD fallback)
{
    DWORD value = 0, size = sizeof value, type = 0;
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                   type == REG_DWORD
               ? value
               : fallback;
}

// A missing value leaves the initial zero, which for the pending times means no change was
// recorded.
ULONGLONG readQword(HKEY key, const char16_t* name)
{
    ULONGLONG value = 0;
    DWORD size = sizeof value;
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return value;
}

std::vector<std::u16string> readMultiText(HKEY key, const char16_t* name)
{
    std::vector<std::u16string> list;
    DWORD size = 0, type = 0;
    // The first call asks just for the type and the size in bytes, which then sizes the text for
    // the second.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ) return list;
    std::u16string text(size / sizeof(WCHAR), u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return list;
    // Each piece up to a null is one entry and empty pieces are dropped, so the closing null adds
    // nothing. For "rpc\0tcp\0\0" the pieces start at 0, 4 and 8; the one at 8 is empty, and the
    // list is rpc, tcp.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(u'\0', at);
        // A last entry without its null runs to the end of the data.
        if (end == std::u16string::npos) end = text.size();
        if (end > at) list.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return list;
}

void setDword(HKEY key, const char16_t* name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void setQword(HKEY key, const char16_t* name, ULONGLONG value)
{
    RegSetValueExW(key, name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Stores the whole record, creating the key if needed, so a caller that wants to keep some
// settings must start from read(). If the key can't be opened, nothing is stored and the caller
// isn't told.
void write(std::u16string_view name, const Record& r)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyOf(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    setDword(key, u"Start", r.start);
    setDword(key, u"State", r.state);
    setDword(key, u"Pending", r.pending);
    setQword(key, u"PendingSince", r.pendingSince);
    setQword(key, u"PendingUntil", r.pendingUntil);
    setDword(key, u"StopMs", r.stopMs);
    setDword(key, u"StartMs", r.startMs);
    setDword(key, u"WaitHint", r.waitHint);
    setDword(key, u"Stuck", r.stuck);
    setDword(key, u"DenyOpen", r.denyOpen);
    // Each name brings its own null and one more closes the list. With no dependencies a single
    // null is stored, which readMultiText turns back into an empty list.
    std::u16string list;
    for (const auto& d : r.dependsOn) list += d + u'\0';
    list += u'\0';
    RegSetValueExW(key, u"DependOnService", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                   static_cast<DWORD>(list.size() * sizeof(WCHAR)));
    RegCloseKey(key);
}

// The table starts with the spooler and the still-image service running, once per root.
void ensureTable()
{
    HKEY services = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServices, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &services, nullptr) !=
        ERROR_SUCCESS)
        return;
    // The key's existence proves nothing, since the call above creates it; the mark value tells
    // whether the defaults were ever written.
    bool made = readDword(services, kTableMark, 0) != 0;
    // The mark outlives the default services, so one deleted through setService is not brought
    // back by the next call.
    if (!made) setDword(services, kTableMark, 1);
    RegCloseKey(services);
    if (made) return;
    Record running;
    running.state = SERVICE_RUNNING;
    for (const char16_t* name : {u"spooler", u"stisvc"}) write(name, running);
}

// The service's record with a finished change settled; nullopt when the table lacks it.
std::optional<Record> read(std::u16string_view name)
{
    ensureTable();
    HKEY key = nullptr;
    // An empty name would address the Services key itself, and a backslash would reach a key below
    // a service, so neither counts as a service name.
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyOf(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    Record r;
    // The fallbacks make a key without values a stopped service that starts on demand.
    r.start = readDword(key, u"Start", kStartDemand);
    r.state = readDword(key, u"State", SERVICE_STOPPED);
    r.pending = readDword(key, u"Pending", 0);
    r.pendingSince = readQword(key, u"PendingSince");
    r.pendingUntil = readQword(key, u"PendingUntil");
    r.stopMs = readDword(key, u"StopMs", kDefaultMs);
    r.startMs = readDword(key, u"StartMs", kDefaultMs);
    r.waitHint = readDword(key, u"WaitHint", kDefaultMs);
    r.stuck = readDword(key, u"Stuck", 0);
    r.denyOpen = readDword(key, u"DenyOpen", 0);
    r.dependsOn = readMultiText(key, u"DependOnService");
    RegCloseKey(key);
    // The change is settled in the returned copy alone; the registry keeps the pending values
    // until the next write(), and each later read settles them again. A start begun at tick 1000
    // with startMs 100 is still pending at 1099 and running from 1100.
    if (r.pending && GetTickCount64() >= r.pendingUntil) {
        r.state = r.pending == SERVICE_START_PENDING ? SERVICE_RUNNING : SERVICE_STOPPED;
        r.pending = 0;
    }
    return r;
}

// The check point of a pending change: 1 at its beginning, one more per step unless the service is stuck.
DWORD checkPointOf(const Record& r)
{
    if (!r.pending) return 0;
    if (r.stuck) return 1;
    ULONGLONG now = GetTickCount64();
    // For a change begun at tick 2000, tick 2500 gives 1 + 500 / 100 = 6. The comparison keeps the
    // unsigned difference from wrapping if the clock stands before the beginning.
    return 1 + static_cast<DWORD>((now > r.pendingSince ? now - r.pendingSince : 0) / kCheckPointStep);
}

// A pending change is reported as the current state in place of the stored one. Stop is accepted
// only from a settled, running service, and the wait hint is zero once nothing is pending.
SERVICE_STATUS statusOf(const Record& r)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = r.pending ? r.pending : r.state;
    status.dwControlsAccepted = r.state == SERVICE_RUNNING && !r.pending ? SERVICE_ACCEPT_STOP : 0;
    status.dwCheckPoint = checkPointOf(r);
    status.dwWaitHint = r.pending ? r.waitHint : 0;
    return status;
}

// Changes the record in memory only, so the caller must write() it. The state field is left alone,
// and read() replaces it when the time is up. Callers first make sure that no other change is
// pending.
void beginChange(Record& r, DWORD pending)
{
    r.pending = pending;
    r.pendingSince = GetTickCount64();
    r.pendingUntil = r.pendingSince + (pending == SERVICE_START_PENDING ? r.startMs : r.stopMs);
}

std::vector<std::u16string> serviceNames()
{
    std::vector<std::u16string> names;
    HKEY services = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServices, 0, KEY_READ, &services) != ERROR_SUCCESS) return names;
    // Registry key names have at most 255 characters, which leaves room for the null.
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        // The size is both input and output: the call replaces it with the length of the name, so
        // it has to be reset for each key.
        DWORD size = 256;
        // Running out of keys ends the loop, and so does any other error; the names found so far
        // are returned.
        if (RegEnumKeyExW(services, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    RegCloseKey(services);
    return names;
}

// It holds no data; its type alone tells a manager handle from a service handle.
struct ManagerObject : ps::KernelObject {};
// The handle keeps the name and no record. Each call reads the table anew, so it sees changes made
// through other handles, and a service deleted meanwhile gives ERROR_SERVICE_DOES_NOT_EXIST.
struct ServiceObject : ps::KernelObject {
    std::u16string name;
};

SC_HANDLE toSc(HANDLE h) { return reinterpret_cast<SC_HANDLE>(h); }
HANDLE fromSc(SC_HANDLE h) { return reinterpret_cast<HANDLE>(h); }

// Null for a handle of another kind, a manager handle included; callers turn that into
// ERROR_INVALID_HANDLE.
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
    // An existing service keeps its times, its dependencies and its other settings; an unknown one
    // is created with the defaults.
    Record r = read(name).value_or(Record{});
    // A change left pending would overwrite the state set below as soon as its time was up.
    r.pending = 0;
    // Setting a disabled service to running or stopped also makes it startable again.
    r.start = setting == ServiceSetting::disabled ? kStartDisabled : kStartDemand;
    r.state = setting == ServiceSetting::running ? SERVICE_RUNNING : SERVICE_STOPPED;
    write(name, r);
}

// Replaces any record of the same name as a whole. The service is running from the start, with no
// start change to wait for, and its start type is on demand.
void addService(const ServiceSpec& spec)
{
    ensureTable();
    Record r;
    r.state = SERVICE_RUNNING;
    r.dependsOn = spec.dependsOn;
    r.stopMs = spec.stopMs;
    r.startMs = spec.startMs;
    r.waitHint = spec.waitHint;
    r.stuck = spec.stuck;
    r.denyOpen = spec.denyOpen;
    write(spec.name, r);
}

std::vector<ServiceState> listServices()
{
    ensureTable();
    std::vector<ServiceState> list;
    for (const auto& name : serviceNames())
        if (auto r = read(name)) {
            SERVICE_STATUS status = statusOf(*r);
            // The configured wait hint is listed even when nothing is pending, where the status
            // itself would show zero.
            list.push_back({name, status.dwCurrentState, r->start == kStartDisabled, status.dwCheckPoint, r->waitHint});
        }
    return list;
}

bool serviceRunning(std::u16string_view name)
{
    auto r = read(name);
    // A stopping service still has SERVICE_RUNNING as its stored state, so the pending test is
    // what rules it out.
    return r && r->state == SERVICE_RUNNING && r->pending == 0;
}

}  // namespace ps::machine

// The machine, database and access arguments are ignored: there is one table, and opening the
// manager is not refused.
extern "C" SC_HANDLE OpenSCManagerW(LPCWSTR, LPCWSTR, DWORD)
{
    ensureTable();
    return toSc(ps::insertHandle(std::make_shared<ManagerObject>()));
}

extern "C" SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD)
{
    if (!ps::lookupHandleAs<ManagerObject>(fromSc(manager))) return ps::fail(nullptr, ERROR_INVALID_HANDLE);
    std::u16string_view name = ps::wview(serviceName);
    auto r = read(name);
    if (!r) return ps::fail(nullptr, ERROR_SERVICE_DOES_NOT_EXIST);
    // The refusal comes after the lookup, so a missing service is reported as missing.
    if (r->denyOpen) return ps::fail(nullptr, ERROR_ACCESS_DENIED);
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
    *status = statusOf(*r);
    return TRUE;
}

extern "C" BOOL QueryServiceStatusEx(SC_HANDLE handle, int infoLevel, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    auto service = serviceOf(handle);
    if (!service) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // The needed size is set before the buffer is checked, so a call with a null buffer can be
    // used to learn it.
    if (infoLevel != SC_STATUS_PROCESS_INFO || !needed) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *needed = sizeof(SERVICE_STATUS_PROCESS);
    if (!buffer || size < sizeof(SERVICE_STATUS_PROCESS)) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    auto r = read(service->name);
    if (!r) return ps::fail(FALSE, ERROR_SERVICE_DOES_NOT_EXIST);
    SERVICE_STATUS status = statusOf(*r);
    SERVICE_STATUS_PROCESS process{};
    // SERVICE_STATUS has the same seven leading fields as the larger structure, so copying it
    // fills those and leaves the process id and flags zero.
    std::memcpy(&process, &status, sizeof status);
    // The caller's buffer is plain bytes with no promised alignment, hence a copy instead of an
    // assignment through a cast pointer.
    std::memcpy(buffer, &process, sizeof process);
    return TRUE;
}

// Scans the whole table for services that name this one in their own list; dependents of
// dependents are not followed. The matches are collected first, so the size is known before
// anything is written to the caller's buffer.
extern "C" BOOL EnumDependentServicesW(SC_HANDLE handle, DWORD serviceState, LPENUM_SERVICE_STATUSW services, DWORD size,
                                       LPDWORD needed, LPDWORD returned)
{
    auto service = serviceOf(handle);
    if (!service) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // The mask must have at least one of the active and inactive bits and no others.
    if (!needed || !returned || serviceState == 0 || (serviceState & ~SERVICE_STATE_ALL))
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    struct Found {
        std::u16string name;
        SERVICE_STATUS status;
    };
    std::vector<Found> found;
    size_t bytes = 0;
    for (const auto& name : serviceNames()) {
        auto r = read(name);
        if (!r) continue;
        bool depends = false;
        for (const auto& d : r->dependsOn) depends = depends || ps::equalNoCase(d, service->name);
        if (!depends) continue;
        SERVICE_STATUS status = statusOf(*r);
        // A service that is starting or stopping counts as active, since its reported state is the
        // pending one.
        bool active = status.dwCurrentState != SERVICE_STOPPED;
        if (!(serviceState & (active ? SERVICE_ACTIVE : SERVICE_INACTIVE))) continue;
        // Each name is stored twice with its null: "wiadep" needs 2 * 7 * 2 = 28 bytes besides its
        // record.
        bytes += sizeof(ENUM_SERVICE_STATUSW) + 2 * (name.size() + 1) * sizeof(WCHAR);
        found.push_back({name, status});
    }
    *returned = 0;
    *needed = static_cast<DWORD>(bytes);
    if (found.empty()) return TRUE;
    // Too small a buffer gets no records at all; the caller has the full size in needed and a
    // count of zero.
    if (!services || size < bytes) return ps::fail(FALSE, ERROR_MORE_DATA);
    // The records first, then each name twice (service and display name).
    auto* text = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(services) + found.size() * sizeof(ENUM_SERVICE_STATUSW));
    for (size_t i = 0; i < found.size(); ++i) {
        const auto& f = found[i];
        for (LPWSTR* field : {&services[i].lpServiceName, &services[i].lpDisplayName}) {
            // The service and display names each get their own copy, null included, and text moves
            // on to the next free character.
            std::memcpy(text, f.name.c_str(), (f.name.size() + 1) * sizeof(WCHAR));
            *field = text;
            text += f.name.size() + 1;
        }
        services[i].ServiceStatus = f.status;
    }
    *returned = static_cast<DWORD>(found.size());
    *needed = 0;
    return TRUE;
}

extern "C" BOOL StartServiceW(SC_HANDLE handle, DWORD, LPCWSTR*)
{
    auto service = serviceOf(handle);
    if (!service) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    auto r = read(service->name);
    if (!r) return ps::fail(FALSE, ERROR_SERVICE_DOES_NOT_EXIST);
    if (r->start == kStartDisabled) return ps::fail(FALSE, ERROR_SERVICE_DISABLED);
    // This covers a pending stop as well: its stored state is still running, and it has to finish
    // before a start is accepted.
    if (r->state != SERVICE_STOPPED || r->pending) return ps::fail(FALSE, ERROR_SERVICE_ALREADY_RUNNING);
    beginChange(*r, SERVICE_START_PENDING);
    // Storing the record also makes permanent whatever earlier change read() had settled in it.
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
    // A start still pending is refused too, since its service isn't running yet.
    if (r->state != SERVICE_RUNNING || r->pending) return ps::fail(FALSE, ERROR_SERVICE_NOT_ACTIVE);
    beginChange(*r, SERVICE_STOP_PENDING);
    write(service->name, *r);
    // The status is read back from the table, so it normally shows the stop pending; with a stop
    // time of zero it already shows the service stopped.
    if (status) QueryServiceStatus(handle, status);
    return TRUE;
}

extern "C" BOOL CloseServiceHandle(SC_HANDLE handle)
{
    HANDLE h = fromSc(handle);
    // Checking for the two kinds keeps other kernel handles, such as events, from being closed
    // through this call. A second close fails because the handle is gone from the table.
    if (!ps::lookupHandleAs<ManagerObject>(h) && !ps::lookupHandleAs<ServiceObject>(h))
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    ps::removeHandle(h);
    return TRUE;
}
