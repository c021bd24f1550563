// The engine's own entry to printer DCs and its settings: a printer DC made straight from a driver
// module and its user-interface module (what CreateDCW does after asking the spooler), for tools and
// tests that drive a graphics driver without a queue.
#pragma once

#include <filesystem>
#include <string>

#include "base/types.h"
#include "gdi/devmode.h"

namespace ps::gdi {

struct PrinterBinding {
    std::u16string driverFile;          // the graphics driver's Windows path, loaded by the loader rule
    std::u16string uiFile;              // the module exporting DrvDocumentEvent; may be empty
    std::u16string deviceName;          // the printer's name given to DrvEnablePDEV
    HANDLE hPrinter = nullptr;          // the spooler's handle, when a queue stands behind the DC
};

// A printer DC on the driver; null with the last error set when the driver or its device fails.
HDC createPrinterDc(const PrinterBinding& binding, const DEVMODEW* devmode);

struct EngineSettings {
    unsigned pathPointsPerRecord = 128; // PATHDATA records hold at most this many points
    bool withholdGlyphPositions = false; // STROBJ.pgp null: the driver must enumerate the string
    // Page mirror: when set (or PRINTSUITE_PAGE_MIRROR names a host folder), printer DCs made from now
    // on also draw every GDI call onto a white page-sized bitmap, written as <folder>/page-<n>.png at
    // each EndPage.
    std::filesystem::path pageMirrorFolder;
};
EngineSettings& engineSettings();

// A test hook that sees every call a graphics driver hands back to the engine's own transfers, with
// the arguments that decide what the engine does.
struct EngFallbackCall {
    const char* name;                   // "EngBitBlt", "EngStretchBlt", "EngStretchBltROP", "EngEraseSurface"
    ULONG rop4;                         // the ROP4 (0 for the stretch and erase calls)
    ULONG mode;                         // the stretch mode of the stretch calls
    bool mask;                          // a mask surface came along
    bool brush;                         // a brush object came along
    ULONG color;                        // the erase colour
    WORD adjustment;                    // the stretch calls: caFlags of the colour adjustment, 0 without one
};
using EngFallbackObserver = void (*)(const EngFallbackCall& call);
void setEngFallbackObserver(EngFallbackObserver observer);

// Makes EngCheckAbort answer TRUE for the DC's surface from now on (a test hook for a cancelled job).
void requestAbort(HDC hdc);

}  // namespace ps::gdi
