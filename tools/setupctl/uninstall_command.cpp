// setupctl uninstall: the uninstall engine on its own thread with the request the selection page
// fills, printing each progress message; and the removal routines by name.
#include <cstdio>
#include <mutex>
#include <string>

#include "base/handle.h"
#include "base/text.h"
#include "fs/special_folders.h"
#include "routines.h"
#include "setup/common.h"
#include "setup/paths.h"
#include "setup/removal.h"
#include "setup/setup_cfg.h"
#include "setup/uninstall_engine.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "uicontrols/heading_text.h"

namespace setupctl {

namespace {

std::u16string w(const std::string& text) { return ps::to_utf16(text); }

// Bad usage returns 2, which keeps it apart from the 1 that uninstall returns when a queue is not
// listed or the thread does not start.
int uninstallUsage()
{
    std::fprintf(stderr, "usage: setupctl [--program WINPATH] uninstall --all | --one QUEUE\n");
    return 2;
}

// Wraps a removal routine that returns a number. The fixed true means that whatever is registered
// through this helper needs the package's configuration.
template <class F>
Routine counted(const char* usage, size_t arguments, F run)
{
    return {usage, arguments, true, [run](const Args& a) { return Report{std::to_string(run(a))}; }};
}

// The counterpart for routines without a number to report: the 0 says the call returned, and a
// value it might give back is dropped.
template <class F>
Routine plain(const char* usage, size_t arguments, F run)
{
    return {usage, arguments, true, [run](const Args& a) {
                run(a);
                return Report{"0"};
            }};
}

}  // namespace

// Fills the request, resolves a single queue against the package's list, then runs the engine on a
// second thread and waits for it. The return value is 0 once that thread has ended; what the
// engine managed to remove shows in the progress lines and not in the exit code.
int uninstall(const Args& args, const std::string& program)
{
    ps::setup::UninstallRequest request;
    if (args.size() == 1 && args[0] == "--all") {
        request.m_bDeleteAll = 1;
    } else if (args.size() == 2 && args[0] == "--one") {
        request.m_bDeleteAll = 0;
        request.m_strPrinter = w(args[1]);
    } else {
        return uninstallUsage();
    }

    // As the uninstaller's window starts: its configuration beside it, its language library, its models.
    ps::setup::setProgramPath(w(program));
    // Has to follow setProgramPath, since the package folder is worked out from the program's
    // path, and to come before the configuration in that folder is loaded.
    ps::setup::InitModuleDir();
    ps::setup::LoadSetupCFG();
    ::ReadHeadingText();
    ps::setup::ReadMultiFuncType();
    ps::setup::LoadUninstallLibrary(request.m_szLanguage);
    // The models have to be read before the queues are listed, because they decide which printers
    // count as the package's own.
    request.m_models = ps::setup::ReadModels();

    // The selection page's list and its delete-one values.
    const auto listed = ps::setup::ListPackagePrinters(request.m_models);
    if (!request.m_bDeleteAll) {
        // Points into listed, which is const and outlives its use, so the address stays valid. The
        // first exact match wins; the loop's test skips later ones.
        const ps::setup::UninstallPrinter* chosen = nullptr;
        for (const auto& printer : listed)
            if (!chosen && printer.name == request.m_strPrinter) chosen = &printer;
        // Stops before the engine exists, so a mistyped queue name removes nothing.
        if (!chosen) {
            std::fprintf(stderr, "setupctl: uninstall: %s is not a listed queue of the package\n", args[1].c_str());
            return 1;
        }
        request.m_strDriver = chosen->driver;
        // Counts the listed queues on the chosen driver, the chosen one included. With three
        // queues, two of them on that driver, it adds 2; a driver used by this queue alone adds 1.
        for (const auto& printer : listed) request.m_nDriverQueues += printer.driver == chosen->driver ? 1 : 0;
    }

    // Declared before the page because the callback holds a reference to it. The lock keeps a line
    // and its flush together if messages come from more than one thread.
    std::mutex printing;
    // The request is moved into the page, so it must not be read after this line. A message is
    // printed as its number, its code and its value.
    ps::setup::CDlg_UinstallDoing page(std::move(request), [&](WPARAM code, LPARAM value) {
        std::lock_guard guard(printing);
        std::printf("%u %lu %ld\n", ps::setup::WM_UNINSTALL_PROGRESS, static_cast<unsigned long>(code), static_cast<long>(value));
        // Flushes after each message, so progress can be followed through a pipe, where output is
        // otherwise held back in blocks.
        std::fflush(stdout);
    });
    // The thread works on a page that lives on this function's stack, so the function must not
    // return before the thread has ended.
    HANDLE thread = CreateThread(nullptr, 0, &ps::setup::CDlg_UinstallDoing::UninstallThread, &page, 0, nullptr);
    if (!thread) {
        std::fprintf(stderr, "setupctl: uninstall: the engine's thread does not start\n");
        return 1;
    }
    // The wait without a time limit is what keeps page, printing and the callback alive for as
    // long as the engine uses them.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return 0;
}

void addUninstallRoutines(Routines& r)
{
    // The model key is optional, hence a count of 0 and the test for an empty argument list;
    // without one the routine receives an empty text.
    r["DeleteDevices"] = counted("[MODEL_KEY]", 0, [](const Args& a) { return ps::setup::DeleteDevices(a.empty() ? u"" : w(a[0])); });
    r["DeleteScannerDevices"] =
        counted("[MODEL_KEY]", 0, [](const Args& a) { return ps::setup::DeleteScannerDevices(a.empty() ? u"" : w(a[0])); });
    r["UninstallUsbPrintDevices"] = counted("", 0, [](const Args&) { return ps::setup::UninstallUsbPrintDevices(); });
    r["SetUsbReinstallFlag"] = counted("ENUMERATOR", 1, [](const Args& a) { return ps::setup::SetUsbReinstallFlag(w(a[0])); });
    r["DeletePrinterClassDrivers"] = counted("", 0, [](const Args&) { return ps::setup::DeletePrinterClassDrivers(); });
    r["DeleteScannerElement"] =
        plain("CLASS_KEY SCANNER_KEY", 2, [](const Args& a) { ps::setup::DeleteScannerElement(w(a[0]), w(a[1])); });
    r["DeleteRegistryTree"] = plain("HKLM_KEY", 1, [](const Args& a) { ps::setup::DeleteRegistryTree(w(a[0])); });
    r["DeleteProductKeys"] = counted("", 0, [](const Args&) { return ps::setup::DeleteProductKeys(); });
    r["DeleteCopiedFiles"] = plain("", 0, [](const Args&) { ps::setup::DeleteCopiedFiles(); });
    r["DeleteTwainFiles"] = plain("", 0, [](const Args&) { ps::setup::DeleteTwainFiles(); });
    // Registered by hand because it differs twice from the helpers: it runs without the
    // configuration and it has a named output besides its result.
    r["WriteSelfDeleteScript"] = {"PROGRAM", 1, false, [](const Args& a) {
                                      Report report{ps::setup::WriteSelfDeleteScript(w(a[0])) ? "1" : "0"};
                                      // The buffer starts out zeroed, so if GetTempPathW writes
                                      // nothing the folder reads as an empty text.
                                      WCHAR temp[MAX_PATH] = {};
                                      GetTempPathW(MAX_PATH, temp);
                                      std::u16string folder(ps::wview(temp));
                                      if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
                                      report.output("script", ps::to_utf8(folder + u"DelSelf.bat"));
                                      return report;
                                  }};
}

}  // namespace setupctl
