// The TWAIN session of ScanBench.
#include "twain_session.h"

#include <cstring>
#include <string>

#include "debug_line.h"
#include "memory/global_memory.h"
#include "module/library.h"
#include "ui/window.h"

namespace scanbench {
namespace {

// Clears the whole field and copies at most 33 bytes, so the last byte stays zero and a longer
// text is cut. "3.5" leaves three characters followed by 31 zeros.
void copyText(char (&to)[34], const char* from)
{
    std::memset(to, 0, sizeof to);
    std::strncpy(to, from, sizeof to - 1);
}

// The program's folder with its trailing backslash.
std::u16string programFolder()
{
    // "C:\App\scan.exe" gives "C:\App\", so a file name can be appended directly; a path without a
    // backslash gives an empty string.
    WCHAR path[260] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, 260);
    std::u16string folder(path, length);
    size_t slash = folder.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

// A ProductName compared as the selection does: byte for byte, and on its first 30 characters when it is not
// terminated within its field.
bool sameProduct(const char (&product)[34], const char* name)
{
    // The terminator is looked for first because strcmp on an unterminated field would read past
    // its 34 bytes.
    if (std::memchr(product, '\0', sizeof product)) return std::strcmp(product, name) == 0;
    return std::strncmp(product, name, 30) == 0;
}

}  // namespace

CTwain::CTwain(HWND parent)
{
    if (parent) InitTwain(parent);
    m_lastMemXferCode = 0;
}

// The manager is closed before its library is freed, because closing still calls into that
// library. The derived part is already gone here, so CloseDSM reaches CTwain's own CloseSource,
// not an override.
CTwain::~CTwain()
{
    if (IsLibraryLoaded()) CloseDSM();
    if (m_hTwainDLL) FreeLibrary(m_hTwainDLL);
    m_hTwainDLL = nullptr;
    m_pDSMProc = nullptr;
}

void CTwain::SetAppIdentity()
{
    m_AppId = {};
    // The manager assigns the Id when it is opened; later requests pass this same record as their
    // origin.
    m_AppId.Id = 0;
    m_AppId.Version.MajorNum = 3;
    m_AppId.Version.MinorNum = 5;
    m_AppId.Version.Language = TWLG_ENGLISH_USA;
    m_AppId.Version.Country = TWCY_USA;
    copyText(m_AppId.Version.Info, "3.5");
    m_AppId.ProtocolMajor = 2;
    m_AppId.ProtocolMinor = 2;
    m_AppId.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyText(m_AppId.Manufacturer, "QELTA");
    copyText(m_AppId.ProductFamily, "Generic");
    copyText(m_AppId.ProductName, "Twain APP");
}

// TRUE means exactly TWRC_SUCCESS. Other codes, including ones that are not errors such as
// TWRC_XFERDONE and TWRC_CHECKSTATUS, come back as FALSE, so callers that expect them must look at
// m_returnCode.
BOOL CTwain::CallDSMEntry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                          TW_MEMREF data)
{
    if (!IsLibraryLoaded()) {
        m_returnCode = TWRC_FAILURE;
        return FALSE;
    }
    m_returnCode = m_pDSMProc(origin, dest, dg, dat, msg, data);
    if (m_returnCode == TWRC_SUCCESS) return TRUE;
    m_Status = {};
    // The status is asked of the same destination as the failed call: the manager when dest is
    // null, otherwise the source. Its own result is not stored, so m_returnCode still describes
    // the original request.
    m_pDSMProc(origin, dest, DG_CONTROL, DAT_STATUS, MSG_GET, &m_Status);
    return FALSE;
}

// TRUE tells that the library is loaded, not that the manager opened; IsDSMOpen answers that. A
// repeated call returns at once while the library is held.
BOOL CTwain::InitTwain(HWND parent)
{
    if (m_hTwainDLL) return TRUE;
    m_AppId = {};
    if (!IsWindow(parent)) return FALSE;
    // Set before the manager is opened, since its address is the parent handed over there. The
    // same window is used again to close the manager and to enable and disable the source.
    m_hMessageWnd = parent;
    std::u16string path = programFolder() + u"TWAINDSM.dll";
    m_hTwainDLL = LoadLibraryW(path.c_str());
    if (m_hTwainDLL) {
        // The entry point is fetched by ordinal 1, not by name.
        m_pDSMProc = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(m_hTwainDLL, MAKEINTRESOURCEA(1))));
        if (!m_pDSMProc) {
            // A library without the entry point is released and its handle cleared, so a later
            // InitTwain can try again.
            FreeLibrary(m_hTwainDLL);
            m_hTwainDLL = nullptr;
        }
    }
    if (!m_hTwainDLL || !m_pDSMProc) return FALSE;
    SetAppIdentity();
    m_bDSMOpen = CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_hMessageWnd);
    return TRUE;
}

