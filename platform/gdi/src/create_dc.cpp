// CreateDCW: a printer DC on a queue. The spooler names the driver and its user-interface module and
// gives the queue's default DEVMODE.
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "printer_surface.h"
#include "spool/winspool.h"

namespace ps::gdi {
namespace {

// A buffer-filling spooler call asked for its size first, then filled.
template <class Call>
std::vector<BYTE> sized(Call call)
{
    DWORD needed = 0;
    // This call is expected to fail; only the size it reports matters, so its result is not
    // tested.
    call(nullptr, 0, &needed);
    if (needed == 0)
        return {};
    std::vector<BYTE> buffer(needed);
    // A failed second call gives an empty buffer, which callers detect by comparing sizes.
    if (!call(buffer.data(), needed, &needed))
        return {};
    return buffer;
}


}  // namespace
}  // namespace ps::gdi

using namespace ps::gdi;

extern "C" HDC CreateDCW(LPCWSTR, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm)
{
    if (!pwszDevice)
        return ps::fail<HDC>(nullptr, ERROR_INVALID_PARAMETER);  // display DCs are not served
    std::u16string device(pwszDevice);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(device.data(), &printer, nullptr))
        return ps::fail<HDC>(nullptr, ERROR_INVALID_PRINTER_NAME);
    // Failures after the printer has been opened leave through here, so that its handle is not
    // leaked.
    auto close = [&](DWORD error) {
        ClosePrinter(printer);
        return ps::fail<HDC>(nullptr, error);
    };
    // The strings in the driver record point into this buffer, so it must stay alive until the
    // binding has copied them.
    auto driver = sized([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(printer, nullptr, 3, b, n, need); });
    if (driver.size() < sizeof(DRIVER_INFO_3W))
        return close(ERROR_UNKNOWN_PRINTER_DRIVER);
    DRIVER_INFO_3W info;
    std::memcpy(&info, driver.data(), sizeof info);
    auto queue = sized([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(printer, 2, b, n, need); });
    const DEVMODEW* devmode = pdm;
    DEVMODEW queueDefault{};
    if (!devmode && queue.size() >= sizeof(PRINTER_INFO_2W)) {
        PRINTER_INFO_2W pi;
        std::memcpy(&pi, queue.data(), sizeof pi);
        if (pi.pDevMode) {
            // The caller's DEVMODE takes precedence over this one. Only the public part is copied,
            // not any private driver data that follows it.
            std::memcpy(&queueDefault, pi.pDevMode, sizeof queueDefault);
            devmode = &queueDefault;
        }
    }
    auto text = [](LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); };
    PrinterBinding binding{text(info.pDriverPath), text(info.pConfigFile), device, printer};
    if (binding.driverFile.empty())
        return close(ERROR_UNKNOWN_PRINTER_DRIVER);
    HDC dc = createPrinterDc(binding, devmode);
    // GetLastError() is evaluated before close runs, so ClosePrinter cannot overwrite the reason.
    if (!dc)
        return close(GetLastError());
    // On success the printer handle stays open and passes to the surface.
    if (auto d = lookupDc(dc))
        static_cast<PrinterSurface*>(d->surface.get())->ownPrinter();
    return dc;
}
