// The still-image service's stop and start.
#include "common/service_restart.h"

#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"
#include "clock/time.h"
#include "machine/services.h"

namespace common {

namespace {

// Stops or starts a Windows service by name and waits for the new state. A stop first waits out
// one already under way, then stops the active dependents and at last the service itself. All
// these waits share a single budget, counted from the moment StopAService began. A start has no
// fixed budget but goes on as long as the service reports progress. Both routines run their steps
// inside a lambda, so that an early return still reaches the closing of the handles.
constexpr ULONGLONG kStopBudgetMs = 3000;

// Reads the last error itself, so it has to come straight after the failed call. After a timeout
// the number is merely what an earlier call left behind.
void logError(const WCHAR* format) { OutputDebugStringW(ps::format(format, static_cast<int>(GetLastError())).c_str()); }

bool query(SC_HANDLE service, SERVICE_STATUS_PROCESS& status)
{
    DWORD needed = 0;
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                                &needed) != FALSE;
}

// The stop control, its answer kept in the process form the loops read.
bool sendStop(SC_HANDLE service, SERVICE_STATUS_PROCESS& status)
{
    SERVICE_STATUS answer{};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &answer)) return false;
    // SERVICE_STATUS_PROCESS begins with the same seven fields as SERVICE_STATUS, so copying the
    // shorter structure over its start fills in state and wait hint. The process id and flags keep
    // their old values.
    std::memcpy(&status, &answer, sizeof answer);
    return true;
}

bool stopPending(DWORD state) { return state == SERVICE_STOP_PENDING; }
bool notStopped(DWORD state) { return state != SERVICE_STOPPED; }

// Sleeps the service's wait hint and asks again while `pending` holds of its state. True once the service
// has stopped or left the pending state; false after a failed query or when the budget counted from `start`
// is spent, each logged (the budget's end with `timeoutText`).
bool waitWhile(SC_HANDLE service, SERVICE_STATUS_PROCESS& status, ULONGLONG start, bool (*pending)(DWORD),
               const WCHAR* timeoutText)
{
    // Tests the state before any sleep, so the caller must have filled status, through query or
    // sendStop.
    while (pending(status.dwCurrentState)) {
        Sleep(status.dwWaitHint);
        if (!query(service, status)) {
            logError(u"QueryServiceStatusEx error =%d");
            return false;
        }
        // Comes before the budget test, so a stop that is seen late still counts as success.
        if (status.dwCurrentState == SERVICE_STOPPED) return true;
        // Checked only after a full sleep: with a wait hint of 5000 the loop sleeps 5 seconds once
        // and then gives up, unless the state has changed.
        if (GetTickCount64() - start > kStopBudgetMs) {
            logError(timeoutText);
            return false;
        }
    }
    return true;
}

// Step 6: each active dependent stopped in turn; false ends the whole stop.
bool stopDependents(SC_HANDLE manager, SC_HANDLE service, ULONGLONG start)
{
    DWORD needed = 0, count = 0;
    // With no buffer the call can succeed only if there is nothing to list. Otherwise
    // ERROR_MORE_DATA is the expected answer, and needed holds the bytes to allocate.
    if (EnumDependentServicesW(service, SERVICE_ACTIVE, nullptr, 0, &needed, &count)) return true;  // none
    if (GetLastError() != ERROR_MORE_DATA) {
        OutputDebugStringW(u"no more data!");
        return false;
    }
    auto* dependents = static_cast<LPENUM_SERVICE_STATUSW>(std::malloc(needed));
    if (!dependents) {
        logError(u"malloc error =%d");
        return false;
    }
    bool stopped = true;
    // The list can grow between the two calls; the buffer is then too small and the stop is given
    // up.
    if (!EnumDependentServicesW(service, SERVICE_ACTIVE, dependents, needed, &needed, &count)) {
        logError(u"EnumDependentServices error =%d");
        stopped = false;
    }
    // One failure ends the loop, but control still passes through the free below. Dependents
    // already stopped are not started again.
    for (DWORD i = 0; stopped && i < count; ++i) {
        SC_HANDLE dependent = OpenServiceW(manager, dependents[i].lpServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS);
        if (!dependent) {
            logError(u"OpenService error =%d");
            stopped = false;
            break;
        }
        SERVICE_STATUS_PROCESS status{};
        // A dependent that has stopped by itself since the listing refuses the control and so
        // counts as a failure.
        if (!sendStop(dependent, status)) {
            logError(u"ControlService error =%d");
            stopped = false;
        } else {
            // The original start is passed on, so time spent on one dependent is missing for the
            // next and for the service itself.
            stopped = waitWhile(dependent, status, start, notStopped, u"QueryServiceStatusEx time out error =%d");
        }
        if (stopped) OutputDebugStringW(u"Service has been stoped!");
        CloseServiceHandle(dependent);
    }
    std::free(dependents);
    return stopped;
}

}  // namespace

