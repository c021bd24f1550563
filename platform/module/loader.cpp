// The module loader: Windows names mapped by the loader rule, dlopen per module, reference counts,
// DllMain, and GetProcAddress limited to the module's own exports.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/strings.h"
#include "base/text.h"
#include "builtin_modules.h"
#include "fs/paths.h"
#include "module/library.h"
#include "module/ordinals.h"
#include "module/resource_pack.h"
#include "module_resources.h"
#include "process/process.h"

namespace ps::module {

namespace {

struct Module {
    std::filesystem::path host;     // the ".so" file
    std::u16string windowsPath;     // its Windows name, without ".so"
    void* library = nullptr;        // dlopen's handle
    const link_map* map = nullptr;  // the loaded object, to tell its own symbols from its dependencies'
    int references = 0;
    bool dataFile = false;          // loaded without DllMain
    // Its resources: a resource-only module's whole file, or a code module's embedded pack (read on
    // first use).
    std::optional<std::vector<PackEntry>> pack;
    bool packLooked = false;
};

// Modules load and unload one at a time, as under the platform's loader lock. DllMain may load
// another module from the same thread.
struct Loader {
    std::recursive_mutex lock;
    std::vector<std::unique_ptr<Module>> modules;
};

Loader& loader()
{
    static auto* l = new Loader;  // never destroyed: modules may be freed from static destructors
    return *l;
}

// A built-in module's handle is its table's address; a loaded module's handle is its record's.
HMODULE handleOf(const void* p) { return reinterpret_cast<HMODULE>(const_cast<void*>(p)); }

const BuiltinModule* builtinOf(HMODULE handle)
{
    for (const BuiltinModule* b : allBuiltins())
        if (handleOf(b) == handle) return b;
    return nullptr;
}

Module* loadedOf(HMODULE handle)
{
    for (auto& m : loader().modules)
        if (handleOf(m.get()) == handle) return m.get();
    return nullptr;
}

std::u16string_view lastComponent(std::u16string_view name)
{
    size_t slash = name.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? name : name.substr(slash + 1);
}

// ".dll" when the file name has no extension; a trailing dot says "no extension" and is dropped.
std::u16string withExtension(std::u16string_view name)
{
    std::u16string out(name);
    std::u16string_view last = lastComponent(out);
    if (!last.empty() && last.back() == u'.')
        out.pop_back();
    else if (last.find(u'.') == std::u16string_view::npos)
        out += u".dll";
    return out;
}

std::u16string programFolder()
{
    std::u16string program = process::ownProgramPath();
    return program.substr(0, program.find_last_of(u'\\'));
}

// The module file a Windows name stands for, by the loader rule.
std::optional<std::filesystem::path> findModuleFile(std::u16string_view name, std::u16string& windowsPath)
{
    std::u16string full = withExtension(name);
    std::vector<std::u16string> candidates;
    if (full.find_first_of(u"\\/:") == std::u16string::npos)
        candidates = {programFolder() + u"\\" + full, u"C:\\Windows\\System32\\" + full};
    else
        candidates = {full};
    for (const auto& candidate : candidates) {
        auto host = fs::toHostPath(candidate + u".so");
        std::error_code ec;
        if (host && std::filesystem::is_regular_file(*host, ec)) {
            std::u16string found = fs::toWindowsPath(*host);
            windowsPath = found.substr(0, found.size() - 3);  // the name as it is on disk, without ".so"
            return host;
        }
    }
    if (full.find_first_of(u"\\/:") == std::u16string::npos) {
        // A program that lives outside the root (a build folder) still finds the modules beside it.
        std::error_code ec;
        auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        std::u16string wanted = full + u".so";
        for (auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::u16string name = to_utf16(entry.path().filename().string());
            if (lstrcmpiW(name.c_str(), wanted.c_str()) == 0 && entry.is_regular_file(ec)) {
                windowsPath = fs::toWindowsPath(entry.path());
                windowsPath.resize(windowsPath.size() - 3);
                return entry.path();
            }
        }
    }
    return std::nullopt;
}

// For a file in the pack layout, its entries (or an inner nullopt for a bad pack, with a sink line);
// nullopt for any other file.
std::optional<std::optional<std::vector<PackEntry>>> readPackFile(const std::filesystem::path& host)
{
    std::ifstream file(host, std::ios::binary);
    char head[kEmptyEntrySize];
    if (!file.read(head, sizeof head) || !looksLikePack(std::string_view(head, sizeof head))) return std::nullopt;
    std::error_code ec;
    auto size = std::filesystem::file_size(host, ec);
    std::optional<std::vector<PackEntry>> entries;
    std::string why = "larger than a pack may be";
    if (!ec && size <= kMaxPackSize) {
        std::string bytes(static_cast<size_t>(size), '\0');
        file.seekg(0);
        if (file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) entries = readPack(bytes, &why);
        else why = "unreadable";
    }
    if (!entries) debug::write("LoadLibrary: " + host.string() + ": bad resource pack (" + why + ")\n");
    return entries;
}

// A symbol of this module itself, never one of a library it depends on.
void* ownSymbol(const Module& module, const char* name)
{
    if (!module.library) return nullptr;  // a resource-only module has no code
    void* address = ::dlsym(module.library, name);
    if (!address) return nullptr;
    Dl_info info{};
    link_map* owner = nullptr;
    if (!::dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != module.map) return nullptr;
    return address;
}

void callDllMain(Module& module, DWORD reason)
{
    if (auto main = reinterpret_cast<DllMainFunction>(ownSymbol(module, "DllMain")))
        main(handleOf(&module), reason, nullptr);
}

HMODULE load(std::u16string_view name, bool dataFile)
{
    if (name.empty()) return fail<HMODULE>(nullptr, ERROR_INVALID_PARAMETER);
    if (const BuiltinModule* builtin = findBuiltin(lastComponent(name))) {
        if (builtin->present && !builtin->present(nullptr)) return fail<HMODULE>(nullptr, ERROR_MOD_NOT_FOUND);
        return handleOf(builtin);
    }

    auto& l = loader();
    std::lock_guard guard(l.lock);
    std::u16string windowsPath;
    auto host = findModuleFile(name, windowsPath);
    if (!host) return fail<HMODULE>(nullptr, ERROR_MOD_NOT_FOUND);
    for (auto& m : l.modules)
        if (m->host == *host) {
            ++m->references;
            return handleOf(m.get());
        }

    auto module = std::make_unique<Module>();
    module->host = *host;
    module->windowsPath = windowsPath;
    module->dataFile = dataFile;
    if (auto packed = readPackFile(*host)) {
        // A resource pack found by the loader rule is a module of resources only: no code, no DllMain.
        if (!*packed) return fail<HMODULE>(nullptr, ERROR_BAD_EXE_FORMAT);
        module->pack = std::move(**packed);
        module->packLooked = true;
        module->dataFile = true;
        module->references = 1;
        Module* loaded = module.get();
        l.modules.push_back(std::move(module));
        return handleOf(loaded);
    }
    module->library = ::dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->library) {
        std::string why = ::dlerror();
        debug::write("LoadLibrary: " + to_utf8(windowsPath) + ": " + why + "\n");
        // A library it needs is missing: the platform says "module not found" for that as well.
        bool missing = why.find("cannot open shared object file") != std::string::npos;
        return fail<HMODULE>(nullptr, missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    }
    link_map* map = nullptr;
    ::dlinfo(module->library, RTLD_DI_LINKMAP, &map);
    module->map = map;
    module->references = 1;
    Module* loaded = module.get();
    l.modules.push_back(std::move(module));

    if (!dataFile) {
        auto main = reinterpret_cast<DllMainFunction>(ownSymbol(*loaded, "DllMain"));
        if (main && !main(handleOf(loaded), DLL_PROCESS_ATTACH, nullptr)) {
            // A refused attach is followed by a detach, then the module is unloaded.
            main(handleOf(loaded), DLL_PROCESS_DETACH, nullptr);
            ::dlclose(loaded->library);
            l.modules.pop_back();
            return fail<HMODULE>(nullptr, ERROR_DLL_INIT_FAILED);
        }
    }
    return handleOf(loaded);
}

// Copies a path into a caller's buffer with GetModuleFileNameW's truncation rule.
DWORD copyOut(const std::u16string& path, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0) return fail<DWORD>(0, ERROR_INSUFFICIENT_BUFFER);
    if (path.size() < size) {
        std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(buffer, path.data(), (size - 1) * sizeof(WCHAR));
    buffer[size - 1] = 0;
    return fail<DWORD>(size, ERROR_INSUFFICIENT_BUFFER);
}

// The pack a code module or program embeds: its exported data symbols, when it has them.
std::optional<std::vector<PackEntry>> embeddedPack(void* library)
{
    auto* bytes = static_cast<const char*>(::dlsym(library, kEmbeddedPackSymbol));
    auto* size = static_cast<const size_t*>(::dlsym(library, kEmbeddedPackSizeSymbol));
    if (!bytes || !size) return std::nullopt;
    std::string why;
    auto entries = readPack(std::string_view(bytes, *size), &why);
    if (!entries) debug::write("resources: the embedded pack is bad (" + why + ")\n");
    return entries;
}

// The test hook PRINTSUITE_HIDE_EXPORTS="module!name,...": exports a program must do without. The
// module is its file name, compared without regard to case ("prnlink.dll").
bool hiddenExport(std::u16string_view moduleFile, const char* name)
{
    const char* setting = std::getenv("PRINTSUITE_HIDE_EXPORTS");
    if (!setting || !*setting) return false;
    std::string_view list(setting);
    std::u16string module(lastComponent(moduleFile));
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        size_t bang = entry.find('!');
        if (bang == std::string_view::npos || entry.substr(bang + 1) != name) continue;
        std::u16string wanted = withExtension(ps::to_utf16(entry.substr(0, bang)));
        if (lstrcmpiW(wanted.c_str(), module.c_str()) == 0) return true;
    }
    return false;
}

}  // namespace

