// The uninstaller main window: a frameless window like the installer's that shows the selection,
// progress and finish pages in turn over its placeholder, then offers a restart and has its own
// program deleted once it has ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "setup/uninstall_engine.h"
#include "uicontrols/picture_button.h"

inline constexpr UINT IDD_UNINSTALL_MAIN = 141;

class CDlg_Unistall;
class CDlg_UinstallDoing;
class Cdlg_UnistallComplete;

class CDlg_UnistallMainManage : public CDialog {
public:
    explicit CDlg_UnistallMainManage(CWnd* parent = nullptr);
    ~CDlg_UnistallMainManage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // Create the page once, lay it over the placeholder, show and focus it.
    void ShowSelectionPage();
    void ShowProgressPage();  // greys the close item of the system menu
    void ShowFinishPage();    // enables it again

    // The request the engine reads, as the selection page left it.
    ps::setup::UninstallRequest BuildUninstallRequest() const;
    // Frees the language library and removes the product folder below the system folder with its
    // empty parents; files in use stay.
    void RemoveOwnFolder();
    // "DelSelf.bat", which deletes the program once it has ended; false when it was not written.
    bool WriteSelfDeleteScript();
    // True once a complete removal has closed the window: the start-up writes the script then.
    bool selfDeletePending() const { return m_bSelfDeletePending; }
    // Ends the program with the exit code (a second instance, no rights).
    void EndProgram(int exitCode);

    CDlg_Unistall* selectionPage() const { return m_pSelection.get(); }
    CDlg_UinstallDoing* progressPage() const { return m_pProgress.get(); }
    Cdlg_UnistallComplete* finishPage() const { return m_pFinish.get(); }

    WCHAR m_szLanguage[256] = {};
    HMODULE m_hLangRes = nullptr;
    HMODULE m_hBitmapRes = nullptr;
    int m_bUseBitmapRes = 0;
    std::vector<ps::setup::UninstallModel> m_models;
    int m_nUninstallPage = 0;  // 0 selection, 1 uninstall running, 2 finish page
    int m_bDeleteAll = 1;      // 1 everything, 0 one queue
    std::u16string m_strPrinter;
    int m_nDriverQueues = 0;
    std::u16string m_strDriver;

private:
    void LoadUninstallLibrary();
    bool CheckPrerequisites();
    void setCloseItem(UINT state);
    template <class Page>
    void showPage(std::unique_ptr<Page>& page);

    void OnClose();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnCloseButton();

    std::unique_ptr<CDlg_Unistall> m_pSelection;
    std::unique_ptr<CDlg_UinstallDoing> m_pProgress;
    std::unique_ptr<Cdlg_UnistallComplete> m_pFinish;
    HICON m_hIcon = nullptr;
    HBITMAP m_hBackground = nullptr;
    HBRUSH m_hWhiteBrush = nullptr;
    CPicButton m_closeButton;
    ULONG_PTR m_gdiplusToken = 0;
    bool m_bSelfDeletePending = false;
};
