// CRelayWatchDlg: the monitor's main window, a dialog that is never shown. It carries the message loop,
// the about box on the system menu and the power notifications that pause the poll thread.
#pragma once

#include "afx/afxwin.h"

namespace relaywatch {

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDS_ABOUTBOX = 101;
inline constexpr UINT IDD_RELAYWATCH_DIALOG = 102;
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

inline constexpr UINT PBT_APMSUSPEND = 0x0004;
inline constexpr UINT PBT_APMRESUMEAUTOMATIC = 0x0012;

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr) : CDialog(IDD_ABOUTBOX, parent) {}
};

class CRelayWatchDlg : public CDialog {
public:
    explicit CRelayWatchDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    // PBT_APMSUSPEND pauses the poll thread, PBT_APMRESUMEAUTOMATIC lets it go on; both are answered TRUE.
    LRESULT OnPowerBroadcast(UINT event, LPARAM data);

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    HICON m_hIcon = nullptr;
};

}  // namespace relaywatch
