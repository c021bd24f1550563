// The uninstaller's three pages: the selection of what to remove, the progress while the uninstall
// engine runs on its worker thread, and the finish page.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "setup/uninstall_engine.h"
#include "uicontrols/skin_button.h"
#include "uicontrols/static_trans.h"
#include "wizard/key_filter.h"

class CDlg_UnistallMainManage;

inline constexpr UINT IDD_UNINSTALL_SELECT = 135;
inline constexpr UINT IDD_UNINSTALL_DOING = 136;
inline constexpr UINT IDD_UNINSTALL_COMPLETE = 137;

namespace wizard {
// The selection page also keeps the up and down arrows from its list.
inline constexpr std::array<WPARAM, 7> kUninstallListKeys{0x73, 0x20, 0x6D, 0x2D, 3, 38, 40};
}  // namespace wizard

// What the three pages share: the main window, the key filter and a white brush.
class CUninstallPage : public CDialog {
public:
    CUninstallPage(UINT templateId, CDlg_UnistallMainManage* main, std::span<const WPARAM> keys = wizard::kSetupKeys)
        : CDialog(templateId, nullptr), m_pMain(main), m_nTemplate(templateId), m_keys(keys)
    {
    }
    ~CUninstallPage() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    UINT templateId() const { return m_nTemplate; }

protected:
    HBRUSH whiteBrush();
    // Static controls get black text; every control the white brush.
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    // Skins 149-152 on the buttons, from the bitmap library when the main window uses it.
    void setSkins(std::initializer_list<CxSkinButton*> buttons);

    CDlg_UnistallMainManage* m_pMain;
    UINT m_nTemplate;

private:
    std::span<const WPARAM> m_keys;
    HBRUSH m_hWhiteBrush = nullptr;
};

// Dialog 135: the package's queues, delete one or delete all, or exit.
class CDlg_Unistall : public CUninstallPage {
public:
    explicit CDlg_Unistall(CDlg_UnistallMainManage* main);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    void FillPrinterList();
    const std::vector<ps::setup::UninstallPrinter>& printers() const { return m_printers; }

private:
    void OnDeleteAll();
    void OnDeleteOne();
    void OnExit();
    void OnListClick(NMHDR* header, LRESULT* result);
    void StartUninstall();
    int selectedRows() const;

    CListCtrl m_list;                                 // 1052
    CxSkinButton m_deleteAll, m_exit, m_deleteOne;    // 1, 2, 1051
    CStaticTrans m_text;                              // 1046
    std::vector<ps::setup::UninstallPrinter> m_printers;
};

// Dialog 136: the progress bar while the engine runs; at its end the finish page follows.
class CDlg_UinstallDoing : public CUninstallPage {
public:
    explicit CDlg_UinstallDoing(CDlg_UnistallMainManage* main);
    ~CDlg_UinstallDoing() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // WM_UNINSTALL_PROGRESS: 289 moves the bar, 530 hands over to the finish page.
    LRESULT OnProgress(WPARAM code, LPARAM value);
    bool running() const { return m_hThread != nullptr; }

private:

    std::unique_ptr<ps::setup::CDlg_UinstallDoing> m_engine;
    HANDLE m_hThread = nullptr;
    CProgressCtrl m_progress;  // 1027
    CStaticTrans m_text;       // 1047
};

// Dialog 137: the end; its button closes the main window.
class Cdlg_UnistallComplete : public CUninstallPage {
public:
    explicit Cdlg_UnistallComplete(CDlg_UnistallMainManage* main);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnFinish();

    CStaticTrans m_text;    // 1048
    CxSkinButton m_finish;  // 1
};

// The number of jobs a queue holds: its level-2 count, then as many as enumerate; 0 on any failure.
int HasPrintJobs(std::u16string_view printerName);
