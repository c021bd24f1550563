/*
 * Presents the result of the installation and offers a test page and the OCR software.
 * GetPrintNameArr collects the queue names in m_printNames; OnInitDialog builds the congratulation
 * line from them and decides which controls remain visible, and OnTestPage later prints to the
 * same names. The OCR offer has to pass two checks, one against the configured device records and
 * one against package and language. The Finish and OCR buttons both end in finishAction, which
 * closes the wizard.
 */
#include "wizard/finish_page.h"

#include <algorithm>
#include <optional>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/handle.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "gdi/gdi.h"
#include "module/resources.h"
#include "process/shell.h"
#include "setup/common.h"
#include "setup/install_engine.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "setup/tcpip_ports.h"
#include "ui/images.h"
#include "uicontrols/dialog_text.h"
#include "wizard/main_manage.h"
#include "wizard/method_pages.h"
#include "wizard/strings.h"

using namespace ps::setup;

namespace {

constexpr UINT IDD_INSTALL_COMPLETE = 134;
constexpr int IDC_TITLE = 1043;
constexpr int IDC_NAMES = 1110;
constexpr int IDC_HINT = 1111;
constexpr int IDC_TEST_HINT = 1112;
constexpr int IDC_PICTURE = 1113;
constexpr int IDC_TEST_PAGE = 1107;
constexpr int IDC_OCR = 1115;
constexpr int IDC_OCR_HINT = 1117;
constexpr int IDC_FINISH = 1093;
// Least size in bytes at which OnOcr accepts a local package; a smaller file is treated like a
// missing one.
constexpr ULONGLONG kOcrPackageSize = 847'000'000;

// Queue names holding one of these are the maker's own models: they keep their names.
constexpr std::u16string_view kModelNumbers[] = {u"KRM7300", u"KRM7310", u"KQP3310", u"KQP3320"};

// Compared whole and case-sensitively with the wizard's language name, so an entry has to be
// spelled exactly like that name.
constexpr std::u16string_view kOcrLanguages[] = {
    u"Simplified_Chinese", u"Traditional_Chinese", u"English", u"Arabic", u"Bulgarian", u"French", u"German", u"Hebrew",
    u"Italian", u"Japanese", u"Korean", u"Spanish", u"Polish", u"Portuguese", u"Norwegian", u"Swedish",
    u"Romanian", u"Russian", u"Turkish", u"Czech", u"Hungarian", u"Greek", u"Thai", u"Vietnamese",
};

// Removes leading blanks, tabs and line breaks only: "  KRM7300 " becomes "KRM7300 ", with its
// last blank kept. Text made up of nothing else becomes empty, which callers use to skip a queue.
std::u16string trimLeft(std::u16string text)
{
    const size_t first = text.find_first_not_of(u" \t\r\n");
    return first == std::u16string::npos ? std::u16string() : text.substr(first);
}

// The search goes on behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. The pattern must not be empty, since an empty one is found at every
// position and the loop would not end.
void replaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Gives no value when the file cannot be opened or measured, which keeps that case apart from a
// file of 0 bytes.
std::optional<ULONGLONG> fileSize(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    LARGE_INTEGER size{};
    const BOOL ok = GetFileSizeEx(file, &size);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return static_cast<ULONGLONG>(size.QuadPart);
}

}  // namespace

// Each record pairs a device id with "0" (hide) or "1" (offer), and an id counts when it occurs
// anywhere in the device list, whatever its case. A "1" wins over a "0" in any order: with KRM7300
// = 0 and KQP3310 = 1, the list "KRM7300 | KQP3310" gives true, but "KRM7300" alone gives false.
// Without records, or without a match, OCR is offered.
bool OcrOfferedForDevices(const std::vector<std::pair<std::u16string, std::u16string>>& records, std::u16string_view devices)
{
    if (records.empty()) return true;
    const std::u16string upperDevices = ps::upperCase(devices);
    bool hidden = false;
    for (const auto& [id, text] : records) {
        if (upperDevices.find(ps::upperCase(id)) == std::u16string::npos) continue;
        if (text == u"0") hidden = true;
        else if (text == u"1") return true;
    }
    return !hidden;
}

CDlg_InstallComplete::CDlg_InstallComplete(CDlg_MainManage* main) : CSetupPage(IDD_INSTALL_COMPLETE, main) {}

CDlg_InstallComplete::~CDlg_InstallComplete()
{
    // The picture control only displays the bitmap set by STM_SETIMAGE; the page stays its owner
    // and has to delete it.
    if (m_hPicture) DeleteObject(m_hPicture);
}

