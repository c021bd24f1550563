// The settings window: the folder chosen through the folder browser, checked on OK and written with the two
// check states into the per-user settings file.
#include "settings_dlg.h"

#include <span>
#include <vector>

#include "base/debug.h"
#include "base/format.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "message_windows.h"
#include "resource_ids.h"
#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/images.h"

namespace scanrelay {

namespace {

// Selects the folder the window showed when the browser comes up.
int BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data)
{
    // TRUE says that data is a path string and not an item list. OnChoose passes 0 when there is
    // no existing folder to start from.
    if (message == BFFM_INITIALIZED && data) ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

// The size passed includes the terminator, so text beyond 259 characters is cut. The zeroed buffer
// gives an empty string when nothing is read.
std::u16string controlText(HWND dialog, UINT id)
{
    WCHAR text[MAX_PATH + 1] = {};
    ::GetDlgItemTextW(dialog, id, text, MAX_PATH);
    return text;
}

}  // namespace

bool ReadSettingsFile(LPCWSTR path, ScanRelaySettings& settings)
{
    // Asks for write access and shares nothing, so a read-only file or one open elsewhere gives
    // false just as a missing one does.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<BYTE> bytes(kScanRelaySettingsSize);
    DWORD read = 0;
    // A failed read counts as zero bytes, and the function still returns true: only a failed open
    // makes the window fall back to its defaults.
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    CloseHandle(file);
    // A short file leaves the fields it does not reach empty, as the window starts them.
    settings = ParseScanRelaySettings(std::span<const BYTE>(bytes.data(), read));
    return true;
}

bool WriteSettingsFile(LPCWSTR path, const ScanRelaySettings& settings)
{
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<BYTE> bytes = SerializeScanRelaySettings(settings);
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

UINT CheckSaveFolder(const std::u16string& folder)
{
    if (folder.empty()) return IDS_FOLDER_EMPTY;
    std::u16string withSlash = folder + u"\\";
    DWORD attributes = GetFileAttributesW(withSlash.c_str());
    // A leading dot or backslash is refused even where the directory exists, which rules out paths
    // such as .\scans and \\server\scans.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) || withSlash[0] == u'.' ||
        withSlash[0] == u'\\')
        return IDS_FOLDER_BAD;
    // The added backslash counts: a folder of 199 characters passes at 200, one of 200 fails at
    // 201.
    if (withSlash.size() >= 201) return IDS_FOLDER_LONG;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // The time in the name keeps the probe away from the user's files, which matters because
    // CREATE_ALWAYS would replace a file of that name and the probe is deleted afterwards. The
    // year is cut to two digits: 2031 gives 31.
    std::u16string probe = ps::format(u"%s%02d%02d%02d%02d%02d%02dtemp.dat", withSlash.c_str(), t.wYear % 100,
                                      t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    // Attributes don't tell whether this user may write into the folder, so creating a file is the
    // test.
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_ALL, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return IDS_FOLDER_UNWRITABLE;
    CloseHandle(file);
    DeleteFileW(probe.c_str());
    return 0;
}

CScanManagerDlg::CScanManagerDlg(std::u16string settingsPath, std::u16string helpPath, std::u16string title,
                                 CWnd* parent)
    : CDialog(IDD_SETTINGS, parent), settingsPath_(std::move(settingsPath)), helpPath_(std::move(helpPath)),
      title_(std::move(title))
{
    // The icon comes from the resource library, so AfxSetResourceHandle must have run before the
    // dialog object is built.
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETTINGS));
}

const afx::MessageMap* CScanManagerDlg::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CScanManagerDlg::OnChoose>(IDC_CHOOSE),
        afx::OnCommand<&CScanManagerDlg::OnHelpButton>(IDC_HELP_BUTTON),
    };
    // Messages without an entry above go on to the map of CDialog. OnOK needs no entry because it
    // overrides a virtual method.
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

