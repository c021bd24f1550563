// After-scan actions and mail.
#include "after_scan.h"

#include <cstring>

#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "common/family_ini.h"
#include "debug_line.h"
#include "image_save.h"
#include "module/library.h"
#include "process/process.h"
#include "process/shell.h"
#include "profile/profile.h"
#include "registry/registry.h"
#include "shell/shell_link.h"
#include "ui/shell_folder.h"
#include "ui/window.h"

namespace scanbench {
namespace {

// Acts on a finished scan job: DoAfterScan waits for the progress to end, then either hands the
// files to a mail program through SentToEmail or opens the output file and the save folder.
// deliveredPath turns a listed path into the document the user is to get, and both branches use
// it. SentToEmail picks its route from the configured mail program, or from the default client
// when none is set: the helper program, Foxmail, an Outlook client or a plain launch. The Outlook
// route changes the default client in the registry for a moment, so it must run to its end to
// restore it.
std::u16string textOf(const char16_t* field, size_t size = 260)
{
    return std::u16string(field, std::char_traits<char16_t>::length(field) < size ? std::char_traits<char16_t>::length(field) : size);
}

bool contains(const std::u16string& text, std::u16string_view part) { return text.find(part) != std::u16string::npos; }

// The default value of HKCU "SOFTWARE\Clients\Mail" (at most 256 bytes).
std::u16string defaultMailClient()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Clients\\Mail", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    WCHAR value[128] = {};
    // One character is held back, so 254 of the 256 bytes can be filled and the zeroed array ends
    // the text even if the registry data has no zero of its own.
    DWORD size = sizeof value - sizeof(WCHAR);
    RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return value;
}

void setDefaultMailClient(const std::u16string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Clients\\Mail", 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    // The size counts bytes with the closing zero, as REG_SZ data needs: "Foxmail" is 7 characters
    // and gives 16.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

std::u16string programFolder()
{
    WCHAR path[260] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, 260);
    std::u16string folder(path, length);
    const size_t slash = folder.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

}  // namespace

std::u16string deliveredPath(const std::u16string& listed, int saveType, std::u16string_view extension)
{
    if (!isOfficeType(saveType)) return listed;
    return withExtension(listed, saveType == kSaveOtherOffice ? ocrDocumentExtension(saveType) : extension);
}

std::u16string mailParameters(const AfterScanJob& job)
{
    const std::u16string extension = textOf(job.settings.szExtension);
    std::u16string parameters = u" ";
    // Each path is quoted so one with spaces stays a single argument; a job with no files gives
    // just the leading space.
    for (const auto& file : job.files) parameters += u"\"" + deliveredPath(file, job.saveType, extension) + u"\" ";
    return parameters;
}

int GetFolderOfPath(const WCHAR* path, WCHAR* folder)
{
    const std::u16string text = path ? path : u"";
    const size_t slash = text.find_last_of(u"\\/");
    // The folder with its backslash may take 259 characters at most, which leaves the last of the
    // 260 for the zero. A null path counts as empty and also gives -1, with `folder` left
    // untouched.
    if (slash == std::u16string::npos || slash + 1 >= 260) return -1;
    std::memcpy(folder, text.data(), (slash + 1) * sizeof(WCHAR));
    folder[slash + 1] = 0;
    return 0;
}

BOOL StartMailHelper(const std::u16string& parameters)
{
    WCHAR ini[260] = {}, prefix[260] = {};
    common::GetIniFilePath(ini, 7);
    GetPrivateProfileStringW(u"TWAIN", u"File Prefix", u"", prefix, 260, ini);
    const std::u16string program = programFolder() + prefix + u"mail.exe";
    // CreateProcessW may write into its command line, so it gets a private copy instead of the
    // caller's constant string.
    std::u16string commandLine = parameters;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
    if (started) {
        // Closing the handles does not end the helper; it runs on and nobody here waits for its
        // result.
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        debugLine("StartMailHelper: cannot start %s (%d)", narrow(program).c_str(), static_cast<int>(GetLastError()));
    }
    return started;
}

int SentToEmail(const AfterScanJob& job)
{
    const std::u16string emailPath = job.outputPath.substr(0, 260);
    std::u16string command = textOf(job.settings.szMailProgram);
    debugLine("SentToEmail: EmailPath: %s", narrow(emailPath).c_str());
    if (command.empty()) {
        // A default client that cannot be read comes back as an empty name and so takes the helper
        // route too.
        if (defaultMailClient() != u"Foxmail") {
            StartMailHelper(mailParameters(job));
            return -1;
        }
        HKEY key = nullptr;
        // If this key cannot be read, `command` stays empty, matches none of the names below and
        // ends at the last folder check with -1.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Clients\\Mail\\Foxmail\\shell\\open\\command", 0, KEY_READ,
                          &key) == ERROR_SUCCESS) {
            WCHAR value[256] = {};
            DWORD size = sizeof value - sizeof(WCHAR);
            RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
            RegCloseKey(key);
            command = value;
        }
    }
    const std::u16string attachment = textOf(job.settings.szFileName) + u"." + textOf(job.settings.szExtension);
    WCHAR folder[260] = {};
    if (contains(command, u"Foxmail.exe")) {
        if (GetFolderOfPath(command.c_str(), folder) != 0) return -1;
        WCHAR fileFolder[260] = {};
        if (!job.files.empty() && GetFolderOfPath(job.files.front().c_str(), fileFolder) == 0)
            debugLine("SentToEmail: Foxmail: folder of the files: %s", narrow(fileFolder).c_str());
        const std::u16string parameters = mailParameters(job);
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, u"open", command.c_str(), parameters.c_str(), nullptr, SW_SHOW));
        if (result > 32) {
            debugLine("SentToEmail: Foxmail: ShellExecute success");
            return 0;
        }
        debugLine("SentToEmail: Foxmail: Failed to ShellExecute and return: %d", static_cast<int>(result));
        return -1;
    }
    // The search is case-sensitive, which is why two spellings of the Outlook program are listed.
    if (contains(command, u"Outlook Express") || contains(command, u"OUTLOOK.EXE") || contains(command, u"Outlook.exe") ||
        contains(command, u"outicon.exe")) {
        const std::u16string parameters = mailParameters(job);
        const std::u16string client =
            contains(textOf(job.settings.szMailProgram), u"Outlook Express") ? u"Outlook Express" : u"Microsoft Outlook";
        // The user's client must be read before the next line overwrites it, since this copy is
        // what the restore below writes back.
        const std::u16string kept = defaultMailClient();
        setDefaultMailClient(client);
        const BOOL started = StartMailHelper(parameters);
        if (!started) debugLine("SentToEmail: UseMAPItoSendEmail: Failed to call MAPI");
        // The mail program reads the default client while it starts; it gets two seconds before the user's
        // own choice comes back.
        Sleep(2000);
        setDefaultMailClient(kept);
        return started ? 0 : -1;
    }
    if (GetFolderOfPath(command.c_str(), folder) != 0) return -1;
    // The mail program gets the saved file where it is: nothing is copied into the program's folder.
    const std::u16string file = deliveredPath(emailPath, job.saveType, textOf(job.settings.szExtension));
    Sleep(1000);
    // Only the job's output path is passed here, while mailParameters lists every file. The quotes
    // keep a path with spaces together.
    const std::u16string parameter = u"\"" + file + u"\"";
    debugLine("SentToEmail: EmailPath: %s, ShellExecute strParam: %s", narrow(emailPath).c_str(), narrow(parameter).c_str());
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", command.c_str(), parameter.c_str(), nullptr, SW_SHOW));
    if (result > 32) {
        debugLine("SentToEmail: mail: ShellExecute success");
        return 0;
    }
    debugLine("SentToEmail: mail: Failed to ShellExecute and return: %d", static_cast<int>(result));
    (void)attachment;
    return -1;
}