const std::vector<PackEntry>* packOf(HMODULE handle)
{
    auto& l = loader();
    std::lock_guard guard(l.lock);
    if (!handle || handle == GetModuleHandleW(nullptr)) {
        static std::optional<std::vector<PackEntry>> program = [] {
            void* self = ::dlopen(nullptr, RTLD_NOW);
            auto pack = embeddedPack(self);
            return pack;
        }();
        return program ? &*program : nullptr;
    }
    Module* module = loadedOf(handle);
    if (!module) return nullptr;
    if (!module->packLooked) {
        module->packLooked = true;
        if (module->library && ownSymbol(*module, kEmbeddedPackSymbol)) module->pack = embeddedPack(module->library);
    }
    return module->pack ? &*module->pack : nullptr;
}

bool isModuleHandle(HMODULE handle)
{
    auto& l = loader();
    std::lock_guard guard(l.lock);
    return !handle || handle == GetModuleHandleW(nullptr) || loadedOf(handle) || builtinOf(handle);
}

}  // namespace ps::module

using namespace ps::module;

extern "C" HMODULE LoadLibraryW(LPCWSTR name)
{
    if (!name) return ps::fail<HMODULE>(nullptr, ERROR_INVALID_PARAMETER);
    return load(ps::wview(name), false);
}

