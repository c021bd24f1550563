// CScanManagerDlg: the settings window where the user picks the save folder and what opens after a scan.
#pragma once

#include <string>

#include "afx/afxwin.h"
#include "relay_settings.h"

namespace scanrelay {

// Reads the settings file for the window: false when it does not open (settings then untouched).
bool ReadSettingsFile(LPCWSTR path, ScanRelaySettings& settings);
// Creates or replaces the file with the 528 bytes; false when it can't be created or written whole.
bool WriteSettingsFile(LPCWSTR path, const ScanRelaySettings& settings);
// The folder checks of the OK button in their order: 0 when the folder may be used, else the string of
// the error window (8015 empty, 8016 not a usable directory, 8022 too long, 8021 not writable).
UINT CheckSaveFolder(const std::u16string& folder);

class CScanManagerDlg : public CDialog {
public:
    // settingsPath: the per-user settings file; helpPath: the help file; title: the window's title.
    CScanManagerDlg(std::u16string settingsPath, std::u16string helpPath, std::u16string title,
                    CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    void OnChoose();
    void OnHelpButton();

private:
    void showError(UINT stringId);

    std::u16string settingsPath_;
    std::u16string helpPath_;
    std::u16string title_;
    ScanRelaySettings settings_{};
    HICON m_hIcon = nullptr;
};

}  // namespace scanrelay
