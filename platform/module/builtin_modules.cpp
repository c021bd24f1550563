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
#include "fs/pipes.h"
#include "fs/special_folders.h"
#include "memory/global_memory.h"
#include "process/command_line.h"
#include "process/process.h"
#include "process/restart.h"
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

// Holds the export tables of the fixed system modules and a registry of modules added at run time.
// Lookups lower-case the name, try the fixed modules first and then search the registry under its
// lock. The address of a BuiltinModule doubles as its module handle, so registry entries are
// neither moved nor erased. Removal only sets a flag, and adding the same name again brings the
// old entry back under the same handle.
const BuiltinExport kKernel32[] = {
    PS_BUILTIN_EXPORT(CloseHandle), PS_BUILTIN_EXPORT(GetLastError), PS_BUILTIN_EXPORT(SetLastError),
    PS_BUILTIN_EXPORT(OutputDebugStringA), PS_BUILTIN_EXPORT(OutputDebugStringW),
    PS_BUILTIN_EXPORT(MultiByteToWideChar), PS_BUILTIN_EXPORT(WideCharToMultiByte), PS_BUILTIN_EXPORT(GetTickCount),
    PS_BUILTIN_EXPORT(GetTickCount64), PS_BUILTIN_EXPORT(GetLocalTime), PS_BUILTIN_EXPORT(GetSystemTime),
    PS_BUILTIN_EXPORT(GetSystemTimeAsFileTime), PS_BUILTIN_EXPORT(FileTimeToSystemTime),
    PS_BUILTIN_EXPORT(SystemTimeToFileTime), PS_BUILTIN_EXPORT(Sleep), PS_BUILTIN_EXPORT(CreateThread),
    PS_BUILTIN_EXPORT(ResumeThread), PS_BUILTIN_EXPORT(GetCurrentThreadId), PS_BUILTIN_EXPORT(GetCurrentProcessId),
    PS_BUILTIN_EXPORT(GetCurrentProcess), PS_BUILTIN_EXPORT(GetCurrentThread), PS_BUILTIN_EXPORT(GetExitCodeThread),
    PS_BUILTIN_EXPORT(SetThreadPriority), PS_BUILTIN_EXPORT(GetThreadPriority), PS_BUILTIN_EXPORT(CreateEventW),
    PS_BUILTIN_EXPORT(CreateEventA), PS_BUILTIN_EXPORT(OpenEventW), PS_BUILTIN_EXPORT(SetEvent),
    PS_BUILTIN_EXPORT(ResetEvent), PS_BUILTIN_EXPORT(CreateMutexW), PS_BUILTIN_EXPORT(CreateMutexA),
    PS_BUILTIN_EXPORT(OpenMutexW), PS_BUILTIN_EXPORT(OpenMutexA), PS_BUILTIN_EXPORT(ReleaseMutex),
    PS_BUILTIN_EXPORT(WaitForSingleObject), PS_BUILTIN_EXPORT(WaitForMultipleObjects),
    PS_BUILTIN_EXPORT(WaitForMultipleObjectsEx),
    PS_BUILTIN_EXPORT(InitializeCriticalSection), PS_BUILTIN_EXPORT(InitializeCriticalSectionAndSpinCount),
    PS_BUILTIN_EXPORT(EnterCriticalSection), PS_BUILTIN_EXPORT(TryEnterCriticalSection),
    PS_BUILTIN_EXPORT(LeaveCriticalSection), PS_BUILTIN_EXPORT(DeleteCriticalSection),
    PS_BUILTIN_EXPORT(CreateProcessW), PS_BUILTIN_EXPORT(CreatePipe), PS_BUILTIN_EXPORT(GetStdHandle), PS_BUILTIN_EXPORT(GetExitCodeProcess), PS_BUILTIN_EXPORT(TerminateProcess),
    PS_BUILTIN_EXPORT(RegisterApplicationRestart),
    PS_BUILTIN_EXPORT(ExitProcess), PS_BUILTIN_EXPORT(GetCommandLineW), PS_BUILTIN_EXPORT(GetCommandLineA),
    PS_BUILTIN_EXPORT(GetStartupInfoW), PS_BUILTIN_EXPORT(LoadLibraryW), PS_BUILTIN_EXPORT(LoadLibraryA),
    PS_BUILTIN_EXPORT(LoadLibraryExW), PS_BUILTIN_EXPORT(GetProcAddress), PS_BUILTIN_EXPORT(FreeLibrary),
    PS_BUILTIN_EXPORT(GetModuleHandleW), PS_BUILTIN_EXPORT(GetModuleFileNameW), PS_BUILTIN_EXPORT(CreateFileW),
    PS_BUILTIN_EXPORT(CreateFileA), PS_BUILTIN_EXPORT(ReadFile), PS_BUILTIN_EXPORT(WriteFile),
    PS_BUILTIN_EXPORT(SetFilePointer), PS_BUILTIN_EXPORT(SetFilePointerEx), PS_BUILTIN_EXPORT(GetFileSize),
    PS_BUILTIN_EXPORT(GetFileSizeEx), PS_BUILTIN_EXPORT(SetEndOfFile), PS_BUILTIN_EXPORT(FlushFileBuffers),
    PS_BUILTIN_EXPORT(DeleteFileW), PS_BUILTIN_EXPORT(CopyFileW), PS_BUILTIN_EXPORT(MoveFileExW),
    PS_BUILTIN_EXPORT(CreateDirectoryW), PS_BUILTIN_EXPORT(RemoveDirectoryW), PS_BUILTIN_EXPORT(GetFileAttributesW),
    PS_BUILTIN_EXPORT(SetFileAttributesW), PS_BUILTIN_EXPORT(GetFullPathNameW),
    PS_BUILTIN_EXPORT(GetCurrentDirectoryW), PS_BUILTIN_EXPORT(SetCurrentDirectoryW), PS_BUILTIN_EXPORT(GetTempPathW),
    PS_BUILTIN_EXPORT(GetTempFileNameW), PS_BUILTIN_EXPORT(GetWindowsDirectoryW),
    PS_BUILTIN_EXPORT(GetSystemDirectoryW), PS_BUILTIN_EXPORT(GlobalAlloc), PS_BUILTIN_EXPORT(GlobalReAlloc),
    PS_BUILTIN_EXPORT(GlobalLock), PS_BUILTIN_EXPORT(GlobalUnlock), PS_BUILTIN_EXPORT(GlobalFree),
    PS_BUILTIN_EXPORT(GlobalSize), PS_BUILTIN_EXPORT(GlobalHandle), PS_BUILTIN_EXPORT(LocalAlloc),
    PS_BUILTIN_EXPORT(LocalFree), PS_BUILTIN_EXPORT(GetPrivateProfileStringW),
    PS_BUILTIN_EXPORT(GetPrivateProfileIntW), PS_BUILTIN_EXPORT(GetPrivateProfileSectionW),
    PS_BUILTIN_EXPORT(WritePrivateProfileStringW), PS_BUILTIN_EXPORT(GetSystemInfo), PS_BUILTIN_EXPORT(GetNativeSystemInfo),
    PS_BUILTIN_EXPORT(GetVersionExW), PS_BUILTIN_EXPORT(GetComputerNameW), PS_BUILTIN_EXPORT(IsWow64Process),
};

