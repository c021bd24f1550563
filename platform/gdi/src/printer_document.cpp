// Printer DCs: creation on a driver, the document and page calls with their document events,
// escapes, reset and the engine's settings.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "base/errors.h"
#include "base/text.h"
#include "ddi/engine.h"
#include "module/library.h"
#include "printer_surface.h"
#include "spool/winspool.h"

namespace ps::gdi {
namespace {

// Jobs without a spooler queue take their numbers here. It starts at 1 because startDoc() reads a
// job number of 0 as failure, and it is atomic because DCs on different threads share it.
std::atomic<DWORD> nextLocalJob{1};

// ERROR_BAD_DRIVER_LEVEL: the driver does not work with this engine version.
constexpr DWORD kErrorBadDriverLevel = 119;

// A printer DC's handle is taken to be the address of its Dc, so surface methods that hold only
// the Dc can still name it to the UI module.
HDC handleOf(Dc& dc)
{
    return static_cast<HDC>(static_cast<void*>(&dc));
}

// The cast is unchecked: a DC that is not a memory DC must hold a PrinterSurface or nothing.
// Callers test for null.
PrinterSurface* printerOf(Dc& dc)
{
    return dc.memory ? nullptr : static_cast<PrinterSurface*>(dc.surface.get());
}

// Drivers stay loaded while any of their DCs lives; one module per driver file.
std::shared_ptr<DriverModule> loadDriver(const std::u16string& file)
{
    // Held across loading and DrvEnableDriver, so two threads opening DCs on one file cannot both
    // load and enable it.
    static std::mutex lock;
    // Weak entries, so the map itself keeps no driver loaded. Once the last surface lets go, the
    // next request finds an expired entry and loads the file afresh.
    static std::map<std::u16string, std::weak_ptr<DriverModule>> loaded;
    std::lock_guard g(lock);
    if (auto hit = loaded[file].lock())
        return hit;
    HMODULE module = LoadLibraryW(file.c_str());
    if (!module)
        return nullptr;  // the loader's last error
    // Made before the checks below, so that an early return destroys it and its destructor frees
    // the module.
    auto d = std::make_shared<DriverModule>();
    d->module = module;
    d->file = file;
    auto enable = boundExport<PFN_DrvEnableDriver>(module, "DrvEnableDriver");
    d->disableDriver = boundExport<PFN_DrvDisableDriver>(module, "DrvDisableDriver");
    DRVENABLEDATA data{};
    if (!enable)
        return fail<std::shared_ptr<DriverModule>>(nullptr, ERROR_PROC_NOT_FOUND);
    if (!enable(ENGINE_VERSION, sizeof data, &data))
        return fail<std::shared_ptr<DriverModule>>(nullptr, kErrorBadDriverLevel);
    // Entries come in the driver's own order and are filed by index. An index above INDEX_LAST is
    // dropped, since it would write past the table. A function the driver leaves out is seen as
    // null by the code that looks it up.
    for (ULONG i = 0; i < data.c && data.pdrvfn; ++i)
        if (data.pdrvfn[i].iFunc <= INDEX_LAST)
            d->table[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
    loaded[file] = d;
    return d;
}

}  // namespace

EngineSettings& engineSettings()
{
    // Created on first use and handed out by reference, so a change made by one caller is seen by
    // the others, such as textOut().
    static EngineSettings s;
    return s;
}

// Only raises the flag; it ends neither the job nor the page. The next startDoc() clears it.
// Memory DCs and unknown handles are ignored.
void requestAbort(HDC hdc)
{
    if (auto dc = lookupDc(hdc))
        if (auto* p = printerOf(*dc))
            p->aborted = true;
}

// Builds the DC in stages: a surface without a driver, the handle, the UI module's consent, then
// the driver and its device instance. The handle has to exist early because the first document
// event already carries it, so each later failure must remove it again.
HDC createPrinterDc(const PrinterBinding& binding, const DEVMODEW* devmode)
{
    HMODULE ui = binding.uiFile.empty() ? nullptr : LoadLibraryW(binding.uiFile.c_str());
    if (!binding.uiFile.empty() && !ui)
        return nullptr;  // the loader's last error
    // Size and resolution are placeholders until enable() replaces them with what the driver
    // reports.
    auto dc = std::make_shared<Dc>(false, SIZE{1, 1}, 600, 600);
    auto surface = std::make_unique<PrinterSurface>(nullptr, ui, binding);
    // Stays valid after the move below, since the DC then owns the same object.
    PrinterSurface* printer = surface.get();
    dc->surface = std::move(surface);
    HDC hdc = static_cast<HDC>(insertObject(dc));
    // The UI module may answer CREATEDCPRE with −1: no DC.
    std::u16string driverName = binding.driverFile.substr(binding.driverFile.find_last_of(u"\\/") + 1);
    std::u16string device = binding.deviceName;
    // The driver is named without its directory. With no separator find_last_of gives npos, and
    // npos + 1 wraps to 0, so the whole string is kept. The strings are local copies because the
    // structure takes writable pointers.
    DOCEVENT_CREATEDCPRE pre{driverName.data(), device.data(), const_cast<DEVMODEW*>(devmode), FALSE};
    DEVMODEW* out = nullptr;
    // Only DOCUMENTEVENT_FAILURE stops the creation. Without a UI module the answer is
    // DOCUMENTEVENT_UNSUPPORTED, which lets it go on.
    if (printer->documentEvent(hdc, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof out, &out) ==
        DOCUMENTEVENT_FAILURE) {
        removeObject(hdc);
        return fail<HDC>(nullptr, ERROR_CANCELLED);
    }
    auto driver = loadDriver(binding.driverFile);
    if (!driver) {
        // Saved first, because tearing down the DC can overwrite the thread's last error.
        DWORD e = GetLastError();
        removeObject(hdc);
        return fail<HDC>(nullptr, e);
    }
    // Must come before enable(), which looks up the driver's functions through it.
    printer->attach(driver);
    if (!printer->enable(*dc, devmode)) {
        DWORD e = GetLastError();
        removeObject(hdc);
        return fail<HDC>(nullptr, e);
    }
    printer->documentEvent(hdc, DOCUMENTEVENT_CREATEDCPOST, 0, nullptr);
    return hdc;
}

// ---- Documents

int PrinterSurface::startDoc(Dc& dc, const DOCINFOW& info)
{
    HDC hdc = handleOf(dc);
    if (inDoc_)
        return fail(0, ERROR_INVALID_PARAMETER);
    // The event gets a copy, so fields the UI module changes reach neither the caller's structure
    // nor the spooler call below.
    DOCINFOW copy = info;
    if (documentEvent(hdc, DOCUMENTEVENT_STARTDOC, sizeof copy, &copy) == DOCUMENTEVENT_FAILURE)
        return fail(0, ERROR_CANCELLED);
    // Drops an abort request left from an earlier job; one that arrives from here on counts for
    // this job.
    aborted = false;
    jobId_ = spoolStartDoc(info);
    if (!jobId_)
        return 0;
    std::u16string name = info.lpszDocName ? std::u16string(info.lpszDocName) : std::u16string();
    auto f = driver_->fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    // The spooler job is already open at this point, so a driver that refuses must have it
    // aborted. A driver without DrvStartDoc is taken as agreeing.
    if (f && !f(&device_->so, name.empty() ? nullptr : name.data(), jobId_)) {
        spoolEndDoc(true);
        return fail(0, ERROR_INVALID_PARAMETER);
    }
    // Set only when spooler and driver have both accepted; the page and end calls rely on it.
    inDoc_ = true;
    // Kept for reset(), which announces the open document to the new device instance.
    docName_ = name;
    documentEvent(hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId_, &jobId_);
    return static_cast<int>(jobId_);
}

// Unlike DrvStartDoc, DrvStartPage is required: a driver without it fails the call. The UI module
// can cancel the page before the driver hears of it.
int PrinterSurface::startPage(Dc& dc)
{
    if (!inDoc_)
        return fail(0, ERROR_INVALID_PARAMETER);
    if (mirror_)
        mirror_->startPage();
    if (documentEvent(handleOf(dc), DOCUMENTEVENT_STARTPAGE, 0, nullptr) == DOCUMENTEVENT_FAILURE)
        return fail(0, ERROR_CANCELLED);
    auto f = driver_->fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
    return f && f(&device_->so) ? 1 : fail(0, ERROR_INVALID_PARAMETER);
}

// The UI module is told before the driver sends the page, and its answer is not consulted. The
// result rests on DrvSendPage, which the driver must supply.
int PrinterSurface::endPage(Dc& dc)
{
    if (!inDoc_)
        return fail(0, ERROR_INVALID_PARAMETER);
    documentEvent(handleOf(dc), DOCUMENTEVENT_ENDPAGE, 0, nullptr);
    if (mirror_)
        mirror_->endPage();
    auto f = driver_->fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
    return f && f(&device_->so) ? 1 : fail(0, ERROR_INVALID_PARAMETER);
}

int PrinterSurface::endDoc(Dc& dc)
{
    if (!inDoc_)
        return fail(0, ERROR_INVALID_PARAMETER);
    HDC hdc = handleOf(dc);
    documentEvent(hdc, DOCUMENTEVENT_ENDDOC, 0, nullptr);
    auto f = driver_->fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    bool ok = !f || f(&device_->so, 0);
    inDoc_ = false;
    // The spooler call stands first so that it runs even when the driver failed; with the operands
    // swapped, a false ok would skip it and leave the job open.
    ok = spoolEndDoc(false) && ok;
    documentEvent(hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
    return ok ? 1 : 0;
}

// Ends the document with ED_ABORTDOC and an aborted spooler job. It returns 1 whatever driver and
// spooler answer, because the document is closed here in either case.
int PrinterSurface::abortDoc(Dc& dc)
{
    if (!inDoc_)
        return fail(0, ERROR_INVALID_PARAMETER);
    aborted = true;
    documentEvent(handleOf(dc), DOCUMENTEVENT_ABORTDOC, 0, nullptr);
    if (auto f = driver_->fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc))
        f(&device_->so, ED_ABORTDOC);
    inDoc_ = false;
    spoolEndDoc(true);
    return 1;
}

// Needs no open document. The 0 for a driver without DrvEscape is also how ExtEscape reports an
// unsupported escape.
int PrinterSurface::escape(ULONG code, ULONG cjIn, void* in, ULONG cjOut, void* out)
{
    auto f = driver_->fn<PFN_DrvEscape>(INDEX_DrvEscape);
    if (!f)
        return 0;
    return static_cast<int>(f(&device_->so, code, cjIn, in, cjOut, out));
}

int PrinterSurface::drawEscape(Dc& dc, ULONG code, ULONG cjIn, void* in)
{
    auto f = driver_->fn<PFN_DrvDrawEscape>(INDEX_DrvDrawEscape);
    if (!f)
        return 0;
    // The driver draws by itself here, so it gets the DC's visible region within the page as its
    // clip and the whole page as its rectangle.
    EngClip clip;
    RECT page{0, 0, dc.size.cx, dc.size.cy};
    makeClip(clip, dc.visible(), page);
    return static_cast<int>(f(&device_->so, code, &clip.co, &page, cjIn, in));
}

bool PrinterSurface::reset(Dc& dc, const DEVMODEW* devmode)
{
    HDC hdc = handleOf(dc);
    documentEvent(hdc, DOCUMENTEVENT_RESETDCPRE, 0, nullptr);
    // The new instance is enabled beside the old one, takes over its state, then the old one goes.
    DHPDEV oldPdev = pdev_;
    // enable() writes over these members, so the old values are held here: to disable the old
    // instance after success, or to put them back after failure.
    HSURF oldSurface = hsurf_;
    DeviceSurface* oldDevice = device_;
    ++driver_->devices;  // the old instance counts until it is disabled
    if (!enable(dc, devmode)) {
        --driver_->devices;
        pdev_ = oldPdev;
        hsurf_ = oldSurface;
        device_ = oldDevice;
        return false;
    }
    // Takes back the extra count from above. With one DC the count runs 1, 2, 3 after enable(), 2
    // here and 1 once the old instance is gone, so it never touches 0 on the way.
    --driver_->devices;
    // DrvResetPDEV carries state from old to new, so it must run while both instances exist.
    if (auto f = driver_->fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV))
        f(oldPdev, pdev_);
    if (auto f = driver_->fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface))
        f(oldPdev);
    if (auto f = driver_->fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV))
        f(oldPdev);
    --driver_->devices;
    // A document open across the reset goes on in the new instance, which is told of it as at its start.
    if (inDoc_)
        if (auto f = driver_->fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc))
            f(&device_->so, docName_.empty() ? nullptr : docName_.data(), jobId_);
    documentEvent(hdc, DOCUMENTEVENT_RESETDCPOST, 0, nullptr);
    return true;
}

