// kernel32.dll, shell32.dll and spoolss.dll: the stand-in functions a module may bind by name at run time,
// and the system modules other platform libraries add (the window system's user32.dll and its kin).
#include "builtin_modules.h"

#include <deque>
#include <mutex>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "memory/global_memory.h"
#include "process/command_line.h"
#include "process/process.h"
#include "process/shell.h"
#include "profile/profile.h"
#include "spool/impersonation.h"
#include "sync/critical_section.h"
#include "sync/event.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "sysinfo/sysinfo.h"

namespace ps::module {

namespace {

template <class F>
FARPROC entry(F* function)
{
    // Through a data pointer: the caller casts back to the real type, as with any GetProcAddress result.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

#define PS_EXPORT_ENTRY(name) {#name, entry(&name)}

const BuiltinExport kKernel32[] = {
    PS_EXPORT_ENTRY(CloseHandle), PS_EXPORT_ENTRY(GetLastError), PS_EXPORT_ENTRY(SetLastError),
    PS_EXPORT_ENTRY(OutputDebugStringA), PS_EXPORT_ENTRY(OutputDebugStringW), PS_EXPORT_ENTRY(MultiByteToWideChar),
    PS_EXPORT_ENTRY(WideCharToMultiByte), PS_EXPORT_ENTRY(GetTickCount), PS_EXPORT_ENTRY(GetTickCount64),
    PS_EXPORT_ENTRY(GetLocalTime), PS_EXPORT_ENTRY(GetSystemTime), PS_EXPORT_ENTRY(GetSystemTimeAsFileTime),
    PS_EXPORT_ENTRY(FileTimeToSystemTime), PS_EXPORT_ENTRY(SystemTimeToFileTime), PS_EXPORT_ENTRY(Sleep),
    PS_EXPORT_ENTRY(CreateThread), PS_EXPORT_ENTRY(ResumeThread), PS_EXPORT_ENTRY(GetCurrentThreadId),
    PS_EXPORT_ENTRY(GetCurrentProcessId), PS_EXPORT_ENTRY(GetCurrentProcess), PS_EXPORT_ENTRY(GetCurrentThread),
    PS_EXPORT_ENTRY(GetExitCodeThread), PS_EXPORT_ENTRY(SetThreadPriority), PS_EXPORT_ENTRY(GetThreadPriority),
    PS_EXPORT_ENTRY(CreateEventW), PS_EXPORT_ENTRY(CreateEventA), PS_EXPORT_ENTRY(OpenEventW), PS_EXPORT_ENTRY(SetEvent),
    PS_EXPORT_ENTRY(ResetEvent), PS_EXPORT_ENTRY(CreateMutexW), PS_EXPORT_ENTRY(CreateMutexA), PS_EXPORT_ENTRY(OpenMutexW),
    PS_EXPORT_ENTRY(OpenMutexA), PS_EXPORT_ENTRY(ReleaseMutex), PS_EXPORT_ENTRY(WaitForSingleObject),
    PS_EXPORT_ENTRY(WaitForMultipleObjects), PS_EXPORT_ENTRY(InitializeCriticalSection),
    PS_EXPORT_ENTRY(InitializeCriticalSectionAndSpinCount), PS_EXPORT_ENTRY(EnterCriticalSection),
    PS_EXPORT_ENTRY(TryEnterCriticalSection), PS_EXPORT_ENTRY(LeaveCriticalSection),
    PS_EXPORT_ENTRY(DeleteCriticalSection), PS_EXPORT_ENTRY(CreateProcessW), PS_EXPORT_ENTRY(GetExitCodeProcess),
    PS_EXPORT_ENTRY(TerminateProcess), PS_EXPORT_ENTRY(ExitProcess), PS_EXPORT_ENTRY(GetCommandLineW),
    PS_EXPORT_ENTRY(GetCommandLineA), PS_EXPORT_ENTRY(GetStartupInfoW), PS_EXPORT_ENTRY(LoadLibraryW),
    PS_EXPORT_ENTRY(LoadLibraryA), PS_EXPORT_ENTRY(LoadLibraryExW), PS_EXPORT_ENTRY(GetProcAddress),
    PS_EXPORT_ENTRY(FreeLibrary), PS_EXPORT_ENTRY(GetModuleHandleW), PS_EXPORT_ENTRY(GetModuleFileNameW),
    PS_EXPORT_ENTRY(CreateFileW), PS_EXPORT_ENTRY(CreateFileA), PS_EXPORT_ENTRY(ReadFile), PS_EXPORT_ENTRY(WriteFile),
    PS_EXPORT_ENTRY(SetFilePointer), PS_EXPORT_ENTRY(SetFilePointerEx), PS_EXPORT_ENTRY(GetFileSize),
    PS_EXPORT_ENTRY(GetFileSizeEx), PS_EXPORT_ENTRY(SetEndOfFile), PS_EXPORT_ENTRY(FlushFileBuffers),
    PS_EXPORT_ENTRY(DeleteFileW), PS_EXPORT_ENTRY(CopyFileW), PS_EXPORT_ENTRY(MoveFileExW),
    PS_EXPORT_ENTRY(CreateDirectoryW), PS_EXPORT_ENTRY(RemoveDirectoryW), PS_EXPORT_ENTRY(GetFileAttributesW),
    PS_EXPORT_ENTRY(SetFileAttributesW), PS_EXPORT_ENTRY(GetFullPathNameW), PS_EXPORT_ENTRY(GetCurrentDirectoryW),
    PS_EXPORT_ENTRY(SetCurrentDirectoryW), PS_EXPORT_ENTRY(GetTempPathW), PS_EXPORT_ENTRY(GetTempFileNameW),
    PS_EXPORT_ENTRY(GetWindowsDirectoryW), PS_EXPORT_ENTRY(GetSystemDirectoryW), PS_EXPORT_ENTRY(GlobalAlloc),
    PS_EXPORT_ENTRY(GlobalReAlloc), PS_EXPORT_ENTRY(GlobalLock), PS_EXPORT_ENTRY(GlobalUnlock), PS_EXPORT_ENTRY(GlobalFree),
    PS_EXPORT_ENTRY(GlobalSize), PS_EXPORT_ENTRY(GlobalHandle), PS_EXPORT_ENTRY(LocalAlloc), PS_EXPORT_ENTRY(LocalFree),
    PS_EXPORT_ENTRY(GetPrivateProfileStringW), PS_EXPORT_ENTRY(GetPrivateProfileIntW),
    PS_EXPORT_ENTRY(GetPrivateProfileSectionW), PS_EXPORT_ENTRY(WritePrivateProfileStringW),
    PS_EXPORT_ENTRY(GetSystemInfo), PS_EXPORT_ENTRY(GetVersionExW), PS_EXPORT_ENTRY(GetComputerNameW),
};

const BuiltinExport kShell32[] = {
    PS_EXPORT_ENTRY(SHGetSpecialFolderPathW), PS_EXPORT_ENTRY(SHGetFolderPathW), PS_EXPORT_ENTRY(ShellExecuteW),
    PS_EXPORT_ENTRY(ShellExecuteExW), PS_EXPORT_ENTRY(CommandLineToArgvW),
};

const BuiltinExport kSpoolss[] = {
    PS_EXPORT_ENTRY(RevertToPrinterSelf), PS_EXPORT_ENTRY(ImpersonatePrinterClient),
};

#undef PS_EXPORT_ENTRY

const BuiltinModule kBuiltins[] = {
    {u"kernel32.dll", kKernel32, std::size(kKernel32)},
    {u"shell32.dll", kShell32, std::size(kShell32)},
    {u"spoolss.dll", kSpoolss, std::size(kSpoolss)},
};

// Modules other libraries added; a deque keeps each entry (and the handle made from its address) in
// place as more are added.
struct Added {
    std::u16string name;
    BuiltinModule module;
};
struct Registry {
    std::mutex lock;
    std::deque<Added> added;
};
Registry& registry()
{
    static auto* r = new Registry;  // never destroyed: modules may be looked up from static destructors
    return *r;
}

std::u16string lowerCase(std::u16string_view name)
{
    std::u16string lower(name);
    for (auto& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return lower;
}

}  // namespace

void addBuiltinModule(std::u16string_view fileName, const BuiltinExport* exports, size_t count)
{
    std::u16string name = lowerCase(fileName);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (auto& a : r.added)
        if (a.name == name) {
            a.module.exports = exports;
            a.module.count = count;
            return;
        }
    Added& a = r.added.emplace_back();
    a.name = std::move(name);
    a.module = BuiltinModule{a.name, exports, count};
}

const BuiltinModule* findBuiltin(std::u16string_view fileName)
{
    std::u16string lower = lowerCase(fileName);
    if (lower.find(u'.') == std::u16string::npos) lower += u".dll";
    for (const auto& module : kBuiltins)
        if (module.fileName == lower) return &module;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& a : r.added)
        if (a.name == lower) return &a.module;
    return nullptr;
}

std::vector<const BuiltinModule*> allBuiltins()
{
    std::vector<const BuiltinModule*> all;
    for (const auto& module : kBuiltins) all.push_back(&module);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& a : r.added) all.push_back(&a.module);
    return all;
}

}  // namespace ps::module
