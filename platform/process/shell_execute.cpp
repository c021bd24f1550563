// ShellExecuteW/ExW: program files, and bare program names found where CreateProcessW looks
// ("rundll32"), start like CreateProcessW; a batch script opens in the command interpreter of the
// system folder ("cmd.exe /c SCRIPT"); opening any other target (a URL, a document, a folder) is
// recorded in the debug sink with its show command and answered as done, since nothing here can show it.
#include "process/shell.h"

#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "process/command_line.h"
#include "fs/special_folders.h"
#include "process/process.h"

namespace {

constexpr INT_PTR kStarted = 42;  // any value above 32 means success

bool hasExtension(std::u16string_view file, std::u16string_view extension)
{
    if (file.size() < extension.size()) return false;
    auto tail = file.substr(file.size() - extension.size());
    for (size_t i = 0; i < extension.size(); ++i)
        if ((tail[i] | 0x20) != extension[i]) return false;
    return true;
}

bool isProgramFile(std::u16string_view file) { return hasExtension(file, u".exe"); }
bool isBatchFile(std::u16string_view file) { return hasExtension(file, u".bat"); }
// A name without folder or extension, as a program is named on the command line ("rundll32").
bool isBareName(std::u16string_view file) { return file.find_first_of(u"\\/:.") == std::u16string_view::npos; }

std::u16string lowerVerb(LPCWSTR verb)
{
    std::u16string v(verb ? ps::wview(verb) : u"");
    for (auto& c : v) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
    return v;
}

bool isOpenVerb(LPCWSTR verb)
{
    std::u16string v = lowerVerb(verb);
    return v.empty() || v == u"open";
}

// The verbs a viewer answers for a document, a URL or a folder.
bool isViewVerb(LPCWSTR verb) { return isOpenVerb(verb) || lowerVerb(verb) == u"explore"; }

// Starts `file` with `parameters`; the result code as ShellExecute reports it.
INT_PTR execute(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show, HANDLE* process)
{
    if (!file || !*file) return ps::fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    std::u16string target(ps::wview(file));
    std::string sinkLine = "ShellExecute: " + ps::to_utf8(verb && *verb ? ps::wview(verb) : u"open") + " \"" +
                       ps::to_utf8(target) + "\": ";
    std::u16string batchArguments;
    if (isBatchFile(target) && isOpenVerb(verb)) {
        // The script runs in the interpreter, in a process of its own that outlives this one.
        WCHAR system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        batchArguments = u"/c \"" + target + u"\"";
        target = std::u16string(ps::wview(system)) + u"\\cmd.exe";
        parameters = batchArguments.c_str();
    }
    if (isBareName(target)) {
        // A program by name: started when one is found, else "file not found" as for any missing file.
        if (ps::process::findProgram(target).empty()) return ps::fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    } else if (!isProgramFile(target) && isViewVerb(verb)) {
        // Recorded as done: callers open web pages, files and folders and carry on as after a viewer.
        ps::debug::write(sinkLine + "recorded, nothing started (show " + std::to_string(show) + ")\n");
        return kStarted;
    }
    if (!isOpenVerb(verb)) {
        ps::debug::write(sinkLine + "no such verb here\n");
        return ps::fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    }
    std::u16string line = u"\"" + target + u"\"";
    if (parameters && *parameters) line += u" " + std::u16string(ps::wview(parameters));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, &info)) {
        DWORD error = GetLastError();
        INT_PTR code = error == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF
                       : error == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF
                       : error == ERROR_ACCESS_DENIED  ? SE_ERR_ACCESSDENIED
                                                       : static_cast<INT_PTR>(0);
        SetLastError(error);
        return code;
    }
    CloseHandle(info.hThread);
    if (process)
        *process = info.hProcess;
    else
        CloseHandle(info.hProcess);
    return kStarted;
}

}  // namespace

extern "C" HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show)
{
    return reinterpret_cast<HINSTANCE>(execute(verb, file, parameters, directory, show, nullptr));
}

extern "C" BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    info->hProcess = nullptr;
    HANDLE process = nullptr;
    INT_PTR result = execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, info->nShow,
                             (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &process : nullptr);
    info->hInstApp = reinterpret_cast<HINSTANCE>(result);
    if (result <= 32) return FALSE;
    info->hProcess = process;
    return TRUE;
}
