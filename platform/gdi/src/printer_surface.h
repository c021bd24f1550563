// The printer-DC surface: a graphics driver's device instance, its device surface and the hooks GDI
// calls reach, with the engine's fallbacks when a hook hands the work back.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "dc.h"
#include "ddi/docevent.h"
#include "ddi/driver.h"
#include "engine_objects.h"
#include "gdi/printer_seam.h"
#include "module/library.h"
#include "page_mirror.h"

namespace ps::gdi {

// An export bound by name; FARPROC goes through the generic function type to the entry's own.
template <class F>
F boundExport(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A loaded graphics driver and its function table by DDI index; shared by its DCs.
struct DriverModule {
    HMODULE module = nullptr;
    PFN table[INDEX_LAST + 1] = {};
    PFN_DrvDisableDriver disableDriver = nullptr;
    int devices = 0;
    std::u16string file;
    ~DriverModule();

    template <class F>
    F fn(ULONG index) const { return reinterpret_cast<F>(table[index]); }
};

// The device surface the driver made with EngCreateDeviceSurface.
struct DeviceSurface {
    SURFOBJ so{};
    FLONG hooks = 0;
    PrinterSurface* owner = nullptr;
};

class PrinterSurface : public Surface {
public:
    PrinterSurface(std::shared_ptr<DriverModule> driver, HMODULE uiModule, PrinterBinding binding);
    ~PrinterSurface() override;

    // Enables a device instance for the DEVMODE; false leaves nothing enabled.
    bool enable(Dc& dc, const DEVMODEW* devmode);
    void disable();

    bool strokePath(Dc& dc, const Path& path) override;
    bool fillPath(Dc& dc, const Path& path) override;
    bool strokeAndFillPath(Dc& dc, const Path& path) override;
    bool paintRegion(Dc& dc, const Region& region, const std::shared_ptr<Brush>& brush) override;
    bool patBlt(Dc& dc, const RECT& rect, DWORD rop3) override;
    bool textOut(Dc& dc, const TextRun& run) override;
    bool blit(Dc& dc, const BlitRequest& request) override;
    void deleting(Dc& dc) override;
    int deviceCaps(int index) const override;

    int documentEvent(HDC hdc, int event, ULONG cbIn, void* pvIn, ULONG cbOut = 0, void* pvOut = nullptr);

    // Documents.
    int startDoc(Dc& dc, const DOCINFOW& info);
    int startPage(Dc& dc);
    int endPage(Dc& dc);
    int endDoc(Dc& dc);
    int abortDoc(Dc& dc);
    int escape(ULONG code, ULONG cjIn, void* in, ULONG cjOut, void* out);
    int drawEscape(Dc& dc, ULONG code, ULONG cjIn, void* in);
    bool reset(Dc& dc, const DEVMODEW* devmode);

    SURFOBJ* deviceSurface() { return device_ ? &device_->so : nullptr; }
    const GDIINFO& gdiInfo() const { return gdiInfo_; }
    bool aborted = false;

    // DrvCopyBits for the engine's own transfers; a refusal there ends the transfer (no second fallback).
    BOOL copyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* rect, POINTL* origin);

    // Brush realisation for BRUSHOBJ_pvGetRbrush.
    void* realizeBrush(EngBrush& brush);

    void attach(std::shared_ptr<DriverModule> driver);
    // The DC closes the spooler handle it was made with (CreateDCW) when it is deleted.
    void ownPrinter() { ownsPrinter_ = true; }

    // The engine surface behind an HSURF the driver created.
    static DeviceSurface* deviceOf(HSURF hsurf);

private:
    bool fill(Dc& dc, const Path& path, bool mayFallBack);
    bool stroke(Dc& dc, const Path& path, bool mayFallBack);
    bool hooked(FLONG hook) const { return device_ && (device_->hooks & hook); }
    template <class Call>
    void mirror(const Dc& dc, Call&& call)
    {
        if (mirror_)
            mirror_->draw(dc, call);
    }
    MIX mix(const Dc& dc) const;
    DWORD spoolStartDoc(const DOCINFOW& info);
    bool spoolEndDoc(bool abort);

    std::shared_ptr<DriverModule> driver_;
    HMODULE ui_ = nullptr;
    PFN_DrvDocumentEvent documentEvent_ = nullptr;
    PrinterBinding binding_;
    DHPDEV pdev_ = nullptr;
    HSURF hsurf_ = nullptr;
    DeviceSurface* device_ = nullptr;
    GDIINFO gdiInfo_{};
    DEVINFO devInfo_{};
    HSURF patterns_[HS_DDI_MAX] = {};
    bool inDoc_ = false;
    bool ownsPrinter_ = false;
    DWORD jobId_ = 0;
    std::u16string docName_;   // of the open document, told again to a new instance after a reset
    std::vector<std::weak_ptr<Brush>> realizedBrushes_;
    std::unique_ptr<PageMirror> mirror_;
};

}  // namespace ps::gdi