void CTwain::CloseDSM()
{
    if (!IsDSMOpen()) return;
    CloseSource();
    CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_hMessageWnd);
    m_bDSMOpen = false;
}

BOOL CTwain::SelectSource(const char* name)
{
    m_Source = {};
    if (!IsDSMOpen()) return FALSE;
    if (!name) {
        // On a first selection the default source is fetched before the dialog opens, so
        // cancelling the dialog still leaves that default selected.
        if (!m_bSourceSelected &&
            CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &m_Source))
            m_bSourceSelected = true;
        if (CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &m_Source))
            m_bSourceSelected = true;
        return m_bSourceSelected;
    }
    TW_IDENTITY candidate{};
    // The enumeration stops at the first answer other than success, which covers both the end of
    // the list and an error.
    for (BOOL more = CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &candidate); more;
         more = CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &candidate)) {
        if (sameProduct(candidate.ProductName, name)) {
            m_Source = candidate;
            m_bSourceSelected = true;
            return TRUE;
        }
    }
    return m_bSourceSelected;
}

BOOL CTwain::OpenSource(const TW_IDENTITY* identity)
{
    if (!IsDSMOpen()) return FALSE;
    if (identity) m_Source = *identity;
    if (!m_bSourceSelected &&
        CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &m_Source))
        m_bSourceSelected = true;
    // The manager completes m_Source while opening it, and that record is then the destination of
    // each request to the source.
    m_bSourceOpen = CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_Source);
    return IsSourceOpen();
}

int CTwain::ShouldTransfer(const TW_IMAGEINFO&) { return kTransfer; }

// Disables before closing, as TWAIN's states require. It can be called with no source open and
// returns TRUE then too.
BOOL CTwain::CloseSource()
{
    if (IsSourceOpen()) {
        DisableSource();
        CallDSMEntry(&m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_Source);
        m_bSourceOpen = false;
    }
    m_bInTransfer = FALSE;
    return TRUE;
}

BOOL CTwain::EnableSource(BOOL showUI)
{
    if (!IsSourceOpen() || m_bSourceEnabled) return FALSE;
    TW_USERINTERFACE ui{};
    ui.ShowUI = static_cast<TW_BOOL>(showUI);
    ui.hParent = m_hMessageWnd;
    if (CallDSMEntry(&m_AppId, &m_Source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui)) {
        m_bSourceEnabled = true;
        // The source writes its modality back into the record it was enabled with, so it is read
        // only after success.
        m_bModalUI = ui.ModalUI;
        return TRUE;
    }
    m_bSourceEnabled = false;
    m_bModalUI = 1;
    return FALSE;
}

BOOL CTwain::DisableSource()
{
    if (!IsSourceEnabled()) return FALSE;
    TW_USERINTERFACE ui{};
    ui.hParent = m_hMessageWnd;
    // On failure the enabled flag stays set, because the source has not confirmed that it stopped.
    if (!CallDSMEntry(&m_AppId, &m_Source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui)) return FALSE;
    m_bSourceEnabled = false;
    return TRUE;
}

BOOL CTwain::ShouldCloseSource() { return TRUE; }

void CTwain::ProcessTwainMessage(const TwainEvent& event)
{
    switch (event.TWMessage) {
    // The whole transfer loop runs inside this call, so it returns only when no page is pending or
    // the transfers were reset.
    case MSG_XFERREADY: TransferImages(); break;
    case MSG_CLOSEDSREQ:
        if (ShouldCloseSource()) CloseSource();
        break;
    default: break;
    }
}

BOOL CTwain::SourceRequest(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (!IsSourceOpen()) return FALSE;
    return CallDSMEntry(&m_AppId, &m_Source, dg, dat, msg, data);
}

