// CTwain: the application side of a TWAIN session. It loads the data source manager beside the program,
// identifies the application, selects, opens, enables, disables and closes the data source, gets and sets
// capabilities, fetches image information and ends or resets pending transfers. The main dialog derives
// from it and overrides slots 0, 5, 9 and 10.
#pragma once

#include "base/types.h"
#include "twain/twain.h"

namespace scanbench {

// The event a TWAIN message arrives in: the platform's event pointer and the message.
struct TwainEvent {
    void* pEvent;
    TW_UINT16 TWMessage;
};

// Answers of ShouldTransfer.
inline constexpr int kTransfer = 0;
inline constexpr int kSkipImage = 1;
inline constexpr int kCancelAll = 2;

class CTwain {
public:
    explicit CTwain(HWND parent = nullptr);
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;

    // The virtual operations in slot order.
    virtual ~CTwain();                                             // 0
    virtual void SetAppIdentity();                                 // 1
    virtual BOOL SelectSource(const char* name);                   // 2
    virtual BOOL OpenSource(const TW_IDENTITY* identity);          // 3
    virtual int ShouldTransfer(const TW_IMAGEINFO& info);          // 4
    virtual BOOL CloseSource();                                    // 5
    virtual BOOL EnableSource(BOOL showUI);                        // 6
    virtual BOOL DisableSource();                                  // 7
    virtual BOOL ShouldCloseSource();                              // 8
    virtual void ProcessTwainMessage(const TwainEvent& event);     // 9
    virtual BOOL TransferNative(const TW_IMAGEINFO& info);         // 10
    virtual void OnNativeImage(HANDLE dib, const TW_IMAGEINFO& info);   // 11

    BOOL CallDSMEntry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                      TW_MEMREF data);
    BOOL InitTwain(HWND parent);
    void CloseDSM();
    BOOL GetCapability(TW_CAPABILITY& cap, TW_UINT16 capability, TW_UINT16 conType);
    BOOL GetCapabilityOneValue(TW_UINT16 capability, TW_UINT32& value);
    BOOL SetCapability(TW_CAPABILITY& cap);
    BOOL SetCapabilityOneValue(TW_UINT16 capability, TW_UINT16 value, BOOL isSigned);
    BOOL SetImageCount(TW_INT16 count);
    BOOL Acquire(TW_INT16 count, BOOL showUI);
    BOOL GetImageInfo(TW_IMAGEINFO& info);
    BOOL EndXfer();
    BOOL ResetXfers();
    BOOL RegisterCallback(TWAINCALLBACKPROC procedure, void* reference);
    void TransferImages();

    // State as the flags tell it (TWAIN states 2 to 5).
    bool IsLibraryLoaded() const { return m_hTwainDLL && m_pDSMProc; }
    bool IsDSMOpen() const { return IsLibraryLoaded() && m_bDSMOpen; }
    bool IsSourceOpen() const { return IsDSMOpen() && m_bSourceOpen; }
    bool IsSourceEnabled() const { return IsSourceOpen() && m_bSourceEnabled; }
    bool IsSourceSelected() const { return m_bSourceSelected; }
    TW_UINT16 LastReturnCode() const { return m_returnCode; }
    TW_UINT16 ConditionCode() const { return m_Status.ConditionCode; }
    TW_INT16 ImageCount() const { return m_nImageCount; }
    const TW_IDENTITY& SourceIdentity() const { return m_Source; }
    const TW_IDENTITY& AppIdentity() const { return m_AppId; }

protected:
    HMODULE m_hTwainDLL = nullptr;
    DSMENTRYPROC m_pDSMProc = nullptr;
    TW_IDENTITY m_AppId{};
    TW_IDENTITY m_Source{};
    TW_STATUS m_Status{};
    TW_UINT16 m_returnCode = 0;
    HWND m_hMessageWnd = nullptr;
    bool m_bSourceSelected = false;
    bool m_bDSMOpen = false;
    bool m_bSourceOpen = false;
    bool m_bSourceEnabled = false;
    int32_t m_bModalUI = 1;
    TW_INT16 m_nImageCount = -1;
    TW_IMAGEINFO m_ImageInfo{};
    TW_UINT16 m_lastMemXferCode = 0;
    BOOL m_bInTransfer = FALSE;

private:
    // A request to the open source; FALSE without a request when the session is not that far.
    BOOL SourceRequest(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
};

}  // namespace scanbench
