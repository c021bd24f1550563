// setupctl install: the install engine on its own thread with a message sink that prints each code, or
// hosted by the installation page;
// setupctl state: the sandbox state an installation leaves, sorted and stable for comparison.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "afx/app.h"
#include "base/handle.h"
#include "base/text.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "module/library.h"
#include "registry/registry.h"
#include "routines.h"
#include "setup/common.h"
#include "setup/install_engine.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "uicontrols/heading_text.h"
#include "ui/geometry.h"
#include "ui/message_loop.h"
#include "ui/window.h"

namespace setupctl {

namespace {

// Carries out an installation from command-line options and lists the state it leaves. install()
// fills an InstallRequest, repeats the package's start-up steps, then hands the request either to
// runOnPage(), whose message loop prints the codes, or to two threads that report through a
// callback; both ways end in printCode(), so their lines look alike. state() prints chosen
// registry branches and then the files on drive C, rewriting lines that would differ between users
// or be hard to read.
std::vector<std::string> splitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ',')) fields.push_back(field);
    // getline yields nothing after a final comma, so the empty last field is added here: "A,B,"
    // gives three fields. Callers check the exact count, and an option with an empty last part
    // still passes.
    if (!text.empty() && text.back() == ',') fields.emplace_back();
    return fields;
}

int installUsage()
{
    std::fprintf(stderr,
                 "usage: setupctl [--program WINPATH] install --method 1|2|4 --model KEY [--port USBnnn] [--usb MODEL,PORT]...\n"
                 "         [--target QUEUE,ADDRESS,PORT,KEY]... [--without-printer] [--language NAME] [--suffix TEXT] [--page]\n");
    // 2 marks wrong usage, apart from the 1 returned when the page or its threads cannot be made.
    return 2;
}

// A wide text value shown as text, and a user's profile folder without the user's name.
std::string readable(const std::string& line)
{
    std::string out = line;
    // Registry exports write these strings as UTF-16 bytes, low byte first.
    // hex(1):41,00,42,00,00,00 becomes the units 0x41, 0x42 and 0; the closing zero is dropped and
    // the line ends in sz:"AB". Type 2, the expandable string, gets its own label.
    for (const char* kind : {"hex(1):", "hex(2):"}) {
        size_t at = line.find(kind);
        if (at == std::string::npos) continue;
        std::u16string text;
        std::istringstream bytes(line.substr(at + 7));
        std::string byte;
        std::vector<unsigned> values;
        while (std::getline(bytes, byte, ',')) values.push_back(static_cast<unsigned>(std::stoul(byte, nullptr, 16)));
        for (size_t i = 0; i + 1 < values.size(); i += 2) text.push_back(static_cast<char16_t>(values[i] | (values[i + 1] << 8)));
        while (!text.empty() && text.back() == 0) text.pop_back();
        out = line.substr(0, at) + (kind[4] == '1' ? "sz:\"" : "expand_sz:\"") + ps::to_utf8(text) + "\"";
    }
    // Searched in the decoded text, because a path still written as hex bytes would not be found.
    if (size_t users = out.find("\\Users\\"); users != std::string::npos) {
        size_t end = out.find('\\', users + 7);
        if (end != std::string::npos) out = out.substr(0, users + 7) + "<user>" + out.substr(end);
    }
    return out;
}

// A file below a user's profile folder without the user's name.
std::string withoutUserName(const std::string& file)
{
    const std::string users = "C:/Users/";
    if (file.rfind(users, 0) != 0) return file;
    // The name ends at the next slash: "C:/Users/ann/a.txt" becomes "C:/Users/<user>/a.txt". A
    // file directly in C:/Users has no such slash and is left as it is.
    size_t end = file.find('/', users.size());
    return end == std::string::npos ? file : users + "<user>" + file.substr(end);
}