const afx::MessageMap* CDlg_InstallComplete::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&CDlg_InstallComplete::OnFinish>(IDC_FINISH),
        afx::OnCommand<&CDlg_InstallComplete::OnTestPage>(IDC_TEST_PAGE),
        afx::OnCommand<&CDlg_InstallComplete::OnOcr>(IDC_OCR),
        afx::On<afx::WM_CTLCOLOR, &CDlg_InstallComplete::OnCtlColor>(),
    };
    static constexpr afx::MessageMap map{&CSetupPage::GetThisMessageMap, entries};
    return &map;
}

void CDlg_InstallComplete::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_TITLE, m_title);
    DDX_Control(dx, IDC_NAMES, m_names);
    DDX_Control(dx, IDC_HINT, m_hint);
    DDX_Control(dx, IDC_TEST_HINT, m_testHint);
}

BOOL CDlg_InstallComplete::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    CDlg_MainManage& main = *m_pMain;
    const bool bitmaps = main.m_bUseBitmapRes && main.m_hBitmapRes;
    // The picture is looked up through the current resource handle, so the bitmap library has to
    // be active for the load. The handle goes back to the language library before the texts are
    // set.
    if (bitmaps) AfxSetResourceHandle(main.m_hBitmapRes);
    m_hPicture = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(main.m_bWifiToolUsed ? 12034 : 12033));
    ::SendDlgItemMessageW(m_hWnd, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hPicture));
    if (bitmaps && main.m_hLangRes) AfxSetResourceHandle(main.m_hLangRes);
    const DLGITEMTEXT texts[] = {
        {::GetDlgItem(m_hWnd, IDC_TITLE), 215}, {::GetDlgItem(m_hWnd, IDC_FINISH), 220}, {::GetDlgItem(m_hWnd, IDC_TEST_PAGE), 343},
        {::GetDlgItem(m_hWnd, IDC_TEST_HINT), 353}, {::GetDlgItem(m_hWnd, IDC_OCR), 390}, {::GetDlgItem(m_hWnd, IDC_OCR_HINT), 389},
    };
    SetDlgItemTexts(texts, static_cast<int>(std::size(texts)));
    // Has to run before the names are joined below, because it fills m_printNames.
    GetPrintNameArr();
    whiteBrush();

    std::u16string names, devices;
    if (main.m_bInstallWithoutPrinter) {
        names = headingText();
        if (CDlg_InstallForAll* more = main.installForAllPage()) {
            // GetCurSel gives a negative index when nothing is selected. The device list then
            // stays empty, and the OCR check has no model to match.
            const int index = more->models().GetCurSel();
            if (index < 0) {
                ps::debug::write("GetIndexComboxPrtName func, current does not select driver\n");
            } else {
                CString text;
                more->models().GetLBText(index, text);
                devices = text.str();
            }
        }
    } else {
        // Entries are joined with a bar between them and none at the ends: queues A and B give "A
        // | B".
        for (const auto& name : m_printNames) names += (names.empty() ? u"" : u" | ") + name;
        // Both the USB and the network list feed the device string, whichever method was used,
        // because the OCR check goes by model and not by queue name.
        for (const auto& printer : main.m_usbInstallPrinters) devices += (devices.empty() ? u"" : u" | ") + printer.model;
        for (const auto& target : main.m_netInstallTargets) devices += (devices.empty() ? u"" : u" | ") + target.modelKey;
    }
    // The string as the library holds it: its "%Text%" names the installed queues here.
    WCHAR raw[kResTextSize] = {};
    // If the active resource library has no string 351, the program's own module is tried. When
    // both fail, the buffer keeps its zeros and the line is empty.
    if (!LoadStringW(AfxGetResourceHandle(), 351, raw, kResTextSize)) LoadStringW(AfxGetInstanceHandle(), 351, raw, kResTextSize);
    std::u16string congratulation = raw;
    replaceAll(congratulation, u"%Text%", names);
    SetDlgItemText(IDC_NAMES, congratulation.c_str());

    std::vector<CfgRecord> records;
    CfgGetList(u"/SERTUP_INFO/SupportOCR/SupportOCR", u"ID", records);
    std::vector<std::pair<std::u16string, std::u16string>> ocrRecords;
    for (const auto& r : records) ocrRecords.emplace_back(std::u16string(ps::wview(r.attribute)), std::u16string(ps::wview(r.text)));
    // First of two checks that can take the OCR controls away. The later check on package and
    // language can hide them too, but neither shows them again, so both have to pass.
    if (!OcrOfferedForDevices(ocrRecords, devices)) {
        hideOcr();
        moveTestPageButton();
    }

    auto show = [this](int id, bool shown) { ::ShowWindow(::GetDlgItem(m_hWnd, id), shown ? SW_SHOW : SW_HIDE); };
    // An empty name string means there is nothing to report or print to, so the else branch
    // removes the hint and the test page controls.
    if (!names.empty()) {
        show(IDC_HINT, true);
        // Without a printer there is no queue to test, so the test page controls go and the hint
        // gets text 362. Otherwise the hint stays only when m_bWifiToolUsed is set, with text 352.
        if (main.m_bInstallWithoutPrinter) {
            show(IDC_TEST_HINT, false);
            show(IDC_TEST_PAGE, false);
            SetDlgItemText(IDC_HINT, loadResText(362).c_str());
        } else {
            show(IDC_TEST_HINT, true);
            show(IDC_TEST_PAGE, true);
            if (main.m_bWifiToolUsed) SetDlgItemText(IDC_HINT, loadResText(352).c_str());
            else show(IDC_HINT, false);
        }
        if (!packageOffersOcr()) {
            hideOcr();
            moveTestPageButton();
        }
        m_strOcrPackage = cfgText(u"/SERTUP_INFO/OCRpkg/pkgname").substr(0, 1023);
        // With a package name configured, the OCR hint is hidden and the test page hint moves down
        // by 15 pixels. MoveWindow wants coordinates relative to the page, hence the mapping from
        // screen coordinates first.
        if (!m_strOcrPackage.empty()) {
            show(IDC_OCR_HINT, false);
            RECT r{};
            ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_TEST_HINT), &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
            ::MoveWindow(::GetDlgItem(m_hWnd, IDC_TEST_HINT), r.left, r.top + 15, r.right - r.left, r.bottom - r.top, TRUE);
        }
    } else {
        show(IDC_HINT, false);
        show(IDC_TEST_HINT, false);
        show(IDC_TEST_PAGE, false);
        if (!packageOffersOcr()) hideOcr();
        ps::debug::write("strPrintName == NULL\n");
    }
    return TRUE;
}

