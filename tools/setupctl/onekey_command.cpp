// setupctl onekey: the installer main window and its one-key page, headless, with the page's searches
// running; after the given number of search passes it prints the found-printer lists and the three
// buttons, stops the searches and joins their threads.
#include <cstdio>
#include <string>

#include "afx/app.h"
#include "base/text.h"
#include "routines.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "smcommon/bitmap_dialog.h"
#include "fs/folders.h"
#include "sync/wait.h"
#include "ui/message_loop.h"
#include "ui/window.h"
#include "wizard/main_manage.h"
#include "wizard/list_lock.h"
#include "wizard/one_key_page.h"
#include "wizard/setup_app.h"

namespace setupctl {

namespace {

int onekeyUsage()
{
    std::fprintf(stderr, "usage: setupctl [--program WINPATH] onekey [--passes N] [--language NAME] [--step]\n");
    return 2;
}

// A text on one line: CR and LF written as \r and \n.
std::string oneLine(std::u16string_view text)
{
    std::string out;
    for (char c : ps::to_utf8(text)) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

void printNet(const char* name, const std::vector<ps::setup::NetPrinterInfo>& list)
{
    for (const auto& r : list)
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%u\n", name, oneLine(r.model).c_str(), oneLine(r.address).c_str(), oneLine(r.printerName).c_str(),
                    oneLine(r.mac).c_str(), oneLine(r.modelKey).c_str(), static_cast<unsigned>(r.seen));
}

void printUsb(const char* name, const std::vector<ps::setup::UsbPrinterInfo>& list)
{
    for (const auto& r : list)
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", name, oneLine(r.model).c_str(), oneLine(r.port).c_str(), oneLine(r.ipv4).c_str(),
                    oneLine(r.ipv6).c_str(), oneLine(r.hostName).c_str());
}

void printState(CDlg_MainManage& main, CDlg_InstallOneKey& page)
{
    {
        wizard::ListLock lock(page.m_hListMutex, "setupctl onekey");
        printUsb("m_usbPrinters", main.m_usbPrinters);
        printNet("m_NetIPInfo", main.m_NetIPInfo);
        printNet("m_WifiIPInfo", main.m_WifiIPInfo);
        printUsb("usbPrintWifi_Vec", main.usbPrintWifi_Vec);
    }
    const char* names[] = {"usb", "wired", "wifi"};
    for (int i = 0; i < 3; ++i)
        std::printf("button %s\t%d\t%s\n", names[i], static_cast<int>(page.buttonState(1070 + i)), oneLine(page.buttonTip(1070 + i)).c_str());
    std::fflush(stdout);
}

}  // namespace

int onekey(const Args& args, const std::string& program)
{
    int passes = 1;
    bool step = false;
    std::string language = "English";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--passes" && i + 1 < args.size()) {
            passes = std::atoi(args[++i].c_str());
            if (passes < 1) return onekeyUsage();
        } else if (args[i] == "--language" && i + 1 < args.size()) {
            language = args[++i];
        } else if (args[i] == "--step") {
            step = true;
        } else {
            return onekeyUsage();
        }
    }
    // As the package's start-up starts setup: from the package folder.
    ps::setup::setProgramPath(ps::to_utf16(program));
    ps::setup::InitModuleDir();
    SetCurrentDirectoryW(ps::setup::packageFolder().c_str());

    RegisterDialogClassAs(wizard::kMainWindowClass);
    CDlg_MainManage main(ps::to_utf16(language));
    if (!main.Create(IDD_MAIN_MANAGE, nullptr) || !main.m_hWnd) {
        std::fprintf(stderr, "setupctl: onekey: the main window cannot be made (error %u)\n", GetLastError());
        return 1;
    }
    if (CDialog* agreement = main.page(CDlg_MainManage::kAgreement)) agreement->ShowWindow(SW_HIDE);
    main.m_nCurPage = 8;
    main.ShowPage(8);
    auto* page = static_cast<CDlg_InstallOneKey*>(main.page(CDlg_MainManage::kOneKey));
    if (!page || !page->m_hWnd) {
        std::fprintf(stderr, "setupctl: onekey: the one-key page cannot be made\n");
        return 1;
    }
    page->ShowWindow(SW_SHOW);

    int ended = 0;
    MSG msg;
    while (ended < passes && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        const bool passEnd = msg.hwnd == page->m_hWnd && msg.message == WM_NET_SEARCH_DONE && msg.wParam == kSearchPassEnded;
        if (msg.hwnd == page->m_hWnd && (msg.message == WM_NET_SEARCH_DONE || msg.message == WM_USB_SEARCH_DONE))
            std::printf("message %u %u\n", msg.message, static_cast<unsigned>(msg.wParam));
        if (!main.PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!passEnd) continue;
        ++ended;
        std::printf("pass %d\n", ended);
        if (step || ended == passes) printState(main, *page);
        // The searches wait on the virtual clock while this thread waits for the next line.
        char line[64];
        if (step && ended < passes && !std::fgets(line, sizeof line, stdin)) break;
    }
    // The network thread ends after its current pass, the monitor at once; the threads never wait
    // for this one, so it can wait for them.
    main.StopMonitor();
    for (HANDLE thread : {page->m_hNetThread, page->m_hMonitorThread, page->m_hUsbThread})
        if (thread) WaitForSingleObject(thread, INFINITE);
    std::fflush(stdout);
    main.DestroyWindow();
    return 0;
}

}  // namespace setupctl