BOOL StopAService(LPCWSTR serviceName)
{
    OutputDebugStringW(u"StopAService!");
    const ULONGLONG start = GetTickCount64();
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) {
        logError(u"OpenSCManager error =%d");
        return FALSE;
    }
    // Asks for just the rights used below: stopping, querying and listing dependents.
    SC_HANDLE service = OpenServiceW(manager, serviceName, SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS);
    if (!service) {
        logError(u"OpenService error =%d");
        CloseServiceHandle(manager);
        return FALSE;
    }
    // Steps 3-7; each return ends the routine with the handles closed below.
    [&] {
        SERVICE_STATUS_PROCESS status{};
        if (!query(service, status)) {
            logError(u"QueryServiceStatusEx error =%d");
            return;
        }
        // A service with a stop pending accepts no further control, so that stop is waited out
        // first. It may end as stopped, which the next test catches.
        if (!waitWhile(service, status, start, stopPending, u"QueryServiceStatusEx timeout error =%d")) return;
        if (status.dwCurrentState == SERVICE_STOPPED) {
            OutputDebugStringW(u"Service has been stoped!");
            return;
        }
        // Windows refuses to stop a service while others that depend on it are running, so this
        // must precede the stop control.
        if (!stopDependents(manager, service, start)) return;
        if (!sendStop(service, status)) return;
        if (!waitWhile(service, status, start, notStopped, u"QueryServiceStatusEx timeout error =%d")) return;
        OutputDebugStringW(u"Service has been stoped!");
    }();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return FALSE;
}

BOOL StartAService(LPCWSTR serviceName)
{
    OutputDebugStringW(u"StartAService");
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        logError(u"OpenSCManager error =%d");
        return FALSE;
    }
    SC_HANDLE service = OpenServiceW(manager, serviceName, SERVICE_ALL_ACCESS);
    if (!service) {
        logError(u"OpenService error =%d");
        CloseServiceHandle(manager);
        return FALSE;
    }
    bool running = false;
    [&] {
        if (!StartServiceW(service, 0, nullptr)) {
            // Saved before logging, because the debug output may change the last error.
            DWORD error = GetLastError();
            logError(u"StartService error =%d");
            // A service that already runs isn't a failure: the code goes on to query it and can
            // return TRUE.
            if (error != ERROR_SERVICE_ALREADY_RUNNING) return;
        }
        SERVICE_STATUS_PROCESS status{};
        if (!query(service, status)) {
            logError(u"QueryServiceStatusEx error =%d");
            return;
        }
        // since marks the last progress seen, not the start of the wait.
        ULONGLONG since = GetTickCount64();
        DWORD checkPoint = status.dwCheckPoint;
        while (status.dwCurrentState == SERVICE_START_PENDING) {
            // A tenth of the hint, held between 1 and 10 seconds: 30000 sleeps 3000 ms, 2000 is
            // raised to 1000 and 200000 is cut to 10000.
            DWORD wait = status.dwWaitHint / 10;
            if (wait < 1000) wait = 1000;
            if (wait > 10000) wait = 10000;
            Sleep(wait);
            if (!query(service, status)) {
                logError(u"QueryServiceStatusEx error =%d");
                // Leaves only the loop, so the outcome is still judged and logged below.
                break;
            }
            // A higher check point means progress and restarts the clock. Without one, the wait
            // ends once more than the service's own hint has passed.
            if (status.dwCheckPoint > checkPoint) {
                since = GetTickCount64();
                checkPoint = status.dwCheckPoint;
            } else if (GetTickCount64() - since > status.dwWaitHint) {
                logError(u"QueryServiceStatusEx TIMEOUT error =%d");
                break;
            }
        }
        // Only a running state counts; a service that went from pending to stopped ends the loop
        // too, but returns FALSE.
        running = status.dwCurrentState == SERVICE_RUNNING;
        OutputDebugStringW(running ? u"Service started successfully.\n" : u"Service not started. \n");
    }();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return running;
}

}  // namespace common