// Three conditions must hold together: a package kind other than "0", a runtime installer folder,
// and a listed language. The log line reports the language alone, so it can say OCR is supported
// while the result is false.
bool CDlg_InstallComplete::packageOffersOcr()
{
    const std::u16string language = m_pMain->m_szLanguage;
    const bool listed = std::find(std::begin(kOcrLanguages), std::end(kOcrLanguages), language) != std::end(kOcrLanguages);
    ps::debug::write(ps::to_utf8(language) + (listed ? " is support OCR...\n" : " is not support OCR...\n"));
    return packageKind() != u"0" && !runtimeInstallerFolder().empty() && listed;
}

void CDlg_InstallComplete::hideOcr()
{
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_OCR), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_OCR_HINT), SW_HIDE);
}

// Puts the button 10 pixels to the left of Finish, keeping its own size and height on the page.
// The target depends on Finish alone, so a second call from OnInitDialog changes nothing.
void CDlg_InstallComplete::moveTestPageButton()
{
    RECT button{}, finish{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_TEST_PAGE), &button);
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_FINISH), &finish);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&button), 2);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&finish), 2);
    // With Finish at x = 500 and a width of 90, the button goes to 500 - 10 - 90 = 400 and ends at
    // 490.
    const int width = button.right - button.left;
    ::MoveWindow(::GetDlgItem(m_hWnd, IDC_TEST_PAGE), finish.left - 10 - width, button.top, width, button.bottom - button.top, TRUE);
}

void CDlg_InstallComplete::GetPrintNameArr()
{
    CDlg_MainManage& main = *m_pMain;
    m_printNames.clear();
    ps::debug::write("GetPrintNameArr()\n");
    // Method 1 looks up each USB queue by model and port, and may rename it. The other methods
    // take the queue names stored with the network targets as they are, apart from leading blanks.
    if (main.m_nInstallMethod == 1) {
        for (const auto& printer : main.m_usbInstallPrinters) {
            std::u16string queue = GetPrinterNameByModelPort(printer.model, printer.port);
            ps::debug::write("--------------------------------\n" + ps::to_utf8(printer.model) + "\n" + ps::to_utf8(printer.port) + "\n" +
                             ps::to_utf8(queue) + "\n");
            queue = trimLeft(queue);
            // A printer whose queue was not found, or whose name is exactly that of the Microsoft
            // class driver, is neither renamed nor listed.
            if (queue.empty() || queue == u"Microsoft IPP Class Driver") continue;
            const bool makerModel = std::any_of(std::begin(kModelNumbers), std::end(kModelNumbers),
                                                [&](std::u16string_view number) { return queue.find(number) != std::u16string::npos; });
            if (makerModel) {
                m_printNames.push_back(queue);
                SetPrinterOfflineReset(queue);
                break;
            }
            // Renaming comes first because the queue is addressed by its model name from here on,
            // both in the list and in the offline reset.
            ModifyPrinterName(queue, printer.model);
            m_printNames.push_back(printer.model);
            ps::debug::write("error name " + ps::to_utf8(printer.model) + "\n");
            SetPrinterOfflineReset(printer.model);
        }
    } else {
        for (const auto& target : main.m_netInstallTargets) {
            const std::u16string queue = trimLeft(target.queueName);
            if (!queue.empty()) m_printNames.push_back(queue);
        }
    }
    for (size_t i = 0; i < m_printNames.size(); ++i)
        ps::debug::write(std::to_string(i) + ": " + ps::to_utf8(m_printNames[i]) + "\r\n");
}

