// The lldsim double staged in the sandbox and its control entry points.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fs/paths.h"
#include "module/library.h"

namespace scanrelay::test {

inline constexpr const char16_t* kSimFolder = u"C:\\Windows\\twain_32\\VEXO\\SIM\\";
inline constexpr const char16_t* kSimLibrary = u"C:\\Windows\\twain_32\\VEXO\\SIM\\SIMlldx64.dll";

// Copies the double in under its own file name, so LLDSIM_PATH has to end in SIMlldx64.dll for
// kSimLibrary to lead to it. A failed ASSERT returns from this helper alone; the caller carries
// on.
inline void stageSim()
{
    auto host = ps::fs::toHostPath(kSimFolder);
    ASSERT_TRUE(host);
    std::filesystem::create_directories(*host);
    std::filesystem::copy_file(LLDSIM_PATH, *host / std::filesystem::path(LLDSIM_PATH).filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

// Searches the modules already loaded and loads nothing itself. The controls below call the result
// at once, so the library must be loaded first; the tests do that with
// InitDevmonInterfaces(kSimLibrary).
template <typename F>
F simEntry(const char* name)
{
    HMODULE sim = GetModuleHandleW(u"SIMlldx64.dll");
    return sim ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(sim, name))) : nullptr;
}

inline std::string simCalls() { return simEntry<const char* (*)()>("LldSim_Log")(); }
inline void simStatus(const char* name, int32_t status)
{
    simEntry<void (*)(const char*, int32_t)>("LldSim_SetStatus")(name, status);
}
inline void simPage(int32_t pixels, int32_t lines) { simEntry<void (*)(int32_t, int32_t)>("LldSim_SetPage")(pixels, lines); }
inline void simNextAnswers(std::initializer_list<int32_t> answers)
{
    // An empty list passes a count of 0, and the pointer is then not to be read.
    simEntry<void (*)(const int32_t*, int32_t)>("LldSim_SetNextAnswers")(answers.begin(),
                                                                        static_cast<int32_t>(answers.size()));
}

}  // namespace scanrelay::test