extern "C" HMODULE LoadLibraryA(LPCSTR name)
{
    if (!name) return ps::fail<HMODULE>(nullptr, ERROR_INVALID_PARAMETER);
    return load(ps::to_utf16(name), false);
}

extern "C" HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    if (!name || file) return ps::fail<HMODULE>(nullptr, ERROR_INVALID_PARAMETER);
    constexpr DWORD asData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
    return load(ps::wview(name), (flags & asData) != 0);
}

extern "C" FARPROC GetProcAddress(HMODULE handle, LPCSTR name)
{
    if (!name) return ps::fail<FARPROC>(nullptr, ERROR_PROC_NOT_FOUND);
    bool byOrdinal = reinterpret_cast<ULONG_PTR>(name) < 0x10000;
    if (const BuiltinModule* builtin = builtinOf(handle)) {
        if (byOrdinal || hiddenExport(builtin->fileName, name) || (builtin->present && !builtin->present(name)))
            return ps::fail<FARPROC>(nullptr, ERROR_PROC_NOT_FOUND);
        for (size_t i = 0; i < builtin->count; ++i)
            if (std::strcmp(builtin->exports[i].name, name) == 0) return builtin->exports[i].function;
        return ps::fail<FARPROC>(nullptr, ERROR_PROC_NOT_FOUND);
    }
    auto& l = loader();
    std::lock_guard guard(l.lock);
    Module* module = loadedOf(handle);
    if (!module) return ps::fail<FARPROC>(nullptr, ERROR_MOD_NOT_FOUND);
    if (byOrdinal) {
        auto ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        auto* table = static_cast<const PsOrdinalExport*>(ownSymbol(*module, kOrdinalTableSymbol));
        name = nullptr;
        for (; table && table->ordinal != 0; ++table)
            if (table->ordinal == ordinal) {
                name = table->name;
                break;
            }
        if (!name) return ps::fail<FARPROC>(nullptr, ERROR_PROC_NOT_FOUND);
    }
    if (hiddenExport(module->windowsPath, name)) return ps::fail<FARPROC>(nullptr, ERROR_PROC_NOT_FOUND);
    void* address = ownSymbol(*module, name);
    if (!address) return ps::fail<FARPROC>(nullptr, ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(address);
}

extern "C" BOOL FreeLibrary(HMODULE handle)
{
    if (builtinOf(handle)) return TRUE;
    auto& l = loader();
    std::lock_guard guard(l.lock);
    Module* module = loadedOf(handle);
    if (!module) return ps::fail(FALSE, ERROR_MOD_NOT_FOUND);
    if (--module->references > 0) return TRUE;
    if (!module->dataFile) callDllMain(*module, DLL_PROCESS_DETACH);
    if (module->library) ::dlclose(module->library);
    std::erase_if(l.modules, [module](const std::unique_ptr<Module>& m) { return m.get() == module; });
    return TRUE;
}

extern "C" HMODULE GetModuleHandleW(LPCWSTR name)
{
    // The program's own handle: a distinct, never-loaded address.
    static const char programModule = 0;
    if (!name) return handleOf(&programModule);
    std::u16string_view wanted = ps::wview(name);
    if (const BuiltinModule* builtin = findBuiltin(lastComponent(wanted))) return handleOf(builtin);
    std::u16string full = withExtension(wanted);
    bool bare = full.find_first_of(u"\\/:") == std::u16string::npos;
    auto& l = loader();
    std::lock_guard guard(l.lock);
    for (auto& m : l.modules) {
        std::u16string candidate = bare ? std::u16string(lastComponent(m->windowsPath)) : m->windowsPath;
        if (lstrcmpiW(candidate.c_str(), full.c_str()) == 0) return handleOf(m.get());
    }
    return ps::fail<HMODULE>(nullptr, ERROR_MOD_NOT_FOUND);
}

extern "C" DWORD GetModuleFileNameW(HMODULE handle, LPWSTR buffer, DWORD size)
{
    if (!handle || handle == GetModuleHandleW(nullptr)) return copyOut(ps::process::ownProgramPath(), buffer, size);
    if (const BuiltinModule* builtin = builtinOf(handle))
        return copyOut(u"C:\\Windows\\System32\\" + std::u16string(builtin->fileName), buffer, size);
    auto& l = loader();
    std::lock_guard guard(l.lock);
    Module* module = loadedOf(handle);
    if (!module) return ps::fail<DWORD>(0, ERROR_MOD_NOT_FOUND);
    return copyOut(module->windowsPath, buffer, size);
}
