// The installer main window: construction (package, languages, resource libraries), start-up checks,
// the page creators, closing and the window's own messages.
#include "wizard/main_manage.h"
#include "wizard/services.h"

#include <algorithm>
#include <cstdio>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "common/user_admin.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "sysinfo/sysinfo.h"
#include "gdi/gdi.h"
#include "gdiplus/gdiplus.h"
#include "module/library.h"
#include "process/process.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "setup/product_keys.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "setup/usb_search.h"
#include "clock/time.h"
#include "spool/winspool.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/draw.h"
#include "ui/images.h"
#include "ui/menu.h"
#include "uicontrols/dialog_text.h"
#include "uicontrols/heading_text.h"
#include "wizard/agreement_page.h"
#include "wizard/gif_show_dialog.h"
#include "wizard/finish_page.h"
#include "wizard/fresh_dialog.h"
#include "wizard/method_pages.h"
#include "wizard/network_pages.h"
#include "wizard/one_key_page.h"
#include "wizard/select_printer_page.h"
#include "wizard/wifi_pages.h"
#include "wizard/setup_app.h"
#include "wizard/skin_frame.h"
#include "wizard/strings.h"

using namespace ps::setup;

namespace {


// Cuts the text to N - 1 characters and always ends it with a zero, so the fixed buffers of the
// window cannot overflow. With N = 4, "abcdef" becomes "abc"; an empty text leaves an empty
// string.
template <size_t N>
void copyText(WCHAR (&buffer)[N], std::u16string_view text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

// A library counts under its Windows name or under the loader's (".so" added).
bool libraryExists(const std::u16string& path)
{
    // Both names must be missing before the library counts as absent. GetFileAttributesW only
    // looks at the directory entry, so a file that is there but cannot be loaded still passes
    // here.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
           GetFileAttributesW((path + u".so").c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Pairs the language name used in the setup configuration with the name shown to the user. The
// first half is a key compared letter by letter, so it must stay spelled as in the configuration;
// the second half is display text only.
const std::vector<std::pair<std::u16string_view, std::u16string_view>>& LanguageDisplayNames()
{
    static const std::vector<std::pair<std::u16string_view, std::u16string_view>> table{
        {u"Arabic", u"العربية"}, {u"Simplified_Chinese", u"中文（简体）"}, {u"Traditional_Chinese", u"中文（繁體）"},
        {u"English", u"English"}, {u"French", u"Français"}, {u"Italian", u"Italiano"}, {u"Japanese", u"日本語"},
        {u"Russian", u"pусский"}, {u"Spanish", u"Español"}, {u"Hebrew", u"עברית"}, {u"German", u"Deutsch"},
        {u"Turkish", u"Türkçe"}, {u"Polish", u"Polski"}, {u"Swedish", u"Svenska"}, {u"Norwegian", u"Norsk"},
        {u"Portuguese", u"Português"}, {u"Korean", u"한국어"}, {u"Romanian", u"Română"}, {u"Bulgarian", u"Български"},
        {u"Czech", u"Čeština"}, {u"Hungarian", u"Magyar"}, {u"Greek", u"Ελληνικά"}, {u"Thai", u"ภาษาไหย"},
        {u"Vietnamese", u"Tiếng Việt"}, {u"Slovak", u"Slovenčina"}, {u"Kazakh", u"Қазақша"}, {u"Ukrainian", u"Українська"},
        {u"Danish", u"Dansk"},
    };
    return table;
}

// Fallback when the configuration gives no suffix. The match is exact and case-sensitive, and a
// name outside the table gets "enus": that covers English, but also listed languages without a
// row, such as Polish, Korean or Portuguese.
std::u16string DefaultLanguageSuffix(std::u16string_view language)
{
    static constexpr std::pair<std::u16string_view, std::u16string_view> table[] = {
        {u"Simplified_Chinese", u"zhcn"}, {u"Arabic", u"ar"}, {u"French", u"fr"}, {u"German", u"de"},
        {u"Italian", u"it"}, {u"Japanese", u"ja"}, {u"Norwegian", u"no"}, {u"Russian", u"ru"},
        {u"Spanish", u"esmx"}, {u"Swedish", u"sv"}, {u"Traditional_Chinese", u"zhtw"}, {u"Turkish", u"tr"},
        {u"Hebrew", u"he"}, {u"Czech", u"cs"}, {u"Greek", u"el"}, {u"Hungarian", u"hu"},
        {u"Bulgarian", u"bg"}, {u"Thai", u"th"}, {u"Vietnamese", u"vi"}, {u"Slovak", u"sk"},
        {u"Kazakh", u"kz"}, {u"Ukrainian", u"uk"}, {u"Danish", u"da"},
    };
    for (const auto& [name, suffix] : table)
        if (name == language) return std::u16string(suffix);
    return u"enus";
}

std::u16string ChooseSuffixFor(std::u16string_view language)
{
    // The configuration wins over the built-in table, so a package can change a suffix without a
    // new program. A missing entry reads as empty text and leads to the table.
    std::u16string suffix = cfgTextByKey(cfg::kSuffixName, language);
    return suffix.empty() ? DefaultLanguageSuffix(language) : suffix;
}

// The order of the calls matters: the list must be built before ChooseLanguage searches it, and
// the language must be settled before LoadLanguageLibrary makes a path from it. FillLanguageNames
// needs the finished list as well.
CDlg_MainManage::CDlg_MainManage(std::u16string requestedLanguage, CWnd* parent)
    : CDialog(IDD_MAIN_MANAGE, parent)
{
    m_hIcon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(wizard::kWindowIcon));
    InitModuleDir();
    LoadSetupCFG();
    ::ReadHeadingText();
    ReadMultiFuncType();
    BuildLanguageList();
    ChooseLanguage(requestedLanguage);
    LoadLanguageLibrary();
    FillLanguageNames();
    // Auto-reset and unsignalled at first: one SetEvent in StopMonitor releases one waiting
    // thread, after which the event resets itself.
    m_hStopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CDlg_MainManage::~CDlg_MainManage()
{
    if (m_gdiplusToken) GdiplusShutdown(m_gdiplusToken);
    m_pGifHelp.reset();
    // Each window is destroyed while its C++ object still exists, because messages sent during
    // destruction are handled by that object. The pages go before the resource libraries and
    // brushes they may be using.
    for (auto& page : m_pages) {
        if (page && page->m_hWnd) page->DestroyWindow();
        page.reset();
    }
    // Resource lookups must point back at the program itself before the libraries are unloaded;
    // otherwise the handle would name a module that is gone.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    if (m_hLangRes) FreeLibrary(m_hLangRes);
    if (m_hBitmapRes) FreeLibrary(m_hBitmapRes);
    if (m_hBackground) DeleteObject(m_hBackground);
    if (m_hWhiteBrush) DeleteObject(m_hWhiteBrush);
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

// Lists only the languages whose resource library is really in the package. The record's ID is the
// language name and its text the library path below the package folder. Both halves of each pair
// hold the internal name until FillLanguageNames replaces the second one.
void CDlg_MainManage::BuildLanguageList()
{
    std::vector<CfgRecord> records;
    CfgGetList(cfg::kSetupDll, u"ID", records);
    for (const auto& record : records) {
        const std::u16string name(ps::wview(record.attribute));
        const std::u16string path = joinPath(packageFolder(), replaceSystembit(ps::wview(record.text)));
        if (libraryExists(path)) m_languages.emplace_back(name, name);
        else std::printf("not found language %s \n", ps::to_utf8(name).c_str());
    }
}

// Tries the sources in a fixed order: the language asked for, the one of an earlier installation,
// the user's Windows language if listed, English, then the first listed. With French and German
// listed and a Polish Windows, French is taken. The first two sources are not checked against the
// list.
void CDlg_MainManage::ChooseLanguage(const std::u16string& requested)
{
    if (!requested.empty()) {
        copyText(m_szLanguage, requested);
        return;
    }
    std::u16string installed;
    if (ReadInstalledLanguage(installed) == 0) {
        copyText(m_szLanguage, installed);
        // The lock is set here and by the printer check below, but not for a requested language,
        // since that branch has already returned.
        m_bLanguageLocked = 1;
        return;
    }
    auto listed = [this](std::u16string_view name) {
        for (const auto& entry : m_languages)
            if (entry.first == name) return true;
        return false;
    };
    const std::u16string user = uiLanguageName();
    if (listed(user)) copyText(m_szLanguage, user);
    else if (listed(u"English") || m_languages.empty()) copyText(m_szLanguage, u"English");
    else copyText(m_szLanguage, m_languages.front().first);

    // A local printer of one of the package's models fixes the language too.
    DWORD needed = 0, count = 0;
    // The first call passes no buffer and only asks for the size in bytes. A size of zero means
    // there are no local printers, and the language stays unlocked.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    if (!needed) return;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) return;
    // The strings that the PRINTER_INFO_2W records point to lie in the same buffer, so the buffer
    // must outlive the loop below.
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    const auto models = packageModelTypes();
    // The loop stops at the first match. It sets only the lock: the language chosen above stays as
    // it is, even if the installed printer was set up in another one.
    for (DWORD i = 0; i < count && !m_bLanguageLocked; ++i) {
        if (!printers[i].pDriverName) continue;
        for (const auto& model : models)
            if (model.model == ps::wview(printers[i].pDriverName)) m_bLanguageLocked = 1;
    }
}

// Can be called again after a change of language: it first drops what an earlier call loaded. The
// members are set to null after freeing, so an early return leaves no stale handle for the
// destructor to free a second time.
void CDlg_MainManage::LoadLanguageLibrary()
{
    const std::u16string path = GetSetupDllPath(m_szLanguage);
    // The program becomes the resource source before the old libraries are freed, so no lookup can
    // reach an unloaded module in between. It also remains the source if a load below fails.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    if (m_hLangRes) FreeLibrary(m_hLangRes);
    if (m_hBitmapRes) FreeLibrary(m_hBitmapRes);
    m_hLangRes = m_hBitmapRes = nullptr;
    const std::u16string_view language = m_szLanguage;
    // Arabic and Hebrew do without the shared bitmap library and take their pictures from the
    // language library, which stays the current resource source for them.
    m_bUseBitmapRes = !(language == u"Arabic" || language == u"Hebrew");
    if (m_bUseBitmapRes) {
        const std::u16string program = programPath();
        const std::u16string bitmaps = std::u16string(folderPart(program)) + u"\\Bmprcx32.dll";
        m_hBitmapRes = LoadLibraryW(bitmaps.c_str());
        if (!m_hBitmapRes) return;
    }
    // This library becomes the default source for strings and dialogs. OnInitDialog switches to
    // the bitmap library only for the background and then returns to this one.
    m_hLangRes = LoadLibraryW(path.c_str());
    if (m_hLangRes) AfxSetResourceHandle(m_hLangRes);
}

// Replaces the second half of each pair by the name in the language's own script. A language
// without a row in the table keeps its internal name, so the user still sees some text.
void CDlg_MainManage::FillLanguageNames()
{
    for (auto& entry : m_languages)
        for (const auto& [name, display] : LanguageDisplayNames())
            if (entry.first == name) entry.second = std::u16string(display);
}

const afx::MessageMap* CDlg_MainManage::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_CLOSE, &CDlg_MainManage::OnClose>(),
        afx::On<WM_PAINT, &CDlg_MainManage::OnPaint>(),
        afx::On<WM_QUERYDRAGICON, &CDlg_MainManage::OnQueryDragIcon>(),
        afx::On<WM_DEVICECHANGE, &CDlg_MainManage::OnDeviceChange>(),
        afx::On<afx::WM_CTLCOLOR, &CDlg_MainManage::OnCtlColor>(),
        afx::On<WM_LBUTTONDOWN, &CDlg_MainManage::OnLButtonDown>(),
        afx::On<WM_ERASEBKGND, &CDlg_MainManage::OnEraseBkgnd>(),
        afx::OnCommand<&CDlg_MainManage::OnCloseButton>(IDC_CLOSE_BUTTON),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

void CDlg_MainManage::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PAGE_PLACEHOLDER, m_placeholder);
    DDX_Control(dx, IDC_CLOSE_BUTTON, m_closeButton);
}

BOOL CDlg_MainManage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Checked before GDI+ starts and before any page exists, so a second instance ends without
    // having set up anything more than its window.
    if (g_bAlreadyRunning) {
        const std::u16string text = loadResText(IDS_ALREADY_RUNNING);
        MessageBoxW(nullptr, text.c_str(), u"", rightToLeftType(MB_ICONEXCLAMATION, m_szLanguage));
        EndProgram(0);
        return TRUE;
    }

    Gdiplus::GdiplusStartupInput input;
    GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    wizard::SetUpCloseButton(m_closeButton);

    // The background number is looked up in whichever module is current, so the bitmap library is
    // made current for this one load. The language library must be put back afterwards, or the
    // texts and dialogs that follow would be searched for in the wrong module.
    if (m_bUseBitmapRes) AfxSetResourceHandle(m_hBitmapRes);
    const UINT background = wizard::BackgroundPicture(m_szLanguage);
    m_hBackground = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(background));
    if (m_hLangRes) AfxSetResourceHandle(m_hLangRes);
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // Runs before the configuration lists are read and the first page is made. CheckPrerequisites
    // has already shown its message when it returns false, so nothing more is reported here.
    if (!CheckPrerequisites()) {
        EndProgram(0);
        return TRUE;
    }

    SetWindowText(headingText().c_str());
    copyText(m_szProgramFiles, specialFolder(CSIDL_PROGRAM_FILES));
    ReadModelTypes();
    ReadNetModels();
    ShowAgreementPage();
    ChooseSuffix();
    // Making the window topmost and at once not topmost again lifts it above the other windows
    // without keeping it there. Position and size are left alone by the two flags.
    SetForegroundWindow();
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

// Shows its own message for each refusal and leaves the ending of the program to the caller.
bool CDlg_MainManage::CheckPrerequisites()
{
    const std::u16string caption = loadResText(IDS_CAPTION);
    if (!common::IsUserAdmin()) {
        const std::u16string text = loadResText(IDS_NEED_ADMIN);
        ShowMessageBox(MB_OK, m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
        return false;
    }
    OSVERSIONINFOW version{};
    // Windows reads this size to know which structure it was given; without it the call fails. A
    // failed call does not stop the setup, because the platform is judged only after success.
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExW(&version) && version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        const std::u16string text = loadResText(IDS_NOT_NT);
        MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), MB_OK);
        return false;
    }
    // One 64-bit setup runs everywhere: there is no 64-bit refusal.
    return true;
}