const BuiltinExport kShell32[] = {
    PS_BUILTIN_EXPORT(SHGetSpecialFolderPathW), PS_BUILTIN_EXPORT(SHGetFolderPathW), PS_BUILTIN_EXPORT(ShellExecuteW),
    PS_BUILTIN_EXPORT(ShellExecuteExW), PS_BUILTIN_EXPORT(CommandLineToArgvW),
};

const BuiltinExport kSpoolss[] = {
    PS_BUILTIN_EXPORT(RevertToPrinterSelf), PS_BUILTIN_EXPORT(ImpersonatePrinterClient),
};

#undef PS_EXPORT_ENTRY

// Names must be lower case here, because findBuiltin compares them exactly with a lowered name.
// The presence callback is left out and so is null.
const BuiltinModule kBuiltins[] = {
    {u"kernel32.dll", kKernel32, std::size(kKernel32)},
    {u"shell32.dll", kShell32, std::size(kShell32)},
    {u"spoolss.dll", kSpoolss, std::size(kSpoolss)},
};

// Modules other libraries added; a deque keeps each entry (and the handle made from its address) in
// place as more are added.
struct Added {
    // Owns the characters that module.fileName views. A short string may keep them inside the
    // object itself, so neither the entry nor its name may change place.
    std::u16string name;
    BuiltinModule module;
    // Hides the entry from findBuiltin but not from allBuiltins.
    bool removed = false;
};
// The lock guards the list and its flags. Lookups return pointers into the deque, so entries may
// only be appended.
struct Registry {
    std::mutex lock;
    std::deque<Added> added;
};
// Creation on first call lets another library's static initializer add modules before this file's
// own globals would be ready.
Registry& registry()
{
    static auto* r = new Registry;  // never destroyed: modules may be looked up from static destructors
    return *r;
}

