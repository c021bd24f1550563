// The device-interface enumeration of the setup API: open a class's present interfaces, walk them, read paths.
#pragma once

#include <cstddef>

#include "base/records.h"
#include "base/types.h"

using HDEVINFO = void*;

inline constexpr DWORD DIGCF_DEFAULT = 0x01;
inline constexpr DWORD DIGCF_PRESENT = 0x02;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x04;
inline constexpr DWORD DIGCF_PROFILE = 0x08;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

inline constexpr DWORD SPINT_ACTIVE = 0x1;

// Device registry properties that the table keeps.
inline constexpr DWORD SPDRP_HARDWAREID = 0x00000001;
inline constexpr DWORD SPDRP_CONFIGFLAGS = 0x0000000A;
inline constexpr DWORD CONFIGFLAG_REINSTALL = 0x00000020;

// The setup API's own error values.
inline constexpr DWORD ERROR_INVALID_REG_PROPERTY = 0xE0000209;
inline constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
inline constexpr DWORD ERROR_DI_DO_DEFAULT = 0xE000020E;

// The interface class of USB printers (the USB printing class's device interface).
inline constexpr GUID GUID_DEVINTERFACE_USBPRINT = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

// The printer device class (of device nodes, not interfaces).
inline constexpr GUID GUID_DEVCLASS_PRINTER = {0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
static_assert(sizeof(SP_DEVINFO_DATA) == 32 && offsetof(SP_DEVINFO_DATA, Reserved) == 24);

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;  // the interface's index in its set
};
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32 && offsetof(SP_DEVICE_INTERFACE_DATA, Flags) == 20);

// Variable length: the path runs on past the declared one character, up to the size the caller gave.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    DWORD cbSize;  // the fixed part's size, 8
    WCHAR DevicePath[1];
};
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 8 && offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) == 4);

// The class installer's function that removes a device, and the install parameters' restart flags.
using DI_FUNCTION = UINT;
inline constexpr DI_FUNCTION DIF_REMOVE = 0x00000005;
inline constexpr DWORD DI_NEEDRESTART = 0x00000080;
inline constexpr DWORD DI_NEEDREBOOT = 0x00000100;

struct SP_DEVINSTALL_PARAMS_W {
    DWORD cbSize;
    DWORD Flags;
    DWORD FlagsEx;
    HWND hwndParent;
    PVOID InstallMsgHandler;
    PVOID InstallMsgHandlerContext;
    PVOID FileQueue;
    ULONG_PTR ClassInstallReserved;
    DWORD Reserved;
    WCHAR DriverPath[260];
};
static_assert(sizeof(SP_DEVINSTALL_PARAMS_W) == 584 && offsetof(SP_DEVINSTALL_PARAMS_W, hwndParent) == 16 &&
              offsetof(SP_DEVINSTALL_PARAMS_W, DriverPath) == 60);

// The set's class and the machine it was opened on (nullptr and an empty name: this machine).
struct SP_DEVINFO_LIST_DETAIL_DATA_W {
    DWORD cbSize;
    GUID ClassGuid;
    HANDLE RemoteMachineHandle;
    WCHAR RemoteMachineName[263];
};
static_assert(sizeof(SP_DEVINFO_LIST_DETAIL_DATA_W) == 560 && offsetof(SP_DEVINFO_LIST_DETAIL_DATA_W, RemoteMachineHandle) == 24 &&
              offsetof(SP_DEVINFO_LIST_DETAIL_DATA_W, RemoteMachineName) == 32);

inline constexpr DWORD SUOI_FORCEDELETE = 0x1;

extern "C" {
// Removes an installed INF copy from C:\Windows\inf by its file name alone ("oem12.inf"), with its
// precompiled ".PNF". ERROR_INVALID_PARAMETER for a name with a path, ERROR_FILE_NOT_FOUND when absent.
// Also in the built-in "setupapi.dll", for callers that bind it by name.
BOOL SetupUninstallOEMInfW(LPCWSTR infFileName, DWORD flags, PVOID reserved);

// With DIGCF_DEVICEINTERFACE an interface set: the interfaces of `classGuid` registered in the device
// table, as they are now (`enumerator` is not used). Otherwise a device set: the device nodes of
// `classGuid` (of every class with DIGCF_ALLCLASSES) that the enumerator selects (every node without
// one), see enumeratorSelects. ERROR_INVALID_PARAMETER without a class and without DIGCF_ALLCLASSES.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR enumerator, HWND parent, DWORD flags);
// The set's device at `index`: in an interface set the node of the interface at that index
// (ERROR_NO_SUCH_DEVINST when it has none). ERROR_NO_MORE_ITEMS past the end.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device);
BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO set, SP_DEVINFO_DATA* device, LPWSTR id, DWORD size, LPDWORD required);
// SPDRP_CONFIGFLAGS (REG_DWORD) and SPDRP_HARDWAREID (REG_MULTI_SZ), read from the table at the call;
// ERROR_INVALID_DATA when the node lacks the property, ERROR_INVALID_REG_PROPERTY for other properties.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, LPDWORD type,
                                       LPBYTE buffer, DWORD size, LPDWORD required);
BOOL SetupDiSetDeviceRegistryPropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, const BYTE* buffer,
                                       DWORD size);
// ERROR_NO_MORE_ITEMS past the last interface; ERROR_INVALID_USER_BUFFER for a wrong cbSize.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device, const GUID* classGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data);
// Without a buffer (or with one too small): FALSE, ERROR_INSUFFICIENT_BUFFER and the size in `required`.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size, LPDWORD required,
                                      SP_DEVINFO_DATA* device);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
// DIF_REMOVE removes the device's node with its interfaces; the device's install parameters then carry
// DI_NEEDREBOOT when the node was busy. Other functions: ERROR_DI_DO_DEFAULT, as without a class
// installer that handles them.
BOOL SetupDiCallClassInstaller(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA* device);
// The parameters the last class-installer call left on the device (Flags; the rest zero).
BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO set, SP_DEVINFO_DATA* device, SP_DEVINSTALL_PARAMS_W* params);
// ERROR_INVALID_USER_BUFFER for a wrong cbSize.
BOOL SetupDiGetDeviceInfoListDetailW(HDEVINFO set, SP_DEVINFO_LIST_DETAIL_DATA_W* detail);
}
