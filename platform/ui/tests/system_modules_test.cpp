// The window system's system modules, loaded by name as programs load them to bind one function.
#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "fs/test_root.h"
#include "module/library.h"
#include "ui/common_controls.h"
#include "ui/message_queue.h"

TEST(SystemModules, LoadByNameAndBindTheWindowSystemsFunctions)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char16_t* name;
        const char* function;  // null: the module has no exports to check
        FARPROC expected;
    };
    // The names vary in case and one lacks its extension, yet each must find its module.
    const Case cases[] = {
        {u"USER32.DLL", "ChangeWindowMessageFilter", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ChangeWindowMessageFilter))},
        {u"user32", "SendMessageW", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&SendMessageW))},
        {u"comctl32.dll", "InitCommonControlsEx", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&InitCommonControlsEx))},
        {u"RichEd20.dll", nullptr, nullptr},
        {u"msftedit.dll", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        HMODULE module = LoadLibraryW(c.name);
        ASSERT_NE(module, nullptr) << GetLastError();
        if (c.function) {
            // The looked-up address must equal the one this program links to, so both ways of
            // calling reach the same function.
            EXPECT_EQ(GetProcAddress(module, c.function), c.expected);
        }
        // Clearing the error first proves that the code read below was set by the failed lookup
        // and not left from an earlier call.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, "GetLastError"), nullptr) << "kernel32's functions are not user32's";
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        EXPECT_TRUE(FreeLibrary(module));
    }
    WCHAR path[MAX_PATH];
    // The handle is asked for with mixed case and after the loop has released its own references;
    // the path still comes back in full and in lower case.
    GetModuleFileNameW(GetModuleHandleW(u"User32.dll"), path, MAX_PATH);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\user32.dll");
}