void printCode(WPARAM code, LPARAM value)
{
    // Only code 1 is printed with its value; for other codes the value is left out of the line.
    if (code == 1) std::printf("%u %lu %ld\n", ps::setup::WM_INSTALL_NOTIFY, static_cast<unsigned long>(code), static_cast<long>(value));
    else std::printf("%u %lu\n", ps::setup::WM_INSTALL_NOTIFY, static_cast<unsigned long>(code));
    // Output to a pipe is buffered, so without the flush a reader would not see the codes while
    // the installation is still running.
    std::fflush(stdout);
}

// The engine hosted by the installation page on a window of its own, as the main window hosts it: each
// code is printed as the page's queue takes it, and the run ends when the page hands over to the finish.
int runOnPage(ps::setup::InstallRequest request)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = u"setupctl";
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&cls);
    HWND host = CreateWindowExW(0, u"setupctl", GetHeadingText(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    bool finished = false;
    // The page sets `finished` through a reference, so the variable is declared before the page
    // and outlives it.
    ps::setup::CDlg_Install page(std::move(request), host, [&finished] { finished = true; });
    if (!host || !page.CreatePage()) {
        std::fprintf(stderr, "setupctl: install: the page cannot be made (error %u)\n", GetLastError());
        return 1;
    }
    RECT r{};
    // The host starts as 1 by 1, since the page's size is known only once it is created; now the
    // host takes that size.
    GetWindowRect(page.m_hWnd, &r);
    SetWindowPos(host, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(page.m_hWnd, SW_SHOW);
    ShowWindow(host, SW_SHOW);
    MSG msg;
    // `finished` is tested before GetMessageW, which would otherwise block after the page has
    // handed over. A quit message (0) or an error (-1) ends the loop too.
    while (!finished && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Printed before the message is translated or dispatched, because PreTranslateMessage may
        // consume it and skip the rest of the loop.
        if (msg.message == ps::setup::WM_INSTALL_NOTIFY && msg.hwnd == page.m_hWnd) printCode(msg.wParam, msg.lParam);
        if (page.PreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyWindow(host);
    return 0;
}

}  // namespace

int install(const Args& args, const std::string& program)
{
    ps::setup::InstallRequest request;
    request.m_szSuffix = u"enus";
    std::string language = "English";
    bool onPage = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves on to the option's value, or gives null at the end of the list. The && in each
        // branch calls it only when the name matches; a missing value falls through to the usage
        // text.
        auto next = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        const std::string* value = nullptr;
        if (a == "--without-printer") {
            request.m_bInstallWithoutPrinter = 1;
        } else if (a == "--page") {
            onPage = true;
        } else if (a == "--method" && (value = next())) {
            request.m_nInstallMethod = std::atoi(value->c_str());
        } else if (a == "--model" && (value = next())) {
            request.m_szModel = ps::to_utf16(*value);
        } else if (a == "--port" && (value = next())) {
            request.m_szPort = ps::to_utf16(*value);
        } else if (a == "--language" && (value = next())) {
            language = *value;
        } else if (a == "--suffix" && (value = next())) {
            request.m_szSuffix = ps::to_utf16(*value);
        } else if (a == "--usb" && (value = next())) {
            auto f = splitFields(*value);
            if (f.size() != 2) return installUsage();
            // --usb and --target may be repeated; each use adds an entry to its list.
            request.m_usbInstallPrinters.push_back({ps::to_utf16(f[0]), ps::to_utf16(f[1]), {}, {}, {}});
            request.m_bUsbInstall = 1;
        } else if (a == "--target" && (value = next())) {
            auto f = splitFields(*value);
            if (f.size() != 4) return installUsage();
            request.m_netInstallTargets.push_back({ps::to_utf16(f[0]), ps::to_utf16(f[1]), ps::to_utf16(f[2]), ps::to_utf16(f[3])});
        } else {
            return installUsage();
        }
    }
    // atoi gives 0 for text that is not a number, so such a method is refused here as well.
    if (request.m_nInstallMethod != 1 && request.m_nInstallMethod != 2 && request.m_nInstallMethod != 4) return installUsage();
    if (request.m_szModel.empty()) return installUsage();

    // As the package's start-up starts setup: the package folder current (the package's folder
    // copies name folders relative to it), the configuration loaded.
    ps::setup::setProgramPath(ps::to_utf16(program));
    ps::setup::InitModuleDir();
    SetCurrentDirectoryW(ps::setup::packageFolder().c_str());
    ps::setup::LoadSetupCFG();
    ::ReadHeadingText();
    ps::setup::ReadMultiFuncType();
    request.m_szLanguage = ps::to_utf16(language);
    request.m_hLangRes = LoadLibraryW(ps::setup::GetSetupDllPath(request.m_szLanguage).c_str());
    // A language library that does not load is no error: the resource handle stays as it was and
    // the run goes on.
    if (request.m_hLangRes) AfxSetResourceHandle(request.m_hLangRes);
    request.m_szProgramFiles = ps::setup::specialFolder(CSIDL_PROGRAM_FILES);
    request.m_modelTypes = ps::setup::packageModelTypes();

    if (onPage) return runOnPage(std::move(request));
    // The callback may run on a thread other than this one; the lock keeps a printed line whole.
    // The mutex is declared before the page, so it outlives it.
    std::mutex printing;
    ps::setup::CDlg_Install page(std::move(request), [&](WPARAM code, LPARAM value) {
        std::lock_guard guard(printing);
        printCode(code, value);
    });
    // The page's two threads: the hardware-wizard closer and the engine; both are joined at the end.
    HANDLE closer = CreateThread(nullptr, 0, &ps::setup::CDlg_Install::CloseHardwareWizardThread, &page, 0, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, &ps::setup::CDlg_Install::InstallThread, &page, 0, nullptr);
    if (!thread || !closer) {
        std::fprintf(stderr, "setupctl: install: the page's threads do not start\n");
        return 1;
    }
    // Both threads work on `page`, which lives on this function's stack, so it may not return
    // before both have ended.
    WaitForSingleObject(thread, INFINITE);
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(thread);
    CloseHandle(closer);
    // 0 says that both threads ran to their end, not how the installation went; the printed codes
    // report on that.
    return 0;
}

int state()
{
    struct Root {
        HKEY key;
        const char16_t* path;
    };
    const Root roots[] = {
        {HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print"},
        {HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows"},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE"},
    };
    std::vector<std::string> lines;
    for (const auto& root : roots) {
        std::istringstream in(ps::registry::exportKey(root.key, root.path));
        std::string line;
        bool driverData = false;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            if (line.front() == '[') {
                // Set anew at every key header, so skipping ends with the next key. The header and
                // one fixed line remain, which still shows that the key exists.
                driverData = line.ends_with("\\PrinterDriverData]");
                lines.push_back(line);
                if (driverData) lines.push_back("<the driver's settings records>");
                continue;
            }
            if (driverData) continue;  // per-user records named after the user
            // The name stays and the data becomes fixed text, so a differing value does not
            // disturb a comparison.
            if (line.rfind("\"IP TIME\"=", 0) == 0) line = "\"IP TIME\"=<masked>";
            lines.push_back(readable(line));
        }
    }
    // The export lists keys in order with their values below them; that order is stable.
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
    // The files below the root.
    auto root = ps::fs::toHostPath(u"C:\\");
    std::vector<std::string> files;
    std::error_code ec;
    if (root)
        for (auto it = std::filesystem::recursive_directory_iterator(*root, ec); !ec && it != std::filesystem::end(it); it.increment(ec))
            if (it->is_regular_file()) files.push_back(withoutUserName("C:/" + std::filesystem::relative(it->path(), *root).generic_string()));
    // Directory iteration has no defined order, so the list is sorted, after user names were
    // replaced. An error during the walk ends it without throwing, and the files found so far are
    // still printed.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) std::printf("file %s\n", f.c_str());
    return 0;
}

}  // namespace setupctl