void CDlg_MainManage::EndProgram(int exitCode)
{
    // The modal loop ends and the start-up returns the code; nothing is left running behind the window.
    if (CWinApp* app = AfxGetApp()) app->m_exitCode = exitCode;
    // EndDialog only tells the modal loop to finish; the code after this call still runs. Callers
    // must therefore return by themselves, as OnInitDialog does.
    EndDialog(IDCANCEL);
}

void CDlg_MainManage::ReadModelTypes() { m_modelTypes = packageModelTypes(); }

void CDlg_MainManage::ReadNetModels()
{
    std::vector<CfgRecord> records;
    // Cleared first, so a repeated call does not double the entries. If the section cannot be
    // read, the list stays empty.
    m_netModels.clear();
    if (CfgGetList(cfg::kNetModel, u"ID", records))
        for (const auto& r : records) m_netModels.emplace_back(std::u16string(ps::wview(r.attribute)), std::u16string(ps::wview(r.text)));
}

void CDlg_MainManage::ChooseSuffix() { copyText(m_szSuffix, ChooseSuffixFor(m_szLanguage)); }

BOOL CDlg_MainManage::PreTranslateMessage(MSG* msg)
{
    // Caught here in the message loop, before dispatch. Method 2 and page 4 are set before the
    // search page is shown, so that a close request arriving then already meets the rule for page
    // 4. The message is not swallowed: it goes on to the checks below.
    if (msg->message == WM_WIZARD_LEAVE_WIFI && page(kAskWifi)) {
        page(kAskWifi)->ShowWindow(SW_HIDE);
        m_nInstallMethod = 2;
        m_nCurPage = 4;
        ShowSearchNetPage();
    }
    // Returning TRUE ends the handling, so a swallowed key never reaches the dialog or its
    // controls. The focus is passed along because a key may be needed while the user is typing in
    // an edit field.
    if (wizard::IsSwallowedKey(*msg, wizard::kSetupKeys, wizard::EditHasFocus())) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CDlg_MainManage::setCloseItem(UINT state)
{
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | state);
}

