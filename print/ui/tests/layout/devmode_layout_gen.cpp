// Writes our DEVMODEW layout, dmFields bits and HRESULT values as C macros, for the cross-compiler check.
#include <cstddef>
#include <cstdio>

#include "base/errors.h"
#include "gdi/devmode.h"
#include "spool/compstui.h"
#include "spool/winddiui.h"

#define FIELD(f) std::printf("#define PS_OFFSET_%s %zu\n", #f, offsetof(DEVMODEW, f))
#define VALUE(name) std::printf("#define PS_%s 0x%08lXu\n", #name, static_cast<unsigned long>(static_cast<uint32_t>(name)))

int main()
{
    std::printf("/* Generated from the platform stand-in's DEVMODEW; do not edit. */\n");
    std::printf("#define PS_SIZEOF_DEVMODEW %zu\n", sizeof(DEVMODEW));
    FIELD(dmDeviceName); FIELD(dmSpecVersion); FIELD(dmDriverVersion); FIELD(dmSize); FIELD(dmDriverExtra);
    FIELD(dmFields); FIELD(dmOrientation); FIELD(dmPaperSize); FIELD(dmPaperLength); FIELD(dmPaperWidth);
    FIELD(dmScale); FIELD(dmCopies); FIELD(dmDefaultSource); FIELD(dmPrintQuality); FIELD(dmColor);
    FIELD(dmDuplex); FIELD(dmYResolution); FIELD(dmTTOption); FIELD(dmCollate); FIELD(dmFormName);
    FIELD(dmLogPixels); FIELD(dmBitsPerPel); FIELD(dmPelsWidth); FIELD(dmPelsHeight); FIELD(dmNup);
    FIELD(dmDisplayFrequency); FIELD(dmICMMethod); FIELD(dmICMIntent); FIELD(dmMediaType); FIELD(dmDitherType);
    FIELD(dmReserved1); FIELD(dmReserved2); FIELD(dmPanningWidth); FIELD(dmPanningHeight);
    VALUE(DM_ORIENTATION); VALUE(DM_PAPERSIZE); VALUE(DM_PAPERLENGTH); VALUE(DM_PAPERWIDTH); VALUE(DM_SCALE);
    VALUE(DM_COPIES); VALUE(DM_DEFAULTSOURCE); VALUE(DM_PRINTQUALITY); VALUE(DM_COLOR); VALUE(DM_DUPLEX);
    VALUE(DM_YRESOLUTION); VALUE(DM_TTOPTION); VALUE(DM_COLLATE); VALUE(DM_FORMNAME); VALUE(DM_LOGPIXELS);
    VALUE(DM_BITSPERPEL); VALUE(DM_PELSWIDTH); VALUE(DM_PELSHEIGHT); VALUE(DM_DISPLAYFLAGS);
    VALUE(DM_DISPLAYFREQUENCY); VALUE(DM_ICMMETHOD); VALUE(DM_ICMINTENT); VALUE(DM_MEDIATYPE);
    VALUE(DM_DITHERTYPE); VALUE(DM_PANNINGWIDTH); VALUE(DM_PANNINGHEIGHT); VALUE(DM_NUP);
    VALUE(S_OK); VALUE(E_FAIL); VALUE(E_INVALIDARG); VALUE(E_PENDING); VALUE(E_NOTIMPL);
    VALUE(STRSAFE_E_INSUFFICIENT_BUFFER);
    // The spooler's calls into the UI module and the common property sheet.
    std::printf("#define PS_SIZEOF_PROPSHEETPAGEW %zu\n", sizeof(PROPSHEETPAGEW));
    std::printf("#define PS_SIZEOF_PROPSHEETUI_INFO %zu\n", sizeof(PROPSHEETUI_INFO));
    std::printf("#define PS_SIZEOF_PROPSHEETUI_INFO_HEADER %zu\n", sizeof(PROPSHEETUI_INFO_HEADER));
    std::printf("#define PS_SIZEOF_DOCUMENTPROPERTYHEADER %zu\n", sizeof(DOCUMENTPROPERTYHEADER));
    std::printf("#define PS_SIZEOF_DEVICEPROPERTYHEADER %zu\n", sizeof(DEVICEPROPERTYHEADER));
    VALUE(DC_PAPERS); VALUE(DC_BINS); VALUE(DC_DUPLEX); VALUE(DC_MINEXTENT); VALUE(DC_MAXEXTENT); VALUE(DC_NUP);
    VALUE(DC_COLORDEVICE); VALUE(DC_MEDIAREADY); VALUE(DC_STAPLE);
    VALUE(CDM_CONVERT); VALUE(CDM_CONVERT351); VALUE(CDM_DRIVER_DEFAULT);
    VALUE(PRINTER_EVENT_INITIALIZE); VALUE(PRINTER_EVENT_DELETE); VALUE(PRINTER_EVENT_CACHE_REFRESH);
    VALUE(PROPSHEETUI_REASON_INIT); VALUE(PROPSHEETUI_REASON_GET_INFO_HEADER); VALUE(PROPSHEETUI_REASON_DESTROY);
    VALUE(PROPSHEETUI_REASON_SET_RESULT); VALUE(CPSFUNC_ADD_PROPSHEETPAGEW); VALUE(CPSFUNC_SET_RESULT);
    VALUE(PSUIHDRF_PROPTITLE); VALUE(PSP_USEICONID); VALUE(PSP_HASHELP); VALUE(PSP_USETITLE); VALUE(PSP_USECALLBACK);
    VALUE(PSP_USEFUSIONCONTEXT); VALUE(PSPCB_CREATE); VALUE(PSPCB_RELEASE);
    return 0;
}