// Shared end of the Finish and OCR buttons. The version is written while the wizard is still
// running.
void CDlg_InstallComplete::finishAction()
{
    WriteUpdateToolVersion(m_pMain->m_szModel);
    m_pMain->EndWizard();
}

void CDlg_InstallComplete::OnFinish() { finishAction(); }

void CDlg_InstallComplete::OnTestPage()
{
    // Besides having nothing to print, an empty list would make the back() call at the end
    // undefined.
    if (m_printNames.empty()) return;
    for (const auto& name : m_printNames) {
        if (name.find(u'"') != std::u16string::npos) {
            // A quote in the name would end the name argument early and pass the rest as options.
            ps::debug::write("no test page for a queue name with a quote: " + ps::to_utf8(name) + "\n");
            continue;
        }
        // For a queue KRM7300 this gives: printui.dll PrintUIEntry /n "KRM7300" /k, where /k
        // prints the test page. The quotes keep a name with blanks together as one argument.
        const std::u16string arguments = u"printui.dll PrintUIEntry /n \"" + name + u"\" /k";
        ps::debug::write(ps::to_utf8(arguments) + "\n");
        // The result tells whether rundll32 was started, not whether a page came out of the
        // printer.
        const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"rundll32", arguments.c_str(), nullptr, SW_SHOWNORMAL));
        ps::debug::write(result > 31 ? "Send test page success!\n" : "Send test page fail! nRet < 32\n");
    }
    const std::u16string text = loadResText(345);
    // Shown once after the loop, with the last queue name as its caption, however many queues
    // there were.
    ShowMessageBox(MB_OK, m_pMain->m_szLanguage, m_hWnd, text.c_str(), m_printNames.back().c_str());
}

// Prefers a package that lies beside the program and falls back to the download tool if the
// package is not configured, missing or too small. Each path ends the wizard.
void CDlg_InstallComplete::OnOcr()
{
    if (!m_strOcrPackage.empty()) {
        ps::debug::write(ps::to_utf8(m_strOcrPackage) + "\n");
        const std::u16string program = programPath();
        // Cuts the program path before its last backslash, so the configured name has to bring its
        // own: C:\Setup\a.exe and \OCR\p.exe give C:\Setup\OCR\p.exe.
        const std::u16string path = program.substr(0, program.rfind(u'\\')) + m_strOcrPackage;
        ps::debug::write(ps::to_utf8(path) + "\n");
        if (const auto size = fileSize(path)) {
            // A file of exactly 847,000,000 bytes is started; one byte less is logged and leads on
            // to the download tool.
            if (*size >= kOcrPackageSize) {
                ShellExecuteW(nullptr, u"open", path.c_str(), nullptr, nullptr, SW_SHOW);
                finishAction();
                return;
            }
            ps::debug::write("OCR File size exception!\n");
        } else {
            ps::debug::write("Install OCR File does not exist\n");
        }
    }
    ps::debug::write("======= RUN Curl_DownLoadOCR.exe =======\n");
    const std::u16string tool = runtimeInstallerFolder() + u"\\Curl_DownLoadOCR.exe";
    ps::debug::write(ps::to_utf8(tool) + "\n");
    // A missing tool is only logged; the wizard finishes in either case.
    if (GetFileAttributesW(tool.c_str()) != INVALID_FILE_ATTRIBUTES) ShellExecuteW(nullptr, u"open", tool.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    else ps::debug::write("DownLoad OCR File does not exist!\n");
    finishAction();
}

HBRUSH CDlg_InstallComplete::OnCtlColor(CDC* dc, CWnd* control, UINT)
{
    const int id = control ? control->GetDlgCtrlID() : 0;
    // The two hints are drawn in red, the rest in black. A call without a control gets id 0 and
    // therefore black.
    dc->SetTextColor(id == IDC_HINT || id == IDC_OCR_HINT ? RGB(200, 0, 0) : RGB(0, 0, 0));
    return whiteBrush();
}
