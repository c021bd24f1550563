// The package's driver-package installer library: its four functions over the sandbox's driver store.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "device/newdev.h"
#include "device/setupapi.h"
#include "fs/paths.h"

namespace {

// Turns the BOOL result of the copy into an error code, read straight after the failing call, so
// callers can test for non-zero. The published name is not passed on.
DWORD preinstall(LPCWSTR inf)
{
    WCHAR published[260] = {};
    return SetupCopyOEMInfW(inf, nullptr, SPOST_PATH, 0, published, 260, nullptr, nullptr) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD DriverPackagePreinstallW(LPCWSTR infPath, DWORD)
{
    DWORD error = preinstall(infPath);
    // The last error is set on success too, so a stale code cannot contradict the returned one.
    SetLastError(error);
    return error;
}

// Published, then installed on every present node with one of the INF's hardware ids;
// ERROR_NO_SUCH_DEVINST when no node has any.
extern "C" __attribute__((visibility("default"))) DWORD DriverPackageInstallW(LPCWSTR infPath, DWORD, void*, BOOL* reboot)
{
    // Cleared before anything can fail, so each early return leaves a defined value; a null
    // pointer is accepted.
    if (reboot) *reboot = FALSE;
    if (DWORD error = preinstall(infPath)) {
        SetLastError(error);
        return error;
    }
    bool installed = false;
    // The update call stands left of the ||, so it runs for every id even after one has succeeded.
    // With no ids the loop is skipped and the result is ERROR_NO_SUCH_DEVINST.
    for (const auto& id : ps::device::infHardwareIds(ps::wview(infPath)))
        installed = UpdateDriverForPlugAndPlayDevicesW(nullptr, id.c_str(), infPath, INSTALLFLAG_FORCE, reboot) || installed;
    DWORD result = installed ? ERROR_SUCCESS : ERROR_NO_SUCH_DEVINST;
    SetLastError(result);
    return result;
}

// Lengths count characters including the terminator. For a 40-character path, a null buffer or a
// length of 40 stores 41 and returns ERROR_INSUFFICIENT_BUFFER; a second call with 41 copies the
// path.
extern "C" __attribute__((visibility("default"))) DWORD DriverPackageGetPathW(LPCWSTR infPath, LPWSTR buffer, DWORD* length)
{
    if (!length) return ERROR_INVALID_PARAMETER;
    auto path = ps::device::driverStorePath(ps::wview(infPath));
    if (!path) return ERROR_FILE_NOT_FOUND;
    const DWORD needed = static_cast<DWORD>(path->size() + 1);
    if (!buffer || *length < needed) {
        *length = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, path->c_str(), needed * sizeof(WCHAR));
    *length = needed;
    return ERROR_SUCCESS;
}

// The package leaves the store: its folder, and the published "oemN.inf" that holds the same text.
extern "C" __attribute__((visibility("default"))) DWORD DriverPackageUninstallW(LPCWSTR storeInfPath, DWORD, void*, BOOL* reboot)
{
    if (reboot) *reboot = FALSE;
    auto store = storeInfPath ? ps::fs::toHostPath(ps::wview(storeInfPath)) : std::nullopt;
    auto published = ps::fs::toHostPath(u"C:\\Windows\\inf");
    std::error_code ec;
    // Checked before anything is deleted.
    if (!store || !published || !std::filesystem::is_regular_file(*store, ec)) return ERROR_FILE_NOT_FOUND;
    auto text = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Read before the loop, which recognises the published copies by identical bytes, not by
    // number.
    const std::string inf = text(*store);
    for (const auto& entry : std::filesystem::directory_iterator(*published, ec))
        if (entry.path().filename().string().rfind("oem", 0) == 0 && text(entry.path()) == inf) std::filesystem::remove(entry.path(), ec);
    // Removes the INF's whole parent folder, so the path must point into the package's own folder.
    std::filesystem::remove_all(store->parent_path(), ec);
    return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}
