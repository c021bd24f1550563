// The pop-up window: one printer's state from the status file, slid in at the bottom right of the work
// area, refreshed or closed on the status monitor's messages, with three picture buttons and a link.
#pragma once

#include <array>
#include <string>

#include "afx/afxwin.h"
#include "showdlg/hyperlink_static.h"
#include "showdlg/status_choice.h"
#include "smcommon/bitmap_dialog.h"
#include "smcommon/picture_button.h"
#include "uicontrols/picture_ex.h"

// Process-wide values of the start-up: toner percentages written as "%35" (the Turkish library), the
// picture library with the "GIF" resources, and the language library the window frees when it goes.
extern bool g_bPercentFirst;
extern HMODULE g_hPictureLibrary;
extern HMODULE g_hLanguageLibrary;

// Registers "ShowDlg", the system dialog class under the name the status monitor finds the pop-up by;
// dialog template 103 names it.
BOOL RegisterShowDlgClass();

class CShowDlgDlg : public CBitmapDialog {
public:
    // `printerName` is the program's whole command line.
    explicit CShowDlgDlg(std::u16string printerName, CWnd* parent = nullptr);
    ~CShowDlgDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // Reads the printer's section and shows title, description, picture and toner line.
    void RefreshStatus();
    // Loads the "GIF" resource of `picture` (after the model and panel offsets) from the picture library.
    void ShowStatusPicture(int picture);
    // TRUE when `text` needs more height than the description control has.
    BOOL IsDescriptionTooTall(const WCHAR* text);

    const WCHAR* StatusFile() const { return m_szStatusFile; }
    CPictureEx& Picture() { return m_picture; }
    CHyperlinkStatic& Link() { return m_link; }

private:
    LRESULT OnCloseRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnStatusChange(WPARAM wParam, LPARAM lParam);
    void OnMinimise();
    void OnDontShowAgain();
    void OnNothing() {}
    void OnTimer(UINT_PTR id);
    void showTitleAndDescription(const std::u16string& title, const std::u16string& description);
    void showTonerLine(const PopupSection& section, const std::array<std::u16string, 4>& shown);

    HICON m_hIcon;
    CPictureButton m_nothing;    // 1017
    CPictureButton m_hide;       // 1113
    CPictureButton m_minimise;   // 1015
    CPictureButton m_closeHide;  // 1016
    HBRUSH m_hNullBrush = nullptr;
    WCHAR m_szPrinterName[260] = {};
    WCHAR m_szStatusFile[260] = {};
    WCHAR m_szTitle[2][256] = {};         // current, last shown
    WCHAR m_szDescription[2][1024] = {};  // current, last shown
    WCHAR m_szTonerRemain[2][4][64] = {}; // current, last shown; C, M, K, Y
    int m_bDescTimer = 0;
    CPictureEx m_picture{CPictureEx::Variant::PopUp};
    int m_nPanelKind = 0;
    int m_bModelPictures = 0;
    CHyperlinkStatic m_link;
};