// The caller supplies both surfaces; nothing is taken from this surface but its driver.
BOOL PrinterSurface::copyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* rect, POINTL* origin)
{
    auto f = driver_->fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
    return f ? f(dst, src, pco, xlo, rect, origin) : FALSE;
}

void PrinterSurface::attach(std::shared_ptr<DriverModule> driver)
{
    driver_ = std::move(driver);
}

// The spooler side of a job. A DC made straight on a driver (no queue) numbers its jobs itself.
DWORD PrinterSurface::spoolStartDoc(const DOCINFOW& info)
{
    // The increment comes after the read, so the first such job is number 1.
    if (!binding_.hPrinter)
        return nextLocalJob++;
    // RAW asks the spooler to pass the driver's bytes on as they are. StartDocPrinterW returns the
    // job number, or 0 on failure.
    DOC_INFO_1W doc{const_cast<LPWSTR>(info.lpszDocName), const_cast<LPWSTR>(info.lpszOutput),
                    const_cast<LPWSTR>(u"RAW")};
    return StartDocPrinterW(binding_.hPrinter, 1, reinterpret_cast<LPBYTE>(&doc));
}

// A locally numbered job has nothing to close in the spooler, so it counts as ended.
bool PrinterSurface::spoolEndDoc(bool abort)
{
    if (!binding_.hPrinter)
        return true;
    return abort ? AbortPrinter(binding_.hPrinter) != FALSE : EndDocPrinter(binding_.hPrinter) != FALSE;
}

}  // namespace ps::gdi