// Common way to show a page: let the hook step in, set the close item, create the page if its slot
// is empty, then place it. A hook returning true replaces the showing completely. UINT(-1) leaves
// the close item unchanged. The final cast is unchecked, so a slot must always be used with the
// same Page type.
template <class Page, class... Args>
Page* CDlg_MainManage::showChild(Slot slot, UINT closeItem, bool anew, Args&&... args)
{
    if (m_pageHook && m_pageHook(slot)) return nullptr;
    if (closeItem != UINT(-1)) setCloseItem(closeItem);
    // With anew the old page is thrown away, window first and object second. Without it a page
    // made earlier is shown again with the state it had.
    if (anew && m_pages[slot]) {
        if (m_pages[slot]->m_hWnd) m_pages[slot]->DestroyWindow();
        m_pages[slot].reset();
    }
    if (!m_pages[slot]) {
        auto created = std::make_unique<Page>(this, std::forward<Args>(args)...);
        // The page enters its slot only once its window exists. After a failure the slot stays
        // empty and the next showing tries again.
        if (!created->Create(created->templateId(), this)) return nullptr;
        m_pages[slot] = std::move(created);
    }
    PlaceChildDialog(m_hWnd, m_pages[slot]->m_hWnd);
    return static_cast<Page*>(m_pages[slot].get());
}