// Changes only A to Z, for example K (75) to k (107), and passes every other character through, so
// the result does not depend on a locale.
std::u16string lowerCase(std::u16string_view name)
{
    std::u16string lower(name);
    for (auto& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return lower;
}

}  // namespace

// Adds a module or replaces the exports of one already registered. The name needs its extension:
// findBuiltin turns "user32" into "user32.dll", so an entry added as plain "user32" would not be
// found. The export table is kept by pointer and must outlive its use. A name that is also in
// kBuiltins stays hidden behind the fixed module.
void addBuiltinModule(std::u16string_view fileName, const BuiltinExport* exports, size_t count, BuiltinPresence present)
{
    std::u16string name = lowerCase(fileName);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (auto& a : r.added)
        if (a.name == name) {
            // Updating in place keeps the entry's address, and with it handles obtained earlier,
            // even when the module had been removed.
            a.module.exports = exports;
            a.module.count = count;
            a.removed = false;
            a.module.present = present;
            return;
        }
    // Appending to a deque leaves references to its existing elements valid.
    Added& a = r.added.emplace_back();
    a.name = std::move(name);
    // The view must be taken from a.name, after the move; one made from the local string would
    // dangle once this function returns.
    a.module = BuiltinModule{a.name, exports, count, present};
}

// An unknown name is ignored, and the fixed modules cannot be removed this way.
void removeBuiltinModule(std::u16string_view fileName)
{
    std::u16string name = lowerCase(fileName);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (auto& a : r.added)
        if (a.name == name) a.removed = true;
}

// Takes a bare file name, since a folder part would keep it from matching; the loader strips that
// first. "KERNEL32" becomes "kernel32" and then "kernel32.dll", while a name that already contains
// a dot gets no extension.
const BuiltinModule* findBuiltin(std::u16string_view fileName)
{
    std::u16string lower = lowerCase(fileName);
    if (lower.find(u'.') == std::u16string::npos) lower += u".dll";
    // Searched without the lock because the table is constant.
    for (const auto& module : kBuiltins)
        if (module.fileName == lower) return &module;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& a : r.added)
        if (a.name == lower && !a.removed) return &a.module;
    return nullptr;
}

// Lists the fixed modules first, then the added ones in order of registration. The loader turns a
// handle back into its module by comparing it with these addresses. The vector is a snapshot, so
// modules added later are not in it.
std::vector<const BuiltinModule*> allBuiltins()
{
    std::vector<const BuiltinModule*> all;
    for (const auto& module : kBuiltins) all.push_back(&module);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& a : r.added) all.push_back(&a.module);  // removed ones too: their handles stay valid
    return all;
}

}  // namespace ps::module
