// CScanBenchDlg: ScanBench's main window, a dialog that is never shown. It owns the TWAIN session, turns the
// manager's callbacks into window messages, pulls every page by memory transfer into the page store and
// hands it to saving.
#pragma once

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "image_save.h"
#include "mapped_image.h"
#include "scanbench/save_settings.h"
#include "twain_session.h"

namespace scanbench {

inline constexpr UINT IDD_SCANBENCH_DIALOG = 102;
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT WM_TWAIN_EVENT = WM_USER + 16;    // wParam: the TWAIN message
inline constexpr UINT WM_UPDATE_CAPTION = 0x943;
inline constexpr UINT WM_SAVE_FOLDER_MISSING = 0xA41;   // to the data source's window, wParam 10
inline constexpr UINT IDS_OCR_LIBRARY_FAILED = 104;
inline constexpr UINT IDS_ENCODER_FAILED = 105;
inline constexpr UINT IDS_OPEN_SOURCE_FAILED = 1193;
inline constexpr UINT IDS_BLANK_PAGES = 1217;
inline constexpr uint32_t kMappingHeadroom = 0x1400000;   // a whole transfer buffer always fits behind the rows
inline constexpr uint32_t kMaxTransferBuffer = 0xA00000;

// Whole plus fraction of a TW_FIX32 passed as its 32 bits.
float FIX32ToFloat(uint32_t fix);

// The save-settings file: <application data> + [TWAIN] "Setting Path" + "imgSaveSettings.dat".
std::u16string saveSettingsPath(std::u16string_view appData, std::u16string_view settingPath);
void GetSaveSettingsPath(WCHAR* buffer, size_t size);

class CScanBenchDlg : public CDialog, public CTwain {
public:
    CScanBenchDlg(const char* sourceName, bool idCardWithoutProcessing, CWnd* parent = nullptr);
    ~CScanBenchDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // CTwain's slots 5, 9 and 10.
    BOOL CloseSource() override;
    void ProcessTwainMessage(const TwainEvent& event) override;
    BOOL TransferNative(const TW_IMAGEINFO& info) override;

    LRESULT DoTwainEvent(WPARAM message, LPARAM);
    LRESULT OnUpdateCaption(WPARAM = 0, LPARAM = 0);
    void TransferImage();
    BOOL GetImage(const TW_IMAGEINFO& info);
    // One page of the interleaved office mode: kept in the page list for the order at the end.
    BOOL GetImageForOCR(const TW_IMAGEINFO& info);
    BOOL GetSaveSettings();
    BOOL ReloadSaveSettings();

    // The user's after-scan action for the job's files.
    void DoAfterScan();

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    HICON m_hIcon = nullptr;
    ImgSaveSettings m_saveSettings{};
    std::u16string m_outputPath;
    int m_nBlankPages = 0;
    std::vector<std::u16string> m_fileList;
    CImageSave m_imageSave;

private:
    void MergeCardSides();
    void ShowMessage(UINT id);
    BOOL ReadSaveSettings();
    BOOL DropPage(CMappedImage& page);
    // The page's rows by memory transfer into its mapping; false when the page was dropped.
    bool ReceivePage(const TW_IMAGEINFO& info, CMappedImage& page, bool withLines);
    // Tells the source's window when the save folder is gone: true then.
    bool SaveFolderMissing();

    std::string m_sourceName;
    bool m_idCardWithoutProcessing = false;
    HANDLE m_duplexEvent = nullptr;
};

// The procedure registered with the manager: forwards the source's message to the main dialog.
TW_UINT16 DSMCallback(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                      TW_MEMREF data);

}  // namespace scanbench