// The numbers are the ones kept in m_nCurPage, but this method does not set that member. Callers
// do so beforehand, as OpenManualInstall does, because OnClose decides by it.
void CDlg_MainManage::ShowPage(int page)
{
    switch (page) {
    case 0: ShowOnlyUsbPage(); break;
    case 1: ShowInstallForAllPage(); break;
    case 2: ShowAskWifiPage(); break;
    case 3: ShowWificonfigPage(); break;
    case 4: ShowSearchNetPage(); break;
    case 5: ShowNetPrintInfoPage(); break;
    case 6: ShowInstallPage(); break;
    case 7: ShowInstallCompletePage(); break;
    case 8: ShowOneKeyPage(); break;
    default: break;
    }
}

void CDlg_MainManage::ShowAskWifiPage() { showChild<Dlg_AskShowWIFI>(kAskWifi, UINT(-1), false); }

void CDlg_MainManage::ShowWificonfigPage()
{
    // Made anew at every showing: each run of the tool has its own threads and counter.
    showChild<Dlg_Wificonfig>(kWificonfig, MF_GRAYED, true);
}

void CDlg_MainManage::ShowSelectPrinterPage(int mode)
{
    if (m_pageHook && m_pageHook(kSelectPrinter)) return;
    // The mode is the page's before it is shown: its show handler fills the lists by it.
    if (!m_pages[kSelectPrinter]) {
        auto created = std::make_unique<CDlg_SelectPrinter>(this);
        if (!created->Create(created->templateId(), this)) return;
        m_pages[kSelectPrinter] = std::move(created);
    }
    // Set on every call, not only at creation, since a page kept from before may now be wanted in
    // another mode.
    static_cast<CDlg_SelectPrinter*>(m_pages[kSelectPrinter].get())->m_nMode = mode;
    PlaceChildDialog(m_hWnd, m_pages[kSelectPrinter]->m_hWnd);
}

