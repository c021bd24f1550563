// uisnap: renders dialogs of a resource module, or windows of running programs, to PNG, and lists
// the top-level windows of the root.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "module/library.h"
#include "nls/locale.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/snapshot.h"
#include "ui/ui_script.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace {

// Renders a dialog template or a live window to a PNG file, or prints the top-level windows. main
// sorts the options into one of these three jobs. The dialog job loads the module as data, creates
// the dialog, with fallbacks for a custom class and for a child page, runs a script on it if one
// is given, then writes the picture and prints the window tree. The window job finds a window by
// class and gets the PNG bytes from its owning process. The jobs return 0 on success and 1 on a
// failed step; bad usage gives 2.
int usage()
{
    std::fputs("usage: uisnap --module WINNAME --dialog ID [--lang 0xLLLL] [--script FILE] [--scale N] --out FILE.png\n"
               "       uisnap --window CLASS [TITLE] --out FILE.png\n"
               "       uisnap --list\n",
               stderr);
    return 2;
}

// The default dialog procedure: WM_INITDIALOG answers TRUE, OK and Cancel end the dialog.
INT_PTR defaultProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Base 0 lets the prefix choose the radix: "0x0407" gives 1031, "100" gives 100 and "010" gives 8.
// The text must be used up to its end, so "12x" and an empty string are refused, but value is
// overwritten even then.
bool number(const std::string& text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 0);
    return !text.empty() && end && *end == '\0';
}

// Reads the thread's last error, so it must be called before another API call can replace it.
int fail(const char* what)
{
    std::fprintf(stderr, "uisnap: %s (error %u)\n", what, GetLastError());
    return 1;
}

// A main window's template may name its program's own class, the dialog class registered again
// under another name. The picture needs only the dialog class: it is registered under that name here.
bool registerTemplateClass(HMODULE module, unsigned long id)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes) return false;
    auto parsed = ps::ui::parseDialogTemplate(std::string_view(bytes, SizeofResource(module, found)));
    // Only a class given by name can be registered below; a template without one makes the caller
    // keep its first failure.
    if (!parsed || !parsed->cls.present || parsed->cls.text.empty()) return false;
    WNDCLASSEXW dialog{};
    dialog.cbSize = sizeof dialog;
    // Copying the whole system dialog class keeps its window procedure and the extra window bytes
    // that dialogs store their state in. Only the name is changed.
    if (!GetClassInfoExW(nullptr, u"#32770", &dialog)) return false;
    dialog.lpszClassName = parsed->cls.text.c_str();
    return RegisterClassExW(&dialog) != 0;
}