using namespace ps::gdi;

namespace {

// Shared entry for the document calls: an unknown handle gives ERROR_INVALID_HANDLE, a DC without
// a printer surface ERROR_INVALID_PARAMETER, and both return 0.
template <class F>
int onPrinter(HDC hdc, F f)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(0, ERROR_INVALID_HANDLE);
    auto* p = printerOf(*dc);
    if (!p)
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    return f(*dc, *p);
}

}  // namespace

extern "C" {

int StartDocW(HDC hdc, const DOCINFOW* lpdi)
{
    if (!lpdi)
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    return onPrinter(hdc, [&](Dc& dc, PrinterSurface& p) { return p.startDoc(dc, *lpdi); });
}

int StartPage(HDC hdc) { return onPrinter(hdc, [](Dc& dc, PrinterSurface& p) { return p.startPage(dc); }); }
int EndPage(HDC hdc) { return onPrinter(hdc, [](Dc& dc, PrinterSurface& p) { return p.endPage(dc); }); }
int EndDoc(HDC hdc) { return onPrinter(hdc, [](Dc& dc, PrinterSurface& p) { return p.endDoc(dc); }); }
int AbortDoc(HDC hdc) { return onPrinter(hdc, [](Dc& dc, PrinterSurface& p) { return p.abortDoc(dc); }); }

// Negative sizes are turned away before the casts, since −1 as a ULONG would tell the driver of a
// buffer of 4294967295 bytes.
int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(0, ERROR_INVALID_HANDLE);
    auto* p = printerOf(*dc);
    if (!p || cjInput < 0 || cjOutput < 0)
        return 0;  // memory DCs support no escape
    return p->escape(static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput), const_cast<char*>(lpInData),
                     static_cast<ULONG>(cjOutput), lpOutData);
}

int DrawEscape(HDC hdc, int iEscape, int cjIn, LPCSTR lpIn)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(0, ERROR_INVALID_HANDLE);
    auto* p = printerOf(*dc);
    if (!p || cjIn < 0)
        return 0;
    return p->drawEscape(*dc, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjIn), const_cast<char*>(lpIn));
}

// The DC keeps its handle through a reset, so success returns the one passed in; null means the
// new settings were not taken.
HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail<HDC>(nullptr, ERROR_INVALID_HANDLE);
    auto* p = printerOf(*dc);
    if (!p)
        return hdc;  // nothing to reset on a memory DC
    return p->reset(*dc, lpdm) ? hdc : nullptr;
}

}  // extern "C"