void CDlg_MainManage::ShowWifiInputPage()
{
    if (m_pageHook && m_pageHook(kWifiInput)) return;
    if (!m_pages[kWifiInput]) {
        auto created = std::make_unique<CDlg_WIFI_INPUT>(this);
        if (!created->Create(created->templateId(), this)) return;
        m_pages[kWifiInput] = std::move(created);
    }
    // Runs at every showing, for a page kept from before as well, and before it is placed in the
    // window.
    static_cast<CDlg_WIFI_INPUT*>(m_pages[kWifiInput].get())->Reset();
    PlaceChildDialog(m_hWnd, m_pages[kWifiInput]->m_hWnd);
}

// Does nothing while the page is hidden or not yet made. No update is lost by that, because the
// page fills its lists in its show handler.
void CDlg_MainManage::RefreshSelectPrinterLists()
{
    CDialog* select = page(kSelectPrinter);
    if (select && select->m_hWnd && select->IsWindowVisible()) static_cast<CDlg_SelectPrinter*>(select)->RefreshLists();
}

void CDlg_MainManage::ShowOneKeyPage()
{
    showChild<CDlg_InstallOneKey>(kOneKey, UINT(-1), false);
}

void CDlg_MainManage::ShowAgreementPage()
{
    const std::u16string licence = joinPath(packageFolder(), cfgTextByKey(u"/SERTUP_INFO/LICENCE/source_txt", m_szLanguage));
    const std::u16string privacy = joinPath(packageFolder(), cfgTextByKey(u"/SERTUP_INFO/PRIVACY/source_txt", m_szLanguage));
    // Each path is cut to 259 characters, which with the ending zero fills a MAX_PATH buffer of
    // 260.
    showChild<CDlg_Agreement>(kAgreement, UINT(-1), false, licence.substr(0, 259), privacy.substr(0, 259));
}