// The wait below polls every 10 ms without a time limit, so the caller blocks until
// g_progressFinished is set elsewhere.
void DoAfterScan(const AfterScanJob& job)
{
    if (g_interleavedOffice) g_pageList.clear();
    g_officeFormat = false;
    while (!g_progressFinished) Sleep(10);
    if (job.settings.bSendMail) {
        debugLine("CScanBenchDlg::DoAfterScan: SentToEmail");
        SentToEmail(job);
        // Mailing ends the after-scan actions even when it failed: the result is not looked at,
        // and file and folder stay closed.
        return;
    }
    const std::u16string extension = textOf(job.settings.szExtension);
    if (job.settings.bOpenFile) {
        const std::u16string target = deliveredPath(job.outputPath, job.saveType, extension);
        ShellExecuteW(nullptr, u"open", target.c_str(), nullptr, nullptr, SW_SHOW);
    }
    if (job.settings.bOpenFolder) {
        IShellFolder* desktop = nullptr;
        if (SHGetDesktopFolder(&desktop) != S_OK) return;
        std::vector<PIDLIST_RELATIVE> items;
        for (const auto& file : job.files) {
            // ParseDisplayName takes a writable string, so each path is a local copy; one it
            // cannot resolve is just missing from the selection.
            std::u16string name = deliveredPath(file, job.saveType, extension);
            PIDLIST_RELATIVE item = nullptr;
            if (desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &item, nullptr) == S_OK) items.push_back(item);
        }
        std::u16string folderName = textOf(job.settings.szSaveFolder);
        PIDLIST_RELATIVE folder = nullptr;
        desktop->ParseDisplayName(nullptr, nullptr, folderName.data(), nullptr, &folder, nullptr);
        CoInitialize(nullptr);
        if (folder) {
            std::vector<PCUITEMID_CHILD> children(items.begin(), items.end());
            // With no resolved files the count is 0, and the shell then opens the parent folder
            // with the save folder itself selected.
            SHOpenFolderAndSelectItems(folder, static_cast<UINT>(children.size()), children.data(), 0);
            ILFree(folder);
        }
        for (auto* item : items) ILFree(item);
        desktop->Release();
    }
}

}  // namespace scanbench