BOOL CScanManagerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // The box only displays the folder: it is disabled, so its text changes through OnChoose. The
    // limit of 200 applies to typing and doesn't shorten text set by the program.
    HWND folder = ::GetDlgItem(m_hWnd, IDC_FOLDER);
    ::SendMessageW(folder, EM_LIMITTEXT, 200, 0);
    ::EnableWindow(folder, FALSE);

    if (!ReadSettingsFile(settingsPath_.c_str(), settings_)) {
        // Without a usable file the window starts with opening the image off and opening the
        // folder on. These defaults are written at once, so they are kept even if the user
        // cancels.
        settings_ = ScanRelaySettings{};
        settings_.autoOpenImage = 0;
        settings_.openFolder = 1;
        std::u16string fallback = DefaultSaveFolder();
        // The + 1 takes the terminator along when it fits. A longer path is cut at 259 characters
        // and ended by the zeros set above.
        std::copy_n(fallback.c_str(), std::min<size_t>(fallback.size() + 1, 259), settings_.saveFolder);
        WriteSettingsFile(settingsPath_.c_str(), settings_);
    }
    ::SetWindowTextW(folder, settings_.saveFolder);
    ::CheckDlgButton(m_hWnd, IDC_AUTO_OPEN, settings_.autoOpenImage ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_OPEN_FOLDER, settings_.openFolder ? BST_CHECKED : BST_UNCHECKED);

    SetWindowText(title_.c_str());
    // Pairs each control with its string, so the texts follow the loaded language library; a new
    // labelled control needs a row here.
    static constexpr std::pair<UINT, UINT> texts[] = {
        {IDC_FOLDER_LABEL, IDS_FOLDER_LABEL}, {IDC_CHOOSE, IDS_CHOOSE}, {IDC_AUTO_OPEN, IDS_AUTO_OPEN},
        {IDC_OPEN_FOLDER, IDS_OPEN_FOLDER},   {IDOK, IDS_OK},           {IDCANCEL, IDS_CANCEL},
        {IDC_HELP_BUTTON, IDS_HELP},
    };
    for (auto [control, string] : texts) {
        CString text;
        text.LoadString(string);
        ::SetDlgItemTextW(m_hWnd, control, text);
    }
    return TRUE;
}

// Lets the user pick a folder and puts it into the box only. Nothing is checked or saved before
// OnOK, so Cancel still drops the choice.
void CScanManagerDlg::OnChoose()
{
    std::u16string current = controlText(m_hWnd, IDC_FOLDER);
    DWORD attributes = current.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(current.c_str());
    const bool initial = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    WCHAR display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = m_hWnd;
    info.pszDisplayName = display;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX | BIF_NEWDIALOGSTYLE |
                   BIF_BROWSEFORCOMPUTER;
    info.lpfn = BrowseCallback;
    // The browser gets only a pointer to the text, so current must live until SHBrowseForFolderW
    // returns.
    info.lParam = initial ? reinterpret_cast<LPARAM>(current.c_str()) : 0;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return;
    WCHAR path[MAX_PATH] = {};
    // An item without a file system path leaves the box as it was.
    if (SHGetPathFromIDListW(chosen, path)) ::SetDlgItemTextW(m_hWnd, IDC_FOLDER, path);
    // The item list belongs to the caller and is freed whether or not it gave a path.
    CoTaskMemFree(chosen);
}

void CScanManagerDlg::OnHelpButton() { HtmlHelpW(m_hWnd, helpPath_.c_str(), HH_DISPLAY_TOPIC, 0); }

void CScanManagerDlg::showError(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    ShowErrorWindow(text, this);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_FOLDER));
}

void CScanManagerDlg::OnOK()
{
    std::u16string folder = controlText(m_hWnd, IDC_FOLDER);
    settings_.autoOpenImage = ::IsDlgButtonChecked(m_hWnd, IDC_AUTO_OPEN) == BST_CHECKED ? 1 : 0;
    settings_.openFolder = ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_FOLDER) == BST_CHECKED ? 1 : 0;
    // A refused folder returns before CDialog::OnOK, so the window stays open and the file is
    // untouched, though settings_ already has the new check states.
    if (UINT error = CheckSaveFolder(folder)) {
        showError(error);
        return;
    }
    // Clearing the whole array removes the tail of a longer earlier path. It also ends the new
    // one, since at most 259 characters are copied without their terminator.
    std::fill(std::begin(settings_.saveFolder), std::end(settings_.saveFolder), u'\0');
    std::copy_n(folder.c_str(), std::min<size_t>(folder.size(), 259), settings_.saveFolder);
    WriteSettingsFile(settingsPath_.c_str(), settings_);
    CDialog::OnOK();
}

}  // namespace scanrelay