CDlg_Agreement* CDlg_MainManage::agreementPage() const { return static_cast<CDlg_Agreement*>(page(kAgreement)); }

void CDlg_MainManage::StopMonitor()
{
    // The flag is cleared before the event is set, so a thread woken by the event already finds it
    // at 0.
    m_bMonitorRunning = 0;
    if (m_hStopEvent) SetEvent(m_hStopEvent);
}

// Starts the setup again in another language and ends this one. It returns 0 and changes nothing
// unless page 0 or 1 is current and a language is given; 1 means this wizard is ending.
int CDlg_MainManage::RelaunchWithLanguage(LPCWSTR language)
{
    if ((m_nCurPage != 0 && m_nCurPage != 1) || !language || !*language) return 0;
    // The program path is quoted because it may contain spaces. For French the line ends in:
    // -install -Languange French. The option must be spelled the way the start-up code reads it.
    const std::u16string line = u"\"" + programPath() + u"\" -install -Languange " + std::u16string(language) + u" ";
    // CreateProcessW may write into its command line, so it gets a modifiable copy rather than a
    // constant string.
    std::u16string buffer = line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        // Closing these handles does not end the new process; it only gives up this program's
        // references to it.
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    EndWizard();
    return 1;
}

void CDlg_MainManage::OnClose()
{
    // Wi-Fi configuration, network search and installation cannot be interrupted by closing. Those
    // pages also grey the system menu's close item, but WM_CLOSE can come by other ways, such as
    // the window's own button.
    if (m_nCurPage == 3 || m_nCurPage == 4 || m_nCurPage == 6) {
        OutputDebugStringA("now cannot exit\n");
        return;
    }
    // After the installation there is nothing left to cancel, so the window closes without asking.
    if (m_nCurPage == 7) {
        EndDialog(IDCANCEL);
        return;
    }
    const std::u16string caption = loadResText(IDS_CAPTION);
    const std::u16string text = loadResText(IDS_EXIT_QUESTION);
    if (ShowMessageBox(MB_OKCANCEL, m_szLanguage, m_hWnd, text.c_str(), caption.c_str()) != IDCANCEL) EndDialog(IDCANCEL);
}

