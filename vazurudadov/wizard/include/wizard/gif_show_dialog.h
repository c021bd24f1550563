// The animated help: how to connect the printer, over a dimmed copy of the main window, run modally.
#pragma once

#include <string>

#include "uicontrols/picture_ex.h"
#include "uicontrols/skin_button.h"
#include "wizard/setup_page.h"

class GifShowDialog : public CSetupPage {
public:
    explicit GifShowDialog(CDlg_MainManage* main);
    ~GifShowDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    void StopAnimation();

    short m_nAnimation = 0;  // resource number of type "GIF"; 0 for none
    int m_nValue = 0;        // text mode: 0 USB cable, 1 wired network, 2 Wi-Fi

private:
    void OnShowWindow(BOOL show, UINT status);
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnClose();
    void OnNothing() {}

    HDC m_hCapture = nullptr;
    HBITMAP m_hCaptureBitmap = nullptr;
    HGDIOBJ m_hCaptureOld = nullptr;
    CPictureEx m_picture;   // 1086
    CxSkinButton m_close;   // 1022
};

// The explanation of a help mode: string 328, 329 or 330 ("Wi-Fi" written "WiFi" for modes 1 and 2
// when the printer type says so); empty for any other mode.
std::u16string GifHelpText(int mode, bool printerType1700);