BOOL CTwain::TransferNative(const TW_IMAGEINFO& info)
{
    TW_HANDLE dib = nullptr;
    SourceRequest(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    // The code is tested instead of the result, since a finished transfer answers TWRC_XFERDONE,
    // for which SourceRequest returns FALSE.
    if (m_returnCode == TWRC_FAILURE) {
        ResetXfers();
        return FALSE;
    }
    if (m_returnCode == TWRC_XFERDONE) OnNativeImage(dib, info);
    // The image is freed here after OnNativeImage returns, so an override must copy what it wants
    // to keep.
    if (dib) GlobalFree(dib);
    return EndXfer();
}

void CTwain::OnNativeImage(HANDLE, const TW_IMAGEINFO&) {}

BOOL CTwain::GetCapability(TW_CAPABILITY& cap, TW_UINT16 capability, TW_UINT16 conType)
{
    cap = {capability, conType, nullptr};
    return SourceRequest(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap);
}

BOOL CTwain::GetCapabilityOneValue(TW_UINT16 capability, TW_UINT32& value)
{
    TW_CAPABILITY cap{};
    if (!GetCapability(cap, capability, TWON_DONTCARE16)) return FALSE;
    if (!cap.hContainer) return FALSE;
    auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    if (one) value = one->Item;
    GlobalUnlock(cap.hContainer);
    // The source allocates the container for a get request, and the application has to free it.
    GlobalFree(cap.hContainer);
    return one != nullptr;
}

BOOL CTwain::SetCapability(TW_CAPABILITY& cap) { return SourceRequest(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap); }

BOOL CTwain::SetCapabilityOneValue(TW_UINT16 capability, TW_UINT16 value, BOOL isSigned)
{
    TW_CAPABILITY cap{capability, TWON_ONEVALUE, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE))};
    if (!cap.hContainer) return FALSE;
    if (auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer))) {
        one->ItemType = isSigned ? TWTY_INT16 : TWTY_UINT16;
        // A signed value travels as its 16 bits: -1 arrives as 65535 and is stored as 0xFFFF, with
        // ItemType telling the source to read it as signed.
        one->Item = value;
        GlobalUnlock(cap.hContainer);
    }
    BOOL done = SetCapability(cap);
    GlobalFree(cap.hContainer);
    return done;
}

BOOL CTwain::SetImageCount(TW_INT16 count)
{
    if (SetCapabilityOneValue(CAP_XFERCOUNT, static_cast<TW_UINT16>(count), TRUE)) {
        m_nImageCount = count;
        return TRUE;
    }
    // Example: 10 is asked for and the source settles on 1. The set answers TWRC_CHECKSTATUS, 1 is
    // read back and set, and m_nImageCount becomes 1.
    if (m_returnCode != TWRC_CHECKSTATUS) return FALSE;
    // The source changed the count: take its current value and set that one.
    TW_UINT32 current = 0;
    if (!GetCapabilityOneValue(CAP_XFERCOUNT, current)) return FALSE;
    if (!SetCapabilityOneValue(CAP_XFERCOUNT, static_cast<TW_UINT16>(current), FALSE)) return FALSE;
    m_nImageCount = static_cast<TW_INT16>(current);
    return TRUE;
}

// The count is negotiated while the source is open but not yet enabled. Success only starts the
// session; pages follow when MSG_XFERREADY reaches ProcessTwainMessage.
BOOL CTwain::Acquire(TW_INT16 count, BOOL showUI)
{
    if (!IsSourceOpen() && !OpenSource(nullptr)) return FALSE;
    if (!SetImageCount(count)) return FALSE;
    return EnableSource(showUI);
}

BOOL CTwain::GetImageInfo(TW_IMAGEINFO& info)
{
    if (!IsSourceEnabled()) return FALSE;
    return SourceRequest(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
}

BOOL CTwain::EndXfer()
{
    TW_PENDINGXFERS pending{};
    if (!SourceRequest(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending)) return FALSE;
    // Nonzero means another page waits, including TWAIN's -1 for an unknown number. A failed
    // request also gives FALSE and so ends the loop in TransferImages.
    return pending.Count != 0;
}

BOOL CTwain::ResetXfers()
{
    TW_PENDINGXFERS pending{};
    return SourceRequest(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

BOOL CTwain::RegisterCallback(TWAINCALLBACKPROC procedure, void* reference)
{
    if (!IsSourceOpen()) {
        debugLine(" reg call back false");
        return FALSE;
    }
    TW_CALLBACK callback{};
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(procedure);
    // The record's reference is 32 bits wide; the callback finds the dialog through its own pointer.
    callback.RefCon = static_cast<TW_UINT32>(reinterpret_cast<uintptr_t>(reference));
    callback.Message = 0;
    BOOL registered = SourceRequest(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback);
    debugLine(" reg call back ok");
    // A refused callback would never deliver the source's messages: the caller hears of it.
    return registered;
}

// Each pass must end its own transfer, and the answer from TransferNative or EndXfer decides
// whether another follows. With three pages the pending counts are 2, 1 and 0, so the loop runs
// three times. An override of TransferNative has to keep this meaning of its result.
void CTwain::TransferImages()
{
    BOOL pending = TRUE;
    while (pending) {
        TW_IMAGEINFO info{};
        if (!GetImageInfo(info)) {
            // The loop ends rather than asking again; the pending transfers are reset.
            ResetXfers();
            return;
        }
        m_ImageInfo = info;
        switch (ShouldTransfer(info)) {
        case kTransfer: pending = TransferNative(info); break;
        case kSkipImage: pending = EndXfer(); break;
        default: ResetXfers(); return;
        }
    }
}

}  // namespace scanbench