void CDlg_MainManage::OnPaint()
{
    if (!wizard::PaintMinimisedIcon(*this, m_hIcon)) Default();
}

HCURSOR CDlg_MainManage::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

HBRUSH CDlg_MainManage::OnCtlColor(CDC*, CWnd*, UINT)
{
    // Made at the first request and kept, since this handler runs for each control again and
    // again. Windows does not take ownership of the returned brush; the destructor deletes it.
    if (!m_hWhiteBrush) m_hWhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
    return m_hWhiteBrush;
}

void CDlg_MainManage::OnLButtonDown(UINT, CPoint) { SendMessage(WM_SYSCOMMAND, 0xF012, 0); }

BOOL CDlg_MainManage::OnEraseBkgnd(CDC* dc)
{
    wizard::PaintBackground(*this, dc->m_hDC, m_hBackground, m_hWhiteBrush);
    return TRUE;
}

// Goes through WM_CLOSE so that the button obeys the same page rules and question as any other way
// of closing.
void CDlg_MainManage::OnCloseButton() { SendMessage(WM_CLOSE, 0, 0); }

void CDlg_MainManage::ShowOnlyUsbPage() { showChild<COnlyUsbInsatllDlg>(kOnlyUsb, UINT(-1), false); }

void CDlg_MainManage::ShowInstallForAllPage() { showChild<CDlg_InstallForAll>(kInstallForAll, MF_ENABLED, false); }

CDlg_InstallForAll* CDlg_MainManage::installForAllPage() const { return static_cast<CDlg_InstallForAll*>(page(kInstallForAll)); }

// The close item is greyed in step with OnClose, which refuses on page 4. The pages that can
// follow pass MF_ENABLED to make it usable again.
void CDlg_MainManage::ShowSearchNetPage() { showChild<CDlg_SearchNetPrint>(kSearchNet, MF_GRAYED, false); }

void CDlg_MainManage::ShowNetPrintInfoPage() { showChild<CDlg_NetPrintInfo>(kNetPrintInfo, MF_ENABLED, false); }

void CDlg_MainManage::ShowInstallCompletePage() { showChild<CDlg_InstallComplete>(kInstallComplete, MF_ENABLED, false); }

void CDlg_MainManage::ShowWaitPage() { showChild<CDlg_ShowWait>(kShowWait, UINT(-1), false); }

// Gathers the choices made on the earlier pages for the install page, so they must all be final
// before ShowInstallPage first runs. The library handles are only lent: this window still frees
// them.
ps::setup::InstallRequest CDlg_MainManage::BuildInstallRequest() const
{
    ps::setup::InstallRequest request;
    request.m_szLanguage = m_szLanguage;
    request.m_szSuffix = m_szSuffix;
    request.m_szProgramFiles = m_szProgramFiles;
    request.m_szModel = m_szModel;
    request.m_szPort = m_szPort;
    request.m_nInstallMethod = m_nInstallMethod;
    request.m_bUsbInstall = m_bUsbInstall;
    request.m_bInstallWithoutPrinter = m_bInstallWithoutPrinter;
    request.m_modelTypes = m_modelTypes;
    request.m_netInstallTargets = m_netInstallTargets;
    request.m_usbInstallPrinters = m_usbInstallPrinters;
    request.m_wifiConfigPrinters = m_wifiConfigPrinters;
    request.m_hLangRes = m_hLangRes;
    request.m_hBitmapRes = m_hBitmapRes;
    request.m_bUseBitmapRes = m_bUseBitmapRes;
    return request;
}

