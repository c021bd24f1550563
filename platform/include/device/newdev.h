// The device installer and the driver store: INF packages published into the store and installed on
// device nodes, and printer drivers installed from a store INF.
//
// The INF subset read: [Manufacturer] (a "NTamd64" decoration on its line selects the models section
// of that name + ".NTamd64"), the models section ("model name" = install section, hardware ids) and,
// in the install section, "DriverFile", "ConfigFile", "DataFile" and "CopyFiles" ("@file" or the
// names of sections listing files). Installing a model copies its files from the INF's folder (by
// the loader's rule) into the driver folder's "3" and adds the driver for "Windows x64".
#pragma once

#include "base/types.h"
#include "device/setupapi.h"

using DEVINST = DWORD;
using CONFIGRET = DWORD;
inline constexpr CONFIGRET CR_SUCCESS = 0;
inline constexpr ULONG CM_LOCATE_DEVNODE_NORMAL = 0;
inline constexpr DWORD INSTALLFLAG_FORCE = 0x1;
inline constexpr DWORD SPOST_PATH = 1;
inline constexpr DWORD SP_COPY_NEWER = 0x4;

extern "C" {
// Copies the INF and the files of its folder into
// "C:\Windows\System32\DriverStore\FileRepository\<name>_amd64_<hash>\" and publishes it as the next
// free "C:\Windows\inf\oemN.inf"; an identical INF published before gives that name. The published
// path goes to the buffer.
BOOL SetupCopyOEMInfW(LPCWSTR sourceInf, LPCWSTR mediaLocation, DWORD mediaType, DWORD copyStyle, LPWSTR destination,
                      DWORD destinationSize, LPDWORD requiredSize, LPWSTR* destinationFilePart);
// For every present node with the hardware id: the INF is recorded on the node ("InfPath") and its
// model's driver installed; a printer-class node behind a USB printer port gets a queue named after
// the model on that port when none exists. FALSE with ERROR_NO_SUCH_DEVINST when no node has the id.
BOOL UpdateDriverForPlugAndPlayDevicesW(HWND parent, LPCWSTR hardwareId, LPCWSTR fullInfPath, DWORD flags,
                                        BOOL* rebootRequired);
// Recorded in the debug output; the root node is 1.
CONFIGRET CM_Locate_DevNodeW(DEVINST* node, LPCWSTR deviceId, ULONG flags);
CONFIGRET CM_Reenumerate_DevNode(DEVINST node, ULONG flags);
// The device's node with its interfaces, and the published copy ("oemN.inf" with its ".PNF") of the
// INF recorded on it; `needReboot` as DIF_REMOVE's DI_NEEDREBOOT. ERROR_INVALID_FLAGS for any flag.
BOOL DiUninstallDevice(HWND parent, HDEVINFO set, SP_DEVINFO_DATA* device, DWORD flags, BOOL* needReboot);
// The spooler's driver installation from a store INF (exported by the built-in "winspool.drv"):
// S_OK, or an HRESULT of the Win32 error.
HRESULT InstallPrinterDriverFromPackageW(LPCWSTR server, LPCWSTR infPath, LPCWSTR driverName, LPCWSTR environment,
                                         DWORD flags);
}

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ps::device {
// The hardware ids the INF's models name, in order (empty when it cannot be read).
std::vector<std::u16string> infHardwareIds(std::u16string_view infPath);
// Where SetupCopyOEMInfW keeps (or would keep) the INF in the driver store:
// "...\FileRepository\<name>.inf_amd64_<hash>\<name>.inf"; nullopt when the INF cannot be read.
std::optional<std::u16string> driverStorePath(std::u16string_view infPath);
}  // namespace ps::device
