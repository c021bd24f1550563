// Service control over a service table in the root (HKLM\SYSTEM\CurrentControlSet\Services), shared
// by every process of the root. The table starts with "spooler" and "stisvc", both running. A start or
// stop passes through its pending state for the time the service takes (100 ms on the platform clock
// unless set); while pending the status carries the service's wait hint and a check point that advances
// every 100 ms (a stuck service keeps check point 1).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/types.h"

using SC_HANDLE = struct SC_HANDLE__*;

inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
inline constexpr DWORD SERVICE_START = 0x0010;
inline constexpr DWORD SERVICE_STOP = 0x0020;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;
inline constexpr DWORD GENERIC_EXECUTE_ACCESS = 0x20000000;

inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_START_PENDING = 2;
inline constexpr DWORD SERVICE_STOP_PENDING = 3;
inline constexpr DWORD SERVICE_RUNNING = 4;
inline constexpr DWORD SERVICE_CONTROL_STOP = 1;
inline constexpr DWORD SERVICE_ACCEPT_STOP = 1;

inline constexpr DWORD SERVICE_ACTIVE = 0x1;
inline constexpr DWORD SERVICE_INACTIVE = 0x2;
inline constexpr DWORD SERVICE_STATE_ALL = 0x3;
inline constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
inline constexpr int SC_STATUS_PROCESS_INFO = 0;

inline constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr DWORD ERROR_SERVICE_DISABLED = 1058;
inline constexpr DWORD ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
inline constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;
static_assert(sizeof(SERVICE_STATUS) == 28);

struct SERVICE_STATUS_PROCESS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
    DWORD dwProcessId;
    DWORD dwServiceFlags;
};
using LPSERVICE_STATUS_PROCESS = SERVICE_STATUS_PROCESS*;
static_assert(sizeof(SERVICE_STATUS_PROCESS) == 36);

struct ENUM_SERVICE_STATUSW {
    LPWSTR lpServiceName;
    LPWSTR lpDisplayName;
    SERVICE_STATUS ServiceStatus;
};
using LPENUM_SERVICE_STATUSW = ENUM_SERVICE_STATUSW*;
static_assert(sizeof(ENUM_SERVICE_STATUSW) == (sizeof(void*) == 8 ? 48 : 36));

extern "C" {
SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD access);
// ERROR_SERVICE_DOES_NOT_EXIST for a service the table lacks, ERROR_ACCESS_DENIED for one set to deny.
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD access);
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
// SC_STATUS_PROCESS_INFO only; a buffer under 36 bytes fails with ERROR_INSUFFICIENT_BUFFER and the size.
BOOL QueryServiceStatusEx(SC_HANDLE service, int infoLevel, LPBYTE buffer, DWORD size, LPDWORD needed);
// The services that depend on this one in the given states (SERVICE_ACTIVE: not stopped), in table
// order; the names follow the records in the buffer. A buffer too small fails with ERROR_MORE_DATA and
// the bytes needed; with none to list it succeeds with a count of 0 whatever the buffer.
BOOL EnumDependentServicesW(SC_HANDLE service, DWORD serviceState, LPENUM_SERVICE_STATUSW services, DWORD size,
                            LPDWORD needed, LPDWORD returned);
// ERROR_SERVICE_DISABLED for a disabled service, ERROR_SERVICE_ALREADY_RUNNING unless it is stopped.
BOOL StartServiceW(SC_HANDLE service, DWORD argumentCount, LPCWSTR* arguments);
// SERVICE_CONTROL_STOP only; ERROR_SERVICE_NOT_ACTIVE unless it is running.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
BOOL CloseServiceHandle(SC_HANDLE handle);
}

namespace ps::machine {

enum class ServiceSetting { running, stopped, disabled, missing };

// The table as "winroot svc" shows and sets it. A disabled service is stopped.
void setService(std::u16string_view name, ServiceSetting setting);
// A service added to the table (running), with how it behaves.
struct ServiceSpec {
    std::u16string name;
    std::vector<std::u16string> dependsOn;  // the services it needs; it is their dependent
    DWORD stopMs = 100;                     // how long a stop and a start take on the clock
    DWORD startMs = 100;
    DWORD waitHint = 100;
    bool stuck = false;      // the check point never advances
    bool denyOpen = false;   // OpenServiceW fails with ERROR_ACCESS_DENIED
};
void addService(const ServiceSpec& spec);

struct ServiceState {
    std::u16string name;
    DWORD state;
    bool disabled;
    DWORD checkPoint = 0;
    DWORD waitHint = 0;
};
std::vector<ServiceState> listServices();

// Whether the service runs now (the spooler's calls fail with RPC_S_SERVER_UNAVAILABLE while its
// service "spooler" does not).
bool serviceRunning(std::u16string_view name);

}  // namespace ps::machine