void CDlg_MainManage::ShowInstallPage()
{
    if (m_pageHook && m_pageHook(kInstall)) return;
    setCloseItem(MF_GRAYED);
    // The request is built only when the page is created. Later showings reuse the page, and
    // choices changed in between do not reach it.
    if (!m_pages[kInstall]) {
        for (const auto& target : m_netInstallTargets)
            ps::debug::write("install target: " + ps::to_utf8(target.queueName) + "|" + ps::to_utf8(target.address) + "|" +
                             ps::to_utf8(target.portName) + "|" + ps::to_utf8(target.modelKey) + "\n");
        // The page calls this back when it is done. Page 7 is set before the completion page is
        // shown, so that OnClose no longer refuses. Capturing this is sound because the window
        // owns the page.
        auto created = std::make_unique<ps::setup::CDlg_Install>(BuildInstallRequest(), m_hWnd, [this] {
            m_nCurPage = 7;
            ShowInstallCompletePage();
        });
        if (!created->CreatePage()) return;
        m_pages[kInstall] = std::move(created);
    }
    PlaceChildDialog(m_hWnd, m_pages[kInstall]->m_hWnd);
}

void CDlg_MainManage::OpenManualInstall()
{
    std::vector<ps::setup::UsbPrinterInfo> found;
    SearchUSBPrint(found, false);
    // The USB-only page is chosen only if exactly one printer is connected and its model has type
    // "1" in the package. No printer, several printers or another type lead to the page with all
    // methods.
    bool typeOne = false;
    if (found.size() == 1)
        for (const auto& model : m_modelTypes)
            if (model.model == found.front().model && model.type == u"1") typeOne = true;
    if (typeOne) {
        m_nCurPage = 0;
        ShowPage(0);
        copyText(m_szModel, found.front().model);
    } else {
        m_nCurPage = 1;
        ShowInstallForAllPage();
        if (found.empty()) return;
        // A model is preselected only if all printers found share it. With two printers of
        // different models the user has to choose, while the port copied below is still that of
        // the first one found.
        const bool sameModel = std::all_of(found.begin(), found.end(), [&](const auto& p) { return p.model == found.front().model; });
        if (sameModel) selectMoreMethodsModel(found.front().model);
    }
    copyText(m_szPort, found.front().port);
}

BOOL CDlg_MainManage::OnDeviceChange(UINT eventType, DWORD_PTR)
{
    char line[32];
    std::snprintf(line, sizeof line, "nEventType %x\n", eventType);
    OutputDebugStringA(line);
    if (eventType != 7) return TRUE;  // DBT_DEVNODES_CHANGED
    CDialog* more = page(kInstallForAll);
    // On the page with all methods the USB search runs at once. A found printer selects its model
    // and port; when none is left, the model list is enabled again so that the user can choose by
    // hand.
    if (m_nCurPage == 1 && more && more->IsWindowVisible()) {
        std::vector<ps::setup::UsbPrinterInfo> found;
        SearchUSBPrint(found, false);
        if (!found.empty()) {
            selectMoreMethodsModel(found.front().model);
            copyText(m_szPort, found.front().port);
        } else {
            enableMoreMethodsModels();
        }
        return TRUE;
    }
    CDialog* oneKey = page(kOneKey);
    CDialog* select = page(kSelectPrinter);
    if ((oneKey && oneKey->IsWindowVisible()) || (select && select->IsWindowVisible())) {
        OutputDebugStringA("CDlg_InstallOneKey USB Device Change.\n");
        // Plugging in one device can raise several of these notices. The flag lets the first start
        // a search and holds back the others for as long as it is set.
        if (!m_bUsbRechecked) {
            m_bUsbRechecked = 1;
            Sleep(100);
            // The one-key page may not exist here, since a visible printer selection page is
            // enough to enter this branch.
            if (auto* page = static_cast<CDlg_InstallOneKey*>(oneKey)) page->CreateSearchUSBThread();
        }
    }
    return TRUE;
}

void CDlg_MainManage::selectMoreMethodsModel(const std::u16string& model)
{
    if (CDlg_InstallForAll* more = installForAllPage()) more->SelectModel(model.c_str());
}

void CDlg_MainManage::enableMoreMethodsModels()
{
    if (CDlg_InstallForAll* more = installForAllPage()) more->models().EnableWindow(TRUE);
}