int snapDialog(const std::string& module, unsigned long id, unsigned long language, const std::string& script, unsigned long scale,
               const std::string& out)
{
    // Resource lookup follows the thread's UI language, so this has to come before the template is
    // loaded. Zero means no --lang was given.
    if (language) SetThreadUILanguage(static_cast<LANGID>(language));
    std::u16string name = ps::to_utf16(module);
    // Loaded as a data file, the module gives its resources without its code being run.
    HMODULE handle = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!handle) return fail("cannot load the module");
    HWND dialog = CreateDialogParamW(handle, MAKEINTRESOURCEW(id), nullptr, defaultProc, 0);
    // The second attempt is made only if the class was missing and has now been registered under
    // the template's name.
    if (!dialog && GetLastError() == ERROR_CANNOT_FIND_WND_CLASS && registerTemplateClass(handle, id))
        dialog = CreateDialogParamW(handle, MAKEINTRESOURCEW(id), nullptr, defaultProc, 0);
    HWND host = nullptr;
    // This error means the template has WS_CHILD but was given no parent.
    if (!dialog && GetLastError() == ERROR_TLW_WITH_WSCHILD) {
        // A page template (a child dialog) is shown inside a plain frame of its own size.
        host = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (host) dialog = CreateDialogParamW(handle, MAKEINTRESOURCEW(id), host, defaultProc, 0);
        if (dialog) {
            RECT r{};
            GetWindowRect(dialog, &r);
            // The host starts at 1 by 1 because the page's pixel size is known only after
            // creation; it then takes the page's outer size.
            MoveWindow(host, 0, 0, r.right - r.left, r.bottom - r.top, FALSE);
            ShowWindow(dialog, SW_SHOW);
            ShowWindow(host, SW_SHOW);
        }
    }
    if (!dialog) return fail("cannot create the dialog");
    if (!script.empty()) {
        ShowWindow(dialog, SW_SHOW);
        // The script acts on the dialog as a user would before the picture is taken; a failed check
        // ends the program with the script's exit code.
        if (!ps::ui::script::start(script)) return fail("cannot run the script");
        MSG msg;
        // Ends when the script finishes, the dialog is destroyed, or GetMessageW returns 0 for
        // WM_QUIT or -1 for an error.
        while (!ps::ui::script::finished() && IsWindow(dialog) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Keyboard navigation such as Tab is handled here; a message already handled must not
            // be dispatched a second time.
            if (IsDialogMessageW(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!IsWindow(dialog)) return fail("the script closed the dialog");
    }
    ps::ui::test::pump();
    HWND shown = host ? host : dialog;
    if (!ps::ui::snapshot(shown, out, static_cast<int>(scale))) return fail("cannot write the PNG");
    for (auto& line : ps::ui::describeTree(shown, static_cast<int>(scale))) std::printf("%s\n", line.c_str());
    // The dialog goes first: destroying the host would destroy its child too and leave this handle
    // stale.
    DestroyWindow(dialog);
    if (host) DestroyWindow(host);
    return 0;
}

int snapWindow(const std::string& cls, const std::string* title, const std::string& out)
{
    std::u16string c = ps::to_utf16(cls), t = title ? ps::to_utf16(*title) : u"";
    // A null title matches any window of the class, so an omitted title differs from one given as
    // an empty string.
    HWND hwnd = FindWindowW(c.c_str(), title ? t.c_str() : nullptr);
    if (!hwnd) return fail("no such window");
    // Asked of the process that owns it: only the PNG bytes cross, no path.
    std::string png = ps::ui::snapshotOfAnyProcess(hwnd);
    if (png.empty()) return fail("the window's process gave no picture");
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    return file ? 0 : fail("cannot write the PNG");
}

int list()
{
    for (auto& w : ps::ui::topLevelWindows())
        std::printf("hwnd=0x%llx pid=%u class=\"%s\" title=\"%s\" visible=%d\n",
                    static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(w.hwnd)), w.pid, ps::to_utf8(w.className).c_str(),
                    ps::to_utf8(w.title).c_str(), w.visible ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string module, out, windowClass, windowTitle, script;
    bool haveTitle = false, listing = false;
    unsigned long dialog = 0, language = 0, scale = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool more = i + 1 < args.size();
        if (a == "--list") listing = true;
        else if (a == "--module" && more) module = args[++i];
        else if (a == "--dialog" && more && number(args[i + 1], dialog)) ++i;
        else if (a == "--lang" && more && number(args[i + 1], language)) ++i;
        else if (a == "--scale" && more && number(args[i + 1], scale) && scale >= 1 && scale <= 8) ++i;
        else if (a == "--out" && more) out = args[++i];
        else if (a == "--script" && more) script = args[++i];
        else if (a == "--window" && more) {
            windowClass = args[++i];
            // The title is optional: the next argument is taken unless it starts with "--". In
            // "--window Foo --out a.png" no title is set, while "--window Foo Bar --out a.png"
            // sets "Bar".
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                windowTitle = args[++i];
                haveTitle = true;
            }
        } else return usage();
    }
    if (listing) return list();
    // Zero stands for no --dialog, so "--dialog 0" ends in the usage text unless a window was also
    // asked for. When both jobs are complete, the dialog one wins.
    if (!module.empty() && dialog && !out.empty()) return snapDialog(module, dialog, language, script, scale, out);
    if (!windowClass.empty() && !out.empty()) return snapWindow(windowClass, haveTitle ? &windowTitle : nullptr, out);
    return usage();
}
